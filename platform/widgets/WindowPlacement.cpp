#include "platform/widgets/WindowPlacement.h"

#include "platform/ini/IniFile.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kState = QStringLiteral("State");

enum StoredState { Normal = 0, Minimised = 1, Maximised = 2 };

int storedState(Qt::WindowStates states)
{
    if (states & Qt::WindowMinimized)
        return Minimised;
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return Maximised;
    return Normal;
}

Qt::WindowStates windowStates(int stored)
{
    switch (stored) {
    case Minimised:
        return Qt::WindowMinimized;
    case Maximised:
        return Qt::WindowMaximized;
    default:
        return Qt::WindowNoState;
    }
}

// A top-level window stored off every screen (a monitor since removed) keeps only its size.
bool onSomeScreen(const QRect& rect)
{
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QScreen* s) { return s->availableGeometry().intersects(rect); });
}

} // namespace

WindowPlacement::WindowPlacement(QWidget* window, QString iniPath, QString section)
    : QObject(window)
    , m_window(window)
    , m_path(std::move(iniPath))
    , m_section(section.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : std::move(section))
{
    window->installEventFilter(this);
}

WindowPlacement::~WindowPlacement()
{
    // The window is still a QWidget here: its children go before the rest of it.
    if (!m_saved && m_restored)
        save();
}

QWidget* WindowPlacement::placed() const
{
    if (!m_window || m_window->isWindow())
        return m_window;
    for (QWidget* p = m_window->parentWidget(); p; p = p->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
            return sub;
    }
    return m_window;
}

void WindowPlacement::restore()
{
    m_restored = true;
    QWidget* w = placed();
    const IniFile ini(m_path);
    if (!w || !ini.contains(m_section, kWidth))
        return;
    const QRect rect(ini.intValue(m_section, kLeft), ini.intValue(m_section, kTop),
                     ini.intValue(m_section, kWidth), ini.intValue(m_section, kHeight));
    if (rect.width() > 0 && rect.height() > 0) {
        if (!w->isWindow() || onSomeScreen(rect))
            w->setGeometry(rect);
        else
            w->resize(rect.size());
    }
    // Setting the normal state on a normal MDI sub-window would put back its size from before.
    const Qt::WindowStates state = windowStates(ini.intValue(m_section, kState));
    if (state != (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        w->setWindowState(state);
}

void WindowPlacement::save()
{
    QWidget* w = placed();
    if (!w)
        return;
    IniFile ini(m_path);
    const int state = storedState(w->windowState());
    // A maximised MDI child does not know its normal geometry; the one stored before stays.
    if (w->isWindow() || state == Normal) {
        const QRect rect = w->isWindow() ? w->normalGeometry() : w->geometry();
        ini.setValue(m_section, kLeft, QString::number(rect.x()));
        ini.setValue(m_section, kTop, QString::number(rect.y()));
        ini.setValue(m_section, kWidth, QString::number(rect.width()));
        ini.setValue(m_section, kHeight, QString::number(rect.height()));
    }
    ini.setValue(m_section, kState, QString::number(state));
    m_saved = ini.save();
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show) {
            if (!m_restored)
                restore();
            m_saved = false;
        } else if (event->type() == QEvent::Close) {
            save();
        }
    }
    return QObject::eventFilter(watched, event);
}

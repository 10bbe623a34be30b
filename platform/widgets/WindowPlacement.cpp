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
    // The window is still a QWidget here: its children go before the rest of it. Its sub-window
    // may already be half destroyed, so what was seen last is written.
    if (!m_saved && m_restored)
        write(m_seen);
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

// Follows the moves, resizes and state changes of what is placed, from its first show on.
void WindowPlacement::watchPlaced()
{
    QWidget* w = placed();
    if (w == m_placed)
        return;
    if (m_placed && m_placed != m_window)
        m_placed->removeEventFilter(this);
    m_placed = w;
    if (w && w != m_window)
        w->installEventFilter(this);
}

void WindowPlacement::restore()
{
    m_restored = true;
    apply();
    // A window that makes its placement in its own show is seen from here on.
    watchPlaced();
    remember();
}

void WindowPlacement::apply()
{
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

WindowPlacement::Seen WindowPlacement::current() const
{
    Seen seen;
    QWidget* w = placed();
    if (!w)
        return seen;
    seen.state = storedState(w->windowState());
    // A maximised MDI child does not know its normal geometry; the one stored before stays.
    if (w->isWindow())
        seen.rect = w->normalGeometry();
    else if (seen.state == Normal)
        seen.rect = w->geometry();
    return seen;
}

// A maximised MDI child keeps the normal geometry it was last seen with.
void WindowPlacement::remember()
{
    const Seen seen = current();
    m_seen = Seen{seen.rect.isEmpty() ? m_seen.rect : seen.rect, seen.state};
}

void WindowPlacement::save()
{
    if (!placed())
        return;
    remember();
    write(m_seen);
}

void WindowPlacement::write(const Seen& seen)
{
    IniFile ini(m_path);
    if (!seen.rect.isEmpty()) {
        ini.setValue(m_section, kLeft, QString::number(seen.rect.x()));
        ini.setValue(m_section, kTop, QString::number(seen.rect.y()));
        ini.setValue(m_section, kWidth, QString::number(seen.rect.width()));
        ini.setValue(m_section, kHeight, QString::number(seen.rect.height()));
    }
    ini.setValue(m_section, kState, QString::number(seen.state));
    m_saved = ini.save();
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show) {
            if (!m_restored)
                restore();
            watchPlaced();
            remember();
            m_saved = false;
        } else if (event->type() == QEvent::Close) {
            save();
        }
    }
    if (watched == m_placed) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            if (m_placed->isVisible())
                remember();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

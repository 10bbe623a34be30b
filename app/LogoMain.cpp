#include "app/LogoMain.h"

#include "platform/messages/Messages.h"
#include "app/Laoselect.h"
#include "app/about.h"
#include "data/database.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/WindowPlacement.h"
#include "reports/netprev.h"

#include <QAction>
#include <QLabel>
#include <QCloseEvent>
#include <QApplication>
#include <QRect>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <iterator>

namespace {

// The frame is not repainted while a child window is being made or brought forward.
class UpdatesLocked {
public:
    explicit UpdatesLocked(QWidget* w)
        : m_w(w)
    {
        m_w->setUpdatesEnabled(false);
    }
    ~UpdatesLocked() { m_w->setUpdatesEnabled(true); }

private:
    QWidget* m_w;
};

} // namespace

TLogoAppForm::TLogoAppForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("LogoAppForm"));
    setWindowTitle(QStringLiteral("Ruvantel"));
    setWindowIcon(QIcon(TAboutBox::programPicture(64)));
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    auto* tools = addToolBar(QStringLiteral("ToolBar1"));
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setMovable(false);
    tools->addSeparator();
    tools->addSeparator();
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    buildMenu();
    resize(1000, 700);
    // The same kelvo.ini in the working directory that the data module reads.
    new WindowPlacement(this, QStringLiteral("./kelvo.ini"), QStringLiteral("TLogoAppForm"));
}

TLogoAppForm::~TLogoAppForm() = default;

void TLogoAppForm::ShowPreview(reports::PrintJob& job)
{
    reports::showPreview(this, job);
}

QAction* TLogoAppForm::action(const QString& name, const QString& caption, const QString& category, const QString& hint,
                              std::function<void()> handler)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setProperty("category", category);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { guarded(handler); });
    return a;
}

void TLogoAppForm::buildMenu()
{
    const QString tegevused = QStringLiteral("Tegevused");
    auto reports = [this](const QString& name) {
        return [this, name] {
            if (m_reports)
                m_reports(name);
        };
    };
    Ost = action(QStringLiteral("Ost"), QStringLiteral("&Sissetulek"), tegevused, QStringLiteral("Toiduainete ostmine"),
                 [this] { openChild(ChildKind::Ost); });
    Myyk = action(QStringLiteral("Myyk"), QStringLiteral("&Väljaminek"), tegevused, QStringLiteral("Menüülehed"),
                  [this] { openChild(ChildKind::Myyk); });
    Maha = action(QStringLiteral("Maha"), QStringLiteral("Ma&hakandmine"), tegevused,
                  QStringLiteral("Riknenud, aegunud ja kahjustatud toiduainete mahakandmine"),
                  [this] { openChild(ChildKind::Maha); });
    Inventuur
        = action(QStringLiteral("Inventuur"), QStringLiteral("&Inventuur"), tegevused,
                 QStringLiteral("Laoseisu loendus ja vahede kinnitamine"), [this] { openChild(ChildKind::Inventuur); });
    Toiduraha = action(QStringLiteral("Toiduraha"), QStringLiteral("&Toiduraha"), tegevused,
                       QStringLiteral("Toiduraha arvutamine"), [this] { openChild(ChildKind::Toiduraha); });
    Tasu = action(QStringLiteral("Tasu"), QStringLiteral("&Maksmine"), tegevused, QString(),
                  [this] { openChild(ChildKind::Tasu); });
    Asutus = action(QStringLiteral("Asutus"), QStringLiteral("&Asutuse valik"), tegevused,
                    QStringLiteral("Asutuse valik"), [this] { AsutusExecute(); });
    FileExit1 = action(QStringLiteral("FileExit1"), QStringLiteral("&Lõpp"), QStringLiteral("File"),
                       QStringLiteral("Programmi sulgemine"), [this] { close(); });
    const QString raport = QStringLiteral("Raport");
    Osturaport = action(QStringLiteral("Osturaport"), QStringLiteral("&Ostuaruanne"), raport, QString(),
                        reports(QStringLiteral("Osturaport")));
    MyykRaport = action(QStringLiteral("MyykRaport"), QStringLiteral("&Menüü aruanne"), raport, QString(),
                        reports(QStringLiteral("MyykRaport")));
    Laoseis = action(QStringLiteral("Laoseis"), QStringLiteral("&Laoseis"), raport, QString(),
                     reports(QStringLiteral("Laoseis")));
    Soojad = action(QStringLiteral("Soojad"), QStringLiteral("&Sööjate arv"), raport,
                    QStringLiteral("Sööjate arvu ja toidupäeva maksumuse aruanne"), reports(QStringLiteral("Soojad")));
    Tasumine = action(QStringLiteral("Tasumine"), QStringLiteral("&Toiduraha kogumine"), raport, QString(),
                      reports(QStringLiteral("Tasumine")));
    Koond = action(QStringLiteral("Koond"), QStringLiteral("&Koondaruanne"), raport, QString(),
                   reports(QStringLiteral("Koond")));
    Toitevaartus
        = action(QStringLiteral("Toitevaartus"), QStringLiteral("Toite&väärtus"), raport,
                 QStringLiteral("Portsjonite toiteväärtus normiga võrreldes"), reports(QStringLiteral("Toitevaartus")));
    const QString common = QStringLiteral("Common");
    Ladu = action(QStringLiteral("Ladu"), QStringLiteral("&Asutused"), common,
                  QStringLiteral("Lasteaedade ja koolide nimekiri"), [this] { openChild(ChildKind::Ladu); });
    Lapsed = action(QStringLiteral("Lapsed"), QStringLiteral("&Lapsed"), common, QStringLiteral("Sööjate nimekiri"),
                    [this] { openChild(ChildKind::Lapsed); });
    Toiduained = action(QStringLiteral("Toiduained"), QStringLiteral("&Toiduained"), common,
                        QStringLiteral("Toiduainete nimekiri"), [this] { openChild(ChildKind::Toiduained); });
    HelpAbout1 = action(QStringLiteral("HelpAbout1"), QStringLiteral("&Üldandmed"), QStringLiteral("Help"),
                        QStringLiteral("Programmi andmed"), [this] {
                            if (m_about)
                                m_about->exec();
                        });

    QMenuBar* bar = menuBar();
    QMenu* m = bar->addMenu(QStringLiteral("&Tegevused"));
    m->addActions({Ost, Myyk, Maha, Inventuur, Toiduraha, Tasu});
    m->addSeparator();
    m->addAction(Asutus);
    m->addSeparator();
    m->addAction(FileExit1);
    m = bar->addMenu(QStringLiteral("&Aruanded"));
    m->addActions({Osturaport, MyykRaport, Laoseis, Soojad, Tasumine, Koond, Toitevaartus});
    m = bar->addMenu(QStringLiteral("&Parameetrid"));
    m->menuAction()->setStatusTip(QStringLiteral("Programmi tööks vajalike parameetrite ja andmete määramine"));
    m->addActions({Ladu, Lapsed, Toiduained});
    m = bar->addMenu(QStringLiteral("&Info"));
    m->menuAction()->setStatusTip(QStringLiteral("Abiteave"));
    m->addAction(HelpAbout1);
}

void TLogoAppForm::setChildFactory(ChildKind kind, ChildFactory factory)
{
    m_factories[size_t(kind)] = std::move(factory);
}

QWidget* TLogoAppForm::child(ChildKind kind) const
{
    const QPointer<QMdiSubWindow>& sub = m_children[size_t(kind)];
    return sub ? sub->widget() : nullptr;
}

namespace {

// A child window, wherever its stored placement or the cascade put it, is shown whole: moved
// into the main window and, where it is larger, shrunk to fit.
void keepInside(QWidget* window, const QRect& area)
{
    if (area.isEmpty() || window->isMaximized() || window->isMinimized())
        return;
    QRect r = window->geometry();
    r.setSize(r.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    window->setGeometry(r);
}

} // namespace

QWidget* TLogoAppForm::openChild(ChildKind kind)
{
    UpdatesLocked lock(this);
    QPointer<QMdiSubWindow>& sub = m_children[size_t(kind)];
    if (sub) {
        m_mdi->setActiveSubWindow(sub);
        return sub->widget();
    }
    const ChildFactory& factory = m_factories[size_t(kind)];
    if (!factory) {
        MsgBox(3, QStringLiteral("See aken ei ole selles versioonis veel kasutatav."));
        return nullptr;
    }
    QWidget* w = factory(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    sub = m_mdi->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The window's own size, unless its stored placement says otherwise when it is shown.
    sub->resize(sub->sizeHint().expandedTo(w->size() + QSize(12, 36)));
    sub->show();
    keepInside(sub, m_mdi->viewport()->rect());
    return w;
}

bool TLogoAppForm::runSelection(bool closingChildren)
{
    TDSelectLadu dialog(this);
    if (closingChildren)
        dialog.beforeConfirm = [this] { return closeChildWindows(); };
    return dialog.exec() == QDialog::Accepted;
}

bool TLogoAppForm::FormShow()
{
    DModul->checkSchema();
    showUserAndRole();
    return runSelection();
}

void TLogoAppForm::showUserAndRole()
{
    auto* user = new QLabel(DModul->UserName, statusBar());
    user->setObjectName(QStringLiteral("Kasutaja"));
    statusBar()->addPermanentWidget(user);
    // The kitchen keeps purchases, menu sheets, foodstuffs and the stock reports; the eaters,
    // their fees and payments and the institutions' bank data are not theirs to see.
    if (DModul->isKitchen())
        for (QAction* a : {Toiduraha, Tasu, Soojad, Tasumine, Koond, Lapsed, Ladu})
            a->setVisible(false);
    // The entries registerWindows adds, by name: the statements, the bank import and the month's
    // closing are the accountant's; users and the institution's bank account and e-invoice
    // parameters the administrator's. The e-invoices are purchases: everyone's.
    const char* hidden[] = {"Teatised", "PangaImport", "KuuSulgemine", "EArveAndmed", "Arveldusarve", "Kasutajad"};
    const size_t hiddenCount = DModul->isKitchen() ? std::size(hidden) : DModul->isAdministrator() ? 0 : 3;
    for (size_t i = std::size(hidden) - hiddenCount; i < std::size(hidden); ++i)
        if (auto* a = findChild<QAction*>(QLatin1String(hidden[i])))
            a->setVisible(false);
}

void TLogoAppForm::AsutusExecute()
{
    runSelection(true);
}

void TLogoAppForm::closeEvent(QCloseEvent* event)
{
    // The ending without questions has closed them already, giving up what was refused.
    if (!m_ending && !closeChildWindows()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TLogoAppForm::closeChildWindows()
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (!sub->close())
            return false;
    return true;
}

void TLogoAppForm::endWithoutQuestions()
{
    if (m_ending)
        return;
    m_ending = true;
    // Nobody is left to answer: errors go to stderr and every question is declined.
    static ConsolePresenter console(false);
    setMessagePresenter(&console);
    setErrorHandler([](const QString& text) { QTextStream(stderr) << text << '\n'; });
    // A dialog's own loop ends with a cancel; the code that opened it goes on from there and the
    // windows close once it has returned to the event loop.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal())
            w->close();
    QTimer::singleShot(0, this, [this] {
        closeChildren();
        // Report previews are windows of their own; closing one ends its report's wait.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && w->isWindow())
                w->close();
        close();
        // Every running loop ends, the program's own and a dialog's; with none running (before
        // the program's loop has started) there is nothing to end.
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(0);
    });
}

void TLogoAppForm::showWaitNotice(const QString& text)
{
    statusBar()->showMessage(text, 15000);
    statusBar()->repaint();
}

bool TLogoAppForm::closeMonthWindows()
{
    for (ChildKind kind : {ChildKind::Ost, ChildKind::Myyk, ChildKind::Maha, ChildKind::Inventuur, ChildKind::Toiduraha,
                           ChildKind::Tasu}) {
        QPointer<QMdiSubWindow>& sub = m_children[size_t(kind)];
        if (sub && !sub->close())
            return false;
    }
    return true;
}

void TLogoAppForm::closeChildren()
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->close())
            continue;
        // The window kept a row its rules refused; the message has been shown. It must not go
        // on working on the previous selection: its pending changes are given up and it closes.
        QMetaObject::invokeMethod(sub->widget(), "discardPendingChanges");
        sub->close();
    }
}

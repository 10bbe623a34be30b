#include "app/Windows.h"

#include "platform/messages/Messages.h"
#include "app/JournalDialog.h"
#include "app/LogoMain.h"
#include "app/MonthClosingDialog.h"
#include "app/UsersDialog.h"
#include "billing/BillingWindows.h"
#include "data/MonthClosing.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "documents/Myyk.h"
#include "documents/Ost.h"
#include "foodmoney/Maksmine.h"
#include "foodmoney/Toiduraha.h"
#include "invoices/InvoiceWindow.h"
#include "nutrition/NormDialog.h"
#include "registers/Laod.h"
#include "registers/Lapsed.h"
#include "platform/widgets/ErrorGuard.h"
#include "registers/Toiduained.h"
#include "reports/Menyy.h"
#include "reports/PrintJob.h"
#include "reports/ReportRunner.h"
#include "reports/netprev.h"
#include "stock/count/StocktakeWindow.h"
#include "stock/writeoff/WriteOffWindow.h"

#include <QMenu>
#include <QMenuBar>

namespace {

template <class Window> TLogoAppForm::ChildFactory make()
{
    return [](QWidget* parent) -> QWidget* { return new Window(parent); };
}

// A window of the month's data says in its title when the month is closed: its rows are then
// read-only.
template <class Window> TLogoAppForm::ChildFactory makeMonthWindow()
{
    return [](QWidget* parent) -> QWidget* {
        auto* w = new Window(parent);
        if (monthclose::selectedMonthClosed(*DModul))
            w->setWindowTitle(QStringLiteral("%1 – kuu %2 on suletud")
                                  .arg(w->windowTitle(), monthclose::monthText(DModul->monthStart())));
        return w;
    };
}

QAction* firstSeparator(QMenu* menu)
{
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
        if (a->isSeparator())
            return a;
    return nullptr;
}

QMenu* menuNamed(TLogoAppForm& mainWindow, const QString& title)
{
    for (QAction* a : mainWindow.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

// An entry of the statements and the bank import, on the current institution and month (or on
// none, where the entry needs no institution).
void addEntry(TLogoAppForm& mainWindow, const QString& menu, QAction* before, const QString& name,
              const QString& caption, const QString& hint, std::function<void()> handler, bool needsInstitution = true)
{
    QMenu* m = menuNamed(mainWindow, menu);
    if (!m)
        return;
    auto* a = new QAction(caption, &mainWindow);
    a->setObjectName(name);
    a->setStatusTip(hint);
    QObject::connect(a, &QAction::triggered, &mainWindow, [handler = std::move(handler), needsInstitution] {
        guarded([&] {
            if (needsInstitution && DModul->InstitutionId == 0) {
                ErrorBox(QStringLiteral("Valige asutus"));
                return;
            }
            handler();
        });
    });
    m->insertAction(before, a);
}

void addBillingEntries(TLogoAppForm& mainWindow)
{
    addEntry(mainWindow, QStringLiteral("&Aruanded"), nullptr, QStringLiteral("Teatised"),
             QStringLiteral("Toiduraha &teatised"), QStringLiteral("Lapsevanemate toiduraha teatised viitenumbriga"),
             [&mainWindow] {
                 billing::StatementsDialog dialog(
                     *DModul,
                     [&mainWindow](std::shared_ptr<const report::Document> pages) {
                         auto* job = new reports::PrintJob(std::move(pages), DModul->PeriodText);
                         job->setParent(reports::showPreview(&mainWindow, *job));
                     },
                     &mainWindow);
                 dialog.exec();
             });
    QMenu* actions = menuNamed(mainWindow, QStringLiteral("&Tegevused"));
    addEntry(mainWindow, QStringLiteral("&Tegevused"), firstSeparator(actions), QStringLiteral("PangaImport"),
             QStringLiteral("&Panga väljavõte"),
             QStringLiteral("Maksete lugemine panga väljavõttest viitenumbri järgi"), [&mainWindow] {
                 billing::BankImportDialog dialog(*DModul, &mainWindow);
                 dialog.exec();
             });
    addEntry(mainWindow, QStringLiteral("&Tegevused"), firstSeparator(actions), QStringLiteral("EArved"),
             QStringLiteral("&E-arved"), QStringLiteral("Tarnijate e-arved ostudokumentideks"), [&mainWindow] {
                 einvoice::InvoiceImportDialog dialog(*DModul, &mainWindow);
                 dialog.setOpenDocument([&mainWindow](int documentId) {
                     // The purchases window on the stored document, where it is one of the month's
                     // (the import has refreshed an open window's documents).
                     if (mainWindow.openChild(ChildKind::Ost) && DModul->QOstM.isActive())
                         DModul->QOstM.locate(QStringLiteral("ID"), documentId);
                 });
                 dialog.exec();
             });
    addEntry(mainWindow, QStringLiteral("&Tegevused"), firstSeparator(actions), QStringLiteral("KuuSulgemine"),
             QStringLiteral("&Kuu sulgemine"), QStringLiteral("Kuu kontroll, sulgemine ja avamine"), [&mainWindow] {
                 MonthClosingDialog dialog(
                     *DModul, [&mainWindow] { return mainWindow.closeMonthWindows(); }, &mainWindow);
                 dialog.exec();
             });
    addEntry(mainWindow, QStringLiteral("&Parameetrid"), nullptr, QStringLiteral("Arveldusarve"),
             QStringLiteral("Asutuse &arveldusarve"), QStringLiteral("Asutuse arveldusarve ja teatise tekst"),
             [&mainWindow] {
                 billing::BankDetailsDialog dialog(*DModul, &mainWindow);
                 dialog.exec();
             });
    addEntry(mainWindow, QStringLiteral("&Parameetrid"), nullptr, QStringLiteral("EArveAndmed"),
             QStringLiteral("Asutuse &e-arved"),
             QStringLiteral("Asutuse registrikood e-arvetel ja ostuhindade käibemaks"), [&mainWindow] {
                 einvoice::InstitutionInvoiceDialog dialog(*DModul, &mainWindow);
                 dialog.exec();
             });
    addEntry(
        mainWindow, QStringLiteral("&Parameetrid"), nullptr, QStringLiteral("Kasutajad"), QStringLiteral("&Kasutajad"),
        QStringLiteral("Kasutajad, nende rollid ja asutused"),
        [&mainWindow] {
            UsersDialog dialog(*DModul, &mainWindow);
            dialog.exec();
        },
        false);
}

// The week's menu for the parents; the nutrition report runs as the monthly reports do.
void addMenuEntries(TLogoAppForm& mainWindow)
{
    addEntry(mainWindow, QStringLiteral("&Aruanded"), nullptr, QStringLiteral("Menyy"), QStringLiteral("Me&nüü"),
             QStringLiteral("Nädala menüü allergeenidega lapsevanematele"),
             [&mainWindow] { reports::showWeekMenu(&mainWindow, *DModul); });
    addEntry(mainWindow, QStringLiteral("&Parameetrid"), nullptr, QStringLiteral("Toitumisnormid"),
             QStringLiteral("Toitumis&normid"), QStringLiteral("Toitumisnormid ja asutuse norm"),
             [&mainWindow] { showNormDialog(&mainWindow, *DModul); });
}

// The journal is read by an administrator only: the others do not see the entry.
void addJournalEntry(TLogoAppForm& mainWindow)
{
    if (!DModul->isAdministrator())
        return;
    addEntry(
        mainWindow, QStringLiteral("&Aruanded"), nullptr, QStringLiteral("MuudatusteLogi"),
        QStringLiteral("M&uudatuste logi"), QStringLiteral("Kes, millal ja mida andmetes muutis"),
        [&mainWindow] {
            JournalDialog dialog(
                *DModul,
                [](QWidget* owner, std::shared_ptr<const report::Document> pages) {
                    auto* job = new reports::PrintJob(std::move(pages), QString());
                    job->setParent(reports::showPreview(owner, *job));
                },
                &mainWindow);
            dialog.exec();
        },
        false);
}

} // namespace

void registerWindows(TLogoAppForm& mainWindow)
{
    setDatabaseErrorText(worklock::errorText);
    mainWindow.setChildFactory(ChildKind::Ladu, make<TFLadu>());
    mainWindow.setChildFactory(ChildKind::Lapsed, make<TFLapsed>());
    mainWindow.setChildFactory(ChildKind::Toiduained, make<TFToiduained>());
    mainWindow.setChildFactory(ChildKind::Ost, makeMonthWindow<TFOst>());
    mainWindow.setChildFactory(ChildKind::Myyk, makeMonthWindow<TFMyyk>());
    mainWindow.setChildFactory(ChildKind::Maha, makeMonthWindow<TFMaha>());
    mainWindow.setChildFactory(ChildKind::Inventuur, makeMonthWindow<TFInventuur>());
    mainWindow.setChildFactory(ChildKind::Toiduraha, makeMonthWindow<TFToiduraha>());
    mainWindow.setChildFactory(ChildKind::Tasu, makeMonthWindow<TFMaksmine>());
    mainWindow.setReportHandler([&mainWindow](const QString& name) {
        if (const auto kind = reports::reportKindByName(name))
            reports::runReport(*DModul, *kind, [&mainWindow](reports::PrintJob& job) { mainWindow.ShowPreview(job); });
    });
    addBillingEntries(mainWindow);
    addMenuEntries(mainWindow);
    addJournalEntry(mainWindow);
}

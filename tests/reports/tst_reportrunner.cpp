// The report runner: refusal on a negative stock balance, the summary walking the institutions,
// the selection read at every run, the datasets open exactly while the preview is, and the food
// money report's own error guard.

#include "app/LogoMain.h"
#include "app/Windows.h"
#include "data/Selection.h"
#include "data/database.h"
#include "platform/report/ReportError.h"
#include "reports/PrintJob.h"
#include "reports/ReportRunner.h"
#include "reports/netprev.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

using reports::PrintJob;
using reports::ReportKind;

Q_DECLARE_METATYPE(reports::ReportKind)

namespace {

struct Fixture {
    TestDatabase db;
    ScriptedPresenter presenter;
    std::unique_ptr<TDModul> modul;

    Fixture()
    {
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed Sipsik', 'HLO', 'ETKNR')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (2, 'Kool Tõru', 'L', 'ETKNR')"));
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (12, 'Piim', 'l')"));
    }
    ~Fixture() { DModul = nullptr; }

    void openModule()
    {
        modul = std::make_unique<TDModul>();
        modul->checkSchema();
        DModul = modul.get();
    }
    void select(int institution, int month, int year)
    {
        for (const InstitutionEntry& e : readInstitutions(*modul))
            if (e.id == institution)
                confirmSelection(*modul, e.id, e.name, month, year);
    }
    void purchase(int id, int institution, QDate day, double quantity, double sum)
    {
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) values (?, ?, ?, 'A-1', 'Piimandus OÜ', 0, ?)"),
                {id, institution, day, sum});
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, 12, ?, ?)"), {id, quantity, sum});
    }
    void use(int id, int institution, QDate day, double quantity)
    {
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, ?, ?)"), {id, institution, day});
        db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus2) values (?, 12, ?)"), {id, quantity});
    }
};

// A preview that is closed as soon as it is shown, keeping what it was given.
struct Pages {
    int shown = 0;
    QStringList texts;
    reports::PreviewHook hook()
    {
        return [this](PrintJob& job) {
            ++shown;
            for (const report::Page& p : job.document()->pages)
                for (const report::PageItem& item : p.items)
                    if (item.kind == report::PageItem::Kind::Text)
                        texts << item.text;
            job.closePreview();
        };
    }
};

DataSet& datasetOf(TDModul& m, ReportKind kind)
{
    switch (kind) {
    case ReportKind::Osturaport:
        return m.IBOOst;
    case ReportKind::MyykRaport:
        return m.IBOMyyk;
    case ReportKind::Laoseis:
        return m.IBOLaoseis;
    case ReportKind::Soojad:
        return m.IBOSoojad;
    case ReportKind::Tasumine:
        return m.IBOToiduraha;
    case ReportKind::Koond:
    case ReportKind::Mahakandmine:
    case ReportKind::Toitevaartus:
        break;
    }
    return m.IBOKoond;
}

} // namespace

class TestReportRunner : public QObject {
    Q_OBJECT

private slots:
    void negativeStock_data();
    void negativeStock();
    void everyRunReadsTheSelection();
    void previewHoldsTheDatasetsOpen();
    void foodMoneyShowsItsErrors_data();
    void foodMoneyShowsItsErrors();
};

void TestReportRunner::negativeStock_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<int>("institution");
    QTest::addColumn<QString>("message"); // empty: the report is shown
    const QString refused = QStringLiteral("Laojääk on negatiivne: (04.03.2024) 12 Piim ");
    QTest::newRow("menu report") << ReportKind::MyykRaport << 1 << refused;
    QTest::newRow("stock report") << ReportKind::Laoseis << 1 << refused;
    QTest::newRow("summary names the institution") << ReportKind::Koond << 2 << "Lasteaed Sipsik: " + refused;
    QTest::newRow("stock report of the sound institution") << ReportKind::Laoseis << 2 << QString();
}

void TestReportRunner::negativeStock()
{
    QFETCH(ReportKind, kind);
    QFETCH(int, institution);
    QFETCH(QString, message);
    Fixture f;
    // The first institution uses milk a week before any arrives; the second buys before it uses.
    f.use(1, 1, QDate(2024, 3, 4), 2);
    f.purchase(1, 1, QDate(2024, 3, 11), 5, 5.00);
    f.purchase(2, 2, QDate(2024, 3, 1), 5, 5.00);
    f.use(2, 2, QDate(2024, 3, 4), 2);
    f.openModule();
    f.select(institution, 3, 2024);

    Pages pages;
    const bool shown = reports::runReport(*f.modul, kind, pages.hook());
    QCOMPARE(shown, message.isEmpty());
    QCOMPARE(pages.shown, message.isEmpty() ? 1 : 0);
    QCOMPARE(f.presenter.errors, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(!datasetOf(*f.modul, kind).isActive());
    if (kind == ReportKind::Koond) {
        // The walk stopped at the first institution: the second was never prepared.
        QCOMPARE(f.db.scalar(QStringLiteral("select count(*) from koond where asutus = 2")).toInt(), 0);
        QCOMPARE(f.db.scalar(QStringLiteral("select count(*) from koond where asutus = 1")).toInt(), 1);
    }
}

void TestReportRunner::everyRunReadsTheSelection()
{
    Fixture f;
    const auto day = [&](int institution, QDate date, int lunches) {
        f.db.exec(QStringLiteral("insert into sook (asutusid, kuup, h, l, o, u, ha, la, oa, ua, hind1, hind2, hind3, hind4) "
                                 "values (?, ?, 0, ?, 0, 0, 0, 0, 0, 0, 0, 1.25, 0, 0)"),
                  {institution, date, lunches});
    };
    day(1, QDate(2024, 3, 4), 21);
    day(2, QDate(2023, 11, 30), 40);
    day(2, QDate(2023, 12, 1), 41);
    day(2, QDate(2023, 12, 31), 42);
    day(2, QDate(2024, 1, 1), 43);
    f.openModule();

    f.select(1, 3, 2024);
    Pages first, second;
    // The second run comes while the first one's preview is still open. December: the month
    // ends with the last day of the year.
    const auto secondWhileFirstIsShown = [&](PrintJob& job) {
        f.select(2, 12, 2023);
        QVERIFY(reports::runReport(*f.modul, ReportKind::Soojad, second.hook()));
        first.hook()(job);
    };
    QVERIFY(reports::runReport(*f.modul, ReportKind::Soojad, secondWhileFirstIsShown));
    for (const char* text : {"Lasteaed Sipsik", "märts 2024", "04.03.2024", "21"})
        QVERIFY2(first.texts.contains(QString::fromUtf8(text)), text);
    QCOMPARE(second.shown, 1);
    for (const char* text : {"Kool Tõru", "detsember 2023", "01.12.2023", "31.12.2023", "83"})
        QVERIFY2(second.texts.contains(QString::fromUtf8(text)), text);
    for (const char* text : {"Lasteaed Sipsik", "märts 2024", "04.03.2024", "30.11.2023", "01.01.2024"})
        QVERIFY2(!second.texts.contains(QString::fromUtf8(text)), text);
}

void TestReportRunner::previewHoldsTheDatasetsOpen()
{
    Fixture f;
    f.purchase(1, 1, QDate(2024, 3, 1), 5, 5.00);
    f.openModule();
    f.select(1, 3, 2024);
    TLogoAppForm mainWindow;
    registerWindows(mainWindow);
    mainWindow.show();

    struct Seen {
        bool found = false, datasetOpen = false, maximised = false, onTop = false, ownWindow = false;
        QString caption;
    } seen;
    QPointer<reports::TfrmNetPrev> preview;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<reports::TfrmNetPrev*>(w))
                preview = p;
        if (!preview)
            return;
        seen.found = true;
        seen.datasetOpen = f.modul->IBOLaoseis.isActive();
        seen.maximised = preview->windowState().testFlag(Qt::WindowMaximized);
        seen.onTop = preview->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.ownWindow = preview->isWindow() && preview->parentWidget() == &mainWindow
                         && mainWindow.mdiArea()->subWindowList().isEmpty();
        seen.caption = preview->windowTitle();
        preview->close();
    });
    // Returns only once the preview has closed.
    mainWindow.Laoseis->trigger();
    QVERIFY(seen.found);
    QVERIFY(seen.datasetOpen);
    QVERIFY(seen.maximised);
    QVERIFY(seen.onTop);
    QVERIFY(seen.ownWindow);
    QCOMPARE(seen.caption, QStringLiteral("Laoseis"));
    QVERIFY(!f.modul->IBOLaoseis.isActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!preview); // it freed itself
    QVERIFY(f.presenter.errors.isEmpty() && f.presenter.standardErrors.isEmpty());
}

void TestReportRunner::foodMoneyShowsItsErrors_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<bool>("shownByTheRunner");
    QTest::newRow("food money report") << ReportKind::Tasumine << true;
    QTest::newRow("eaters count report") << ReportKind::Soojad << false;
}

void TestReportRunner::foodMoneyShowsItsErrors()
{
    QFETCH(ReportKind, kind);
    QFETCH(bool, shownByTheRunner);
    Fixture f;
    f.openModule();
    f.select(1, 3, 2024);
    // A per cent sign shows whether the text went in as a format.
    const QString failure = QStringLiteral("Faili /ei/ole/100%s.pdf ei saa kirjutada.");
    const auto failing = [&](PrintJob&) { throw report::ReportError(failure); };
    if (shownByTheRunner) {
        QVERIFY(!reports::runReport(*f.modul, kind, failing));
        QCOMPARE(f.presenter.errors, QStringList{failure});
    } else {
        QVERIFY_THROWS_EXCEPTION(report::ReportError, reports::runReport(*f.modul, kind, failing));
        QVERIFY(f.presenter.errors.isEmpty());
    }
    QVERIFY(!datasetOf(*f.modul, kind).isActive());
}

QTEST_MAIN(TestReportRunner)
#include "tst_reportrunner.moc"

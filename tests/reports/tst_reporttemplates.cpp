// The six reports laid out on a small fixed month: golden text renderings, the totals against
// the stored data, and a month with nothing in it.

#include "data/Selection.h"
#include "data/database.h"
#include "platform/report/TextDump.h"
#include "reports/ReportRunner.h"
#include "reports/ReportTemplate.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/report/Golden.h"
#include "tests/report/ReportTestUtil.h"
#include "tests/reports/SmallMonth.h"

#include <QTest>

using namespace report;
using reports::ReportKind;
using reports::ReportRun;

Q_DECLARE_METATYPE(reports::ReportKind)

namespace {

struct Fixture {
    TestDatabase db;
    ScriptedPresenter presenter;
    std::unique_ptr<TDModul> modul;

    Fixture()
    {
        reporttest::fillSmallMonth(db);
        modul = std::make_unique<TDModul>();
        modul->checkSchema();
        DModul = modul.get();
        select(reporttest::kMonth.month(), reporttest::kMonth.year());
    }
    ~Fixture() { DModul = nullptr; }

    void select(int month, int year)
    {
        for (const InstitutionEntry& e : readInstitutions(*modul))
            if (e.id == 1)
                confirmSelection(*modul, e.id, e.name, month, year);
    }
    double sql(const QString& query) { return db.scalar(query, {1, modul->monthStart(), modul->monthEnd()}).toDouble(); }
};

std::unique_ptr<Fixture> g_fixture;

// The last text of every band of a kind, as a number.
std::vector<double> lastNumbers(const Document& d, BandKind kind)
{
    std::vector<double> out;
    for (const Page& p : d.pages)
        for (int b : p.bandsOf(kind))
            out.push_back(QString(p.texts(b).constLast()).replace(u',', u'.').toDouble());
    return out;
}

double sum(const std::vector<double>& values)
{
    double s = 0;
    for (double v : values)
        s += v;
    return s;
}

} // namespace

class TestReportTemplates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void golden_data();
    void golden();
    void wideValuesPrintWhole_data();
    void wideValuesPrintWhole();
    void totalsAgreeWithTheStoredData();
    void foodMoneyGivesEachGroupItsPage();
    void emptyMonth_data();
    void emptyMonth();
};

void TestReportTemplates::initTestCase()
{
    g_fixture = std::make_unique<Fixture>();
}

void TestReportTemplates::cleanupTestCase()
{
    g_fixture.reset();
}

void TestReportTemplates::init()
{
    g_fixture->select(reporttest::kMonth.month(), reporttest::kMonth.year());
}

void TestReportTemplates::golden_data()
{
    QTest::addColumn<ReportKind>("kind");
    for (ReportKind k : {ReportKind::Osturaport, ReportKind::MyykRaport, ReportKind::Laoseis, ReportKind::Soojad,
                         ReportKind::Tasumine, ReportKind::Koond})
        QTest::newRow(qPrintable(reports::actionName(k).toLower())) << k;
}

void TestReportTemplates::golden()
{
    QFETCH(ReportKind, kind);
    const ReportRun run(*g_fixture->modul, kind);
    const Document d = run.generate();
    QVERIFY2(g_fixture->presenter.errors.isEmpty(), qPrintable(g_fixture->presenter.errors.join(u'\n')));
    QString message;
    QVERIFY2(reporttest::matchesGolden(QStringLiteral(KELVO_REPORTS_GOLDEN), reports::actionName(kind).toLower(),
                                       dumpText(d), &message),
             qPrintable(message));
}

void TestReportTemplates::wideValuesPrintWhole_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::newRow("five-digit sum") << ReportKind::Soojad << "15500" << true;
    QTest::newRow("document number") << ReportKind::Osturaport << "ARV-2026/00012345678" << true;
    QTest::newRow("eater") << ReportKind::Tasumine << "Karl-Johannes Aleksander Vähi-Põldmäe" << false;
    QTest::newRow("foodstuff") << ReportKind::MyykRaport << "Täisteraleib päevalilleseemnetega, viilutatud" << false;
    QTest::newRow("institution") << ReportKind::Koond << "Männiku Põhikool ja Lasteaed Sipsik" << false;
}

// On paper nothing is cut: a number or code prints whole in its box, a name ends with "…" there.
void TestReportTemplates::wideValuesPrintWhole()
{
    QFETCH(ReportKind, kind);
    QFETCH(QString, text);
    QFETCH(bool, whole);
    const ReportRun run(*g_fixture->modul, kind);
    const Document d = run.generate();
    const TextWidth width = fontTextWidth();
    QVERIFY(width);
    int found = 0;
    for (const Page& p : d.pages)
        for (const PageItem& item : p.items) {
            if (item.kind != PageItem::Kind::Text)
                continue;
            const bool shortened = item.text.endsWith(QChar(0x2026)) && text.startsWith(item.text.chopped(1).trimmed());
            if (item.text != text && !shortened)
                continue;
            ++found;
            QCOMPARE(shortened, !whole);
            QVERIFY2(width(item.font, item.text) <= item.rect.width(),
                     qPrintable(QStringLiteral("%1 at %2 pt in %3 mm").arg(item.text).arg(item.font.pointSize).arg(item.rect.width())));
            QVERIFY(item.font.pointSize >= (whole ? kSmallestWholePoints : 7.0));
        }
    QVERIFY2(found > 0, qPrintable(text));
}

void TestReportTemplates::totalsAgreeWithTheStoredData()
{
    Fixture& f = *g_fixture;
    {
        const ReportRun run(*f.modul, ReportKind::Osturaport);
        const Document d = run.generate();
        const int documents = f.db.scalar(QStringLiteral("select count(*) from ost_m where asutusid = ? and kuup >= ? and kuup < ?"),
                                          {1, f.modul->monthStart(), f.modul->monthEnd()}).toInt();
        const std::vector<double> totals = lastNumbers(d, BandKind::SubDetailFooter);
        QCOMPARE(int(totals.size()), documents);
        QVERIFY(std::count(totals.begin(), totals.end(), 0.0) == 1); // the document without lines
        const double lines = f.sql(QStringLiteral("select sum(d.hind) from ost_d d join ost_m m on m.id = d.master "
                                                  "where m.asutusid = ? and m.kuup >= ? and m.kuup < ?"));
        QCOMPARE(lastNumbers(d, BandKind::Summary).front(), std::round(lines * 100) / 100);
        QCOMPARE(std::round(sum(totals) * 100) / 100, std::round(lines * 100) / 100);
        // The opening balance comes first.
        QCOMPARE(d.pages.front().texts(d.pages.front().bandsOf(BandKind::Detail).front()).constLast(), QStringLiteral("Laojääk"));
    }
    {
        const ReportRun run(*f.modul, ReportKind::MyykRaport);
        const Document d = run.generate();
        const std::vector<double> days = lastNumbers(d, BandKind::GroupFooter);
        QCOMPARE(int(days.size()), 4); // the four kitchen days
        const double used = f.db.scalar(QStringLiteral("select sum(kogus * hind) from myyk_raport")).toDouble();
        QCOMPARE(lastNumbers(d, BandKind::Summary).front(), std::round(used * 100) / 100);
        QVERIFY(std::abs(sum(days) - used) < 0.005 * double(days.size()));
    }
    {
        const ReportRun run(*f.modul, ReportKind::Tasumine);
        const double due = f.sql(QStringLiteral("select sum(t.tasu + t.volg) from tasu t join laps l on l.id = t.lapsid "
                                                "where l.asutusid = ? and t.kuup >= ? and t.kuup < ?"));
        QCOMPARE(lastNumbers(run.generate(), BandKind::Summary).front(), std::round(due * 100) / 100);
    }
}

void TestReportTemplates::foodMoneyGivesEachGroupItsPage()
{
    const ReportRun run(*g_fixture->modul, ReportKind::Tasumine);
    const Document d = run.generate();
    QCOMPARE(d.pageCount(), 4); // three groups and the staff
    QStringList groups;
    for (const Page& p : d.pages) {
        QCOMPARE(p.bands[0].kind, BandKind::PageHeader);
        QCOMPARE(p.bands[1].kind, BandKind::ColumnHeader);
        QCOMPARE(p.bands[2].kind, BandKind::GroupHeader);
        QCOMPARE(p.texts(0), (QStringList{g_fixture->modul->InstitutionName, "Toiduraha", g_fixture->modul->PeriodText}));
        groups << p.texts(2);
    }
    QCOMPARE(groups, (QStringList{"ADM", "MESIMUMMID", "PÄIKESED", "SIILID"}));
    // The grand total follows the last group's total.
    const Page& last = d.pages.back();
    QCOMPARE(last.bands.back().kind, BandKind::Summary);
    QCOMPARE(last.bands[last.bands.size() - 2].kind, BandKind::GroupFooter);
}

void TestReportTemplates::emptyMonth_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QStringList>("sums");
    QTest::newRow("osturaport") << ReportKind::Osturaport << QStringList{"Kokku:", "0,00"};
    QTest::newRow("myykraport") << ReportKind::MyykRaport << QStringList{"0,00"};
    QTest::newRow("laoseis") << ReportKind::Laoseis << QStringList{"Kokku:", "0,00", "0,00"};
    QTest::newRow("soojad") << ReportKind::Soojad
                            << QStringList{"0", "0", "0", "0", "0", "0", "0", "0", "0,00", "0,00", "0,00", "0,00"};
    QTest::newRow("tasumine") << ReportKind::Tasumine << QStringList{"0,00", "0,00", "0,00"};
}

void TestReportTemplates::emptyMonth()
{
    QFETCH(ReportKind, kind);
    QFETCH(QStringList, sums);
    g_fixture->select(6, 2024);
    const ReportRun run(*g_fixture->modul, kind);
    const Document d = run.generate();
    QCOMPARE(d.pageCount(), 1);
    // Headings and sums only: no rows, no groups.
    QStringList kinds;
    for (const PlacedBand& b : d.pages[0].bands)
        kinds << b.name;
    const QString header = kind == ReportKind::Tasumine ? QStringLiteral("pageHeader") : QStringLiteral("title");
    QCOMPARE(kinds, (QStringList{header, "columnHeader", "summary"}));
    QCOMPARE(d.pages[0].texts(2), sums);
    QVERIFY(d.pages[0].texts(0).contains(QStringLiteral("juuni 2024")));
}

QTEST_MAIN(TestReportTemplates)
#include "tst_reporttemplates.moc"

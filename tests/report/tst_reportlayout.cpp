// The layout pass on small in-memory rows: page flow, groups, sub-details, sums, keep-room rules,
// masks and expressions. Everything is asserted on the page model.

#include "platform/report/Expression.h"
#include "platform/report/Layout.h"
#include "platform/report/ReportError.h"
#include "platform/report/TextDump.h"
#include "tests/report/ReportTestUtil.h"

#include <QTest>

#include <map>

using namespace report;
using namespace reporttest;

namespace {

// Builds small reports over rows held in memory, runs them through layoutReport and checks which
// band landed on which page, with what text and at what position. The helpers here supply rows and
// one shared template; a source is handed to the report by address, so it has to outlive the
// layout. Most page sums assume A4 with margins of 20 mm at the top, 10 mm at the foot, 25 mm left
// and 10 mm right, while the keep-room tests set a bare 100 mm page. Text fitting, value
// formatting and expressions are also tested directly, without a page.
QVariant null()
{
    return QVariant();
}

// Eaters of a food money sheet: the group "A" comes back after "B", which makes a third group.
MemoryRecordSource eaters()
{
    // One null stands in each money column beside a filled one, so that tasu+volg is tried with
    // either side empty: Jüri gives 20.5 and Kati 2. The nulls must not drop a row from count()
    // either, which is why the first group counts 3.
    return MemoryRecordSource({"GRUPP", "NIMI", "TASU", "VOLG"},
                              {{"A", "Mari", 10.0, 1.0},
                               {"A", "Jüri", 20.5, null()},
                               {"A", "Kati", null(), 2.0},
                               {"B", "Tõnu", 5.0, 0.0},
                               {"B", "Ülle", 7.0, 1.25},
                               {"A", "Peeter", 1.0, null()}});
}

// Names and money per group, with totals per group and for all.
void buildEaterSheet(Report& r)
{
    r.columnHeader(6.9).text(0, 1, "Nimi");
    // The names in the template are written in mixed case (grupp, tasu, TASU) against upper-case
    // columns, so this sheet also relies on column lookup ignoring case.
    Group& g = r.addGroup("grupp");
    g.header(6.3).value(0, 1, "GRUPP");
    Band& d = r.detail(4.2);
    d.value(1, 0.5, "NIMI", 40);
    d.valueEndingAt(126.5, 0.5, "tasu+volg", 20).withMask("0.00");
    // The footer and the summary hold the same three expressions; the band they stand in decides
    // the rows they cover. The footer sums its own group and starts again at the next, while the
    // summary covers the whole report: for TASU 30.5, 12 and 1 in the footers and 43.5 in the
    // summary.
    Band& f = g.footer(6.3);
    f.valueEndingAt(80, 1, "sum(tasu)", 20).withMask("0.00");
    f.valueEndingAt(126.5, 1, "sum(tasu+volg)", 20).withMask("0.00");
    f.valueEndingAt(150, 1, "count()", 10);
    Band& s = r.summary(7.4);
    s.valueEndingAt(80, 1, "sum(TASU)", 20).withMask("0.00");
    s.valueEndingAt(126.5, 1, "sum(tasu+volg)", 20).withMask("0.00");
    s.valueEndingAt(150, 1, "count()", 10);
}

MemoryRecordSource namedRows(const QString& prefix, int count)
{
    // Numbers start at 1, so the text "r46" is the 46th row and page breaks can be read from the
    // names. A count of 0 gives a source that has its column but no rows, which keepRoom uses for
    // a summary on an empty page.
    MemoryRecordSource rows({"NIMI"});
    for (int i = 1; i <= count; ++i)
        rows.addRow({prefix + QString::number(i)});
    return rows;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once per row, so the two must be renamed
// together.
class TestReportLayout : public QObject {
    Q_OBJECT

private slots:
    void detailRowsFlowOntoNextPages();
    void groupsWithTotalsThatRestart();
    void nestedGroupsCloseInnerFirst();
    void groupPerPage();
    void subDetailUnderEachMasterRow();
    void keepRoom_data();
    void keepRoom();
    void groupHeaderKeepsItsFirstRow_data();
    void groupHeaderKeepsItsFirstRow();
    void fitting_data();
    void fitting();
    void fittingSeesWhatStandsBeside();
    void emptyReport();
    void positionsInMillimetres();
    void printHandlerFillsCaptionEachRun();
    void formatValue_data();
    void formatValue();
    void expression_data();
    void expression();
    void templateErrors_data();
    void templateErrors();
};

void TestReportLayout::detailRowsFlowOntoNextPages()
{
    const MemoryRecordSource rows = namedRows("r", 120);
    Report r;
    r.setSource(&rows);
    r.pageHeader(10).value(0, 0, "'Lk. ' + page()");
    r.titleBand(16.7).text(0, 0, "Pealkiri");
    r.columnHeader(6.9).text(0, 0, "Nimi");
    r.detail(5).value(0, 0, "NIMI");

    const Document d = layoutReport(r);
    // Page 1: 20 + 10 + 16.7 + 6.9 = 53.6 mm, room to 287 mm for 46 rows of 5 mm.
    // Page 2: 20 + 10 + 6.9 = 36.9 mm, room for 50 rows. Page 3: the other 24.
    QCOMPARE(d.pageCount(), 3);
    // The room is cut down to whole rows: 287 - 53.6 = 233.4 mm holds 46 rows, with 3.4 mm left
    // over. On page 2, 250.1 mm holds 50 rows with just 0.1 mm to spare, so a slightly taller
    // header there would move a row and change the counts below.
    QCOMPARE(countOf(d.pages[0], BandKind::Detail), 46);
    QCOMPARE(countOf(d.pages[1], BandKind::Detail), 50);
    QCOMPARE(countOf(d.pages[2], BandKind::Detail), 24);

    QCOMPARE(bandLines(d.pages[0]).mid(0, 4), (QStringList{"pageHeader Lk. 1", "title Pealkiri", "columnHeader Nimi", "detail r1"}));
    QCOMPARE(bandLines(d.pages[0]).last(), QStringLiteral("detail r46"));
    QCOMPARE(bandLines(d.pages[1]).mid(0, 3), (QStringList{"pageHeader Lk. 2", "columnHeader Nimi", "detail r47"}));
    QCOMPARE(bandLines(d.pages[2]).mid(0, 3), (QStringList{"pageHeader Lk. 3", "columnHeader Nimi", "detail r97"}));
    QCOMPARE(bandLines(d.pages[2]).last(), QStringLiteral("detail r120"));

    // Bands follow each other without gaps, from the top margin down.
    const auto& bands = d.pages[1].bands;
    // The top margin is a plain 20 and can be compared exactly, while the other tops are sums of
    // decimals and need a tolerance. bands[2] is the first row of page 2, after the page header
    // and the column header, and the 50th row stands 49 rows further down, at 281.9 mm.
    QCOMPARE(bands[0].top, 20.0);
    QVERIFY(qFuzzyCompare(bands[2].top, 36.9));
    QVERIFY(qFuzzyCompare(bands.back().top, 36.9 + 49 * 5));
}

void TestReportLayout::groupsWithTotalsThatRestart()
{
    const MemoryRecordSource rows = eaters();
    Report r;
    r.setSource(&rows);
    buildEaterSheet(r);

    const Document d = layoutReport(r);
    QCOMPARE(d.pageCount(), 1);
    // A group ends when its value differs from the row before, not when the value is new to the
    // report. Peeter's "A" therefore opens a third group with totals of its own, and the 33,50 of
    // the first "A" is not carried into it. The summary adds up the three: 33.50 + 13.25 + 1.00 =
    // 47,75 over 6 rows.
    const QStringList expected{
        "groupHeader A",
        "detail Mari|11,00",
        "detail Jüri|20,50",
        "detail Kati|2,00",
        "groupFooter 30,50|33,50|3",
        "groupHeader B",
        "detail Tõnu|5,00",
        "detail Ülle|8,25",
        "groupFooter 12,00|13,25|2",
        "groupHeader A",
        "detail Peeter|1,00",
        "groupFooter 1,00|1,00|1",
        "summary 43,50|47,75|6",
    };
    QCOMPARE(bodyLines(d), expected);

    // The template keeps no state of a run: laying it out again gives the same totals.
    QCOMPARE(dumpText(layoutReport(r)), dumpText(d));
}

void TestReportLayout::nestedGroupsCloseInnerFirst()
{
    const MemoryRecordSource rows({"A", "B"}, {{"x", 1}, {"x", 1}, {"x", 2}, {"y", 2}});
    Report r;
    r.setSource(&rows);
    // The order of the addGroup calls sets the nesting: the group added first is the outer one.
    Group& outer = r.addGroup("A");
    outer.header(5).value(0, 0, "'A=' + A");
    outer.footer(5).value(0, 0, "'A:' + count()");
    Group& inner = r.addGroup("B");
    inner.header(5).value(0, 0, "'B=' + B");
    inner.footer(5).value(0, 0, "'B:' + count()");
    r.detail(5);

    // The third row changes B alone, so just the inner group closes, with 2 rows, and A stays
    // open. The fourth row changes A, which closes the inner group first (1 row) and then the
    // outer one (3 rows). A detail band without items still takes its place and shows here as its
    // bare name.
    const QStringList expected{
        "groupHeader A=x", "groupHeader B=1", "detail", "detail", "groupFooter B:2",
        "groupHeader B=2", "detail", "groupFooter B:1", "groupFooter A:3",
        // The inner value stays 2, but a new outer group starts the inner one again.
        "groupHeader A=y", "groupHeader B=2", "detail", "groupFooter B:1", "groupFooter A:1",
    };
    QCOMPARE(bodyLines(layoutReport(r)), expected);
}

void TestReportLayout::groupPerPage()
{
    MemoryRecordSource rows({"GRUPP", "NIMI"});
    rows.addRow({"A", "A1"});
    rows.addRow({"A", "A2"});
    for (int i = 1; i <= 60; ++i)
        rows.addRow({"B", QStringLiteral("B%1").arg(i)});
    rows.addRow({"C", "C1"});

    Report r;
    r.setSource(&rows);
    r.pageHeader(10).value(0, 0, "'Lk. ' + page()");
    r.columnHeader(6.9).text(0, 0, "Nimi");
    Group& g = r.addGroup("GRUPP");
    // The new page comes between groups, not ahead of the first one: A stands on page 1 right
    // under the column header, with no empty page before it.
    g.newPage = true;
    g.header(6.3).value(0, 0, "GRUPP");
    g.footer(6.3).value(0, 0, "count()");
    r.detail(5).value(0, 0, "NIMI");
    r.summary(7.4).value(0, 0, "count()");

    const Document d = layoutReport(r);
    // B starts page 2: 20 + 10 + 6.9 + 6.3 leaves room for 48 rows; its other 12 run on to page 3.
    QCOMPARE(d.pageCount(), 4);
    QCOMPARE(bandLines(d.pages[0]), (QStringList{"pageHeader Lk. 1", "columnHeader Nimi", "groupHeader A", "detail A1",
                                                 "detail A2", "groupFooter 2"}));
    QCOMPARE(bandLines(d.pages[1]).mid(0, 4), (QStringList{"pageHeader Lk. 2", "columnHeader Nimi", "groupHeader B", "detail B1"}));
    QCOMPARE(bandLines(d.pages[1]).last(), QStringLiteral("detail B48"));
    // A group running on to a new page does not repeat its header.
    QCOMPARE(bandLines(d.pages[2]).mid(0, 3), (QStringList{"pageHeader Lk. 3", "columnHeader Nimi", "detail B49"}));
    QCOMPARE(bandLines(d.pages[2]).last(), QStringLiteral("groupFooter 60"));
    QCOMPARE(bandLines(d.pages[3]), (QStringList{"pageHeader Lk. 4", "columnHeader Nimi", "groupHeader C", "detail C1",
                                                 "groupFooter 1", "summary 63"}));
}

void TestReportLayout::subDetailUnderEachMasterRow()
{
    const MemoryRecordSource documents({"NR", "FIRMA"}, {{"1", "Maxima"}, {"2", "Rimi"}, {"3", "Selver"}});
    // Keyed by the zero-based row number of the document. The callback hands out references into
    // this map, so the map has to stay alive and keep its entries while the report is laid out.
    // The second entry has columns but no rows, for the document without lines.
    std::map<int, MemoryRecordSource> lines;
    lines.emplace(0, MemoryRecordSource({"KAUP", "HIND", "KOGUS"}, {{12, 2.5, 1}, {13, 1.25, 2}}));
    lines.emplace(1, MemoryRecordSource({"KAUP", "HIND", "KOGUS"}));
    lines.emplace(2, MemoryRecordSource({"KAUP", "HIND", "KOGUS"}, {{14, 10.0, 3}}));
    QList<int> asked;

    Report r;
    r.setSource(&documents);
    Band& doc = r.detail(5.3);
    doc.value(0, 0, "'Dok.: ' + NR", 21);
    doc.value(38, 0, "FIRMA");
    // The return type is spelled out because a lambda would otherwise deduce a value and return a
    // copy instead of the map's own entry. Both captures are references to locals, so the report
    // can be laid out only while they live. An unknown row number makes at() throw.
    SubDetail& sub = r.addSubDetail([&](int master) -> const RecordSource& {
        asked << master;
        return lines.at(master);
    });
    Band& line = sub.band(4.2);
    line.value(1, 0, "KAUP", 20);
    line.value(22, 0, "NR", 20); // the document's column, seen from its line
    line.valueEndingAt(125, 0, "hind", 20).withMask("0.00");
    Band& total = sub.footer(6.3);
    total.valueEndingAt(125, 1, "sum(hind)", 20).withMask("0.00");
    total.valueEndingAt(150, 1, "count()", 10);
    Band& grand = r.summary(6.3);
    // over(sub) moves an expression from the document rows to the line rows. The sum is 3.75 + 0 +
    // 10 = 13.75. The plain count() gives the 3 documents, and the one over the sub-detail gives 2
    // + 0 + 1 = 3 lines.
    grand.valueEndingAt(125, 1, "sum(hind)", 20).withMask("0.00").over(sub);
    grand.valueEndingAt(150, 1, "count()", 10);
    grand.valueEndingAt(170, 1, "count()", 10).over(sub);

    const QStringList expected{
        "detail Dok.: 1|Maxima",
        "subDetail 12|1|2,50",
        "subDetail 13|1|1,25",
        "subDetailFooter 3,75|2",
        "detail Dok.: 2|Rimi",
        "subDetailFooter 0,00|0", // a document without lines still gets its total
        "detail Dok.: 3|Selver",
        "subDetail 14|3|10,00",
        "subDetailFooter 10,00|1",
        "summary 13,75|3|3",
    };
    QCOMPARE(bodyLines(layoutReport(r)), expected);
    // The lines are asked for once per document and in document order, so a callback that runs a
    // query does so once for each row in a layout.
    QCOMPARE(asked, (QList<int>{0, 1, 2}));
}

void TestReportLayout::keepRoom_data()
{
    // A 100 mm page without margins or headers: rows of the detail band, then the summary, which
    // may keep room for a 5 mm band that itself keeps room for a 3 mm band.
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("detailHeight");
    QTest::addColumn<double>("summaryHeight");
    QTest::addColumn<int>("chain");
    QTest::addColumn<int>("summaryPage");

    // Eight rows of 10 mm and a summary of 20 mm make exactly 100 mm, and a band that ends on the
    // page's edge still fits. Twenty rows of 4.2 mm plus 16 mm also make 100 mm, but there the sum
    // is built up in doubles, so a rounding error at the edge must not push the summary over.
    QTest::newRow("fits exactly") << 8 << 10.0 << 20.0 << 0 << 1;
    QTest::newRow("fits exactly after 20 rows of 4.2 mm") << 20 << 4.2 << 16.0 << 0 << 1;
    QTest::newRow("0.8 mm short") << 8 << 10.1 << 20.0 << 0 << 2;
    // The kept band counts as if it were printed below: 70 + 20 + 5 = 95 mm fits. In the next case
    // 80 + 20 fills the page, and the further 5 mm send the summary to page 2.
    QTest::newRow("room for itself and the kept band") << 7 << 10.0 << 20.0 << 1 << 1;
    QTest::newRow("room for itself only") << 8 << 10.0 << 20.0 << 1 << 2;
    QTest::newRow("chain: room for all three") << 7 << 10.0 << 20.0 << 2 << 1;
    QTest::newRow("chain: 26.5 mm left of 28") << 7 << 10.5 << 20.0 << 2 << 2;
    // No page can hold 150 mm, so moving such a band from an empty page would gain nothing and
    // could go on without end. It is placed where it is if the page is empty, and moves on once if
    // a row stands before it.
    QTest::newRow("taller than a page, on an empty page") << 0 << 10.0 << 150.0 << 0 << 1;
    QTest::newRow("taller than a page, after a row") << 1 << 10.0 << 150.0 << 0 << 2;
}

void TestReportLayout::keepRoom()
{
    QFETCH(int, rows);
    QFETCH(double, detailHeight);
    QFETCH(double, summaryHeight);
    QFETCH(int, chain);
    QFETCH(int, summaryPage);

    const MemoryRecordSource source = namedRows("r", rows);
    Report r;
    r.setSource(&source);
    r.page.paper = QSizeF(100, 100);
    r.page.margins = QMarginsF(0, 0, 0, 0);
    r.detail(detailHeight).value(0, 0, "NIMI");
    Band& summary = r.summary(summaryHeight);
    summary.text(0, 0, "Kokku:");
    // These two bands are not added to the report; they just lend their heights to the reckoning,
    // and the summary stays the last band printed. They are declared beside the report so that
    // they still exist when it is laid out.
    Band kept(BandKind::GroupFooter, 5);
    Band keptByKept(BandKind::GroupFooter, 3);
    // The link from kept to keptByKept is made after the summary has been linked to kept and still
    // has to count. The case with 26.5 mm left shows it: 20 + 5 = 25 mm would fit, and just the
    // further 3 mm move the summary.
    if (chain >= 1)
        summary.keepRoomFor(kept);
    if (chain >= 2)
        kept.keepRoomFor(keptByKept);

    const Document d = layoutReport(r);
    QCOMPARE(d.pageCount(), summaryPage);
    const Page& last = d.pages.back();
    QCOMPARE(last.bands.back().kind, BandKind::Summary);
    QCOMPARE(countOf(last, BandKind::Detail), summaryPage == 1 ? rows : 0); // it moved alone
}

void TestReportLayout::groupHeaderKeepsItsFirstRow_data()
{
    QTest::addColumn<int>("rowsBefore"); // rows of the first date; the second date's header follows
    QTest::addColumn<int>("headerPage");
    // A page of 100 mm; the header and each row take 10 mm.
    QTest::newRow("room for both") << 7 << 1;
    QTest::newRow("room for the header alone") << 8 << 2;
    QTest::newRow("room for neither") << 9 << 2;
}

// A date header at the foot of a page, its rows on the next: the header goes along with them.
void TestReportLayout::groupHeaderKeepsItsFirstRow()
{
    QFETCH(int, rowsBefore);
    QFETCH(int, headerPage);
    MemoryRecordSource rows({"KUUP", "NIMI"});
    for (int i = 0; i < rowsBefore; ++i)
        rows.addRow({QDate(2024, 2, 1), QStringLiteral("a%1").arg(i)});
    rows.addRow({QDate(2024, 2, 2), QStringLiteral("b")});
    Report r;
    r.setSource(&rows);
    r.page.paper = QSizeF(100, 100);
    r.page.margins = QMarginsF(0, 0, 0, 0);
    Group& date = r.addGroup("kuup");
    date.header(10).value(0, 0, "KUUP");
    r.detail(10).value(0, 0, "NIMI");

    const Document d = layoutReport(r);
    QCOMPARE(d.pageCount(), headerPage);
    const Page& page = d.pages[size_t(headerPage - 1)];
    // Page 1 holds both dates' headers when everything fits, and page 2 holds just the second one.
    // Taking the last header of the page finds the second date's in either case.
    const std::vector<int> headers = page.bandsOf(BandKind::GroupHeader);
    QVERIFY(!headers.empty());
    const int second = headers.back();
    QCOMPARE(page.bands[size_t(second + 1)].kind, BandKind::Detail); // its row under it
    QCOMPARE(page.texts(second + 1), QStringList{"b"});
    for (const Page& p : d.pages)
        QVERIFY(p.bands.back().kind != BandKind::GroupHeader);
}

void TestReportLayout::fitting_data()
{
    // Widths from a stand-in font: every character 1 mm wide at 10 pt, in proportion to the size.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<double>("left");  // the box
    QTest::addColumn<double>("right");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("printedLeft");
    QTest::addColumn<double>("printedRight");
    const int right = int(Align::Right), left = int(Align::Left), center = int(Align::Center);
    // The free room beside every box is 20 .. 80 mm.
    QTest::newRow("fits as it is") << "12345" << right << true << 50.0 << 60.0 << "12345" << 10.0 << 50.0 << 60.0;
    QTest::newRow("number shrinks") << "15500" << right << true << 50.0 << 54.02 << "15500" << 7.9 << 50.0 << 54.02;
    // A text that must stay whole shrinks to 6 pt and then widens its box. These 20 characters
    // take 12 mm at 6 pt, so the box becomes 12.05 mm: from 45.95 to 58 when aligned right, from
    // 50 to 62.05 when aligned left, and 6.025 mm to either side of 54 when centred.
    QTest::newRow("number grows to the left") << "ARV-2026/00012345678" << right << true << 50.0 << 58.0
                                              << "ARV-2026/00012345678" << 6.0 << 45.95 << 58.0;
    QTest::newRow("left-aligned grows to the right") << "ARV-2026/00012345678" << left << true << 50.0 << 58.0
                                                     << "ARV-2026/00012345678" << 6.0 << 50.0 << 62.05;
    QTest::newRow("centred grows both ways") << "ARV-2026/00012345678" << center << true << 50.0 << 58.0
                                             << "ARV-2026/00012345678" << 6.0 << 47.975 << 60.025;
    // The 39 characters need 23.4 mm at 6 pt, but there are just 10 mm between the right edge at
    // 30 and the limit at 20. The box stops at the limit, and the text is still neither cut nor
    // made smaller.
    QTest::newRow("growth stops at what stands beside") << "ARV-2026/000123456789012345678901234567" << right << true
                                                        << 25.0 << 30.0 << "ARV-2026/000123456789012345678901234567"
                                                        << 6.0 << 20.0 << 30.0;
    // A text that may be cut stops shrinking at 8 pt instead of 6. The 13 characters here fit 12
    // mm at 9.1 pt (11.83 mm). The 24 of the next name would take 19.2 mm at 8 pt, so it is cut,
    // and the 13 characters kept and the mark take 11.2 mm.
    QTest::newRow("name shrinks a little") << "Mari Maasikas" << left << false << 50.0 << 62.0 << "Mari Maasikas"
                                           << 9.1 << 50.0 << 62.0;
    QTest::newRow("name cut with a mark") << "Karl-Johannes Aleksander" << left << false << 50.0 << 62.0
                                          << QString::fromUtf8("Karl-Johannes…") << 8.0 << 50.0 << 62.0;
}

void TestReportLayout::fitting()
{
    QFETCH(QString, text);
    QFETCH(int, align);
    QFETCH(bool, whole);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(QString, printed);
    QFETCH(double, size);
    QFETCH(double, printedLeft);
    QFETCH(double, printedRight);
    // Widths follow from the number of characters alone, so the results don't depend on the fonts
    // installed where the test runs.
    const TextWidth width = [](const Font& f, const QString& t) { return t.size() * f.pointSize / 10; };
    const FittedText fitted =
        fitText(width, text, Font{QStringLiteral("Arial"), 10, false}, Align(align), left, right, whole, {20, 80});
    QCOMPARE(fitted.text, printed);
    // The size is compared exactly because it comes in tenths of a point; the edges are worked out
    // from widths and get a tolerance.
    QCOMPARE(fitted.pointSize, size);
    QVERIFY2(std::abs(fitted.left - printedLeft) < 1e-6, qPrintable(QString::number(fitted.left)));
    QVERIFY2(std::abs(fitted.right - printedRight) < 1e-6, qPrintable(QString::number(fitted.right)));
    // What is printed fits where it is printed, unless nothing beside it is left to grow into.
    if (fitted.left > 20 && fitted.right < 80)
        QVERIFY(width(Font{QStringLiteral("Arial"), fitted.pointSize, false}, fitted.text) <= fitted.right - fitted.left);
}

// In a band, a value grows up to the next rule or text beside it and stays clear of them.
void TestReportLayout::fittingSeesWhatStandsBeside()
{
    MemoryRecordSource rows({"NR", "KUUP"});
    rows.addRow({QStringLiteral("ARV-2026/00012345678"), QDate(2024, 2, 1)});
    Report r;
    r.setSource(&rows);
    r.font = Font{QStringLiteral("Arial"), 10, false};
    Band& d = r.detail(5);
    d.text(0, 0, QStringLiteral("Dok.:"), 9);
    // The box runs from 9 to 17 mm and the text needs 12.05 mm at 6 pt, which would end at 21.05,
    // beyond the rule at 20. The value is left-aligned, so it grows to the right and stops at
    // 19.5, half a millimetre short of the rule.
    d.value(9, 0, QStringLiteral("NR"), 8).whole();
    d.vline(20);
    d.value(30, 0, QStringLiteral("KUUP"), 16);
    LayoutOptions options;
    // The layout measures text through this function, which stands in for a real font as in
    // fitting().
    options.textWidth = [](const Font& f, const QString& t) { return t.size() * f.pointSize / 10; };
    const Document doc = layoutReport(r, options);
    const Page& page = doc.pages.front();
    const PageItem* number = nullptr;
    for (const PageItem& item : page.items)
        if (item.text == QLatin1String("ARV-2026/00012345678"))
            number = &item;
    // A failed QVERIFY leaves the test function, so the pointer is not followed when no item
    // carries the whole number. It points into doc, which must stay alive for the checks below.
    QVERIFY(number);
    const double left = r.page.margins.left();
    QCOMPARE(number->font.pointSize, 6.0);
    QVERIFY2(std::abs(number->rect.left() - (left + 9)) < 1e-6, qPrintable(QString::number(number->rect.left() - left)));
    QVERIFY2(std::abs(number->rect.right() - (left + 19.5)) < 1e-6, qPrintable(QString::number(number->rect.right() - left)));
}

void TestReportLayout::emptyReport()
{
    const MemoryRecordSource rows({"GRUPP", "NIMI", "PAEVI", "TASU"});
    Report r;
    r.setSource(&rows);
    r.titleBand(16.7).text(0, 0, "Toiduraha");
    r.columnHeader(6.9).text(0, 0, "Nimi");
    Group& g = r.addGroup("GRUPP");
    g.header(6.3).value(0, 0, "GRUPP");
    g.footer(6.3).value(0, 0, "sum(TASU)").withMask("0.00");
    r.detail(4.2).value(0, 0, "NIMI");
    Band& s = r.summary(7.4);
    // Without rows there is no group to open or close and no detail, but the title, column header
    // and summary still print. A sum over nothing is 0 and takes its mask, giving 0 and 0,00,
    // while a plain column has no row to read and leaves no text behind.
    s.value(50, 0, "sum(paevi)", 20).withMask("0");
    s.value(70, 0, "sum(tasu)", 20).withMask("0.00");
    s.value(90, 0, "count()", 20);
    s.value(110, 0, "NIMI", 20); // no row: nothing

    const Document d = layoutReport(r);
    QCOMPARE(d.pageCount(), 1);
    QCOMPARE(bandLines(d.pages[0]), (QStringList{"title Toiduraha", "columnHeader Nimi", "summary 0|0,00|0"}));
}

void TestReportLayout::positionsInMillimetres()
{
    const MemoryRecordSource rows({"HIND"}, {{2.5}});
    Report r;
    r.setSource(&rows);
    r.titleBand(16.7).text(0, 1, "Laoseis").center().family("Arial").size(12).bold();
    Band& d = r.detail(4.2);
    d.valueEndingAt(125, 0.5, "HIND", 20).withMask("0.00");
    d.text(21, 0.5, "kuni servani");
    d.vline(21);
    // A rule at the band's own height, 4.2 mm, runs along its lower edge. A line or text given no
    // length goes on to the right margin.
    d.hline(4.2);
    // A width of -1 stands for the whole way to the right margin and a height of 0 for the full
    // height of the band, so this frame comes out as 175 x 4.2 mm.
    d.frame(QRectF(0, 0, -1, 0));

    // Set after the bands were built and still used by them: an item without a font of its own
    // takes the report's when it is laid out. The title has its own family, size and weight and
    // keeps them.
    r.font = Font{"Arial Baltic", 9, false};
    const Document d1 = layoutReport(r);
    const Page& p = d1.pages[0];
    QCOMPARE(p.bands.size(), size_t(2));
    const double top = 20 + 16.7; // the detail band under the title, below the 20 mm top margin

    // Items are stored in the order they were added, band by band: the title, then the price, the
    // text, the vertical rule, the horizontal rule and the frame. The indexes below depend on that
    // order.
    const PageItem& title = p.items[0];
    QCOMPARE(title.font, (Font{"Arial", 12, true}));
    QCOMPARE(title.align, Align::Center);
    // Positions on the page are margin plus band plus offset: 25 mm from the left, and 20 + 1 = 21
    // mm from the top. The width is 210 - 25 - 10 = 175 mm.
    QCOMPARE(title.rect, QRectF(25, 21, 175, 12 * 25.4 / 72 * 1.25)); // one 12 pt line, across the printable width

    const PageItem& price = p.items[1];
    QCOMPARE(price.text, QStringLiteral("2,50"));
    QCOMPARE(price.align, Align::Right);
    QCOMPARE(price.font, (Font{"Arial Baltic", 9, false}));
    QVERIFY(qFuzzyCompare(price.rect.right(), 25.0 + 125));
    QVERIFY(qFuzzyCompare(price.rect.top(), top + 0.5));

    QVERIFY(qFuzzyCompare(p.items[2].rect.right(), 210.0 - 10)); // to the right margin
    QCOMPARE(p.items[3].line.x1(), 25.0 + 21);
    QVERIFY(qFuzzyCompare(p.items[3].line.y2(), top + 4.2)); // over the band's full height
    QCOMPARE(p.items[4].line.x2(), 200.0);
    QVERIFY(qFuzzyCompare(p.items[5].rect.height(), 4.2));
    QCOMPARE(p.items[5].rect.width(), 175.0);
    QCOMPARE(p.items[5].lineWidth, r.lineWidth);
}

void TestReportLayout::printHandlerFillsCaptionEachRun()
{
    // The way a template prints texts it is handed at run time over its design captions.
    struct Template {
        Report QReport;
        QString PeriodText, InstitutionName;
        Template()
        {
            Band& h = QReport.titleBand(16.7);
            // The handler gets the caption by reference and overwrites it before it is printed. It
            // captures this, so the template must stay at the address where it was built; a copy
            // would still read the texts of the first object.
            h.text(0, 0, "Ladu").right().printing([this](QString& t) { t = InstitutionName; });
            h.text(0, 5, "Period").center().printing([this](QString& t) { t = PeriodText; });
        }
    } t;
    t.PeriodText = QStringLiteral("Märts 2024");
    t.InstitutionName = QStringLiteral("Lasteaed Mesimumm");
    QCOMPARE(layoutReport(t.QReport).pages[0].texts(0), (QStringList{"Lasteaed Mesimumm", "Märts 2024"}));

    // The handlers read the members at each layout, so new texts need no rebuilding of the bands.
    // The cleared name does not bring the design caption "Ladu" back.
    t.PeriodText = QStringLiteral("Aprill 2024");
    t.InstitutionName.clear(); // an empty text prints nothing
    QCOMPARE(layoutReport(t.QReport).pages[0].texts(0), QStringList{"Aprill 2024"});
}

void TestReportLayout::formatValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");

    QTest::newRow("two and a half, three decimals") << QVariant(2.5) << "0.000" << "2,500";
    QTest::newRow("two and a half, two decimals") << QVariant(2.5) << "0.00" << "2,50";
    // A half is rounded away from zero, so 2.5 gives 3 and not the even 2.
    QTest::newRow("two and a half, whole") << QVariant(2.5) << "0" << "3";
    // The double nearest to 2.675 lies slightly below it, and rounding the stored value would give
    // 2,67. The result has to follow the decimal number as written, so these ties go up to 2,68
    // and 1,01.
    QTest::newRow("2.675 stored below its tie") << QVariant(2.675) << "0.00" << "2,68";
    QTest::newRow("1.005 stored below its tie") << QVariant(1.005) << "0.00" << "1,01";
    QTest::newRow("negative tie away from zero") << QVariant(-1.005) << "0.00" << "-1,01";
    // Rounding -0.004 to two places leaves a zero, which must lose its minus sign.
    QTest::newRow("no negative zero") << QVariant(-0.004) << "0.00" << "0,00";
    QTest::newRow("no thousands separator") << QVariant(1234567.891) << "0.00" << "1234567,89";
    // In doubles 0.1 + 0.2 is 0.30000000000000004; without a mask the stray digits must not be
    // printed.
    QTest::newRow("sum of tenths") << QVariant(0.1 + 0.2) << "" << "0,3";
    QTest::newRow("whole number, no mask") << QVariant(qint64(7)) << "" << "7";
    QTest::newRow("whole number, mask") << QVariant(7) << "0.00" << "7,00";
    QTest::newRow("whole double, no mask") << QVariant(40.0) << "" << "40";
    QTest::newRow("NULL with a mask") << QVariant() << "0.00" << "";
    QTest::newRow("text ignores the mask") << QVariant(QStringLiteral("kg")) << "0.00" << "kg";
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << "" << "05.03.2024";
    QTest::newRow("timestamp at midnight") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))) << "" << "05.03.2024";
    QTest::newRow("timestamp with a time") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 30))) << "" << "05.03.2024 14:30";
}

void TestReportLayout::formatValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, mask);
    QFETCH(QString, text);
    // The namespace is needed: inside the class the bare name would find this test slot instead of
    // the function.
    QCOMPARE(report::formatValue(value, mask), text);
}

void TestReportLayout::expression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");

    QTest::newRow("product") << "hind*kogus" << "10";
    QTest::newRow("names ignore case") << "HIND * Kogus" << "10";
    // With VOLG null, the sum is 10 + 0. A null on its own stays null and prints as nothing, so an
    // empty field and a zero can still be told apart.
    QTest::newRow("NULL counts as 0 in a sum") << "tasu+volg" << "10";
    QTest::newRow("NULL alone prints nothing") << "volg" << "";
    QTest::newRow("division") << "kogus/8" << "0,5";
    // Dividing by zero gives an empty value and not an error, so one such row does not stop a
    // report.
    QTest::newRow("division by zero") << "kogus/0" << "";
    // The minus belongs to hind alone: -2.5 + 1 = -1.5, where negating the whole sum would give
    // -3.5.
    QTest::newRow("unary minus") << "-hind + 1" << "-1,5";
    QTest::newRow("precedence") << "1 + 2 * 3" << "7";
    QTest::newRow("parentheses") << "(1 + 2) * 3" << "9";
    QTest::newRow("decimal literal") << "kogus * 0.25" << "1";
    // With a text on one side, + joins instead of adding, and the number is written as it would be
    // without a mask: 4, not 4,00.
    QTest::newRow("text joined") << "nimi + ' ' + kogus" << "Piim 4";
    QTest::newRow("quote in a literal") << "'Ann''s'" << "Ann's";
    QTest::newRow("page") << "'Lk. ' + PAGE()" << "Lk. 3";
    QTest::newRow("print date") << "date()" << "01.04.2024";
    QTest::newRow("date column") << "kuup" << "05.03.2024";
}

void TestReportLayout::expression()
{
    QFETCH(QString, expression);
    QFETCH(QString, text);
    const MemoryRecordSource row({"HIND", "KOGUS", "TASU", "VOLG", "NIMI", "KUUP"},
                                 {{2.5, 4, 10.0, null(), "Piim", QDate(2024, 3, 5)}});
    // Expressions take their surroundings from this context: columns from the source at the given
    // row, page() from page and date() from date. The fixed date keeps the result the same on
    // whatever day the test runs.
    EvalContext c;
    c.source = &row;
    c.row = 0;
    c.page = 3;
    c.date = QDate(2024, 4, 1);
    QCOMPARE(report::formatValue(Expression(expression).evaluate(c), {}), text);
}

void TestReportLayout::templateErrors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("groupBy");

    // The first six cases are wrong in themselves, whatever the data. The next two can be told
    // just from the columns of the source, and the last three cover the mask and the grouping
    // expression.
    QTest::newRow("operand missing") << "hind *" << "" << "";
    QTest::newRow("unbalanced") << "(hind" << "" << "";
    QTest::newRow("left over") << "hind)" << "" << "";
    QTest::newRow("open text") << "'Kokku" << "" << "";
    QTest::newRow("unknown function") << "avg(hind)" << "" << "";
    QTest::newRow("sum inside sum") << "sum(sum(hind))" << "" << "";
    QTest::newRow("unknown column") << "hind*kogus" << "" << "";
    QTest::newRow("unknown column in a sum") << "sum(tasu)" << "" << "";
    QTest::newRow("thousands mask") << "hind" << "#,##0.00" << "";
    QTest::newRow("sum as group") << "hind" << "" << "sum(hind)";
    QTest::newRow("unknown group column") << "hind" << "" << "grupp";
}

void TestReportLayout::templateErrors()
{
    QFETCH(QString, expression);
    QFETCH(QString, mask);
    QFETCH(QString, groupBy);
    // No rows: the template is refused before any row is read.
    const MemoryRecordSource rows({"HIND", "NIMI"});
    Report r;
    r.setSource(&rows);
    // Building the template must not throw, even with a broken expression, because the check below
    // wraps the layout alone. Errors in expressions, masks and groups come out together there, as
    // a ReportError.
    r.detail(5).value(0, 0, expression).withMask(mask);
    if (!groupBy.isEmpty())
        r.addGroup(groupBy);
    QVERIFY_THROWS_EXCEPTION(ReportError, layoutReport(r));
}

// Runs with a QCoreApplication and no GUI platform, so these tests work without a display.
QTEST_GUILESS_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"

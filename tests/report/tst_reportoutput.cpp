// What becomes of a laid-out report: a PDF, a print job, the golden text dump and the CSV export.

#include "platform/report/CsvExport.h"
#include "platform/report/Layout.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportError.h"
#include "platform/report/TextDump.h"
#include "tests/report/Golden.h"
#include "tests/report/ReportTestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace report;

namespace {

// Lays out small reports and checks what the PDF, print, text dump and CSV writers make of them.
// Nearly every test takes the same path: a record source is filled, a Report is bound to it and
// given bands, layoutReport turns it into pages, and a writer's result is compared byte by byte or
// searched for marks. buildSheet supplies the sheet that most tests share, while the CSV tests on
// cell splitting and cell contents build narrower reports of their own. The source and the report
// must stay alive until layout is done, so each test holds them in locals.
MemoryRecordSource sheetRows()
{
    return MemoryRecordSource({"GRUPP", "NIMI", "PAEVI", "TASU", "VOLG"},
                              {{"Mesimumm", "Mari", 20, 41.5, 0.0},
                               {"Mesimumm", "Jüri", 18, 37.35, 5.2},
                               {"Sipsik", "Kati", 21, 43.575, QVariant()}});
}

// A collection sheet with a page per eater group: a page header with the title, institution and
// period, a ruled column header, ruled rows, group totals and the grand total.
void buildSheet(Report& r, const RecordSource& rows)
{
    // The title is also what the streamed savePdf is handed, so that its file can match the one
    // saved from a whole Document.
    r.reportTitle = QStringLiteral("Toiduraha");
    r.font = Font{"Arial Baltic", 9, false};
    r.setSource(&rows);
    // Shared by the column header and the detail band so that their vertical rules meet. Captions
    // start 1 to the right of a rule (45 gives 46, 60 gives 61), and numbers end short of the next
    // one (58 before 60, 80 before 82). Move a rule and the positions below must move with it.
    const auto rules = {45.0, 60.0, 82.0, 105.0, 130.0};

    Band& ph = r.pageHeader(16.7);
    ph.text(0, 0, "Lasteaed Mesimumm").right();
    ph.text(0, 3, "Toiduraha").center().family("Arial").size(12);
    ph.text(0, 8.5, "Märts 2024").center();
    ph.valueEndingAt(175, 12, "'Lk. ' + page()", 30);

    Band& ch = r.columnHeader(6.9);
    ch.ruleTop();
    ch.ruleBottom();
    ch.columnRules(rules);
    ch.text(1, 1.5, "Nimi", 43);
    ch.text(46, 1.5, "Päevad", 13);
    ch.text(61, 1.5, "Maksumus", 20);
    ch.text(83, 1.5, "Võlg", 20);
    ch.text(106, 1.5, "Tasuda", 23);
    ch.text(131, 1.5, "Allkiri");

    Group& g = r.addGroup("GRUPP");
    // This is what gives the sample rows two pages, one for Mesimumm and one for Sipsik; the page
    // counts expected below rest on it.
    g.newPage = true;
    g.header(6.3).value(0, 1.5, "GRUPP");

    Band& d = r.detail(4.2);
    d.ruleTop();
    d.columnRules(rules);
    d.value(1, 0.3, "NIMI", 43);
    d.valueEndingAt(58, 0.3, "PAEVI", 12).withMask("0");
    d.valueEndingAt(80, 0.3, "TASU", 19).withMask("0.00");
    d.valueEndingAt(103, 0.3, "VOLG", 20).withMask("0.00");
    // An empty VOLG counts as zero in this sum: Kati's row prints nothing under Võlg but still
    // 43,58 here.
    d.valueEndingAt(126.5, 0.3, "tasu+volg", 21).withMask("0.00");

    Band& f = g.footer(6.3);
    f.ruleTop();
    f.ruleBottom();
    f.valueEndingAt(80, 1.5, "sum(tasu)", 19).withMask("0.00");
    f.valueEndingAt(103, 1.5, "sum(volg)", 20).withMask("0.00");
    f.valueEndingAt(126.5, 1.5, "sum(tasu+volg)", 21).withMask("0.00");

    Band& s = r.summary(7.4);
    s.keepRoomFor(f);
    s.valueEndingAt(80, 1.5, "sum(tasu)", 19).withMask("0.00");
    s.valueEndingAt(103, 1.5, "sum(volg)", 20).withMask("0.00");
    s.valueEndingAt(126.5, 1.5, "sum(tasu+volg)", 21).withMask("0.00");
}

// Pins the print date, so that layouts made on different days can be compared with each other or
// with a stored text.
LayoutOptions fixedDate()
{
    LayoutOptions o;
    o.printDate = QDate(2024, 4, 2);
    return o;
}

// Counts page objects in the raw bytes. The lookahead keeps out the page tree node, whose type is
// /Pages, so a file of two pages gives 2 and not 3. Latin-1 maps each byte to one character, so
// binary streams pass through without decoding errors.
int pdfPageCount(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

// Gives an empty array when the file can't be opened, so a missing file shows up as a failed
// comparison in the caller.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows enough for pages of every kind: groups of many sizes, names that must be fitted, sums.
MemoryRecordSource generatedRows(int count)
{
    // The values cycle with different periods so that their combinations vary. The group number i
    // * i % 7 runs 0, 1, 4, 2, 2, 4, 1 and starts again, so a group mostly changes from row to row
    // and sometimes holds for two. Names repeat one to five times, and VOLG is empty in every
    // third row, beginning with the first.
    MemoryRecordSource rows({"GRUPP", "NIMI", "PAEVI", "TASU", "VOLG"});
    for (int i = 0; i < count; ++i)
        rows.addRow({QStringLiteral("Rühm %1").arg(i * i % 7), QStringLiteral("Sööja %1 ").arg(i).repeated(1 + i % 5),
                     i % 23, 1.25 * (i % 41), i % 3 ? QVariant(0.1 * i) : QVariant()});
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// its namesake, which then runs once per row. No state is kept in the class, so the tests don't
// depend on their order.
class TestReportOutput : public QObject {
    Q_OBJECT

private slots:
    void arialIsPaintedWithItsMetricTwin();
    void pdfHasEveryPage();
    void printJobHasEveryPage();
    void pdfToUnwritablePlaceFails();
    void pdfPageByPageIsTheSame();
    void reportFilesAreWholeOrNothing_data();
    void reportFilesAreWholeOrNothing();
    void deviceTargetIsRefused();
    void goldenDump();
    void csvRowsAsPrinted();
    void csvSplitsCellsAndQuotes();
    void csvCellsAreSafeToOpen_data();
    void csvCellsAreSafeToOpen();
};

void TestReportOutput::arialIsPaintedWithItsMetricTwin()
{
    // Without the mapping Arial Baltic would fall to whatever sans-serif face comes first.
    for (const char* family : {"Arial", "Arial Baltic"}) {
        // 96 / 25.4 is 96 dots per inch expressed per millimetre, about 3.78.
        const QFont f = paintFont(Font{QString::fromLatin1(family), 9, false}, 96 / 25.4, 96);
        // QFontInfo reports the face the system really matched, whereas QFont would only repeat
        // the name asked for. Liberation Sans must therefore be installed where this runs.
        QCOMPARE(QFontInfo(f).family(), QStringLiteral("Liberation Sans"));
    }
}

void TestReportOutput::pdfHasEveryPage()
{
    const MemoryRecordSource rows = sheetRows();
    Report r;
    buildSheet(r, rows);
    const Document d = layoutReport(r, fixedDate());
    // One page per group; the grand total has to fit under the second group's footer, or there
    // would be a third.
    QCOMPARE(d.pageCount(), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("toiduraha.pdf"));
    savePdf(d, path);
    const QByteArray pdf = readAll(path);
    QVERIFY(pdf.startsWith("%PDF-"));
    // The end marker shows that the file was finished; trimming allows for a line end after it.
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    QCOMPARE(pdfPageCount(pdf), 2);
    QVERIFY(pdf.contains("LiberationSans")); // the texts went in, in the Arial face
    // Every page is A4: 210 x 297 mm in points.
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)\\s*\\]"));
    int boxes = 0;
    for (const auto& m : box.globalMatch(QString::fromLatin1(pdf))) {
        ++boxes;
        // 210 / 25.4 * 72 is about 595.28 points and 297 mm about 841.89, so the tolerance of one
        // point admits boxes rounded to 595 by 842.
        QVERIFY2(std::abs(m.captured(1).toDouble() - 210 / 25.4 * 72) < 1, qPrintable(m.captured()));
        QVERIFY2(std::abs(m.captured(2).toDouble() - 297 / 25.4 * 72) < 1, qPrintable(m.captured()));
    }
    // Without this count the loop would pass even if the expression matched no box at all.
    QCOMPARE(boxes, 2);
}

void TestReportOutput::printJobHasEveryPage()
{
    const MemoryRecordSource rows = sheetRows();
    Report r;
    buildSheet(r, rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The file is read while the printer object still exists, so printDocument must have ended the
    // job by the time it returns.
    printDocument(layoutReport(r), printer);
    const QByteArray pdf = readAll(path);
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(pdfPageCount(pdf), 2);
}

void TestReportOutput::pdfToUnwritablePlaceFails()
{
    const MemoryRecordSource rows = sheetRows();
    Report r;
    buildSheet(r, rows);
    QTemporaryDir dir;
    // The directory puudub is never created, so neither writer can open its file there.
    QVERIFY_THROWS_EXCEPTION(ReportError, savePdf(layoutReport(r), dir.filePath(QStringLiteral("puudub/x.pdf"))));
    QVERIFY_THROWS_EXCEPTION(ReportError, saveCsv(layoutReport(r), dir.filePath(QStringLiteral("puudub/x.csv"))));
}

void TestReportOutput::pdfPageByPageIsTheSame()
{
    const MemoryRecordSource rows = generatedRows(900);
    Report r;
    buildSheet(r, rows);
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
    const QString streamed = dir.filePath(QStringLiteral("streamed.pdf"));
    const Document d = layoutReport(r, fixedDate());
    savePdf(d, whole);
    int pages = 0;
    // This overload calls the function back with a sink, and layoutReport hands it the pages one
    // at a time and returns their number. The title and page settings are passed separately
    // because no Document exists yet.
    savePdf(r.reportTitle, r.page, streamed, [&](const PageSink& sink) { pages = layoutReport(r, sink, fixedDate()); });
    QCOMPARE(pages, d.pageCount());
    QVERIFY(pages > 20);
    const QByteArray a = readAll(whole);
    const QByteArray b = readAll(streamed);
    QCOMPARE(pdfPageCount(b), pages);
    QCOMPARE(a.size(), b.size());
    // Stamps differ between two saves, so they are blanked before comparing. Blanking must keep
    // the length, since the loop below compares the two arrays index by index.
    const QByteArray fixed = reporttest::withoutStamps(a);
    QVERIFY(fixed == reporttest::withoutStamps(b));
    // Only the stamps were set aside: a few dozen bytes, not the pages.
    qsizetype changed = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        changed += a[i] != fixed[i];
    // The lower bound proves that stamps were found at all.
    QVERIFY2(changed > 0 && changed < 200, qPrintable(QString::number(changed)));
    // The pages the sink was handed are those the document holds.
    std::vector<Page> handed;
    layoutReport(
        r, [&](Page&& p) { handed.push_back(std::move(p)); }, fixedDate());
    QCOMPARE(dumpText(Document{d.title, d.page, std::move(handed)}), dumpText(d));
}

using Save = std::function<void(const Document&, const QString&)>;
// Lets the test table carry a Save in a QVariant. The macro specialises a template of Qt's global
// namespace, so it has to stand outside the unnamed ones.
Q_DECLARE_METATYPE(Save)

namespace {

// Runs save with the process allowed files of at most limit bytes: a disk that fills up halfway,
// without needing one. Returns the message of the ReportError, or "" when nothing was thrown.
QString saveOnSmallDisk(const Save& save, const Document& d, const QString& path, rlim_t limit)
{
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The default action of SIGXFSZ ends the process, which would take the whole test run with it.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, because an unprivileged process could
    // not raise it again afterwards.
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    QString message = QStringLiteral("");
    try {
        save(d, path);
    } catch (const ReportError& e) {
        message = e.message();
    }
    // The limit is restored before the signal handling, so there is no moment when a long write
    // could still end the process. Both apply to the whole process, not just to save.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    return message;
}

} // namespace

void TestReportOutput::reportFilesAreWholeOrNothing_data()
{
    QTest::addColumn<Save>("save");
    // The lambda picks one of the savePdf overloads; the bare name would be ambiguous to
    // std::function.
    QTest::newRow("pdf") << Save([](const Document& d, const QString& p) { savePdf(d, p); });
    QTest::newRow("csv") << Save([](const Document& d, const QString& p) { saveCsv(d, p); });
}

void TestReportOutput::reportFilesAreWholeOrNothing()
{
    QFETCH(Save, save);
    const MemoryRecordSource rows = sheetRows();
    Report r;
    buildSheet(r, rows);
    const Document d = layoutReport(r);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("aruanne"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("eelmine");
    old.close();

    // 100 bytes is less than either format needs, as the size check further down confirms, so the
    // write breaks off partway.
    const QString message = saveOnSmallDisk(save, d, path, 100);
    QCOMPARE(message, QStringLiteral("Faili %1 ei saanud lõpuni kirjutada (kas ketas on täis?); faili ei salvestatud.").arg(path));
    // The file that was there stays, and no part of the new one is left beside it.
    QCOMPARE(readAll(path), QByteArray("eelmine"));
    // Hidden files are listed too, so that a temporary file with a leading dot would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("aruanne")});

    // With room enough the same save replaces it whole.
    QCOMPARE(saveOnSmallDisk(save, d, path, RLIM_INFINITY), QString(""));
    QVERIFY(readAll(path).size() > 100);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("aruanne")});
}

void TestReportOutput::deviceTargetIsRefused()
{
    const MemoryRecordSource rows = sheetRows();
    Report r;
    buildSheet(r, rows);
    const Document d = layoutReport(r);
    QTemporaryDir dir;
    // /dev/full can be opened but fails each write for lack of space, and the directory is no file
    // at all. Both must be refused for what they are.
    for (const QString& target : {QStringLiteral("/dev/full"), dir.path()}) {
        for (const Save& save : {Save([](const Document& doc, const QString& p) { savePdf(doc, p); }),
                                 Save([](const Document& doc, const QString& p) { saveCsv(doc, p); })}) {
            try {
                save(d, target);
                QFAIL(qPrintable(target + QStringLiteral(" was written")));
            } catch (const ReportError& e) {
                // This is a different message from the full disk one, so the kind of target has to
                // be checked before a failed write is reported.
                QCOMPARE(e.message(), QStringLiteral("%1 ei ole tavaline fail: aruannet sinna ei salvestata.").arg(target));
            }
        }
    }
    // A writer that renames a finished file over its target would have turned the device into a
    // regular file.
    QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestReportOutput::goldenDump()
{
    const MemoryRecordSource rows = sheetRows();
    Report r;
    buildSheet(r, rows);
    QString message;
    // The stored text contains whatever the layout prints, hence the fixed date. On a mismatch
    // message receives the explanation that the test then shows.
    QVERIFY2(reporttest::matchesGolden(QStringLiteral(KELVO_REPORT_GOLDEN), QStringLiteral("collection_sheet"),
                                       dumpText(layoutReport(r, fixedDate())), &message),
             qPrintable(message));
}

void TestReportOutput::csvRowsAsPrinted()
{
    const MemoryRecordSource rows = sheetRows();
    Report r;
    buildSheet(r, rows);
    // The first cell names the kind of row and is empty for captions and details. The captions
    // appear once although they are printed on both pages, and the page header is left out. Totals
    // add up as 41.5 + 37.35 = 78.85, and with 43.575 the grand total is 122.425, printed as
    // 122,43. Kati's empty VOLG stays an empty cell, while its group's sum is 0,00.
    const QByteArray expected = "\xEF\xBB\xBF"
                                ";Nimi;Päevad;Maksumus;Võlg;Tasuda;Allkiri\r\n"
                                "grupp;Mesimumm;;;;;\r\n"
                                ";Mari;20;41,50;0,00;41,50;\r\n"
                                ";Jüri;18;37,35;5,20;42,55;\r\n"
                                "vahesumma;;;78,85;5,20;84,05;\r\n"
                                "grupp;Sipsik;;;;;\r\n"
                                ";Kati;21;43,58;;43,58;\r\n"
                                "vahesumma;;;43,58;0,00;43,58;\r\n"
                                "kokku;;;122,43;5,20;127,63;\r\n";
    QCOMPARE(csvText(layoutReport(r)), expected);
}

void TestReportOutput::csvSplitsCellsAndQuotes()
{
    // Two caption lines over a cell that holds two values, as in a count per meal; no rules
    // between the two values.
    const MemoryRecordSource rows({"KUUP", "H", "L"}, {{"Kask; \"Mari\"", 3, 4}, {"01.03.2024", 5, 6}});
    Report r;
    r.setSource(&rows);
    Band& ch = r.columnHeader(13.2);
    // The rules make three columns, and H and L both fall in the middle one, between 21 and 45.
    // They still have to come out as two cells, with the shared caption Lapsed joined to the
    // first.
    ch.columnRules({21, 45});
    ch.text(1, 1, "Kuup.", 19);
    ch.text(22, 1, "Lapsed", 22);
    ch.text(22, 7, "H", 6);
    ch.text(34, 7, "L", 6);
    Band& d = r.detail(4.2);
    d.columnRules({21, 45});
    d.value(1, 0, "KUUP", 19);
    d.valueEndingAt(29, 0, "H", 7);
    d.valueEndingAt(39, 0, "L", 7);
    Band& s = r.summary(7.4);
    // The summary has no rules of its own, so its sums must find their cells by position: 3 + 5 =
    // 8 under H and 4 + 6 = 10 under L.
    s.valueEndingAt(29, 1, "sum(h)", 7);
    s.valueEndingAt(39, 1, "sum(l)", 7);

    const QByteArray expected = "\xEF\xBB\xBF"
                                ";Kuup.;Lapsed H;L\r\n"
                                ";\"Kask; \"\"Mari\"\"\";3;4\r\n"
                                ";01.03.2024;5;6\r\n"
                                "kokku;;8;10\r\n";
    QCOMPARE(csvText(layoutReport(r)), expected);
}

void TestReportOutput::csvCellsAreSafeToOpen_data()
{
    // Text beginning with =, +, - or @, which a spreadsheet could take for a formula, is expected
    // with an apostrophe in front. Text that is a number as a whole keeps its sign and gets none.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("cell");
    QTest::newRow("formula") << QVariant("=1+1") << QByteArray("'=1+1");
    QTest::newRow("command") << QVariant("=cmd|' /C calc'!A0") << QByteArray("'=cmd|' /C calc'!A0");
    QTest::newRow("plus") << QVariant("+kg") << QByteArray("'+kg");
    QTest::newRow("minus") << QVariant("-kg") << QByteArray("'-kg");
    QTest::newRow("at") << QVariant("@SUM(A1)") << QByteArray("'@SUM(A1)");
    // The control character becomes a space, yet the apostrophe is still expected, so judging only
    // the first character after the replacement would not be enough.
    QTest::newRow("tab") << QVariant("\t=1+1") << QByteArray("' =1+1");
    QTest::newRow("carriage return") << QVariant("\r=1+1") << QByteArray("' =1+1");
    QTest::newRow("negative number") << QVariant(-12.5) << QByteArray("-12,5");
    QTest::newRow("negative text number") << QVariant("-3") << QByteArray("-3");
    QTest::newRow("signed text number") << QVariant("+3,25") << QByteArray("+3,25");
    QTest::newRow("plain") << QVariant("Piim") << QByteArray("Piim");
    // The length is given because a plain literal would end at the NUL.
    QTest::newRow("NUL") << QVariant(QString::fromUtf8("Pii\0m", 5)) << QByteArray("Pii m");
    QTest::newRow("escape") << QVariant("Piim\x1B[2J") << QByteArray("Piim [2J");
    // The line break turns into a space, so one record stays on one line; the quotes are there for
    // the semicolon.
    QTest::newRow("line break") << QVariant("Piim\nkg;1") << QByteArray("\"Piim kg;1\"");
    QTest::newRow("C1 control") << QVariant(QStringLiteral("Piim\u0085")) << QByteArray("Piim ");
}

void TestReportOutput::csvCellsAreSafeToOpen()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, cell);
    // The second column holds a true negative number in each case, to show that -1,00 never gets
    // an apostrophe.
    const MemoryRecordSource rows({"NIMI", "SUMMA"}, {{value, -1.0}});
    Report r;
    r.setSource(&rows);
    Band& d = r.detail(4.2);
    d.columnRules({40});
    d.value(1, 0, "NIMI", 38);
    d.valueEndingAt(60, 0, "SUMMA", 19).withMask("0.00");
    QCOMPARE(csvText(layoutReport(r)), "\xEF\xBB\xBF;" + cell + ";-1,00\r\n");
}

// Fonts and PDF painting need a GUI application object, which this macro creates.
QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"

// What becomes of a laid-out report: a PDF, a print job, the golden text dump and the CSV export.

#include "platform/report/CsvExport.h"
#include "platform/report/Layout.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportError.h"
#include "platform/report/TextDump.h"
#include "tests/report/Golden.h"

#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace report;

namespace {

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
    r.reportTitle = QStringLiteral("Toiduraha");
    r.font = Font{"Arial Baltic", 9, false};
    r.setSource(&rows);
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
    g.newPage = true;
    g.header(6.3).value(0, 1.5, "GRUPP");

    Band& d = r.detail(4.2);
    d.ruleTop();
    d.columnRules(rules);
    d.value(1, 0.3, "NIMI", 43);
    d.valueEndingAt(58, 0.3, "PAEVI", 12).withMask("0");
    d.valueEndingAt(80, 0.3, "TASU", 19).withMask("0.00");
    d.valueEndingAt(103, 0.3, "VOLG", 20).withMask("0.00");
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

LayoutOptions fixedDate()
{
    LayoutOptions o;
    o.printDate = QDate(2024, 4, 2);
    return o;
}

int pdfPageCount(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestReportOutput : public QObject {
    Q_OBJECT

private slots:
    void arialIsPaintedWithItsMetricTwin();
    void pdfHasEveryPage();
    void printJobHasEveryPage();
    void pdfToUnwritablePlaceFails();
    void goldenDump();
    void csvRowsAsPrinted();
    void csvSplitsCellsAndQuotes();
};

void TestReportOutput::arialIsPaintedWithItsMetricTwin()
{
    // Without the mapping Arial Baltic would fall to whatever sans-serif face comes first.
    for (const char* family : {"Arial", "Arial Baltic"}) {
        const QFont f = paintFont(Font{QString::fromLatin1(family), 9, false}, 96 / 25.4, 96);
        QCOMPARE(QFontInfo(f).family(), QStringLiteral("Liberation Sans"));
    }
}

void TestReportOutput::pdfHasEveryPage()
{
    const MemoryRecordSource rows = sheetRows();
    Report r;
    buildSheet(r, rows);
    const Document d = layoutReport(r, fixedDate());
    QCOMPARE(d.pageCount(), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("toiduraha.pdf"));
    savePdf(d, path);
    const QByteArray pdf = readAll(path);
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    QCOMPARE(pdfPageCount(pdf), 2);
    QVERIFY(pdf.contains("LiberationSans")); // the texts went in, in the Arial face
    // Every page is A4: 210 x 297 mm in points.
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)\\s*\\]"));
    int boxes = 0;
    for (const auto& m : box.globalMatch(QString::fromLatin1(pdf))) {
        ++boxes;
        QVERIFY2(std::abs(m.captured(1).toDouble() - 210 / 25.4 * 72) < 1, qPrintable(m.captured()));
        QVERIFY2(std::abs(m.captured(2).toDouble() - 297 / 25.4 * 72) < 1, qPrintable(m.captured()));
    }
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
    QVERIFY_THROWS_EXCEPTION(ReportError, savePdf(layoutReport(r), dir.filePath(QStringLiteral("puudub/x.pdf"))));
    QVERIFY_THROWS_EXCEPTION(ReportError, saveCsv(layoutReport(r), dir.filePath(QStringLiteral("puudub/x.csv"))));
}

void TestReportOutput::goldenDump()
{
    const MemoryRecordSource rows = sheetRows();
    Report r;
    buildSheet(r, rows);
    QString message;
    QVERIFY2(reporttest::matchesGolden(QStringLiteral(KELVO_REPORT_GOLDEN), QStringLiteral("collection_sheet"),
                                       dumpText(layoutReport(r, fixedDate())), &message),
             qPrintable(message));
}

void TestReportOutput::csvRowsAsPrinted()
{
    const MemoryRecordSource rows = sheetRows();
    Report r;
    buildSheet(r, rows);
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
    s.valueEndingAt(29, 1, "sum(h)", 7);
    s.valueEndingAt(39, 1, "sum(l)", 7);

    const QByteArray expected = "\xEF\xBB\xBF"
                                ";Kuup.;Lapsed H;L\r\n"
                                ";\"Kask; \"\"Mari\"\"\";3;4\r\n"
                                ";01.03.2024;5;6\r\n"
                                "kokku;;8;10\r\n";
    QCOMPARE(csvText(layoutReport(r)), expected);
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"

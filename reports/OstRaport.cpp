#include "reports/OstRaport.h"

#include "data/database.h"

using namespace report;

TROstRaport::TROstRaport(TDModul& modul, QObject* owner)
    : ReportTemplate(QStringLiteral("Toiduainete sissetuleku kogumisandmik"), QStringLiteral("Arial"), owner)
    , m_documents(modul.IBOOst)
{
    QReport.setSource(&m_documents);
    const std::vector<double> rules{21, 65, 80, 105};

    fillHeader(QReport.titleBand(16.7), Office | Institution | ResponsiblePerson,
               [this](QString& t) { PeriodPrint(t); }, [this](QString& t) { LaduPrint(t); });
    ruledColumnHeader(6.9, rules, {QStringLiteral("Kood"), QStringLiteral("Toiduaine"), QStringLiteral("Ühik"),
                                   QStringLiteral("Kogus"), QStringLiteral("Summa")});

    // The accountant matches invoices by their numbers: room for one of 20 characters, printed
    // whole (a wider one shrinks its type).
    Band& document = QReport.detail(5.3);
    document.text(0, 1, QStringLiteral("Dok.:"), 9);
    document.value(9, 1, QStringLiteral("NR"), 36).whole();
    document.value(46, 1, QStringLiteral("KUUP"), 16);
    document.value(63, 1, QStringLiteral("FIRMA"));

    SubDetail& lines = QReport.addSubDetail(detailByParameter(modul.IBOOst, QStringLiteral("ID"), modul.IBOOstD,
                                                              QStringLiteral("id")));
    Band& line = lines.band(4.2);
    columnRules(line, rules);
    line.value(1, 0.3, QStringLiteral("KAUP"), 19);
    line.value(22, 0.3, QStringLiteral("NIMI"), 42);
    line.value(66, 0.3, QStringLiteral("YHIK"), 13);
    line.valueEndingAt(104, 0.3, QStringLiteral("KOGUS"), 23).withMask(QStringLiteral("0.00"));
    line.valueEndingAt(125, 0.3, QStringLiteral("HIND"), 19).withMask(QStringLiteral("0.00"));

    Band& total = lines.footer(6.3);
    total.ruleTop();
    total.valueEndingAt(125, 1.5, QStringLiteral("sum(hind)"), 19).withMask(QStringLiteral("0.00"));

    Band& grand = QReport.summary(6.3);
    grand.text(74, 1.5, QStringLiteral("Kokku:"), 30);
    grand.valueEndingAt(125, 1.5, QStringLiteral("sum(hind)"), 19).withMask(QStringLiteral("0.00")).over(lines);

    // A document's heading never ends a page without its first line; a total needs room for the
    // next heading and its line as well.
    document.keepRoomFor(line);
    total.keepRoomFor(document);
}

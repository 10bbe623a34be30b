#include "reports/MyykRaport.h"

#include "data/database.h"

using namespace report;

TRMyykRaport::TRMyykRaport(TDModul& modul, QObject* owner)
    : ReportTemplate(QStringLiteral("Toiduainete kulu kogumisandmik"), QStringLiteral("Arial Baltic"), owner)
    , m_rows(modul.IBOMyyk)
{
    QReport.setSource(&m_rows);
    const std::vector<double> rules{21, 60, 75, 96, 120};

    fillHeader(QReport.titleBand(16.7), Office | Institution | ResponsiblePerson,
               [this](QString& t) { PeriodPrint(t); }, [this](QString& t) { LaduPrint(t); });
    ruledColumnHeader(6.9, rules, {QStringLiteral("Kood"), QStringLiteral("Toiduaine"), QStringLiteral("Ühik"),
                                   QStringLiteral("Kogus"), QStringLiteral("Hind"), QStringLiteral("Summa")});

    Group& date = QReport.addGroup(QStringLiteral("kuup"));
    Band& dateHeader = date.header(6.3);
    dateHeader.ruleBottom();
    dateHeader.value(0, 1.5, QStringLiteral("KUUP"), 30);

    Band& row = QReport.detail(4.2);
    columnRules(row, rules);
    row.value(1, 0.3, QStringLiteral("KAUPID"), 19);
    row.value(22, 0.3, QStringLiteral("NIMI"), 37);
    row.value(61, 0.3, QStringLiteral("YHIK"), 13);
    row.valueEndingAt(95, 0.3, QStringLiteral("KOGUS"), 19).withMask(QStringLiteral("0.00"));
    row.valueEndingAt(119, 0.3, QStringLiteral("HIND"), 22).withMask(QStringLiteral("0.00"));
    row.valueEndingAt(145, 0.3, QStringLiteral("hind*kogus"), 24).withMask(QStringLiteral("0.00"));

    Band& dateTotal = date.footer(6.3);
    dateTotal.ruleTop();
    dateTotal.ruleBottom();
    dateTotal.text(68, 1.5, QStringLiteral("Kokku:"), 27);
    dateTotal.valueEndingAt(145, 1.5, QStringLiteral("sum(hind*kogus)"), 24).withMask(QStringLiteral("0.00"));

    Band& monthTotal = QReport.summary(7.4);
    monthTotal.valueEndingAt(145, 1.5, QStringLiteral("sum(hind*kogus)"), 24).withMask(QStringLiteral("0.00"));
    monthTotal.keepRoomFor(dateTotal);
}

#include "reports/Laoseis.h"

#include "data/database.h"

using namespace report;

TRLaoseis::TRLaoseis(TDModul& modul, QObject* owner)
    : ReportTemplate(QStringLiteral("Laoseis"), QStringLiteral("Arial"), owner)
    , m_rows(modul.IBOLaoseis)
{
    QReport.setSource(&m_rows);
    const std::vector<double> rules{16.5, 59, 76, 96, 116, 139};

    fillHeader(QReport.titleBand(16.7), Institution, [this](QString& t) { QRLabel2Print(t); },
               [this](QString& t) { LaduPrint(t); });
    ruledColumnHeader(6.9, rules, {QStringLiteral("Kood"), QStringLiteral("Toiduaine"), QStringLiteral("Ühik"),
                                   QStringLiteral("Kogus"), QStringLiteral("Hind"), QStringLiteral("Summa"),
                                   QStringLiteral("Maha kantud")});

    Band& row = QReport.detail(5.3);
    columnRules(row, rules);
    row.value(1, 0.8, QStringLiteral("KAUP"), 14.5);
    row.value(17.5, 0.8, QStringLiteral("NIMI"), 40.5);
    row.value(60, 0.8, QStringLiteral("YHIK"), 15);
    row.valueEndingAt(95, 0.8, QStringLiteral("KOGUS"), 18).withMask(QStringLiteral("0.000"));
    row.valueEndingAt(115, 0.8, QStringLiteral("HIND"), 18).withMask(QStringLiteral("0.00"));
    row.valueEndingAt(138, 0.8, QStringLiteral("kogus*hind"), 21).withMask(QStringLiteral("0.00"));
    // Apart from the stock left: the month's write-offs less its surpluses, never consumption.
    row.valueEndingAt(174, 0.8, QStringLiteral("MAHA"), 34).withMask(QStringLiteral("0.00"));

    Band& total = QReport.summary(6.3);
    total.ruleTop();
    total.text(89, 1.5, QStringLiteral("Kokku:"), 20);
    total.valueEndingAt(138, 1.5, QStringLiteral("sum(kogus*hind)"), 21).withMask(QStringLiteral("0.00"));
    total.valueEndingAt(174, 1.5, QStringLiteral("sum(MAHA)"), 34).withMask(QStringLiteral("0.00"));
}

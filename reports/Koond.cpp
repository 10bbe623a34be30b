#include "reports/Koond.h"

#include "data/database.h"

using namespace report;

TRKoondRaport::TRKoondRaport(TDModul& modul, QObject* owner)
    : ReportTemplate(QStringLiteral("Koond"), QStringLiteral("Arial"), owner)
    , m_rows(modul.IBOKoond)
{
    QReport.setSource(&m_rows);
    const std::vector<double> rules{35, 61, 85, 111};

    fillHeader(QReport.titleBand(16.7), 0, [this](QString& t) { QRLabel2Print(t); });
    ruledColumnHeader(6.9, rules, {QStringLiteral("Asutus"), QStringLiteral("Jääk"), QStringLiteral("Määramine"),
                                   QStringLiteral("Laekumine"), QStringLiteral("Jääk")});

    const struct {
        const char* column;
        double endsAt;
        double width;
    } amounts[] = {{"ALGUS", 60, 24}, {"SISSE", 84, 22}, {"VALJA", 110, 24}, {"LOPP", 130, 18}};

    Band& row = QReport.detail(5.3);
    columnRules(row, rules);
    row.value(1, 0.8, QStringLiteral("NIMI"), 33);
    for (const auto& a : amounts)
        row.valueEndingAt(a.endsAt, 0.8, QString::fromLatin1(a.column), a.width).withMask(QStringLiteral("0.00"));

    Band& sums = QReport.summary(6.3);
    sums.ruleTop();
    for (const auto& a : amounts)
        sums.valueEndingAt(a.endsAt, 1.5, QStringLiteral("sum(%1)").arg(QLatin1String(a.column)), a.width)
            .withMask(QStringLiteral("0.00"));
}

/*
 * Builds a report grouped by GRUPP, with one row per person, three sums under each group and the
 * same sums at the end. The amount due is not a field but the expression tasu+volg, which the rows
 * print and the totals sum. The grand total refers to the group's footer, so that footer has to be
 * created first.
 */
#include "reports/ToidurahaRaport.h"

#include "data/database.h"

using namespace report;

namespace {

// The three sums of a group total and of the grand total.
void addSums(Band& band)
{
    // The right edges 81, 104 and 126.5 repeat those of the detail row; move them together or the
    // totals leave their columns.
    band.valueEndingAt(81, 1.5, QStringLiteral("sum(tasu)"), 20).withMask(QStringLiteral("0.00"));
    band.valueEndingAt(104, 1.5, QStringLiteral("sum(volg)"), 21).withMask(QStringLiteral("0.00"));
    band.valueEndingAt(126.5, 1.5, QStringLiteral("sum(tasu+volg)"), 20.5).withMask(QStringLiteral("0.00"));
}

} // namespace

TRToidurahaRaport::TRToidurahaRaport(TDModul& modul, QObject* owner)
    : ReportTemplate(QStringLiteral("Toiduraha"), QStringLiteral("Arial Baltic"), owner)
    , m_rows(modul.IBOToiduraha)
{
    QReport.setSource(&m_rows);
    // Each number ends inside its rule, for example the days at 59 before the rule at 60. The
    // sixth column runs from 130 to the printable edge and stays empty in the rows.
    const std::vector<double> rules{45, 60, 82, 105, 130};

    // A page header, not a title: every group's page names the institution and the month.
    fillHeader(QReport.pageHeader(16.7), Institution, [this](QString& t) { PeriodPrint(t); },
               [this](QString& t) { LaduPrint(t); });
    ruledColumnHeader(6.9, rules, {QStringLiteral("Nimi"), QStringLiteral("Päevad"), QStringLiteral("Maksumus"),
                                   QStringLiteral("Võlg"), QStringLiteral("Tasuda"), QStringLiteral("Allkiri")});

    Group& group = QReport.addGroup(QStringLiteral("GRUPP"));
    group.newPage = true;
    group.header(6.3).value(0, 1.5, QStringLiteral("GRUPP"), 45);

    Band& eater = QReport.detail(4.2);
    eater.ruleTop();
    columnRules(eater, rules);
    eater.value(1, 0.3, QStringLiteral("NIMI"), 43);
    eater.valueEndingAt(59, 0.3, QStringLiteral("PAEVI"), 13).withMask(QStringLiteral("0"));
    eater.valueEndingAt(81, 0.3, QStringLiteral("TASU"), 20).withMask(QStringLiteral("0.00"));
    eater.valueEndingAt(104, 0.3, QStringLiteral("VOLG"), 21).withMask(QStringLiteral("0.00"));
    eater.valueEndingAt(126.5, 0.3, QStringLiteral("tasu+volg"), 20.5).withMask(QStringLiteral("0.00"));

    Band& groupTotal = group.footer(6.3);
    groupTotal.ruleTop();
    groupTotal.ruleBottom();
    addSums(groupTotal);

    Band& grandTotal = QReport.summary(7.4);
    addSums(grandTotal);
    grandTotal.keepRoomFor(groupTotal);
}

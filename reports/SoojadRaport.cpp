/*
 * Builds a report with one row per day and twelve number columns in three groups of four. The
 * tables below give each column's field and right edge, and the same tables drive the meal
 * letters, the day values and the sums, so the three bands line up. The header handlers read the
 * period and institution texts when they are called, so those may be filled after construction.
 */
#include "reports/SoojadRaport.h"

#include "data/database.h"

using namespace report;

namespace {

// endsAt is a right edge. H ends at 29, so its letter starts at 26 and its day value, 8 wide,
// covers 21 to 29.
struct NumberColumn {
    const char* column;
    double endsAt;
};

// The meals in the order H, L, O, Õ under each of the three captions.
const NumberColumn kChildren[] = {{"H", 29}, {"L", 39}, {"O", 48}, {"U", 58}};
const NumberColumn kStaff[] = {{"HA", 70}, {"LA", 80}, {"OA", 89}, {"UA", 98}};
const NumberColumn kCosts[] = {{"HIND1", 117}, {"HIND2", 134}, {"HIND3", 152}, {"HIND4", 170}};
// Letters and columns are matched by index. The loops see only pointers to the tables and stop at
// 4, so each table needs four rows.
const char* const kMeals[] = {"H", "L", "O", "Õ"};

} // namespace

TRSoojadRaport::TRSoojadRaport(TDModul& modul, QObject* owner)
    : ReportTemplate(QStringLiteral("Sööjate arv"), QStringLiteral("Arial Baltic"), owner)
    , m_rows(modul.IBOSoojad)
{
    QReport.setSource(&m_rows);
    const std::vector<double> rules{21, 60.5, 101};

    fillHeader(QReport.titleBand(16.7), Office | Institution | ResponsiblePerson,
               [this](QString& t) { PeriodPrint(t); }, [this](QString& t) { LaduPrint(t); });

    Band& head = QReport.columnHeader(13.2);
    head.ruleTop();
    head.ruleBottom();
    // Starts at the first vertical rule, which leaves the date column undivided.
    head.hline(6.6, 21);
    columnRules(head, rules);
    head.text(1, 1.5, QStringLiteral("Kuup."), 19);
    head.text(22, 1.5, QStringLiteral("Lapsed"), 37.5);
    head.text(61.5, 1.5, QStringLiteral("Administratsioon"), 38.5);
    head.text(102, 1.5, QStringLiteral("Päeva maksumus"));
    // Each meal letter stands over the last digits of its column.
    for (const auto* group : {kChildren, kStaff, kCosts})
        for (int i = 0; i < 4; ++i)
            head.text(group[i].endsAt - 3, 8.1, QString::fromUtf8(kMeals[i]), 3);

    Band& day = QReport.detail(4.2);
    day.ruleTop();
    columnRules(day, rules);
    day.value(1, 0.3, QStringLiteral("KUUP"), 19);
    for (const auto* group : {kChildren, kStaff})
        for (int i = 0; i < 4; ++i)
            day.valueEndingAt(group[i].endsAt, 0.3, QString::fromLatin1(group[i].column), 8);
    for (const NumberColumn& c : kCosts)
        day.valueEndingAt(c.endsAt, 0.3, QString::fromLatin1(c.column), 15).withMask(QStringLiteral("0.00"));

    Band& sums = QReport.summary(7.4);
    sums.ruleTop();
    for (const auto* group : {kChildren, kStaff})
        for (int i = 0; i < 4; ++i)
            sums.valueEndingAt(group[i].endsAt, 1.5, QStringLiteral("sum(%1)").arg(QLatin1String(group[i].column)), 8)
                .withMask(QStringLiteral("0"));
    for (const NumberColumn& c : kCosts)
        sums.valueEndingAt(c.endsAt, 1.5, QStringLiteral("sum(%1)").arg(QLatin1String(c.column)), 15)
            .withMask(QStringLiteral("0.00"));
}

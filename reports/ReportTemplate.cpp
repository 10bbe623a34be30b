/*
 * Builds the parts common to the reports around one shared report object. The constructor gives it
 * a title and font, derived constructors then add bands through the helpers here, and both
 * generate overloads hand the finished object to the layout code. Generating is const, so the
 * bands must be complete before it starts.
 */
#include "reports/ReportTemplate.h"

using namespace report;

ReportTemplate::ReportTemplate(const QString& title, const QString& fontFamily, QObject* owner)
    : QObject(owner)
{
    QReport.reportTitle = title;
    QReport.font = Font{fontFamily, 9, false};
}

Document ReportTemplate::generate(const LayoutOptions& options) const
{
    return layoutReport(QReport, options);
}

int ReportTemplate::generate(const PageSink& sink, const LayoutOptions& options) const
{
    return layoutReport(QReport, sink, options);
}

void ReportTemplate::fillHeader(Band& band, int parts, LabelPrint periodPrint, LabelPrint laduPrint)
{
    if (parts & Office)
        band.text(0, 0, QStringLiteral("Tsentraliseeritud raamatupidamine"), 90);
    if (parts & Institution)
        band.text(0, 0, QStringLiteral("Ladu")).right().printing(std::move(laduPrint));
    band.text(0, 4, QReport.reportTitle).center().family(QStringLiteral("Arial")).size(12);
    band.text(0, 9.4, QStringLiteral("Period")).center().printing(std::move(periodPrint));
    if (parts & ResponsiblePerson)
        band.text(0, 10.6, QStringLiteral("Materiaalselt vastutav isik:"), 60);
}

Band& ReportTemplate::ruledColumnHeader(double height, const std::vector<double>& rules, const QStringList& captions)
{
    Band& band = QReport.columnHeader(height);
    band.ruleTop();
    band.ruleBottom();
    columnRules(band, rules);
    const double right = QReport.page.printableWidth();
    // Needs at least captions.size() - 1 rules, since caption i starts at rule i - 1. With rules
    // 45 and 60 the second caption starts at 46 and is 13 wide; the last one may run to the
    // printable edge.
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const double from = i == 0 ? 0 : rules[size_t(i - 1)];
        const double to = size_t(i) < rules.size() ? rules[size_t(i)] : right;
        band.text(from + 1, 1.5, captions[i], to - from - 2);
    }
    return band;
}

void ReportTemplate::columnRules(Band& band, const std::vector<double>& rules)
{
    for (double x : rules)
        band.vline(x);
}

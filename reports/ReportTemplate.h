#pragma once
// What the six report templates share: the report object, the two texts the header prints, and
// the pieces every header and column header is made of.

#include "platform/report/Layout.h"
#include "platform/report/Report.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ReportTemplate : public QObject {
    Q_OBJECT

public:
    report::Report QReport;
    // Filled by the runner before the pages are made; printed by the header's labels.
    QString PeriodText;
    QString InstitutionName;

    report::Document generate(const report::LayoutOptions& options = {}) const;
    // The pages one at a time; returns how many.
    int generate(const report::PageSink& sink, const report::LayoutOptions& options = {}) const;

protected:
    explicit ReportTemplate(const QString& title, const QString& fontFamily, QObject* owner);

    using LabelPrint = std::function<void(QString&)>;
    enum HeaderPart { Office = 1, Institution = 2, ResponsiblePerson = 4 };
    // The title, and the period under it; `parts` adds the others. The labels keep their design
    // captions "Period" and "Ladu" until the handlers replace them at print time.
    void fillHeader(report::Band& band, int parts, LabelPrint periodPrint, LabelPrint laduPrint = {});
    // A ruled column header: rules along the top and the bottom and between the columns, each
    // caption at the left of its column.
    report::Band& ruledColumnHeader(double height, const std::vector<double>& rules, const QStringList& captions);
    // The same vertical rules over the band's full height.
    static void columnRules(report::Band& band, const std::vector<double>& rules);
};

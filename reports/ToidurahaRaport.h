#pragma once

#include "platform/report/DataSetSource.h"
#include "reports/ReportTemplate.h"

class TDModul;

// "Toiduraha": the collection sheet, a page per eater group: eating days, the month's fee, the
// debt carried, the amount to pay and room for the payer's signature.
class TRToidurahaRaport : public ReportTemplate {
    Q_OBJECT

public:
    explicit TRToidurahaRaport(TDModul& modul, QObject* owner = nullptr);

    void PeriodPrint(QString& text) const { text = PeriodText; }
    void LaduPrint(QString& text) const { text = InstitutionName; }

private:
    report::DataSetSource m_rows;
};

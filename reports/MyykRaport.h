#pragma once

#include "platform/report/DataSetSource.h"
#include "reports/ReportTemplate.h"

class TDModul;

// "Toiduainete kulu kogumisandmik": the foodstuffs used, by date, with the value of each day and
// of the month.
class TRMyykRaport : public ReportTemplate {
    Q_OBJECT

public:
    explicit TRMyykRaport(TDModul& modul, QObject* owner = nullptr);

    void PeriodPrint(QString& text) const { text = PeriodText; }
    void LaduPrint(QString& text) const { text = InstitutionName; }

private:
    report::DataSetSource m_rows;
};

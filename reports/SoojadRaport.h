#pragma once

#include "platform/report/DataSetSource.h"
#include "reports/ReportTemplate.h"

class TDModul;

// "Sööjate arv": per day the portions of each meal eaten by children and by staff, and the cost
// of one portion of each meal.
class TRSoojadRaport : public ReportTemplate {
    Q_OBJECT

public:
    explicit TRSoojadRaport(TDModul& modul, QObject* owner = nullptr);

    void PeriodPrint(QString& text) const { text = PeriodText; }
    void LaduPrint(QString& text) const { text = InstitutionName; }

private:
    report::DataSetSource m_rows;
};

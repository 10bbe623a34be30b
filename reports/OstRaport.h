#pragma once

#include "platform/report/DataSetSource.h"
#include "reports/ReportTemplate.h"

class TDModul;

// "Toiduainete sissetuleku kogumisandmik": each purchase document of the month with its lines
// and its total, and the month's total.
class TROstRaport : public ReportTemplate {
    Q_OBJECT

public:
    // Prints the rows of IBOOst, and under each the rows IBOOstD gives for its ID.
    explicit TROstRaport(TDModul& modul, QObject* owner = nullptr);

    void PeriodPrint(QString& text) const { text = PeriodText; }
    void LaduPrint(QString& text) const { text = InstitutionName; }

private:
    report::DataSetSource m_documents;
};

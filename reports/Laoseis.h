#pragma once

#include "platform/report/DataSetSource.h"
#include "reports/ReportTemplate.h"

class TDModul;

// "Laoseis": the stock of each foodstuff at the end of the month and the value of it all.
class TRLaoseis : public ReportTemplate {
    Q_OBJECT

public:
    explicit TRLaoseis(TDModul& modul, QObject* owner = nullptr);

    void QRLabel2Print(QString& text) const { text = PeriodText; }
    void LaduPrint(QString& text) const { text = InstitutionName; }

private:
    report::DataSetSource m_rows;
};

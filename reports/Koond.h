#pragma once

#include "platform/report/DataSetSource.h"
#include "reports/ReportTemplate.h"

class TDModul;

// "Koond": every institution's stock value at the start of the month, received, used and at the
// end, with the sums over all of them.
class TRKoondRaport : public ReportTemplate {
    Q_OBJECT

public:
    explicit TRKoondRaport(TDModul& modul, QObject* owner = nullptr);

    void QRLabel2Print(QString& text) const { text = PeriodText; }

private:
    report::DataSetSource m_rows;
};

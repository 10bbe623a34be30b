#pragma once
// "Mahakandmise akt": a write-off document on paper, for the commission to sign. Each line leaves
// at the running average price of the document's day, as the stock books take it out; its value
// is rounded to the cent and the act's total is the sum of the printed values, so that the
// figures add up on paper.

#include "platform/report/PageModel.h"
#include "reports/ReportTemplate.h"

#include <QDate>

#include <memory>

class QWidget;
class TDModul;

namespace report {
class MemoryRecordSource;
}

namespace reports {

// The acts of the institution's write-off documents (MAHA_M.LIIK = 0) of the month, one act each,
// by date and number; or that one document's when documentId is given. Throws fb::Error in words
// when there is nothing to print (no write-off in the month, no such write-off document).
std::shared_ptr<const report::Document> writeOffActs(TDModul& modul, int institutionId, QDate month,
                                                     int documentId = 0);

// The preview of one document's act (print and PDF from the preview, as the other reports).
void showWriteOffAct(QWidget* parent, TDModul& modul, int documentId);

// The template behind both, read when it is made: every act a group of its own that starts a
// page, its lines the rows.
class TRMahaAkt : public ReportTemplate {
    Q_OBJECT

public:
    TRMahaAkt(TDModul& modul, int institutionId, QDate month, int documentId = 0, QObject* owner = nullptr);
    ~TRMahaAkt() override;

private:
    std::unique_ptr<report::MemoryRecordSource> m_rows;
};

} // namespace reports

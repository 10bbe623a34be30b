#include "reports/PrintJob.h"

namespace reports {

PrintJob::PrintJob(std::shared_ptr<const report::Document> document, const QString& periodText)
    : m_document(std::move(document))
    , m_periodText(periodText)
{
}

void PrintJob::closePreview()
{
    if (m_closed)
        return;
    m_closed = true;
    emit previewClosed();
}

} // namespace reports

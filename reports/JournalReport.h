#pragma once
// "Muudatuste logi" on paper and in CSV: the journal rows a filter found, one line per changed
// column with the old and new values side by side. The window and kelvo-admin both use it.

#include "data/Journal.h"
#include "platform/report/Layout.h"
#include "reports/ReportTemplate.h"

#include <memory>

namespace reports {

// What the filter asked for, in words: printed under the title.
QString journalFilterText(const journal::Filter& filter);

class JournalReport : public ReportTemplate {
    Q_OBJECT

public:
    JournalReport(const std::vector<journal::Entry>& entries, const QString& filterText, QObject* owner = nullptr);
    ~JournalReport() override;

private:
    std::unique_ptr<report::MemoryRecordSource> m_rows;
};

// The pages to preview and print.
report::Document journalDocument(const std::vector<journal::Entry>& entries, const QString& filterText);
// The same table as a CSV file through the report engine's export; on paper a long value may be
// shortened to fit its column, here every value is whole. Throws report::ReportError.
void saveJournalCsv(const std::vector<journal::Entry>& entries, const QString& filterText, const QString& fileName);

} // namespace reports

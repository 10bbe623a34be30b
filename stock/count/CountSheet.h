#pragma once
// "Inventuuri loendusleht": the sheet the commission counts with, on paper and in CSV. Every line of
// the stocktaking with its code, name and unit, what the books hold (not on a blind count's sheet)
// and an empty column to write the count in; under them the commission's signature lines.

#include "platform/report/Layout.h"
#include "reports/ReportTemplate.h"
#include "stock/Stocktake.h"

#include <memory>

namespace stocktake {

class CountSheetReport : public ReportTemplate {
    Q_OBJECT

public:
    // signatures: the commission's lines under the table (a spreadsheet has no use for them).
    CountSheetReport(const Sheet& sheet, const QString& institutionName, bool signatures = true,
                     QObject* owner = nullptr);
    ~CountSheetReport() override;

private:
    std::unique_ptr<report::MemoryRecordSource> m_rows;
};

// The pages to preview and print.
report::Document countSheetDocument(const Sheet& sheet, const QString& institutionName,
                                    const report::LayoutOptions& options = {});
// The table as a CSV file through the report engine's export. Throws report::ReportError.
void saveCountSheetCsv(const Sheet& sheet, const QString& institutionName, const QString& fileName);

} // namespace stocktake

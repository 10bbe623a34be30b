#pragma once
// The six monthly reports: each run prepares its data from the current selection, opens the
// report's datasets, fills its template and hands the pages to a preview; the datasets close when
// the preview has closed. The program and kelvo-admin run the same code.

#include "platform/report/PageModel.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DataSet;
class ReportTemplate;
class TDModul;

namespace reports {

class PrintJob;

// In the order of the "&Aruanded" menu; named after their actions. Mahakandmine, the month's
// write-off acts, is kelvo-admin's by name and no entry of the menu (the write-off window prints
// one document's act). Toitevaartus, the nutrition of the month's portions, follows them.
enum class ReportKind { Osturaport, MyykRaport, Laoseis, Soojad, Tasumine, Koond, Mahakandmine, Toitevaartus };

QString actionName(ReportKind kind);
// The action name in any case ("laoseis" as well as "Laoseis").
std::optional<ReportKind> reportKindByName(const QString& name);

// One run with its data ready: the stock procedure has run where the report needs it, the
// datasets are open and the template holds the texts of the current selection. A negative stock
// balance is shown with ErrorBox and ends the run with Abort before any dataset opens. The
// datasets close when the run is destroyed.
class ReportRun {
public:
    ReportRun(TDModul& modul, ReportKind kind);
    ~ReportRun();
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    ReportKind kind() const { return m_kind; }
    ReportTemplate& reportTemplate() const { return *m_template; }
    report::Document generate() const;

private:
    void withStockProcedure(const std::vector<int>& institutions, const std::function<void()>& runAndRead);
    void runStockProcedure(int institutionId, const QString& institutionName);
    void open(DataSet& dataSet);

    // Closes what was opened, also when the run fails half-way.
    struct OpenDataSets {
        std::vector<DataSet*> sets; // in the order they close
        ~OpenDataSets();
    };

    TDModul& m_modul;
    ReportKind m_kind;
    OpenDataSets m_open;
    std::unique_ptr<ReportTemplate> m_template;
};

// Shows the pages; the job's close notice ends the run.
using PreviewHook = std::function<void(PrintJob& job)>;

// A report action from start to end: the run, its pages handed to the hook, and the wait (with
// the user interface alive) until the preview sends its close notice. False when the report was
// refused, or when the food money report failed: its error is shown with ErrorBox, the others'
// errors are thrown to the caller.
bool runReport(TDModul& modul, ReportKind kind, const PreviewHook& showPreview);

// The same run written straight to a PDF file page by page, without a preview and without holding
// the pages: memory stays flat however long the report. Errors and the return as runReport's;
// title, when given, receives the report's title.
bool saveReportPdf(TDModul& modul, ReportKind kind, const QString& fileName, QString* title = nullptr);

} // namespace reports

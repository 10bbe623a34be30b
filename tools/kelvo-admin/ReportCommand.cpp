// kelvo-admin report: one of the monthly reports as the program makes it, saved as PDF and/or CSV.

#include "tools/kelvo-admin/Admin.h"

#include "data/database.h"
#include "platform/report/CsvExport.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportFile.h"
#include "reports/PrintJob.h"
#include "reports/ReportRunner.h"

#include <QFileInfo>

int reportCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(
        args, {admin::kMonthOptions + QStringList{QStringLiteral("--pdf"), QStringLiteral("--csv")}, {}, 1, 1});
    const QString pdf = options.value(QStringLiteral("--pdf"));
    const QString csv = options.value(QStringLiteral("--csv"));
    if (pdf.isEmpty() && csv.isEmpty())
        throw admin::UsageError(QStringLiteral("Anna --pdf või --csv või mõlemad."));
    if (!pdf.isEmpty() && QFileInfo(pdf).absoluteFilePath() == QFileInfo(csv).absoluteFilePath())
        throw admin::UsageError(QStringLiteral("--pdf ja --csv on sama fail."));
    const std::optional<reports::ReportKind> kind = reports::reportKindByName(options.words.constFirst());
    if (!kind)
        throw admin::UsageError(QStringLiteral("Tundmatu aruanne „%1“.").arg(options.words.constFirst()));
    // A target that cannot be one is refused before the month is read.
    for (const QString& file : {pdf, csv})
        if (!file.isEmpty())
            report::checkReportTarget(file);

    std::unique_ptr<TDModul> modul = admin::openModule(options);
    // The files take the preview's place; the run ends as soon as they are written.
    QString title;
    // A PDF alone is written page by page; the CSV is made from the pages held whole.
    const bool made = csv.isEmpty() ? reports::saveReportPdf(*modul, *kind, pdf, &title)
                                    : reports::runReport(*modul, *kind, [&](reports::PrintJob& job) {
                                          title = job.title();
                                          if (!pdf.isEmpty())
                                              report::savePdf(*job.document(), pdf);
                                          if (!csv.isEmpty())
                                              report::saveCsv(*job.document(), csv);
                                          job.closePreview();
                                      });
    if (!made)
        return 1; // the message went to stderr
    for (const QString& file : {pdf, csv})
        if (!file.isEmpty())
            admin::printOut(
                QStringLiteral("Aruanne „%1“ on salvestatud: %2\n").arg(admin::field(title), admin::field(file)));
    return 0;
}

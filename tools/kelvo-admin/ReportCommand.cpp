// kelvo-admin report: one of the monthly reports as the program makes it, saved as PDF and/or CSV.

#include "tools/kelvo-admin/Admin.h"

#include "data/database.h"
#include "platform/report/CsvExport.h"
#include "platform/report/PagePainter.h"
#include "reports/PrintJob.h"
#include "reports/ReportRunner.h"

#include <QTextStream>

int reportCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args);
    const QString pdf = options.value(QStringLiteral("--pdf"));
    const QString csv = options.value(QStringLiteral("--csv"));
    if (options.words.size() != 1 || (pdf.isEmpty() && csv.isEmpty()))
        throw admin::UsageError();
    const std::optional<reports::ReportKind> kind = reports::reportKindByName(options.words.constFirst());
    if (!kind)
        throw admin::UsageError();

    std::unique_ptr<TDModul> modul = admin::openModule(options);
    // The files take the preview's place; the run ends as soon as they are written.
    QString title;
    const bool made = reports::runReport(*modul, *kind, [&](reports::PrintJob& job) {
        title = job.title();
        if (!pdf.isEmpty())
            report::savePdf(*job.document(), pdf);
        if (!csv.isEmpty())
            report::saveCsv(*job.document(), csv);
        job.closePreview();
    });
    if (!made)
        return 1; // the message went to stderr
    QTextStream out(stdout);
    for (const QString& file : {pdf, csv})
        if (!file.isEmpty())
            out << QStringLiteral("Aruanne „%1“ on salvestatud: %2\n").arg(title, file);
    return 0;
}

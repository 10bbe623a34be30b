// kelvo-admin report: one of the monthly reports as the program makes it, saved as PDF and/or CSV.

#include "tools/kelvo-admin/Admin.h"

#include "data/Selection.h"
#include "data/database.h"
#include "platform/report/CsvExport.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportFile.h"
#include "reports/Menyy.h"
#include "reports/PrintJob.h"
#include "reports/ReportRunner.h"

#include <QFileInfo>

namespace {

// "report menyy" takes a week where the other reports take a month; the first plain word names
// the report.
bool asksForWeekMenu(const QStringList& args)
{
    static const QStringList valued{QStringLiteral("--institution"), QStringLiteral("--month"),
                                    QStringLiteral("--week"), QStringLiteral("--pdf"), QStringLiteral("--csv")};
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (valued.contains(args[i]))
            ++i;
        else if (!args[i].startsWith(u'-'))
            return args[i].compare(QLatin1String("menyy"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

int weekMenuCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(
        args,
        {{QStringLiteral("--institution"), QStringLiteral("--week"), QStringLiteral("--pdf"), QStringLiteral("--csv")},
         {},
         1,
         1});
    const QString pdf = options.value(QStringLiteral("--pdf"));
    const QString csv = options.value(QStringLiteral("--csv"));
    if (pdf.isEmpty() && csv.isEmpty())
        throw admin::UsageError(QStringLiteral("Anna --pdf või --csv või mõlemad."));
    if (!pdf.isEmpty() && QFileInfo(pdf).absoluteFilePath() == QFileInfo(csv).absoluteFilePath())
        throw admin::UsageError(QStringLiteral("--pdf ja --csv on sama fail."));
    if (!options.has(QStringLiteral("--week")))
        throw admin::UsageError(QStringLiteral("Võti --week on kohustuslik."));
    const QString week = options.value(QStringLiteral("--week"));
    const std::optional<QDate> monday = reports::mondayOfWeek(week);
    if (!monday)
        throw admin::UsageError(QStringLiteral("Nädal „%1“ ei sobi: oodatakse AAAA-Wnn (ISO nädal), aasta %2–%3.")
                                    .arg(week)
                                    .arg(kFirstYear)
                                    .arg(kLastYear));
    const int institution = admin::institutionOf(options);
    for (const QString& file : {pdf, csv})
        if (!file.isEmpty())
            report::checkReportTarget(file);

    std::unique_ptr<TDModul> modul = admin::openInstitution(options);
    reports::saveWeekMenu(*modul, institution, *monday, pdf, csv);
    for (const QString& file : {pdf, csv})
        if (!file.isEmpty())
            admin::printOut(QStringLiteral("Aruanne „Menüü“ on salvestatud: %1\n").arg(admin::field(file)));
    return 0;
}

} // namespace

int reportCommand(const QStringList& args)
{
    if (asksForWeekMenu(args))
        return weekMenuCommand(args);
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

// kelvo-admin journal: the journal of changes of a period, as lines or as a CSV file; its purge.

#include "tools/kelvo-admin/Admin.h"

#include "data/Journal.h"
#include "data/database.h"
#include "platform/report/ReportFile.h"
#include "reports/JournalReport.h"

#include <QRegularExpression>

namespace {

// Reads a mandatory day option; a missing one is a usage error, so callers get a valid date or an
// exception.
QDate dayOf(const admin::Options& options, const QString& name)
{
    if (!options.has(name))
        throw admin::UsageError(QStringLiteral("Võti %1 on kohustuslik.").arg(name));
    const QString text = options.value(name);
    const QDate day = QDate::fromString(text, Qt::ISODate);
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    // Both tests are needed: 2024-02-30 has the right form but is no day, while the pattern holds
    // the text to exactly four, two and two digits, whatever else the date parser would accept.
    if (!form.match(text).hasMatch() || !day.isValid())
        throw admin::UsageError(QStringLiteral("Kuupäev „%1“ ei sobi: oodatakse AAAA-KK-PP.").arg(text));
    return day;
}

// A null value is shown as a dash, while an empty text stays empty, so the two can be told apart
// in a change.
QString valueText(const QString& v)
{
    return v.isNull() ? QStringLiteral("—") : v;
}

} // namespace

namespace {

// kelvo-admin journal purge --before AAAA-KK-PP
int purgeCommand(const QStringList& args)
{
    // No question is asked before the deletion. The guard is that --before is mandatory and is
    // checked before the database is opened.
    const admin::Options options = admin::parseOptions(args, {{QStringLiteral("--before")}});
    const QDate before = dayOf(options, QStringLiteral("--before"));
    auto modul = admin::openDatabase();
    const int rows = journal::purge(*modul, before);
    admin::printOut(QStringLiteral("Muudatuste logist kustutati %1 rida, mis on kirjutatud enne %2.\n")
                        .arg(rows)
                        .arg(before.toString(QStringLiteral("dd.MM.yyyy"))));
    return 0;
}

} // namespace

// Lists the journal on stdout or saves it with --csv. All options are checked before the database
// is opened.
int journalCommand(const QStringList& args)
{
    // Only the very first word selects the purge; the rest of the arguments go on without it, to
    // be parsed by the purge's own options.
    if (!args.isEmpty() && args.constFirst() == QLatin1String("purge"))
        return purgeCommand(args.mid(1));
    const admin::Options options
        = admin::parseOptions(args, {{QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--user"),
                                      QStringLiteral("--institution"), QStringLiteral("--csv")}});
    journal::Filter filter;
    filter.from = dayOf(options, QStringLiteral("--from"));
    filter.to = dayOf(options, QStringLiteral("--to"));
    // The same day in both options passes and gives a period of one day.
    if (filter.to < filter.from)
        throw admin::UsageError(QStringLiteral("Periood on tühi: --to on enne --from."));
    filter.user = options.value(QStringLiteral("--user"));
    // Without the option the filter keeps its initial institution value.
    if (options.has(QStringLiteral("--institution")))
        filter.institutionId = admin::institutionOf(options);
    const QString csv = options.value(QStringLiteral("--csv"));
    // A target that cannot be one is refused before the journal is read.
    if (!csv.isEmpty())
        report::checkReportTarget(csv);
    auto modul = admin::openDatabase();
    const std::vector<journal::Entry> entries = journal::read(*modul, filter);
    DModul = nullptr;

    // The file is saved even when the period has no entries, and the count told is of entries, not
    // of the changed columns that the listing below gives a line each.
    if (!csv.isEmpty()) {
        reports::saveJournalCsv(entries, reports::journalFilterText(filter), csv);
        admin::printOut(QStringLiteral("Muudatuste logist %1 rida salvestati faili %2.\n")
                            .arg(entries.size())
                            .arg(admin::field(csv)));
        return 0;
    }

    // One line per changed column, the row's own fields repeated, so that every line stands alone.
    QString out;
    for (const journal::Line& l : journal::linesOf(entries)) {
        const auto text = [&l](journal::Column c) { return journal::fieldText(l, c); };
        const auto orDash = [](const QString& v) { return v.isEmpty() ? QStringLiteral("—") : v; };
        const QString role = text(journal::Role);
        const QString who
            = admin::field(l.entry->user) + (role.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(role));
        // All seven texts are put in by one call, so a percent sign in a user's name or a key is
        // not taken for a place to fill.
        out += QStringLiteral("%1  %2  %3  %4 %5  asutus %6  kuu %7")
                   .arg(text(journal::When), who, text(journal::Action), l.entry->table, admin::field(l.entry->key),
                        orDash(text(journal::Institution)), orDash(text(journal::Month)));
        // A negative count means that the entry has none to show; 0 is a real count and is
        // printed.
        if (l.entry->rows >= 0)
            out += QStringLiteral("  ridu %1").arg(l.entry->rows);
        // An entry without a column change ends after its own fields.
        if (l.change)
            out += QStringLiteral("  %1: %2 → %3")
                       .arg(l.change->column, admin::field(valueText(l.change->oldValue)),
                            admin::field(valueText(l.change->newValue)));
        out += u'\n';
    }
    if (entries.empty())
        out = QStringLiteral("Perioodil ei ole muudatusi.\n");
    admin::printOut(out);
    return 0;
}

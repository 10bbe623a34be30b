// kelvo-admin institutions / months: the ids and months the other commands take.

#include "tools/kelvo-admin/Admin.h"

#include "data/Overview.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("jah") : QStringLiteral("ei");
}

} // namespace

// Takes no options; parsing against an empty description refuses any that are given.
int institutionsCommand(const QStringList& args)
{
    admin::parseOptions(args, {});
    auto modul = admin::openDatabase();
    QString out = QStringLiteral("%1  %2  %3\n").arg(QStringLiteral("ID"), 6).arg(QStringLiteral("Sööjaid"), 7).arg(QStringLiteral("Nimi"));
    // The name is filled in last, so a percent sign in it cannot be taken for the place of a later
    // value. The widths 6 and 7 match those of the heading.
    for (const InstitutionSummary& s : institutionSummaries(*modul))
        out += QStringLiteral("%1  %2  %3\n").arg(s.id, 6).arg(s.eaters, 7).arg(admin::field(s.name));
    admin::printOut(out);
    DModul = nullptr;
    return 0;
}

// The id is read from the options before the database is opened, then looked up among the
// institutions.
int monthsCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args, {{QStringLiteral("--institution")}});
    const int institution = admin::institutionOf(options);
    auto modul = admin::openDatabase();
    bool known = false;
    for (const InstitutionSummary& s : institutionSummaries(*modul))
        known = known || s.id == institution;
    // Without this check a mistyped id would give a bare heading, just like an institution that
    // has no months yet.
    if (!known)
        throw fb::Error(QStringLiteral("Asutust %1 ei ole.").arg(institution));

    // The widths below follow these headings, so a changed heading needs its width changed too.
    // Year and month are padded with zeros, as in 2024-03; a negative width aligns the yes and no
    // columns to the left.
    QString out = QStringLiteral("Kuu      Dokumente  Söögipäevi  Tasusid  Algsaldo  Arvutus  Suletud\n");
    for (const MonthSummary& s : monthSummaries(*modul, institution))
        out += QStringLiteral("%1-%2  %3  %4  %5  %6  %7  %8\n")
                   .arg(s.year, 4, 10, QLatin1Char('0'))
                   .arg(s.month, 2, 10, QLatin1Char('0'))
                   .arg(s.documents, 9)
                   .arg(s.eatingDays, 10)
                   .arg(s.fees, 7)
                   .arg(yesNo(s.openingBalance), -8)
                   .arg(yesNo(s.calculated), -7)
                   .arg(yesNo(s.closed));
    admin::printOut(out);
    DModul = nullptr;
    return 0;
}

/*
 * Lists the institutions a user may choose and writes the confirmed institution and month into the
 * shared TDModul. Both functions ask signin::allowedInstitutions for themselves, so confirming
 * does not rely on the list having been filtered earlier. Their queries run in modul.Trans, and
 * autoCommit follows once the rows have been read.
 */
#include "data/Selection.h"

#include "data/SignIn.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"

std::vector<InstitutionEntry> readInstitutions(TDModul& modul, bool onlyAllowed)
{
    // No value means no filter, while an empty set lets nothing through. With {3, 7} allowed, rows
    // 3, 5 and 7 give entries 3 and 7.
    const std::optional<std::set<int>> allowed
        = onlyAllowed ? signin::allowedInstitutions(modul) : std::optional<std::set<int>>();
    ForwardCursor cursor(modul.Trans);
    cursor.setSql(QStringLiteral("select id, nimi from asutus"));
    std::vector<InstitutionEntry> out;
    for (cursor.open(); !cursor.eof(); cursor.next()) {
        const int id = cursor.value(QStringLiteral("ID")).toInt();
        if (!allowed || allowed->contains(id))
            out.push_back({id, cursor.value(QStringLiteral("NIMI")).toString()});
    }
    cursor.close();
    modul.Trans.autoCommit();
    return out;
}

void confirmSelection(TDModul& modul, int institutionId, const QString& institutionName, int month, int year)
{
    if (month < 1 || month > 12)
        throw fb::Error(QStringLiteral("Kuu peab olema 1 kuni 12."));
    if (const std::optional<std::set<int>> allowed = signin::allowedInstitutions(modul);
        allowed && !allowed->contains(institutionId))
        throw fb::Error(QStringLiteral("Teil ei ole õigust asutuse %1 andmetele.")
                            .arg(institutionName.isEmpty() ? QString::number(institutionId) : institutionName));
    // Both checks stand before the first assignment, so a refused choice leaves the previous
    // selection whole.
    modul.InstitutionId = institutionId;
    modul.InstitutionName = institutionName;
    modul.Month = month;
    modul.Year = year;
    modul.PeriodText = TDModul::periodText(month, year);

    ScratchQuery q(modul.Trans);
    q.setSql(QStringLiteral("select soogid, paevad from asutus where id = :id"));
    q.setParam(QStringLiteral("ID"), institutionId);
    if (q.run()) {
        modul.MealPattern = q.value(QStringLiteral("SOOGID")).toString();
        modul.DayPattern = q.value(QStringLiteral("PAEVAD")).toString();
    }
    modul.Trans.autoCommit();
}

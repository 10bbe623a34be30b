// kelvo-admin foodstuffs --import: the composition and allergens of many foodstuffs from a
// spreadsheet, all of them or none.

#include "tools/kelvo-admin/Admin.h"

#include "data/database.h"
#include "nutrition/Nutrition.h"
#include "platform/fb/DatabaseError.h"

int foodstuffsCommand(const QStringList& args)
{
    const admin::Options options
        = admin::parseOptions(args, {{QStringLiteral("--import")}, {QStringLiteral("--dry-run")}, 0, 0});
    if (!options.has(QStringLiteral("--import")))
        throw admin::UsageError(QStringLiteral("Võti --import on kohustuslik."));
    const bool dryRun = options.has(QStringLiteral("--dry-run"));
    const QByteArray content = admin::readWholeFile(options.value(QStringLiteral("--import")));

    std::unique_ptr<TDModul> modul = admin::openDatabase();
    const nutrition::ImportOutcome outcome = nutrition::importCsv(*modul, content, dryRun);
    if (!outcome.errors.isEmpty()) {
        QString err;
        for (const QString& e : outcome.errors)
            err += admin::field(e) + u'\n';
        err += QStringLiteral("Failis on vigu (%1): midagi ei salvestatud.\n").arg(outcome.errors.size());
        admin::printErr(err);
        return 1;
    }
    admin::printOut(dryRun ? QStringLiteral("Salvestataks toiduaineid: %1.\nProovikäivitus: midagi ei salvestatud.\n")
                                 .arg(outcome.stored)
                           : QStringLiteral("Salvestatud toiduaineid: %1.\n").arg(outcome.stored));
    return 0;
}

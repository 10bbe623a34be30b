// The food money jobs of a month, run by the same code as the food money window.

#include "tools/kelvo-admin/Admin.h"

#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "foodmoney/EatingDays.h"

namespace {

// Options are parsed before the module is opened, so a wrong option stops the command before it
// reaches the database.
std::unique_ptr<TDModul> monthModule(const QStringList& args)
{
    return admin::openModule(admin::parseOptions(args, {admin::kMonthOptions}));
}

void done(const TDModul& modul, const QString& what)
{
    admin::printOut(what + QStringLiteral(": %1, %2.\n").arg(admin::field(modul.InstitutionName), modul.PeriodText));
}

} // namespace

int generateDaysCommand(const QStringList& args)
{
    const std::unique_ptr<TDModul> modul = monthModule(args);
    // The eaters' query reaches EatingDays through this data source. Both are declared after
    // modul, so they are destroyed before the module they refer to.
    DataSource eaters;
    eaters.setDataSet(&modul->QLapsedSel);
    EatingDays days(*modul, eaters);
    const JobResult result = days.generateForAllNew();
    // Both queries are closed before the result is looked at, so a job that did not finish leaves
    // by the same path.
    days.QPaevad.close();
    modul->QLapsedSel.close();
    if (result != JobResult::Done)
        return 1;
    done(*modul, QStringLiteral("Söögikorrad on genereeritud"));
    return 0;
}

int calculateCommand(const QStringList& args)
{
    const std::unique_ptr<TDModul> modul = monthModule(args);
    // Any result but Done gives exit code 1, and the success line is not printed.
    if (calculateFoodMoney(*modul) != JobResult::Done)
        return 1;
    done(*modul, QStringLiteral("Toiduraha on arvutatud"));
    return 0;
}

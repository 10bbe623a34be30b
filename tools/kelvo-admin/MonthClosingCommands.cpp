// Closing a month, reopening it, and the reconciliation that closing needs, as "Kuu sulgemine"
// does them in the program.

#include "tools/kelvo-admin/Admin.h"

#include "data/MonthClosing.h"
#include "data/database.h"

namespace {

const QString kReason = QStringLiteral("--reason");

// Done: what was done on stdout, 0. Refused: why (with the reconciliation's differences) on
// stderr, 1.
int finish(const TDModul& modul, const monthclose::Outcome& out, const QString& done)
{
    if (!out.reconciliation.report.isEmpty())
        admin::printOut(out.reconciliation.text());
    if (!out.done) {
        admin::printErr(out.error + u'\n');
        return 1;
    }
    admin::printOut(QStringLiteral("%1: %2, %3.\n").arg(done, modul.InstitutionName, monthclose::monthText(modul.monthStart())));
    return 0;
}

} // namespace

int closeMonthCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args, {admin::kMonthOptions + QStringList{kReason}});
    const std::unique_ptr<TDModul> modul = admin::openModule(options);
    return finish(*modul,
                  monthclose::closeMonth(*modul, modul->InstitutionId, modul->monthStart(), options.value(kReason)),
                  QStringLiteral("Kuu on suletud"));
}

int reopenMonthCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args, {admin::kMonthOptions + QStringList{kReason}});
    if (options.value(kReason).trimmed().isEmpty())
        throw admin::UsageError(QStringLiteral("Kuu avamiseks on vaja põhjust: --reason TEKST."));
    const std::unique_ptr<TDModul> modul = admin::openModule(options);
    return finish(*modul,
                  monthclose::reopenMonth(*modul, modul->InstitutionId, modul->monthStart(), options.value(kReason)),
                  QStringLiteral("Kuu on avatud"));
}

int reconcileCommand(const QStringList& args)
{
    const std::unique_ptr<TDModul> modul = admin::openModule(admin::parseOptions(args, {admin::kMonthOptions}));
    const monthclose::Reconciliation r = monthclose::reconcile(*modul, modul->InstitutionId, modul->monthStart());
    admin::printOut(r.text());
    return r.holds() ? 0 : 1;
}

#include "foodmoney/Calculation.h"

#include "platform/messages/Messages.h"
#include "data/MonthClosing.h"
#include "data/Journal.h"
#include "data/OpeningBalance.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/dataset/Abort.h"
#include "platform/dataset/Session.h"
#include "platform/fb/DatabaseError.h"

namespace {

// The month's stock and cost walk and the fees, in one call to the server. Throws on any
// failure; returns the fee procedure's error indicator.
int runMonth(TDModul& m)
{
    StoredProc& month = m.PToiduraha;
    month.setParam(QStringLiteral("ASUTUS"), m.InstitutionId);
    month.setParam(QStringLiteral("KUUP1"), m.monthStart());
    month.setParam(QStringLiteral("KUUP2"), m.monthEnd());
    month.execute();
    return month.output(QStringLiteral("ERR")).toInt();
}

// Without its opening balance the month's prices leave out the stock of the month before. The
// user may make it first or go on without it; false when making it failed (said already).
bool openingBalanceOffered(TDModul& m)
{
    if (!openingBalanceMissing(m.Trans.current(), m.InstitutionId, m.monthStart()))
        return true;
    if (MsgBox(0, QStringLiteral("%s Kas arvutada enne toiduraha kuu algsaldo?"),
               openingBalanceMissingText(m.monthStart()))
        != mrYes)
        return true;
    switch (computeOpeningBalance(m).outcome) {
    case OpeningBalanceResult::Present:
    case OpeningBalanceResult::Stored:
        return true;
    case OpeningBalanceResult::Closed:
        ErrorBoxText(monthclose::closedText(m.monthStart()));
        return false;
    case OpeningBalanceResult::NotWanted:
    case OpeningBalanceResult::Failed:
        break;
    }
    return false;
}

} // namespace

JobResult calculateFoodMoney(TDModul& modul, const JobProgress& progress)
{
    if (modul.InstitutionId == 0) {
        ErrorBox(QStringLiteral("Valige asutus"));
        return JobResult::Failed;
    }
    if (monthclose::refusedAsClosed(modul))
        return JobResult::Failed;
    if (!openingBalanceOffered(modul))
        return JobResult::Failed;
    if (MsgBox(0, QStringLiteral("Kas soovite toiduraha arvutada?")) != mrYes)
        return JobResult::Declined;

    const int steps = 1; // one call to the server: from start to end
    const auto stepDone = [&](int done) {
        if (progress)
            progress(done, steps);
    };
    // The fees are written anew: a payment being typed is saved before, never over them after.
    modul.saveFeeEdits();
    QString failure;
    bool refused = false;
    {
        Session::BusyScope busy;
        stepDone(0);
        try {
            UnitOfWork work(modul.Trans);
            worklock::acquire(modul, {worklock::institution(modul.InstitutionId)});
            journal::startJob(modul, QStringLiteral("TASU"), modul.InstitutionId, modul.monthStart(),
                              QStringLiteral("Toiduraha arvutus"));
            if (runMonth(modul) > 0) {
                failure = QStringLiteral("Viga toiduraha arvutamisel");
                work.rollback();
            } else {
                journal::endJob(modul);
                work.commit();
            }
        } catch (const Abort&) {
            refused = true; // a rule has said why
        } catch (const fb::Error& e) {
            failure = worklock::errorText(e);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        stepDone(steps);
    }
    modul.rereadFees();
    // Shown once the busy cursor and the progress are gone.
    if (!failure.isEmpty())
        ErrorBoxText(failure);
    return failure.isEmpty() && !refused ? JobResult::Done : JobResult::Failed;
}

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

#include <QDateTime>

#include <array>
#include <cmath>

namespace {

const QString kChildren = QStringLiteral(
    "select sum(H) as H,sum(L) as L ,sum(O) as O,sum(U) as U from soogipaevad join laps on lapsid=id "
    "where asutusid=:id and grupp<>'ADM' and kuup=:Kuup");
const QString kStaff = QStringLiteral(
    "select sum(H) as H,sum(L) as L ,sum(O) as O,sum(U) as U from soogipaevad join laps on lapsid=id "
    "where asutusid=:id and grupp='ADM' and kuup=:Kuup");

// Breakfast, lunch, afternoon snack, dinner.
const std::array<QString, 4> kMeals = {QStringLiteral("H"), QStringLiteral("L"), QStringLiteral("O"),
                                       QStringLiteral("U")};
const std::array<QString, 4> kStaffMeals = {QStringLiteral("HA"), QStringLiteral("LA"), QStringLiteral("OA"),
                                            QStringLiteral("UA")};
const std::array<QString, 4> kPrices = {QStringLiteral("HIND1"), QStringLiteral("HIND2"), QStringLiteral("HIND3"),
                                        QStringLiteral("HIND4")};
const std::array<QString, 4> kUsed = {QStringLiteral("KOGUS1"), QStringLiteral("KOGUS2"), QStringLiteral("KOGUS3"),
                                      QStringLiteral("KOGUS4")};

using Portions = std::array<int, 4>;

QDateTime midnight(QDate date)
{
    return QDateTime(date, QTime(0, 0));
}

// A day without eating days sums to nothing, which counts as 0.
Portions count(ScratchQuery& query, int institution, QDate day)
{
    query.setParam(QStringLiteral("id"), institution);
    query.setParam(QStringLiteral("KUUP"), day);
    Portions portions{};
    if (query.run())
        for (size_t k = 0; k < kMeals.size(); ++k)
            portions[k] = query.value(kMeals[k]).toInt();
    return portions;
}

// What the calculation opens is closed again on every way out; before the unit of work ends,
// so that a rollback has nothing of it to read again.
class Opened {
public:
    explicit Opened(TDModul& modul)
        : m(modul)
    {
    }
    ~Opened() { close(); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    void close() noexcept
    {
        m.Query1.unprepare();
        m.Query2.unprepare();
        m.COstud.close();
        m.CMyygid.close();
        m.QLaoseis.close();
        m.QLaoseis.setFiltered(false);
        m.QMaksumus.close();
    }

private:
    TDModul& m;
};

// The stock row of an article, reached through the filter of the stock query. An article the
// set-up left without a row gets one at zero, so that its movements still count.
DataSet& stockOf(TDModul& m, const QVariant& article)
{
    DataSet& stock = m.QLaoseis;
    stock.setFilter(QStringLiteral("kaup=") + article.toString());
    stock.setFiltered(true);
    if (stock.isEmpty()) {
        stock.append();
        stock.setValue(QStringLiteral("ASUTUSID"), m.InstitutionId);
        stock.setValue(QStringLiteral("KAUP"), article);
        stock.setValue(QStringLiteral("KOGUS"), 0.0);
        stock.setValue(QStringLiteral("HIND"), 0.0);
        stock.post();
    }
    return stock;
}

// Walks the month and writes one cost row per day. Throws on any failure; returns the fee
// procedure's error indicator.
int runMonth(TDModul& m, Opened& opened, const std::function<void(int)>& stepDone)
{
    const QDate first = m.monthStart();
    const QDate next = m.monthEnd();
    for (ForwardCursor* cursor : {&m.COstud, &m.CMyygid}) {
        cursor->setParam(QStringLiteral("asutus"), m.InstitutionId);
        cursor->setParam(QStringLiteral("KUUP1"), midnight(first));
        cursor->setParam(QStringLiteral("KUUP2"), midnight(next));
        cursor->open();
    }
    m.PrCreateLaoseis.setParam(QStringLiteral("ASUTUS"), m.InstitutionId);
    m.PrCreateLaoseis.setParam(QStringLiteral("KUUP1"), first);
    m.PrCreateLaoseis.setParam(QStringLiteral("KUUP2"), next);
    m.PrCreateLaoseis.execute();

    m.Query1.clear();
    m.Query1.setSql(kChildren);
    m.Query1.prepare();
    m.Query2.clear();
    m.Query2.setSql(kStaff);
    m.Query2.prepare();
    for (DataSet* ds : {&m.QLaoseis, &m.QMaksumus}) {
        ds->close(); // an open dataset would keep its old parameter
        ds->setParam(QStringLiteral("ASUTUS"), m.InstitutionId);
        ds->open();
    }
    stepDone(1);

    ForwardCursor& purchases = m.COstud;
    ForwardCursor& consumption = m.CMyygid;
    const int days = first.daysInMonth();
    for (int d = 1; d <= days; ++d) {
        const QDate date(m.Year, m.Month, d);
        std::array<double, 4> cost{};

        // All purchases of the day come before its consumption, which is priced at the average
        // that includes them. A line without an article has no stock to move.
        const auto dueBy = [d](const ForwardCursor& c) {
            return !c.eof() && c.value(QStringLiteral("KUUP")).toDate().day() <= d;
        };
        for (; dueBy(purchases); purchases.next()) {
            const QVariant article = purchases.value(QStringLiteral("KAUP"));
            if (article.isNull())
                continue;
            DataSet& stock = stockOf(m, article);
            const double quantity = stock.value(QStringLiteral("KOGUS")).toDouble();
            const double newQuantity = quantity + purchases.value(QStringLiteral("KOGUS")).toDouble();
            const double newValue = stock.value(QStringLiteral("HIND")).toDouble() * quantity
                                  + purchases.value(QStringLiteral("HIND")).toDouble();
            stock.setValue(QStringLiteral("KOGUS"), newQuantity);
            stock.setValue(QStringLiteral("HIND"), std::abs(newQuantity) >= 0.001 ? newValue / newQuantity : 0.0);
            stock.post();
        }
        for (; dueBy(consumption); consumption.next()) {
            const QVariant article = consumption.value(QStringLiteral("KAUP"));
            if (article.isNull())
                continue;
            DataSet& stock = stockOf(m, article);
            const double price = stock.value(QStringLiteral("HIND")).toDouble();
            double used = 0;
            for (size_t k = 0; k < kUsed.size(); ++k) {
                const double quantity = consumption.value(kUsed[k]).toDouble();
                cost[k] += quantity * price;
                used += quantity;
            }
            stock.setValue(QStringLiteral("KOGUS"), stock.value(QStringLiteral("KOGUS")).toDouble() - used);
            stock.post();
        }

        const Portions children = count(m.Query1, m.InstitutionId, date);
        const Portions staff = count(m.Query2, m.InstitutionId, date);
        DataSet& row = m.QMaksumus;
        row.append();
        row.setValue(QStringLiteral("ASUTUSID"), m.InstitutionId);
        row.setValue(QStringLiteral("KUUP"), date);
        for (size_t k = 0; k < kPrices.size(); ++k) {
            // A meal nobody ate keeps the price 0: its cost is charged to nobody.
            const int portions = children[k] + staff[k];
            row.setValue(kPrices[k], portions != 0 ? cost[k] / portions : 0.0);
            row.setValue(kMeals[k], children[k]);
            row.setValue(kStaffMeals[k], staff[k]);
        }
        row.post();
        stepDone(1 + d);
    }

    opened.close();
    m.PTasuRaport.setParam(QStringLiteral("ASUTUS"), m.InstitutionId);
    m.PTasuRaport.setParam(QStringLiteral("KUUP1"), first);
    m.PTasuRaport.setParam(QStringLiteral("KUUP2"), next);
    m.PTasuRaport.execute();
    return m.PTasuRaport.output(QStringLiteral("ERR")).toInt();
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

    const int steps = modul.monthStart().daysInMonth() + 2;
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
            Opened opened(modul);
            if (runMonth(modul, opened, stepDone) > 0) {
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

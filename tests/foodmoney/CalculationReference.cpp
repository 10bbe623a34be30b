/*
 * Works out a month's stock, daily portion prices and fees row by row on the client, to give the
 * tests a result to compare with. referenceCalculation opens a unit of work and a Walk, which
 * holds the datasets, cursors and procedures that walkMonth drives. For each day the purchases are
 * added to stock first, then consumption is taken out at the average price, and the cost is
 * divided by the portions counted. The order matters: stock rows are prepared before the walk, and
 * the fee procedure runs after the last day is posted.
 */
#include "tests/foodmoney/CalculationReference.h"

#include "data/database.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DbTransaction.h"
#include "platform/dataset/Procedures.h"

#include <QDateTime>

#include <array>
#include <cmath>

namespace {

// An eater whose group is null matches neither this query nor the staff one, because a comparison
// with null is not true in SQL. Such an eater is in no portion count.
const QString kChildren
    = QStringLiteral("select sum(H) as H,sum(L) as L ,sum(O) as O,sum(U) as U from soogipaevad join laps on lapsid=id "
                     "where asutusid=:id and grupp<>'ADM' and kuup=:Kuup");
const QString kStaff
    = QStringLiteral("select sum(H) as H,sum(L) as L ,sum(O) as O,sum(U) as U from soogipaevad join laps on lapsid=id "
                     "where asutusid=:id and grupp='ADM' and kuup=:Kuup");
// Within a day: by document, then by foodstuff and values, as the server orders them.
const QString kPurchases
    = QStringLiteral("select kaup,kuup,kogus, hind from ost_d join ost_m on master=id "
                     "where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2 "
                     "order by kuup, id, kaup, coalesce(kogus, 0e0), cast(coalesce(hind, 0) as double precision)");
// Empty quantities sort as 0, the value the walk gives them. The fixed order matters because
// floating-point sums depend on the order of adding.
const QString kConsumption
    = QStringLiteral("select kaup,kuup,kogus1,kogus2,kogus3,kogus4 from myyk_d join myyk_m on master=id "
                     "where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2 "
                     "order by kuup, id, kaup, coalesce(kogus1, 0e0), coalesce(kogus2, 0e0), coalesce(kogus3, 0e0), "
                     "coalesce(kogus4, 0e0)");

const std::array<QString, 4> kMeals
    = {QStringLiteral("H"), QStringLiteral("L"), QStringLiteral("O"), QStringLiteral("U")};
const std::array<QString, 4> kStaffMeals
    = {QStringLiteral("HA"), QStringLiteral("LA"), QStringLiteral("OA"), QStringLiteral("UA")};
const std::array<QString, 4> kPrices
    = {QStringLiteral("HIND1"), QStringLiteral("HIND2"), QStringLiteral("HIND3"), QStringLiteral("HIND4")};
const std::array<QString, 4> kUsed
    = {QStringLiteral("KOGUS1"), QStringLiteral("KOGUS2"), QStringLiteral("KOGUS3"), QStringLiteral("KOGUS4")};

using Portions = std::array<int, 4>;

QDateTime midnight(QDate date)
{
    return QDateTime(date, QTime(0, 0));
}

Portions count(ScratchQuery& query, int institution, QDate day)
{
    query.setParam(QStringLiteral("id"), institution);
    query.setParam(QStringLiteral("KUUP"), day);
    // Starts at zero, which is what is returned when run() gives false. On a day without eaters
    // the sums are null, and toInt turns those into 0 as well.
    Portions portions{};
    if (query.run())
        for (size_t k = 0; k < kMeals.size(); ++k)
            portions[k] = query.value(kMeals[k]).toInt();
    return portions;
}

// Holds the statements of one walk on one transaction. The SQL is set here, but parameters and
// opening are left to walkMonth, since the stock and cost datasets may open only after the stock
// procedure has run.
struct Walk {
    explicit Walk(DbTransaction& t)
        : stock(t)
        , costs(t)
        , children(t)
        , staff(t)
        , purchases(t)
        , consumption(t)
        , createStock(t)
        , fees(t)
    {
        stock.setSql(
            QStringLiteral("SELECT ASUTUSID , KAUP , KOGUS , HIND FROM LAOSEIS where asutusid=:asutus for update"));
        costs.setSql(QStringLiteral("SELECT * FROM SOOK where asutusid=:asutus for update"));
        children.setSql(kChildren);
        staff.setSql(kStaff);
        purchases.setSql(kPurchases);
        consumption.setSql(kConsumption);
        createStock.setSql(QStringLiteral("EXECUTE PROCEDURE CREATELAOSEIS ?ASUTUS, ?KUUP1, ?KUUP2"));
        fees.setSql(QStringLiteral("EXECUTE PROCEDURE CRT_TASU_RAPORT ?ASUTUS, ?KUUP1, ?KUUP2"));
    }
    // Closes the datasets also when walkMonth leaves by an exception; after a normal run they have
    // been closed already.
    ~Walk()
    {
        purchases.close();
        consumption.close();
        stock.close();
        costs.close();
    }

    // The stock row of an article; one at zero when there is none.
    DataSet& stockOf(int institution, const QVariant& article)
    {
        // The filter stays on the shared dataset, so the returned reference shows this article
        // only until the next call. The article must not be null, or the filter would have no
        // value to compare with; both loops skip such lines first.
        stock.setFilter(QStringLiteral("kaup=") + article.toString());
        stock.setFiltered(true);
        if (stock.isEmpty()) {
            stock.append();
            stock.setValue(QStringLiteral("ASUTUSID"), institution);
            stock.setValue(QStringLiteral("KAUP"), article);
            stock.setValue(QStringLiteral("KOGUS"), 0.0);
            stock.setValue(QStringLiteral("HIND"), 0.0);
            stock.post();
        }
        return stock;
    }

    DataSet stock;
    DataSet costs;
    ScratchQuery children;
    ScratchQuery staff;
    ForwardCursor purchases;
    ForwardCursor consumption;
    StoredProc createStock;
    StoredProc fees;
};

// Walks the selected month from its first day up to, but not including, the first day of the next,
// and returns the fee procedure's ERR.
int walkMonth(TDModul& m, Walk& w)
{
    const int institution = m.InstitutionId;
    const QDate first = m.monthStart();
    const QDate next = m.monthEnd();
    for (ForwardCursor* cursor : {&w.purchases, &w.consumption}) {
        cursor->setParam(QStringLiteral("asutus"), institution);
        cursor->setParam(QStringLiteral("KUUP1"), midnight(first));
        cursor->setParam(QStringLiteral("KUUP2"), midnight(next));
        cursor->open();
    }
    w.createStock.setParam(QStringLiteral("ASUTUS"), institution);
    w.createStock.setParam(QStringLiteral("KUUP1"), first);
    w.createStock.setParam(QStringLiteral("KUUP2"), next);
    // Runs before the stock and cost datasets open, so that they read the rows as the procedure
    // leaves them.
    w.createStock.execute();
    for (DataSet* ds : {&w.stock, &w.costs}) {
        ds->setParam(QStringLiteral("ASUTUS"), institution);
        ds->open();
    }

    const int days = first.daysInMonth();
    for (int d = 1; d <= days; ++d) {
        const QDate date(m.Year, m.Month, d);
        std::array<double, 4> cost{};
        // Comparing the day of the month is enough because both cursors are limited to one month
        // and sorted by date. Each loop stops at the first line of a later day and goes on from
        // there on that day's turn.
        const auto dueBy
            = [d](const ForwardCursor& c) { return !c.eof() && c.value(QStringLiteral("KUUP")).toDate().day() <= d; };
        for (; dueBy(w.purchases); w.purchases.next()) {
            const QVariant article = w.purchases.value(QStringLiteral("KAUP"));
            if (article.isNull())
                continue;
            DataSet& stock = w.stockOf(institution, article);
            const double quantity = stock.value(QStringLiteral("KOGUS")).toDouble();
            const double newQuantity = quantity + w.purchases.value(QStringLiteral("KOGUS")).toDouble();
            // HIND is a unit price in the stock row but the sum of the whole line in a purchase.
            // With 10 in stock at 2 and 5 bought for 15, the value is 20 + 15 = 35.
            const double newValue = stock.value(QStringLiteral("HIND")).toDouble() * quantity
                                    + w.purchases.value(QStringLiteral("HIND")).toDouble();
            stock.setValue(QStringLiteral("KOGUS"), newQuantity);
            // The average is 35 / 15 = 2.3333 in that example. The absolute value lets negative
            // stock carry a price too; below 0.001 either way the price becomes 0 and the
            // remaining value is dropped.
            stock.setValue(QStringLiteral("HIND"), std::abs(newQuantity) >= 0.001 ? newValue / newQuantity : 0.0);
            stock.post();
        }
        for (; dueBy(w.consumption); w.consumption.next()) {
            const QVariant article = w.consumption.value(QStringLiteral("KAUP"));
            if (article.isNull())
                continue;
            DataSet& stock = w.stockOf(institution, article);
            // Use does not change the unit price, so one price serves the four meals of the line,
            // and just the quantity is written back.
            const double price = stock.value(QStringLiteral("HIND")).toDouble();
            double used = 0;
            for (size_t k = 0; k < kUsed.size(); ++k) {
                const double quantity = w.consumption.value(kUsed[k]).toDouble();
                cost[k] += quantity * price;
                used += quantity;
            }
            stock.setValue(QStringLiteral("KOGUS"), stock.value(QStringLiteral("KOGUS")).toDouble() - used);
            stock.post();
        }

        const Portions children = count(w.children, institution, date);
        const Portions staff = count(w.staff, institution, date);
        DataSet& row = w.costs;
        row.append();
        row.setValue(QStringLiteral("ASUTUSID"), institution);
        row.setValue(QStringLiteral("KUUP"), date);
        for (size_t k = 0; k < kPrices.size(); ++k) {
            const int portions = children[k] + staff[k];
            // A day without portions gets price 0 even if food was used: its cost is charged to
            // nobody, though the stock has gone down.
            row.setValue(kPrices[k], portions != 0 ? cost[k] / portions : 0.0);
            row.setValue(kMeals[k], children[k]);
            row.setValue(kStaffMeals[k], staff[k]);
        }
        row.post();
    }

    w.purchases.close();
    w.consumption.close();
    w.stock.close();
    w.costs.close();
    w.fees.setParam(QStringLiteral("ASUTUS"), institution);
    w.fees.setParam(QStringLiteral("KUUP1"), first);
    w.fees.setParam(QStringLiteral("KUUP2"), next);
    // The fees build on the day prices, so this comes after the last cost row is posted.
    w.fees.execute();
    return w.fees.output(QStringLiteral("ERR")).toInt();
}

} // namespace

int referenceCalculation(TDModul& modul)
{
    UnitOfWork work(modul.Trans);
    int err = 0;
    {
        // The inner scope destroys the walk, and with it the open datasets, before the unit of
        // work is committed or rolled back.
        Walk walk(modul.Trans);
        err = walkMonth(modul, walk);
    }
    // Only a positive ERR rolls back; zero and below commit.
    if (err > 0)
        work.rollback();
    else
        work.commit();
    return err;
}

// The month's food money calculation: stock prices, portion costs and counts per day, the fee
// procedure inside the same unit of work, and the payments entered afterwards.

#include "data/DemoData.h"
#include "data/MonthClosing.h"
#include "data/Selection.h"
#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "foodmoney/EatingDays.h"
#include "tests/foodmoney/CalculationReference.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <random>

namespace {

// Absolute tolerance, so it also works around 0, where a relative comparison would reject tiny
// rounding errors.
bool near(double a, double b, double eps = 1e-6)
{
    return std::abs(a - b) <= eps;
}

const char* const kFlags[] = {"H", "L", "O", "U"};

// A kitchen on an upgraded database: two institutions and two foodstuffs, or the sample data.
struct Kitchen {
    // Members are destroyed in reverse order, so the module goes before the database it is used
    // with. Keep the database first.
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    // Last document number handed out. Purchases and menu sheets share the counter, so a number is
    // not repeated between them either.
    int document = 0;

    // With sample true the kitchen holds the demo data around sampleDay and nothing else: the two
    // institutions, foodstuffs 12 and 13 and the generator setting below are skipped.
    explicit Kitchen(bool sample = false, QDate sampleDay = QDate(2024, 3, 10))
    {
        // The global points at this kitchen's module until the destructor clears it, so two
        // kitchens must not be alive at once: the second would take the pointer over, and the
        // first to go would clear it.
        DModul = &modul;
        if (!modul.checkSchema())
            qFatal("the schema upgrade failed");
        if (sample) {
            demo::fill(db.attachment(), sampleDay);
            return;
        }
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Kool')"));
        // Documents made here take their numbers by hand; an opening balance draws one past them.
        db.exec(QStringLiteral("set generator gen_ost to 1000"));
        db.exec(QStringLiteral("insert into kaup (id, nimi) values (12, 'Piim')"));
        db.exec(QStringLiteral("insert into kaup (id, nimi) values (13, 'Leib')"));
    }
    ~Kitchen() { DModul = nullptr; }

    // Chooses the institution and month that calculate() and generateDays() then work on. Until it
    // is called there is no institution, and a calculation is refused.
    void select(int month, int year, int institution = 1)
    {
        confirmSelection(modul, institution, QStringLiteral("x"), month, year);
    }
    // Changes a procedure through the program's own connection, which then prepares it anew.
    void ddl(const QString& sql)
    {
        modul.IBConn.attachment().executeImmediate(modul.Trans.current(), sql);
        modul.Trans.autoCommit();
        modul.PToiduraha.unprepare();
    }
    // Writes a purchase document with a single line. The sum is for the whole line, not per unit:
    // quantity 10 and sum 20 mean a unit price of 2. The document is an ordinary purchase, with
    // laojaak 0; the opening balance test looks for a value other than 0.
    void buy(QDate date, int food, double quantity, double sum, int institution = 1)
    {
        const int id = ++document;
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (?, ?, ?, 0)"), {id, institution, date});
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"), {id, food, quantity, sum});
    }
    // Writes a menu sheet with one line that uses the foodstuff for one meal. The meal is an index
    // from 0 to 3 in the order H, L, O, U; it indexes the array directly, so anything else would
    // write outside it. Meal 1 fills kogus2 and leaves the others at 0.
    void use(QDate date, int food, int meal, double quantity, int institution = 1)
    {
        const int id = ++document;
        double q[4] = {};
        q[meal] = quantity;
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, ?, ?)"), {id, institution, date});
        db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) values (?, ?, ?, ?, ?, ?)"),
                {id, food, q[0], q[1], q[2], q[3]});
    }
    // Pass an empty QVariant for an eater of no group; "ADM" makes a staff member, and other
    // groups are children.
    void eater(int id, const QVariant& group, int institution = 1)
    {
        db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp) values (?, ?, ?, ?)"),
                {id, institution, QStringLiteral("Sööja %1").arg(id), group});
    }
    // Flags are four characters in the order H, L, O, U, and '1' means eaten: "1100" is H and L. A
    // shorter string would be read past its end.
    void eats(int eater, QDate date, const char* flags)
    {
        std::vector<QVariant> v{eater, date};
        for (int i = 0; i < 4; ++i)
            v.push_back(flags[i] == '1' ? 1 : 0);
        db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, ?, ?, ?, ?)"), v);
    }
    JobResult calculate(const JobProgress& progress = {}) { return calculateFoodMoney(modul, progress); }
    // The selected month's eating days for every eater who has none yet.
    JobResult generateDays()
    {
        // The job takes its eaters through a data source, so the module's query is wired to a
        // temporary one. Both datasets are closed again at the end, which leaves none open for the
        // calculation that usually follows.
        DataSource eaters;
        eaters.setDataSet(&modul.QLapsedSel);
        EatingDays days(modul, eaters);
        const JobResult result = days.generateForAllNew();
        days.QPaevad.close();
        modul.QLapsedSel.close();
        return result;
    }

    double price(QDate day, int meal, int institution = 1)
    {
        // Meals count from 0 and the columns from 1, so meal 2 reads hind3.
        return db.scalar(QStringLiteral("select hind%1 from sook where asutusid = ? and kuup = ?").arg(meal + 1),
                         {institution, day}).toDouble();
    }
    // Returns quantity and unit price, or an empty vector when the foodstuff has no stock row.
    // Check the size before indexing where a missing row is possible.
    std::vector<QVariant> stock(int food, int institution = 1)
    {
        const auto r = db.rows(QStringLiteral("select kogus, hind from laoseis where asutusid = ? and kaup = ?"),
                               {institution, food});
        return r.empty() ? std::vector<QVariant>{} : r.front();
    }
    // "TASU|PAEVI|VOLG|TASUTUD" of an eater's month.
    QString fee(int eater, QDate month)
    {
        const auto r = db.rows(QStringLiteral("select tasu, paevi, volg, tasutud from tasu where lapsid = ? and kuup = ?"),
                               {eater, month});
        // A missing or doubled row comes back as text such as "0 rows", so the comparison in the
        // test fails with a readable reason instead of an index out of range.
        if (r.size() != 1)
            return QStringLiteral("%1 rows").arg(r.size());
        return QStringLiteral("%1|%2|%3|%4")
            .arg(r[0][0].toDouble(), 0, 'f', 2)
            .arg(r[0][1].toInt())
            .arg(r[0][2].toDouble(), 0, 'f', 2)
            .arg(r[0][3].toDouble(), 0, 'f', 2);
    }
    std::vector<std::vector<QVariant>> stockRows()
    {
        return db.rows(QStringLiteral("select kaup, kogus, hind from laoseis where asutusid = 1 order by kaup"));
    }
    // Everything a calculation writes, as text, to tell whether a run left anything behind.
    QString written() { return writtenRows().join(u'\n'); }
    // The same a row a line, every double to the bit.
    QStringList writtenRows()
    {
        // Each query has a full order, so equal contents give equal text. The list covers every
        // institution, which also lets a test notice changes to rows that a run should leave
        // alone.
        QStringList out;
        for (const char* sql : {"select asutusid, kuup, hind1, hind2, hind3, hind4, h, l, o, u, ha, la, oa, ua from sook "
                                "order by asutusid, kuup",
                                "select lapsid, kuup, tasu, paevi, volg, tasutud from tasu order by lapsid, kuup",
                                "select asutusid, kaup, kogus, hind from laoseis order by asutusid, kaup"}) {
            for (const auto& row : db.rows(QString::fromLatin1(sql))) {
                QStringList cells;
                // Seventeen significant digits are enough to tell any two different doubles apart;
                // the default of six would hide small differences. A null becomes an empty cell
                // and so differs from 0.
                for (const QVariant& v : row)
                    cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
                out << cells.join(u'|');
            }
            // Closes each table's block, also an empty one, so a row cannot pass for one of the
            // next table.
            out << QStringLiteral("--");
        }
        return out;
    }
};

// A month of generated data for institutions 1 and 2: children and staff of every meal pattern
// and one eater of no group, eating on weekdays but not every one and nobody on the 10th; purchase
// documents of several lines, also of one foodstuff twice on a day, lines of no foodstuff and of
// empty values; menu sheets on most weekdays, of a foodstuff never bought too (31); foodstuff 30
// brought to about 0 and below. The same seed gives the same month.
void generateMonth(Kitchen& k, QDate month, quint32 seed)
{
    // All draws come from this one generator in sequence. Adding, removing or moving a pick
    // changes everything generated after it, even for the same seed.
    std::mt19937 rnd(seed);
    // Gives a number from 0 to n - 1; n must be above 0.
    const auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
    for (int food = 20; food <= 31; ++food)
        k.db.exec(QStringLiteral("insert into kaup (id, nimi) values (?, ?)"),
                  {food, QStringLiteral("Toit %1").arg(food)});
    // Leaves out 30, whose moves are scripted at the end of the function, and 31, which appears on
    // menu sheets but is never bought.
    const std::vector<int> bought = {12, 13, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
    // One line in nine has no foodstuff. Of the rest, one in twelve is foodstuff 31, if everyFood
    // is set as it is for menu lines.
    const auto food = [&](bool everyFood) {
        if (pick(9) == 0)
            return QVariant(); // a line of no foodstuff
        if (everyFood && pick(12) == 0)
            return QVariant(31);
        return QVariant(bought[size_t(pick(int(bought.size())))]);
    };
    // Empties one value in fifteen. The walks have to treat an empty quantity or sum as 0.
    const auto orEmpty = [&](const QVariant& v) { return pick(15) == 0 ? QVariant() : v; };
    const int days = month.daysInMonth();
    int eater = 100;
    for (int institution : {1, 2}) {
        // Two eaters for each of the 16 meal patterns, a child and a staff member, then one
        // without a group: 33 in each institution, numbered from 101 on through both.
        std::vector<QVariant> groups;
        for (int pattern = 0; pattern < 16; ++pattern)
            groups.insert(groups.end(), {QStringLiteral("A"), QStringLiteral("ADM")});
        groups.push_back(QVariant());
        for (size_t i = 0; i < groups.size(); ++i) {
            const int id = ++eater;
            k.eater(id, groups[i], institution);
            // Neighbours share a pattern: indexes 10 and 11 both give 5. The eater without a group
            // gets 15, all four meals, so counting that eater by mistake would show in every meal.
            const int pattern = groups[i].isNull() ? 15 : int(i / 2) % 16;
            // One bit a meal, the lowest for H. Pattern 5 is binary 0101, so H and O are set and
            // the string is "1010".
            const char flags[5] = {pattern & 1 ? '1' : '0', pattern & 2 ? '1' : '0', pattern & 4 ? '1' : '0',
                                   pattern & 8 ? '1' : '0', 0};
            for (int d = 1; d <= days; ++d) {
                const QDate date = month.addDays(d - 1);
                // On a weekday other than the 10th an eater has a row four times in five. Pattern
                // 0 gives rows with no meal at all.
                if (date.dayOfWeek() < 6 && d != 10 && pick(5) != 0)
                    k.eats(id, date, flags);
            }
        }
        for (int d = 1; d <= days; ++d) {
            const QDate date = month.addDays(d - 1);
            // Most days get none, one or two documents. Day 1 goes in even when the draw is 0, so
            // there is some stock from the start; the break below ends it after a single pass,
            // since the condition stays true on that day.
            for (int doc = pick(3); doc > 0 || d == 1; --doc) {
                const int id = ++k.document;
                k.db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (?, ?, ?, 0)"),
                          {id, institution, date});
                const QVariant twice = bought[size_t(pick(int(bought.size())))];
                for (int line = 1 + pick(4); line > 0; --line) {
                    // The last line of the document takes the foodstuff chosen above, which the
                    // extra document below may buy again on the same day.
                    const QVariant article = line == 1 ? twice : food(false);
                    // Sevenths, like the thirds and thirteenths below, mostly have no exact binary
                    // form. Rounding then depends on the order of adding, so a walk that adds in
                    // another order can be caught by the comparison to the bit.
                    k.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"),
                              {id, article, orEmpty((1 + pick(4000)) / 7.0), orEmpty(pick(50000) / 100.0)});
                }
                if (pick(2) == 0) // the same foodstuff again in another document of the day
                    k.buy(date, twice.toInt(), (1 + pick(900)) / 3.0, pick(9000) / 100.0, institution);
                if (d == 1)
                    break;
            }
            // Days without a sheet are weekends and the 6th, 12th, 18th, 24th and 30th. The
            // scripted moves of foodstuff 30 below ignore this.
            if (date.dayOfWeek() > 5 || d % 6 == 0)
                continue; // no menu sheet
            for (int doc = 1 + pick(2); doc > 0; --doc) {
                const int id = ++k.document;
                k.db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, ?, ?)"),
                          {id, institution, date});
                for (int line = 1 + pick(5); line > 0; --line) {
                    std::vector<QVariant> v{id, food(true)};
                    // One quantity in three is 0, and the others run from 0 to about 23, so many
                    // lines serve only some of the meals.
                    for (int meal = 0; meal < 4; ++meal)
                        v.push_back(orEmpty(pick(3) == 0 ? 0.0 : pick(300) / 13.0));
                    k.db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) "
                                             "values (?, ?, ?, ?, ?, ?)"),
                              v);
                }
            }
        }
        // Foodstuff 30 to about 0: 0.0005 left, 0.0009 after a purchase (priced at 0), then below 0.
        k.buy(month.addDays(1), 30, 1.0, 20.0, institution);
        // Leaves 0.0005 at the old price of 20, because taking food out does not reprice the
        // stock.
        k.use(month.addDays(2), 30, 1, 0.9995, institution);
        k.buy(month.addDays(3), 30, 0.0004, 0.01, institution);
        // 0.0009 - 0.002 leaves -0.0011, still at price 0.
        k.use(month.addDays(4), 30, 0, 0.002, institution);
        // -0.0011 + 0.0003 is -0.0008, within 0.001 of zero, so the price stays 0 and the 0.05
        // paid is lost. Dividing would have given a price of -62.5.
        k.buy(month.addDays(5), 30, 0.0003, 0.05, institution);
        // Ends near -0.2508 at price 0, the row that serverWalkEqualsRowByRow looks for.
        k.use(month.addDays(6), 30, 3, 0.25, institution);
    }
}

} // namespace

// Each test run builds its own Kitchen and so its own database; nothing carries over between slots
// or data rows. Most tests follow one pattern: enter moves and eating days, select the month,
// calculate, then read the tables directly.
class TestCalculation : public QObject {
    Q_OBJECT

private slots:
    void stockMovesAtAverageCost_data();
    void stockMovesAtAverageCost();
    void portionsOfChildrenAndStaff();
    void quietDays();
    void oneRowPerDay_data();
    void oneRowPerDay();
    void articleWithoutStockRowGetsOne();
    void failedRunLeavesNothing_data();
    void failedRunLeavesNothing();
    void refusedOrDeclined();
    void sampleMonthAgreesWithStockValuation();
    void missingOpeningBalanceIsOffered_data();
    void missingOpeningBalanceIsOffered();
    void paymentsAndTheNextMonthsDebt();
    void serverWalkEqualsRowByRow_data();
    void serverWalkEqualsRowByRow();
};

void TestCalculation::stockMovesAtAverageCost_data()
{
    // Moves of one foodstuff in March 2024: "b<day>:<quantity>:<sum>" a purchase line,
    // "<meal letter><day>:<quantity>" a menu line. One eater eats every meal of every day, so a
    // day's portion price is the day's cost of that meal.
    QTest::addColumn<QString>("moves");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<QString>("costs"); // "<day><meal letter>=<price>"

    // 10 for 20 and 5 for 15 make 15 worth 35, a unit price of 7/3. Using 3 costs 7 and leaves 12
    // at the same price. Day 1 has no menu line, so its price is 0.
    QTest::newRow("weighted average") << "b1:10:20 b3:5:15 L3:3" << 12.0 << 7.0 / 3 << "3L=7 1L=0";
    // The use is entered before the purchase of the same day, yet it is priced after it: (10 + 30)
    // / 20 = 2, so 2 units cost 4.
    QTest::newRow("purchase of the day first, whatever the order")
        << "b2:10:10 H5:2 b5:10:30" << 18.0 << 2.0 << "5H=4";
    // On day 5 the price is still 1. The purchase of day 6 then averages with the 8 left: (8 + 30)
    // / 18.
    QTest::newRow("later purchase not used") << "b2:10:10 O5:2 b6:10:30" << 18.0 << 38.0 / 18 << "5O=2";
    // Using 3 of 1 leaves -2 at 3, a value of -6. Buying 5 for 20 gives 3 worth 14, so a unit
    // costs 14/3, which is also the cost of the one used on day 4.
    QTest::newRow("negative stock averages on") << "b1:1:3 U2:3 b4:5:20 U4:1" << 2.0 << 14.0 / 3 << "2U=9 4U=4.6666666667";
    QTest::newRow("below 0.001: no price") << "b1:0.0005:1" << 0.0005 << 0.0 << "";
    // Use before any purchase leaves -1 at price 0. The purchase brings it to -0.0005, too close
    // to zero for a price.
    QTest::newRow("above -0.001: no price") << "O1:1 b2:0.9995:1" << -0.0005 << 0.0 << "1O=0";
    // The limit itself still divides: 1 / 0.001 = 1000.
    QTest::newRow("0.001 divides") << "b1:0.001:1" << 0.001 << 1000.0 << "";
    QTest::newRow("0.002 divides") << "b1:0.002:1" << 0.002 << 500.0 << "";
}

void TestCalculation::stockMovesAtAverageCost()
{
    QFETCH(QString, moves);
    QFETCH(double, quantity);
    QFETCH(double, unitPrice);
    QFETCH(QString, costs);

    Kitchen k;
    k.eater(1, QStringLiteral("A"));
    for (int d = 1; d <= 31; ++d)
        k.eats(1, QDate(2024, 3, d), "1111");
    // The third number is optional because menu lines have no sum. A token that does not match
    // fails the test rather than being skipped.
    static const QRegularExpression move(QStringLiteral("^([bHLOU])(\\d+):([-\\d.]+)(?::([-\\d.]+))?$"));
    for (const QString& token : moves.split(u' ', Qt::SkipEmptyParts)) {
        const auto m = move.match(token);
        QVERIFY2(m.hasMatch(), qPrintable(token));
        const QDate day(2024, 3, m.captured(2).toInt());
        if (m.captured(1) == QLatin1String("b"))
            k.buy(day, 12, m.captured(3).toDouble(), m.captured(4).toDouble());
        else
            k.use(day, 12, int(QStringLiteral("HLOU").indexOf(m.captured(1))), m.captured(3).toDouble());
    }
    k.select(3, 2024);
    QCOMPARE(k.calculate(), JobResult::Done);
    QVERIFY(k.presenter.errors.isEmpty());

    const auto stock = k.stock(12);
    // Two cells mean the stock row exists; stock() gives none otherwise.
    QCOMPARE(int(stock.size()), 2);
    QVERIFY2(near(stock[0].toDouble(), quantity), qPrintable(stock[0].toString()));
    QVERIFY2(near(stock[1].toDouble(), unitPrice), qPrintable(stock[1].toString()));
    for (const QString& cost : costs.split(u' ', Qt::SkipEmptyParts)) {
        // In "3L=7" the letter stands just before the equals sign and the day is what comes before
        // it, so days of two digits work too.
        const qsizetype eq = cost.indexOf(u'=');
        const QDate day(2024, 3, cost.left(eq - 1).toInt());
        const int meal = int(QStringLiteral("HLOU").indexOf(cost[eq - 1]));
        const double got = k.price(day, meal);
        // Tighter than the default, yet wide enough for costs written with ten decimals, such as
        // 4.6666666667.
        QVERIFY2(near(got, cost.mid(eq + 1).toDouble(), 1e-9), qPrintable(cost + QStringLiteral(" got ") + QString::number(got)));
    }
}

void TestCalculation::portionsOfChildrenAndStaff()
{
    Kitchen k;
    const QDate day(2024, 3, 2);
    for (int id = 1; id <= 20; ++id) {
        // Two different group names, both children: what counts is not being "ADM".
        k.eater(id, id % 2 ? QStringLiteral("PÄIKESED") : QStringLiteral("SIILID"));
        // The first three also have the first meal, so the counts of two meals differ and a mix-up
        // of columns would show.
        k.eats(id, day, id <= 3 ? "1100" : "0100");
    }
    for (int id = 21; id <= 25; ++id) {
        k.eater(id, QStringLiteral("ADM"));
        k.eats(id, day, "0100");
    }
    k.eater(26, QVariant());        // no group: neither child nor staff
    k.eats(26, day, "1111");
    k.eater(27, QStringLiteral("A"), 2); // another institution's
    k.eats(27, day, "1111");
    k.buy(QDate(2024, 3, 1), 12, 10, 50);
    k.use(day, 12, 1, 10); // lunch for 50.00
    k.select(3, 2024);
    QCOMPARE(k.calculate(), JobResult::Done);

    const auto r = k.db.rows(QStringLiteral("select hind1, hind2, hind3, hind4, h, l, o, u, ha, la, oa, ua from sook "
                                            "where asutusid = 1 and kuup = ?"),
                             {day});
    QCOMPARE(int(r.size()), 1);
    const auto& row = r[0];
    QCOMPARE(row[1].toDouble(), 2.0); // 50.00 / (20 + 5)
    for (int i : {0, 2, 3})
        QCOMPARE(row[i].toDouble(), 0.0);
    // H, L, O, U for the children, then the same for the staff. The extra parentheses keep the
    // commas in the braces from being read as separate macro arguments.
    QCOMPARE((std::vector<int>{row[4].toInt(), row[5].toInt(), row[6].toInt(), row[7].toInt()}), (std::vector<int>{3, 20, 0, 0}));
    QCOMPARE((std::vector<int>{row[8].toInt(), row[9].toInt(), row[10].toInt(), row[11].toInt()}), (std::vector<int>{0, 5, 0, 0}));
    // The fee procedure ran in the same run: a child's lunch costs 2.00.
    QCOMPARE(k.db.scalar(QStringLiteral("select tasu from tasu where lapsid = 4 and kuup = '2024-03-01'")).toDouble(), 2.0);
}

void TestCalculation::quietDays()
{
    Kitchen k;
    k.eater(1, QStringLiteral("A"));
    k.eater(2, QStringLiteral("ADM"));
    // On the 5th the child and the staff member eat opposite meals and the kitchen uses nothing:
    // counts are expected, prices are 0.
    k.eats(1, QDate(2024, 2, 5), "1010");
    k.eats(2, QDate(2024, 2, 5), "0101");
    k.buy(QDate(2024, 2, 1), 12, 10, 20);
    k.use(QDate(2024, 2, 3), 12, 1, 4); // eaten by nobody
    // Rows the run must not touch: another month, another institution.
    k.db.exec(QStringLiteral("insert into sook (asutusid, kuup, hind1) values (1, '2024-01-31', 9)"));
    k.db.exec(QStringLiteral("insert into sook (asutusid, kuup, hind1) values (2, '2024-02-03', 9)"));
    k.select(2, 2024);
    QCOMPARE(k.calculate(), JobResult::Done);

    const auto day3 = k.db.rows(QStringLiteral("select hind1 + hind2 + hind3 + hind4, h + l + o + u + ha + la + oa + ua "
                                               "from sook where asutusid = 1 and kuup = '2024-02-03'"));
    QCOMPARE(day3[0][0].toDouble(), 0.0);
    // The row for the 3rd is still written, with no portions. The cost of 8 is charged to nobody,
    // because dividing by zero portions gives price 0.
    QCOMPARE(day3[0][1].toInt(), 0);
    QCOMPARE(k.stock(12)[0].toDouble(), 6.0); // the stock moved all the same
    const auto day5 = k.db.rows(QStringLiteral("select hind1 + hind2 + hind3 + hind4, h, l, o, u, ha, la, oa, ua "
                                               "from sook where asutusid = 1 and kuup = '2024-02-05'"));
    QCOMPARE(day5[0][0].toDouble(), 0.0);
    QStringList counts;
    // Starts at 1 because the first cell is the sum of the prices. The digits are H, L, O, U for
    // children and then for staff, so the child's 1010 is followed by 0101.
    for (size_t i = 1; i < day5[0].size(); ++i)
        counts << day5[0][i].toString();
    QCOMPARE(counts.join(QString()), QStringLiteral("10100101"));
    QCOMPARE(k.db.scalar(QStringLiteral("select count(*) from sook where kuup = '2024-01-31'")).toInt(), 1);
    QCOMPARE(k.db.scalar(QStringLiteral("select hind1 from sook where asutusid = 2")).toDouble(), 9.0);
}

void TestCalculation::oneRowPerDay_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("days");
    QTest::newRow("leap February") << 2 << 2024 << 29;
    QTest::newRow("February") << 2 << 2023 << 28;
    QTest::newRow("April") << 4 << 2026 << 30;
    QTest::newRow("December") << 12 << 2025 << 31;
}

void TestCalculation::oneRowPerDay()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(int, days);
    Kitchen k;
    const QDate first(year, month, 1);
    // If the run did not clear this row for the 4th first, there would be two rows for that day or
    // the insert would fail.
    k.db.exec(QStringLiteral("insert into sook (asutusid, kuup) values (1, ?)"), {first.addDays(3)}); // an old run's
    k.select(month, year);
    std::vector<std::pair<int, int>> progress;
    // Collects each progress report as a pair of done and total, to be checked after the run.
    QCOMPARE(k.calculate([&](int done, int total) { progress.emplace_back(done, total); }), JobResult::Done);

    // As many rows as days, as many different dates, and the first and last day of the month at
    // the ends: together that means one row for each day and none outside.
    const auto r = k.db.rows(QStringLiteral("select count(*), count(distinct kuup), min(kuup), max(kuup) from sook"));
    QCOMPARE(r[0][0].toInt(), days);
    QCOMPARE(r[0][1].toInt(), days);
    QCOMPARE(r[0][2].toDate(), first);
    QCOMPARE(r[0][3].toDate(), first.addMonths(1).addDays(-1));

    // The progress starts at nothing, runs forward and ends complete.
    QVERIFY(progress.size() >= 2);
    QCOMPARE(progress.front().first, 0);
    for (size_t i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i].first >= progress[i - 1].first);
    // The last report must have done equal to total, whatever unit the job counts in.
    QCOMPARE(progress.back().first, progress.back().second);
}

void TestCalculation::articleWithoutStockRowGetsOne()
{
    Kitchen k;
    // A set-up that clears the stock and makes no rows for the month's foodstuffs.
    k.ddl(QStringLiteral("ALTER PROCEDURE CREATELAOSEIS (ASUTUS INTEGER, KUUP1 DATE, KUUP2 DATE) AS BEGIN "
                         "delete from laoseis where asutusid = :asutus; "
                         "delete from sook where asutusid = :asutus and kuup >= :kuup1 and kuup < :kuup2; END"));
    k.eater(1, QStringLiteral("A"));
    k.eats(1, QDate(2024, 3, 2), "0100");
    k.buy(QDate(2024, 3, 1), 12, 10, 20);
    k.use(QDate(2024, 3, 2), 12, 1, 4);
    k.use(QDate(2024, 3, 2), 13, 3, 1); // never bought
    k.select(3, 2024);
    QCOMPARE(k.calculate(), JobResult::Done);
    QVERIFY(k.presenter.errors.isEmpty());
    // 4 units at 20 / 10 = 2, for a single portion.
    QCOMPARE(k.price(QDate(2024, 3, 2), 1), 8.0);
    QCOMPARE(k.stock(12), (std::vector<QVariant>{6.0, 2.0}));
    // The new row starts at quantity 0 and price 0, so using 1 leaves -1 and costs nothing.
    QCOMPARE(k.stock(13), (std::vector<QVariant>{-1.0, 0.0}));
}

void TestCalculation::failedRunLeavesNothing_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("closedMeanwhile");
    QTest::addColumn<QString>("message");
    // Both bodies delete the fees before failing. The rows can only be there afterwards if the
    // whole run was undone.
    QTest::newRow("fee procedure reports an error")
        << "delete from tasu; err = 1;" << false << "Viga toiduraha arvutamisel";
    QTest::newRow("database error") << "delete from tasu; exception fee_failed;" << false << "Tasu arvutus katkes";
    // Another seat closes the month between the program's own look and the run: the month's
    // triggers refuse the server's walk.
    QTest::newRow("month closed meanwhile") << QString() << true << monthclose::closedText(QDate(2024, 3, 1));
}

void TestCalculation::failedRunLeavesNothing()
{
    QFETCH(QString, body);
    QFETCH(bool, closedMeanwhile);
    QFETCH(QString, message);
    Kitchen k;
    k.eater(1, QStringLiteral("A"));
    k.eats(1, QDate(2024, 3, 4), "1100");
    k.buy(QDate(2024, 3, 1), 12, 10, 20);
    k.use(QDate(2024, 3, 4), 12, 0, 1);
    k.select(3, 2024);
    QCOMPARE(k.calculate(), JobResult::Done);
    // What the successful first run wrote; the failed run must leave exactly this.
    const QString before = k.written();

    // New data that a successful rerun would price differently, then a run that fails.
    k.buy(QDate(2024, 3, 2), 12, 10, 90);
    if (!body.isEmpty()) {
        // Has to come before the procedure, whose body may name this exception and is compiled
        // when it is altered.
        k.ddl(QStringLiteral("create exception fee_failed 'Tasu arvutus katkes'"));
        k.ddl(QStringLiteral("ALTER PROCEDURE CRT_TASU_RAPORT (ASUTUS INTEGER, KUUP1 DATE, KUUP2 DATE) "
                             "RETURNS (ERR INTEGER) AS BEGIN %1 END")
                  .arg(body));
    }
    // Closes the month at the moment the user is asked to confirm, which is after the program's
    // own check and before the run writes. With db left null it behaves like its base, so the
    // other two cases use it as well.
    struct ClosingMeanwhile : ScriptedPresenter {
        TestDatabase* db = nullptr;
        int ask(int style, const QString& text) override
        {
            if (db && text == QLatin1String("Kas soovite toiduraha arvutada?"))
                db->exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')"));
            return ScriptedPresenter::ask(style, text);
        }
    } presenter;
    if (closedMeanwhile)
        presenter.db = &k.db;
    QCOMPARE(k.calculate(), JobResult::Failed);
    // The messages arrive at this presenter, not at the kitchen's, which was created earlier.
    QCOMPARE(presenter.errors.size(), 1);
    QVERIFY2(presenter.errors[0].contains(message, Qt::CaseInsensitive), qPrintable(presenter.errors[0]));
    QCOMPARE(k.written(), before);
    // A unit of work left open would take in whatever the program writes next.
    QVERIFY(!k.modul.Trans.inUnitOfWork());
}

void TestCalculation::refusedOrDeclined()
{
    Kitchen k;
    k.buy(QDate(2024, 3, 1), 12, 10, 20);
    // The missing institution is reported as an error before any question is asked.
    QCOMPARE(k.calculate(), JobResult::Failed); // no institution chosen yet
    QCOMPARE(k.presenter.errors, QStringList{QStringLiteral("Valige asutus")});
    QVERIFY(k.presenter.questions.isEmpty());

    k.select(3, 2024);
    // The answer to the one question, the confirmation. Declined is a result of its own, apart
    // from Failed, and shows no error.
    k.presenter.answers = {mrNo};
    QCOMPARE(k.calculate(), JobResult::Declined);
    QCOMPARE(k.presenter.questions, QStringList{QStringLiteral("Kas soovite toiduraha arvutada?")});
    QCOMPARE(k.presenter.styles, std::vector<int>{0});
    // Declining must come before any preparation: the stock rows are not made either, although
    // there is a purchase.
    QCOMPARE(k.db.scalar(QStringLiteral("select count(*) from sook")).toInt(), 0);
    QCOMPARE(k.db.scalar(QStringLiteral("select count(*) from laoseis")).toInt(), 0);
}

void TestCalculation::sampleMonthAgreesWithStockValuation()
{
    // The sample kindergarten's February 2024, with its opening balance and generated days.
    Kitchen k(true);
    k.select(2, 2024, 1);
    // Without eating days there are no portions, and the costs compared below would all be 0.
    QCOMPARE(k.generateDays(), JobResult::Done);
    QCOMPARE(k.calculate(), JobResult::Done);
    QVERIFY(k.presenter.errors.isEmpty());
    QCOMPARE(k.db.scalar(QStringLiteral("select count(*) from sook where asutusid = 1")).toInt(), 29);

    // The day costs times the portions are the month's consumption at the stock valuation.
    const double charged = k.db.scalar(QStringLiteral(
        "select sum(hind1 * (h + ha) + hind2 * (l + la) + hind3 * (o + oa) + hind4 * (u + ua)) from sook "
        "where asutusid = 1")).toDouble();
    // Kept now because the valuation below writes the same stock table.
    const auto stockAfterCalculation = k.stockRows();
    const QString firstRun = k.written();

    k.modul.PMyykRaport.setParam(QStringLiteral("ASUTUS"), 1);
    k.modul.PMyykRaport.setParam(QStringLiteral("KUUP1"), QDate(2024, 2, 1));
    k.modul.PMyykRaport.setParam(QStringLiteral("KUUP2"), QDate(2024, 3, 1));
    k.modul.PMyykRaport.execute();
    QCOMPARE(k.modul.PMyykRaport.output(QStringLiteral("ERR")).toInt(), 0);
    const double valued = k.db.scalar(QStringLiteral("select valja from koond where asutus = 1 and kuup = '2024-02-01'")).toDouble();
    // Guards against an agreement of two empty results: 0 would equal 0.
    QVERIFY2(valued > 100, qPrintable(QString::number(valued)));
    // Less than half a cent apart over the month; the sums are reached by different routes, so
    // equality to the bit is not asked.
    QVERIFY2(std::abs(charged - valued) < 0.005, qPrintable(QStringLiteral("%1 <> %2").arg(charged, 0, 'f', 6).arg(valued, 0, 'f', 6)));
    // And the stock it leaves is the month-end stock of that valuation.
    const auto valuedStock = k.stockRows();
    QCOMPARE(valuedStock.size(), stockAfterCalculation.size());
    for (size_t i = 0; i < valuedStock.size(); ++i) {
        QCOMPARE(valuedStock[i][0], stockAfterCalculation[i][0]);
        for (int c : {1, 2})
            QVERIFY2(near(valuedStock[i][c].toDouble(), stockAfterCalculation[i][c].toDouble()),
                     qPrintable(valuedStock[i][0].toString()));
    }

    // Once more with the same data: the same costs, counts and fees.
    QCOMPARE(k.calculate(), JobResult::Done);
    // The stock is compared too, so a run must not build on the stock left by the one before.
    QCOMPARE(k.written(), firstRun);
}

void TestCalculation::paymentsAndTheNextMonthsDebt()
{
    Kitchen k;
    k.eater(1, QStringLiteral("A"));
    k.buy(QDate(2024, 3, 1), 12, 100, 100);
    int eaten = 0;
    // Feeds the eater on the first 20 weekdays. 1 March 2024 is a Friday, so the last one is the
    // 28th and all fall within the month.
    for (QDate d(2024, 3, 1); eaten < 20; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        k.eats(1, d, "1100");
        // The stock costs 1 a unit, so a day comes to 1.50 + 2.50 = 4.00 and 20 days to 80.00. The
        // 80 units used are covered by the 100 bought.
        k.use(d, 12, 0, 1.5);
        k.use(d, 12, 1, 2.5);
        ++eaten;
    }
    k.select(3, 2024);
    QCOMPARE(k.calculate(), JobResult::Done);
    QCOMPARE(k.fee(1, QDate(2024, 3, 1)), QStringLiteral("80.00|20|0.00|0.00"));

    // Entered as the payments grid enters them.
    DataSet& fees = k.modul.QTasu;
    fees.open();
    QCOMPARE(fees.rowCount(), 1);
    // Typed as text with a decimal comma; the row must then hold 85.00.
    fees.setValue(QStringLiteral("TASUTUD"), QStringLiteral("85,00"));
    fees.post();
    QCOMPARE(k.fee(1, QDate(2024, 3, 1)), QStringLiteral("80.00|20|0.00|85.00"));
    // The grid can change a payment but not add or remove fee rows; those come from the
    // calculation.
    QVERIFY_THROWS_EXCEPTION(fb::Error, fees.insert());
    QVERIFY_THROWS_EXCEPTION(fb::Error, fees.deleteRow());
    QCOMPARE(k.db.scalar(QStringLiteral("select count(*) from tasu")).toInt(), 1);
    fees.close();

    k.select(4, 2024);
    QCOMPARE(k.calculate(), JobResult::Done);
    // Nothing is eaten in April, so the fee is 0. The debt is March's fee less its payment, 80 -
    // 85 = -5.00, a credit.
    QCOMPARE(k.fee(1, QDate(2024, 4, 1)), QStringLiteral("0.00|0|-5.00|0.00"));

    // Calculating March again recomputes its fee and debt but keeps the payment recorded.
    k.select(3, 2024);
    QCOMPARE(k.calculate(), JobResult::Done);
    QCOMPARE(k.fee(1, QDate(2024, 3, 1)), QStringLiteral("80.00|20|0.00|85.00"));
}

void TestCalculation::serverWalkEqualsRowByRow_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<bool>("stockRowsMade");
    QTest::newRow("leap February") << QDate(2024, 2, 1) << true;
    QTest::newRow("February") << QDate(2023, 2, 1) << true;
    QTest::newRow("April") << QDate(2026, 4, 1) << true;
    QTest::newRow("December") << QDate(2025, 12, 1) << true;
    QTest::newRow("no stock rows made") << QDate(2024, 3, 1) << false;
}

// The server's walk is held to the row-by-row walk it replaced: on the same generated month every
// cost, stock and fee row is the same, every double to the bit; the other institution keeps its
// rows.
void TestCalculation::serverWalkEqualsRowByRow()
{
    QFETCH(QDate, month);
    QFETCH(bool, stockRowsMade);
    Kitchen k;
    // The year and month make the seed, 202402 for February 2024, so each row has data of its own
    // that repeats from run to run.
    generateMonth(k, month, quint32(month.year() * 100 + month.month()));
    if (!stockRowsMade) // every movement then meets a foodstuff without a stock row
        k.ddl(QStringLiteral("ALTER PROCEDURE CREATELAOSEIS (ASUTUS INTEGER, KUUP1 DATE, KUUP2 DATE) AS BEGIN "
                             "delete from laoseis where asutusid = :asutus; "
                             "delete from sook where asutusid = :asutus and kuup >= :kuup1 and kuup < :kuup2; END"));
    // Institution 2 is worked out first, and just by the reference. Its rows are part of the
    // expected text, so the calculation for institution 1 must leave them unchanged.
    k.select(month.month(), month.year(), 2);
    QCOMPARE(referenceCalculation(k.modul), 0);
    k.select(month.month(), month.year(), 1);
    QCOMPARE(referenceCalculation(k.modul), 0);
    // Taken before the reference's rows are deleted; it covers both institutions.
    const QStringList expected = k.writtenRows();

    // The month shows what it is meant to: stock at about 0 priced at 0 and below 0, days nobody
    // ate although the kitchen cooked, eaters of either kind charged.
    const auto count = [&](const char* where) {
        return k.db.scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(where)).toInt();
    };
    // Foodstuff 30 as its scripted moves leave it. Without such checks the comparison could pass
    // on data that never reaches the special cases.
    QCOMPARE(count("laoseis where asutusid = 1 and kaup = 30 and hind = 0 and kogus < 0"), 1);
    QVERIFY(count("laoseis where asutusid = 1 and kogus < -1") > 0);
    // Such days come from the 10th when it is a weekday, or from a scripted move on a weekend: 3
    // February 2024 is a Saturday.
    QVERIFY(count("sook where asutusid = 1 and h + l + o + u + ha + la + oa + ua = 0 and kuup in "
                  "(select kuup from myyk_m where asutusid = 1)")
            > 0);
    QVERIFY(count("sook where asutusid = 1 and ha > 0 and h > 0 and hind2 > 0") > 0);
    QVERIFY(count("tasu t join laps e on e.id = t.lapsid where e.asutusid = 1 and t.tasu > 0 and e.grupp = 'ADM'") > 0);

    // Clears what the reference wrote for institution 1, so the rows compared at the end must come
    // from the calculation and cannot be leftovers.
    k.db.exec(QStringLiteral("delete from sook where asutusid = 1"));
    k.db.exec(QStringLiteral("delete from laoseis where asutusid = 1"));
    k.db.exec(QStringLiteral("delete from tasu where lapsid in (select id from laps where asutusid = 1)"));
    QCOMPARE(k.calculate(), JobResult::Done);
    QVERIFY2(k.presenter.errors.isEmpty(), qPrintable(k.presenter.errors.join(u'|')));
    QCOMPARE(k.writtenRows(), expected);
}

// Makes a main function that runs the slots without a GUI application. The two members defined
// below are declared in the class, so they run as well.
QTEST_GUILESS_MAIN(TestCalculation)
#include "tst_calculation.moc"

void TestCalculation::missingOpeningBalanceIsOffered_data()
{
    // The sample kindergarten's December 2026: November ended with stock, December has no opening
    // balance yet. Without it the month's fees come to 808,61.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QString>("fees");
    // The fees differ because the opening balance brings November's stock, and its prices, into
    // December's averages.
    QTest::newRow("made first") << int(mrYes) << true << "807.92";
    QTest::newRow("gone on without") << int(mrNo) << false << "808.61";
}

void TestCalculation::missingOpeningBalanceIsOffered()
{
    QFETCH(int, answer);
    QFETCH(bool, made);
    QFETCH(QString, fees);
    Kitchen k(true, QDate(2026, 12, 14));
    k.select(12, 2026, 1);
    QCOMPARE(k.generateDays(), JobResult::Done);
    // Drops what was asked while the days were generated, so the list below holds the
    // calculation's questions alone.
    k.presenter.questions.clear();

    // Answers are used in the order of the questions: first whether to make the opening balance,
    // then whether to calculate. Saying no to the first does not stop the job.
    k.presenter.answers = {answer, mrYes};
    QCOMPARE(k.calculate(), JobResult::Done);
    QCOMPARE(k.presenter.questions,
             (QStringList{QStringLiteral("Kuu detsember 2026 algsaldo puudub, kuigi eelmise kuu (november 2026) lõpus "
                                         "oli laos toiduaineid: see laoseis jääb arvestusest välja. Kas arvutada enne "
                                         "toiduraha kuu algsaldo?"),
                          QStringLiteral("Kas soovite toiduraha arvutada?")}));
    QVERIFY(k.presenter.errors.isEmpty());
    const QString opening = QStringLiteral("select count(*) from ost_m where asutusid = 1 and kuup = '2026-12-01' "
                                           "and laojaak <> 0");
    // An opening balance is a purchase document on the first of the month with laojaak other than
    // 0.
    QCOMPARE(k.db.scalar(opening).toInt(), made ? 1 : 0);
    const QString total = QStringLiteral("select sum(t.tasu) from tasu t join laps l on l.id = t.lapsid "
                                         "where l.asutusid = 1 and t.kuup = '2026-12-01'");
    QCOMPARE(QString::number(k.db.scalar(total).toDouble(), 'f', 2), fees);
    QVERIFY(!k.modul.QOstM.isActive()); // opened for the job only

    // With the opening balance in place, or a month before without stock, nothing is asked.
    k.presenter.questions.clear();
    QCOMPARE(k.calculate(), JobResult::Done);
    // If the balance was made, just the confirmation is left. If it was refused it is still
    // missing, so the offer comes again and there are two questions.
    QCOMPARE(k.presenter.questions.size(), made ? 1 : 2);
    k.select(11, 2026, 1);
    k.presenter.questions.clear();
    QCOMPARE(k.calculate(), JobResult::Done);
    QCOMPARE(k.presenter.questions, QStringList{QStringLiteral("Kas soovite toiduraha arvutada?")});
}

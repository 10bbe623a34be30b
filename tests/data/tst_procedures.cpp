// The stored procedures of the base schema, on small hand-made months.

#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/fixtures/TestDatabase.h"

#include <QDate>
#include <QTest>

namespace {

// These two dates are the bounds handed to CREATELAOSEIS and CRT_M_RAPORT. The end is exclusive: a
// purchase dated kApril must stay out of the March report, and a sook row of kApril must survive.
const QDate kMarch(2024, 3, 1);
const QDate kApril(2024, 4, 1);

QDate day(int d) { return QDate(2024, 3, d); }

// A month of stock movements written straight into the tables.
class Month {
public:
    // Sets up institutions 1 and 2 and foods 12 to 15 with fixed ids, so a database takes one
    // Month; a second would insert the same ids again.
    explicit Month(TestDatabase& db)
        : m_db(db)
    {
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Kool')"));
        // The first element spells out std::pair so that the braced ones after it can convert to
        // the same type.
        for (auto [id, name] : {std::pair{12, "Piim"}, {13, "Õun"}, {14, "Leib"}, {15, "Või"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi) values (?, ?)"), {id, QString::fromUtf8(name)});
    }

    // One purchase document with one line; returns the document.
    int buy(QDate date, int food, double qty, double total, bool opening = false, int institution = 1)
    {
        // Purchases and menu sheets draw from the same counter, so an id is never shared between
        // ost_m and myyk_m.
        const int id = ++m_doc;
        m_db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (?, ?, ?, ?)"),
                  {id, institution, date, opening ? 1 : 0});
        // The hind of a purchase line is the money for the whole line, not a unit price: 5 units
        // with hind 15.00 cost 3.00 each.
        m_db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"),
                  {id, food, qty, total});
        return id;
    }

    // One menu sheet with one line of the four meals' quantities.
    void use(QDate date, int food, double k1, double k2, double k3, double k4, int institution = 1)
    {
        const int id = ++m_doc;
        m_db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, ?, ?)"), {id, institution, date});
        m_db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) "
                                 "values (?, ?, ?, ?, ?, ?)"),
                  {id, food, k1, k2, k3, k4});
    }

    // The procedure's answer: err is 0 when stock sufficed and 1 on a shortage, and then the two
    // texts name the food and the day.
    struct Report {
        int err;
        QString errKaup;
        QString errKuup;
    };

    // Runs the report over March for one institution and commits, so that the tests can read the
    // written tables through their own queries. The outputs are taken from the statement after the
    // commit.
    Report report(int institution = 1)
    {
        fb::Transaction tra(m_db.attachment());
        fb::Statement st(tra, QStringLiteral("EXECUTE PROCEDURE CRT_M_RAPORT ?ASUTUS, ?KUUP1, ?KUUP2"));
        st.setParam(u"ASUTUS", institution);
        st.setParam(u"KUUP1", kMarch);
        st.setParam(u"KUUP2", kApril);
        st.execute(tra);
        tra.commit();
        return {st.output(u"ERR").toInt(), st.output(u"ERRKAUP").toString(), st.output(u"ERRKUUP").toString()};
    }

private:
    // Held by reference, so the database must be declared before its Month and outlive it.
    TestDatabase& m_db;
    int m_doc = 0;
};

} // namespace

// Each test builds its own database, so no test depends on rows or ids left by another.
class TestProcedures : public QObject {
    Q_OBJECT

private slots:
    void ostSummaSeesLinesBeforeTheirDocument();
    void createLaoseisPreparesOnlyItsInstitution();
    void weightedAverageWithOpeningBalance();
    void sameDayPurchaseComesFirst();
    void negativeStockIsReported();
    void earliestShortageIsReported();
};

void TestProcedures::ostSummaSeesLinesBeforeTheirDocument()
{
    TestDatabase db;
    db.exec(QStringLiteral("insert into asutus (id) values (1)"));
    db.exec(QStringLiteral("insert into kaup (id) values (12)"));
    // Lines, sums and document share one transaction, because OST_SUMMA has to see lines that are
    // not committed yet.
    fb::Transaction tra(db.attachment());
    fb::Statement line(tra, QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (50, 12, ?, ?)"));
    fb::Statement summa(tra, QStringLiteral("EXECUTE PROCEDURE OST_SUMMA ?ID"));
    // The parameter keeps its value, so the second execution sums document 50 again without
    // setting it.
    summa.setParam(u"ID", 50);

    line.setParam(0, 1.0);
    line.setParam(1, 2.35);
    line.execute(tra);
    summa.execute(tra);
    QCOMPARE(summa.output(u"SUMMA").toDouble(), 2.35);

    // The sum adds line totals and ignores quantity: 2.35 + 0.10 = 2.45, whereas multiplying by
    // the 2.0 here would give 2.55.
    line.setParam(0, 2.0);
    line.setParam(1, 0.10);
    line.execute(tra);
    summa.execute(tra);
    QCOMPARE(summa.output(u"SUMMA").toDouble(), 2.45);

    fb::Statement doc(tra, QStringLiteral("insert into ost_m (id, asutusid, summa) values (50, 1, 2.45)"));
    doc.execute(tra);
    tra.commit();
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from ost_d where master = 50")).toInt(), 2);
}

void TestProcedures::createLaoseisPreparesOnlyItsInstitution()
{
    TestDatabase db;
    Month m(db);
    // Days 1 and 31 are used on purpose: both edges of the month must count as inside the range.
    m.buy(day(1), 12, 1, 1);
    m.buy(QDate(2024, 2, 10), 15, 1, 1); // before the range
    m.use(day(31), 14, 1, 0, 0, 0);
    m.use(day(15), 13, 1, 0, 0, 0, 2);
    // Food 15 did not move in March, so its old row must vanish; food 12 did, so its 5 and 5 must
    // be reset to zero. Institution 2 keeps its row.
    db.exec(QStringLiteral("insert into laoseis values (1, 15, 5, 5)"));
    db.exec(QStringLiteral("insert into laoseis values (1, 12, 5, 5)"));
    db.exec(QStringLiteral("insert into laoseis values (2, 13, 5, 5)"));
    // The rows of 1 and 31 March must go. The day before the range, the end date itself and the
    // other institution's row must stay, which leaves three.
    for (auto [inst, date] : {std::pair{1, QDate(2024, 2, 29)}, {1, day(1)}, {1, day(31)}, {1, kApril}, {2, day(15)}})
        db.exec(QStringLiteral("insert into sook (asutusid, kuup) values (?, ?)"), {inst, date});

    db.exec(QStringLiteral("EXECUTE PROCEDURE CREATELAOSEIS ?, ?, ?"), {1, kMarch, kApril});

    const auto stock = db.rows(QStringLiteral("select asutusid, kaup, kogus, hind from laoseis order by 1, 2"));
    const std::vector<std::vector<QVariant>> expected = {
        {1, 12, 0.0, 0.0}, {1, 14, 0.0, 0.0}, {2, 13, 5.0, 5.0}};
    // A failed size check leaves the test here, so the loops below cannot index past the expected
    // rows.
    QCOMPARE(stock.size(), expected.size());
    for (size_t i = 0; i < stock.size(); ++i)
        for (size_t c = 0; c < 4; ++c)
            QCOMPARE(stock[i][c].toDouble(), expected[i][c].toDouble());

    const auto sook = db.rows(QStringLiteral("select asutusid, kuup from sook order by 1, 2"));
    QCOMPARE(int(sook.size()), 3);
    QCOMPARE(sook[0][1].toDate(), QDate(2024, 2, 29));
    QCOMPARE(sook[1][1].toDate(), kApril);
    QCOMPARE(sook[2][0].toInt(), 2);
}

void TestProcedures::weightedAverageWithOpeningBalance()
{
    TestDatabase db;
    Month m(db);
    // The opening flag decides where the money lands in koond: this 20.00 under algus, the later
    // 15.00 under sisse.
    m.buy(day(1), 12, 10, 20.00, true);
    m.buy(day(3), 12, 5, 15.00);
    m.use(day(3), 12, 0, 3, 0, 0);
    db.exec(QStringLiteral("insert into myyk_raport values ('2020-01-01', 14, 1, 1)")); // an older run

    const auto r = m.report();
    QCOMPARE(r.err, 0);

    // 35.00 for 15 units gives about 2.3333 each. Using 3 leaves 12 in stock at the same average
    // price.
    const double avg = (2.0 * 10 + 15.00) / 15;
    const auto rows = db.rows(QStringLiteral("select kuup, kaupid, kogus, hind from myyk_raport"));
    // One row means that the report emptied myyk_raport of the older run first.
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows[0][0].toDate(), day(3));
    QCOMPARE(rows[0][1].toInt(), 12);
    QCOMPARE(rows[0][2].toDouble(), 3.0);
    QCOMPARE(rows[0][3].toDouble(), avg);

    const auto stock = db.rows(QStringLiteral("select kogus, hind from laoseis where asutusid = 1 and kaup = 12"));
    QCOMPARE(stock[0][0].toDouble(), 12.0);
    QCOMPARE(stock[0][1].toDouble(), avg);

    const auto koond = db.rows(QStringLiteral("select algus, sisse, valja, lopp from koond where asutus = 1 and kuup = ?"),
                               {kMarch});
    QCOMPARE(int(koond.size()), 1);
    // The koond figures are money: 20 + 15 in, 3 × 2.3333 = 7 out, 28 left.
    QCOMPARE(koond[0][0].toDouble(), 20.0);
    QCOMPARE(koond[0][1].toDouble(), 15.0);
    QCOMPARE(koond[0][2].toDouble(), 3 * avg);
    QCOMPARE(koond[0][3].toDouble(), 35.0 - 3 * avg);
}

void TestProcedures::sameDayPurchaseComesFirst()
{
    TestDatabase db;
    Month m(db);
    // The two sheets of one day merge into one report row: 1 + 0.5 from the first and 0.5 from the
    // second make 2.0.
    m.use(day(5), 14, 1, 0.5, 0, 0);
    m.use(day(5), 14, 0, 0, 0.5, 0);
    m.buy(day(5), 14, 4, 10.00); // inserted last, still applied before the day's use
    // A hundred units at 0.01 each on either side of the month would drag the 2.5 average down if
    // a bound were wrong.
    m.buy(QDate(2024, 2, 29), 14, 100, 1.00);
    m.buy(kApril, 14, 100, 1.00);
    m.use(day(6), 14, 0, 0, 0, 0); // a line with nothing used gives no report row
    db.exec(QStringLiteral("insert into laoseis values (2, 14, 7, 1.5)"));
    // A leftover summary for the same month; the figures checked below show that the report
    // replaces its 99s.
    db.exec(QStringLiteral("insert into koond (asutus, kuup, algus, sisse, valja, lopp) values (1, ?, 99, 99, 99, 99)"),
            {kMarch});

    QCOMPARE(m.report().err, 0);
    const auto rows = db.rows(QStringLiteral("select kuup, kogus, hind from myyk_raport"));
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows[0][0].toDate(), day(5));
    QCOMPARE(rows[0][1].toDouble(), 2.0);
    QCOMPARE(rows[0][2].toDouble(), 2.5);
    const auto koond = db.rows(QStringLiteral("select algus, sisse, valja, lopp from koond where asutus = 1"));
    // The February purchase is not carried into the opening value, since no document here is
    // flagged as opening balance.
    QCOMPARE(koond[0][0].toDouble(), 0.0);
    QCOMPARE(koond[0][1].toDouble(), 10.0);
    QCOMPARE(koond[0][2].toDouble(), 5.0);
    QCOMPARE(koond[0][3].toDouble(), 5.0);
    QCOMPARE(db.scalar(QStringLiteral("select kogus from laoseis where asutusid = 2 and kaup = 14")).toDouble(), 7.0);
}

void TestProcedures::negativeStockIsReported()
{
    TestDatabase db;
    Month m(db);
    // Stock is checked day by day: food 13 ends the month at +3 but is 2 short on the 2nd, before
    // its purchase.
    m.use(day(2), 13, 0, 2, 0, 0);
    m.buy(day(3), 13, 5, 20.00);
    m.use(day(9), 14, 1, 0, 0, 0);
    const auto r = m.report();
    QCOMPARE(r.err, 1);
    QCOMPARE(r.errKaup, QStringLiteral("13 Õun"));
    QCOMPARE(r.errKuup, QStringLiteral("02.03.2024"));
}

void TestProcedures::earliestShortageIsReported()
{
    TestDatabase db;
    Month m(db);
    for (int food : {12, 14, 15})
        m.buy(day(1), food, 1, 1.00, true);
    // Food 12 is entered first and is short by a whole unit, but on the 20th; the two small
    // shortages of the 5th come earlier.
    m.use(day(20), 12, 0, 0, 0, 2);
    m.use(day(5), 15, 0, 0, 0, 1.0006);
    // On the same day food 14 is named before 15, although its sheet was entered later.
    m.use(day(5), 14, 0, 0, 0, 1.0006);
    const auto r = m.report();
    QCOMPARE(r.err, 1);
    QCOMPARE(r.errKuup, QStringLiteral("05.03.2024"));
    QCOMPARE(r.errKaup, QStringLiteral("14 Leib"));

    // Within the rounding allowance nothing is reported.
    TestDatabase db2;
    // A fresh database is needed because Month inserts fixed ids. A shortage of 0.0004 passes
    // while 0.0006 above was reported, so the allowance lies between them.
    Month m2(db2);
    m2.buy(day(1), 12, 1, 3.00, true);
    m2.use(day(2), 12, 1.0004, 0, 0, 0);
    QCOMPARE(m2.report().err, 0);
}

// The class is declared in this source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestProcedures)
#include "tst_procedures.moc"

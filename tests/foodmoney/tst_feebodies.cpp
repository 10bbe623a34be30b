// The fee procedure writes each fee row once, computed in one pass per eater; the body it
// replaced updated the row once per eating day. Both run on generated months and must leave the
// same fee rows, to the cent.

#include "platform/dataset/SqlScript.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/fixtures/TestDatabase.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

const QDate kMarch(2024, 3, 1);

QString fileText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(f.readAll());
}

// One month of an institution's food money before its calculation: eaters, eating days in and
// around March, the day's portion costs (some days none, prices that round to cents either way),
// February's fees with what was paid and the debt carried (some amounts empty), and March rows
// already there from an earlier calculation with payments recorded.
void generate(TestDatabase& db, quint32 seed, bool twoCostRows, bool emptyCost)
{
    QRandomGenerator random(seed);
    fb::Transaction tra(db.attachment());
    const auto run = [&](const QString& sql, const std::vector<QVariant>& params) {
        fb::Statement st(tra, sql);
        for (size_t i = 0; i < params.size(); ++i)
            st.setParam(int(i), params[i]);
        st.execute(tra);
    };
    const auto money = [&](int upTo) {
        return random.bounded(6) == 0 ? QVariant() : QVariant(double(random.bounded(upTo * 100)) / 100);
    };
    for (int institution : {1, 2})
        run(QStringLiteral("insert into asutus (id, nimi) values (?, 'Asutus')"), {institution});
    for (int eater = 1; eater <= 40; ++eater) {
        run(QStringLiteral("insert into laps (id, asutusid, nimi, grupp) values (?, ?, 'Sööja', 'A')"),
            {eater, eater <= 34 ? 1 : 2});
        if (eater % 9 == 0)
            continue; // eats nothing
        for (QDate day = kMarch.addDays(-3); day < kMarch.addMonths(1).addDays(3); day = day.addDays(1)) {
            if (random.bounded(4) == 0)
                continue;
            const int flags = int(random.bounded(16));
            run(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, ?, ?, ?, ?)"),
                {eater, day, flags & 1, (flags >> 1) & 1, (flags >> 2) & 1, random.bounded(10) == 0 ? 2 : (flags >> 3) & 1});
        }
        if (random.bounded(3) != 0)
            run(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) values (?, ?, ?, ?, ?, ?)"),
                {eater, kMarch.addMonths(-1), money(60), money(60), 20, money(30)});
        if (random.bounded(2) == 0) // a month that long ago carries nothing
            run(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) values (?, ?, 9.99, 0, 1, 0)"),
                {eater, kMarch.addMonths(-2)});
        if (random.bounded(2) == 0)
            run(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) values (?, ?, 1, ?, 3, 2)"),
                {eater, kMarch, money(50)});
    }
    if (twoCostRows)
        run(QStringLiteral("alter table sook drop constraint pk_sook"), {});
    tra.commit();
    fb::Transaction rows(db.attachment());
    for (int institution : {1, 2})
        for (QDate day = kMarch.addDays(-2); day < kMarch.addMonths(1).addDays(2); day = day.addDays(1)) {
            const bool kept = (twoCostRows && day.day() == 12) || (emptyCost && day.day() == 20);
            if (random.bounded(5) == 0 && !kept)
                continue; // a day without its cost row
            const int copies = twoCostRows && day.day() == 12 ? 2 : 1;
            for (int c = 0; c < copies; ++c) {
                std::vector<QVariant> costs;
                for (int meal = 0; meal < 4; ++meal)
                    costs.push_back(double(random.bounded(30000)) / 10000 + (random.bounded(3) == 0 ? 0.00005 : 0));
                if (emptyCost && day.day() == 20)
                    costs[3] = QVariant();
                fb::Statement st(rows, QStringLiteral("insert into sook (asutusid, kuup, hind1, hind2, hind3, hind4) "
                                                      "values (?, ?, ?, ?, ?, ?)"));
                st.setParam(0, institution);
                st.setParam(1, day);
                for (int meal = 0; meal < 4; ++meal)
                    st.setParam(2 + meal, costs[size_t(meal)]);
                st.execute(rows);
            }
        }
    rows.commit();
}

// Every fee row, after the procedure has run on March of the first institution; nothing stays.
QStringList feesAfter(TestDatabase& db, const QString& procedure)
{
    fb::Transaction tra(db.attachment());
    fb::Statement run(tra, QStringLiteral("execute procedure %1(1, ?, ?)").arg(procedure));
    run.setParam(0, kMarch);
    run.setParam(1, kMarch.addMonths(1));
    run.execute(tra);
    QStringList out;
    fb::Statement read(tra, QStringLiteral("select lapsid, kuup, tasu, tasutud, paevi, volg from tasu order by lapsid, kuup"));
    fb::Cursor c = read.open(tra);
    while (c.next()) {
        QStringList row;
        for (int i = 0; i < 6; ++i)
            row << (c.value(i).isNull() ? QStringLiteral("null") : c.value(i).toString());
        out << row.join(u' ');
    }
    c.close();
    tra.rollback();
    return out;
}

} // namespace

class TestFeeBodies : public QObject {
    Q_OBJECT

private slots:
    void sameRowsAsDayByDay_data();
    void sameRowsAsDayByDay();
};

void TestFeeBodies::sameRowsAsDayByDay_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("twoCostRows");
    QTest::addColumn<bool>("emptyCost");
    QTest::newRow("month 1") << 11u << false << false;
    QTest::newRow("month 2") << 2024u << false << false;
    QTest::newRow("month 3") << 777u << false << false;
    QTest::newRow("a day with two cost rows") << 5u << true << false;
    QTest::newRow("a portion cost left empty") << 6u << false << true;
}

void TestFeeBodies::sameRowsAsDayByDay()
{
    QFETCH(quint32, seed);
    QFETCH(bool, twoCostRows);
    QFETCH(bool, emptyCost);
    TestDatabase db;
    {
        fb::Transaction tra(db.attachment());
        runScript(tra, fileText(QStringLiteral(":/sql/upgrade.sql")));
        runScript(tra, fileText(QStringLiteral(KELVO_FEE_DAY_BY_DAY)));
        tra.commit();
    }
    generate(db, seed, twoCostRows, emptyCost);

    const QStringList dayByDay = feesAfter(db, QStringLiteral("crt_tasu_raport_days"));
    const QStringList onePass = feesAfter(db, QStringLiteral("crt_tasu_raport"));
    QCOMPARE(onePass, dayByDay);
    // The months made something to compare: fees, days and debts of the eaters of the month.
    QVERIFY(dayByDay.size() > 34);
    QVERIFY(!dayByDay.filter(QRegularExpression(QStringLiteral("^\\d+ 2024-03-01 \\d+\\.\\d\\d \\S+ [1-9]"))).isEmpty());
    if (emptyCost)
        QVERIFY(!dayByDay.filter(QRegularExpression(QStringLiteral("^\\d+ 2024-03-01 null"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestFeeBodies)
#include "tst_feebodies.moc"

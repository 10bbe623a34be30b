// The schema probe with its upgrade script, and the fee procedure the script installs.

#include "data/MonthClosing.h"
#include "data/SchemaSteps.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QDate>
#include <QTest>

namespace {

// One row of tasu as the tests read it. fee() turns a null in tasu, paevi or tasutud into 0, while
// volg stays a QVariant, so a test can still tell null from zero there.
struct Fee {
    double tasu;
    int paevi;
    QVariant volg;
    double tasutud;
};

// A database brought to the current schema, with one institution and its eaters.
struct Upgraded {
    // Declared first, so the database exists before the presenter and the module are built and is
    // destroyed after both of them.
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    Upgraded()
    {
        // Must come before any fee run: it installs the body of the fee procedure that run()
        // executes.
        QVERIFY(modul.checkSchema());
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Kool')"));
        for (int id : {1, 2, 3})
            db.exec(QStringLiteral("insert into laps (id, asutusid, nimi) values (?, 1, ?)"), {id, QStringLiteral("Laps %1").arg(id)});
        // Eater 9 belongs to institution 2. A fee run for institution 1 must leave it without a
        // row, which feeOfTheMonth() checks.
        db.exec(QStringLiteral("insert into laps (id, asutusid, nimi) values (9, 2, 'Teise asutuse laps')"));
    }
    // Stores one day's prices for an institution. They pair by position with the marks in eats():
    // h is charged at hind1, l at hind2 and o at hind3, so marks 1, 1 at prices 1.50 and 2.50 cost
    // 4.00 for the day.
    void sook(QDate day, double h1, double h2, double h3 = 0, double h4 = 0, int institution = 1)
    {
        db.exec(QStringLiteral("insert into sook (asutusid, kuup, hind1, hind2, hind3, hind4) values (?, ?, ?, ?, ?, ?)"),
                {institution, day, h1, h2, h3, h4});
    }
    // Stores one eater's marks for one day as given. A row with all four marks at 0 is possible
    // and differs from having no row, so tests can cover both.
    void eats(int eater, QDate day, int h, int l, int o = 0, int u = 0)
    {
        db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, ?, ?, ?, ?)"),
                {eater, day, h, l, o, u});
    }
    // Runs the fee procedure for one month and expects its ERR output to be 0. The month must be
    // given as its first day: the same date is the kuup under which fee() later looks the row up.
    void run(QDate month, int institution = 1)
    {
        DModul = &modul;
        modul.PTasuRaport.setParam(QStringLiteral("ASUTUS"), institution);
        modul.PTasuRaport.setParam(QStringLiteral("KUUP1"), month);
        // The first day of the next month is the end of the period and lies outside it: for March
        // this is 1 April, and what is eaten on 1 April is not charged to March.
        modul.PTasuRaport.setParam(QStringLiteral("KUUP2"), month.addMonths(1));
        modul.PTasuRaport.execute();
        QCOMPARE(modul.PTasuRaport.output(QStringLiteral("ERR")).toInt(), 0);
    }
    Fee fee(int eater, QDate month)
    {
        const auto r = db.rows(QStringLiteral("select tasu, paevi, volg, tasutud from tasu where lapsid = ? and kuup = ?"),
                               {eater, month});
        // No row and more than one row both give -1, a value no real fee row has for paevi. A
        // duplicated fee row therefore fails the comparisons just as a missing one does.
        if (r.size() != 1)
            return {-1, -1, QVariant(), -1};
        return {r[0][0].toDouble(), r[0][1].toInt(), r[0][2], r[0][3].toDouble()};
    }
};

} // namespace

// Each test builds its own TestDatabase, directly or through Upgraded, so no rows pass from one
// test to the next. The methods ending in _data supply the rows with which Qt Test repeats the
// test of the same name.
class TestUpgrade : public QObject {
    Q_OBJECT

private slots:
    void upgradeRunsOnceAndMarksVersion();
    void currentSchemaIsLeftAlone_data();
    void currentSchemaIsLeftAlone();
    void missingProcedureIsReported();
    void feeOfTheMonth();
    void debtIsCarried_data();
    void debtIsCarried();
    void debtWindowReachesOneMonthBack_data();
    void debtWindowReachesOneMonthBack();
    void rerunGivesTheSameAndKeepsPayments();
    void linesAreBoundToTheirDocuments_data();
    void linesAreBoundToTheirDocuments();
};

void TestUpgrade::upgradeRunsOnceAndMarksVersion()
{
    TestDatabase db;
    ScriptedPresenter p;
    TDModul modul;
    QVERIFY(modul.checkSchema());
    // list() joins all values with commas, so this checks the value and the number of rows at
    // once: a second marking would read 301,301.
    QCOMPARE(db.scalar(QStringLiteral("select list(ver) from version")).toString(), QStringLiteral("301"));
    QVERIFY(modul.checkSchema()); // the probe finds the table now: no second row
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from version")).toInt(), 1);
    QVERIFY(p.errors.isEmpty());
    // The steps after version 301 are recorded in a table of their own, each once.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from skeem where samm = 302")).toInt(), 1);
    // Reads the installed body back from the system tables. The catalogue holds unquoted names in
    // capitals, so the name is compared in capitals.
    QVERIFY(db.scalar(QStringLiteral("select rdb$procedure_source from rdb$procedures "
                                     "where rdb$procedure_name = 'CRT_TASU_RAPORT'"))
                .toString()
                .contains(QStringLiteral("kuup1-32")));
}

void TestUpgrade::currentSchemaIsLeftAlone_data()
{
    QTest::addColumn<QString>("rows");
    // The value 7 is deliberately not 301: what counts is that the table exists, not what it
    // holds.
    QTest::newRow("any value") << "insert into version values (7)";
    QTest::newRow("no row") << "";
}

void TestUpgrade::currentSchemaIsLeftAlone()
{
    QFETCH(QString, rows);
    TestDatabase db;
    db.exec(QStringLiteral("create table version (ver integer not null)"));
    if (!rows.isEmpty())
        db.exec(rows);
    // Taken before checkSchema(), so that the comparison below can show the body was replaced.
    const QString before = db.scalar(QStringLiteral("select rdb$procedure_source from rdb$procedures "
                                                    "where rdb$procedure_name = 'CRT_TASU_RAPORT'")).toString();
    ScriptedPresenter p;
    TDModul modul;
    QVERIFY(modul.checkSchema());
    // With no row in the table list() gives null, which reads as an empty string and equals
    // QString(). A row added by the upgrade would show up here as 301.
    QCOMPARE(db.scalar(QStringLiteral("select list(ver) from version")).toString(), rows.isEmpty() ? QString() : QStringLiteral("7"));
    // The upgrade did not run again; the steps after it did, once: the fee procedure that writes
    // each fee row once replaces the older body.
    const auto feeBody = [&] {
        return db.scalar(QStringLiteral("select rdb$procedure_source from rdb$procedures "
                                        "where rdb$procedure_name = 'CRT_TASU_RAPORT'")).toString();
    };
    QVERIFY(feeBody() != before);
    QVERIFY(feeBody().contains(QStringLiteral("One pass per eater")));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from skeem where samm = 302")).toInt(), 1);
    // The list after the first start is the reference for the second: a step recorded twice, or a
    // new one, would lengthen it.
    const QString steps = db.scalar(QStringLiteral("select list(samm) from skeem")).toString();
    QVERIFY(modul.checkSchema());
    QCOMPARE(db.scalar(QStringLiteral("select list(samm) from skeem")).toString(), steps);
    QVERIFY(p.errors.isEmpty());
}

void TestUpgrade::missingProcedureIsReported()
{
    TestDatabase db;
    db.exec(QStringLiteral("drop procedure crt_tasu_raport"));
    ScriptedPresenter p;
    TDModul modul;
    QVERIFY(!modul.checkSchema());
    QCOMPARE(p.errors.size(), 1);
    QVERIFY2(p.errors[0].contains(QStringLiteral("CRT_TASU_RAPORT")), qPrintable(p.errors[0]));
    // The failed upgrade must not leave the version table behind. The probe goes by that table, so
    // the next start would take the schema as current and not report the missing procedure.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'VERSION'")).toInt(), 0);
    QVERIFY(!modul.checkSchema()); // and again at the next start
    // The presenter gathers errors over both starts: one from the first, one more from the second.
    QCOMPARE(p.errors.size(), 2);
}

void TestUpgrade::feeOfTheMonth()
{
    Upgraded u;
    const QDate march(2024, 3, 1);
    int days = 0;
    for (QDate d = march; d < march.addMonths(1); d = d.addDays(1)) {
        // Every day of March gets a cost row, weekends too, so the one day without a row is the
        // one deleted below.
        u.sook(d, 1.50, 2.50, 0.337, 4.00);
        // March 2024 has 21 weekdays and the limit stops at 20, on the 28th. Eater 1 then owes 20
        // times 1.50 + 2.50, which is 80.00.
        if (d.dayOfWeek() <= 5 && days < 20) {
            u.eats(1, d, 1, 1);
            ++days;
        }
    }
    u.eats(2, march.addDays(2), 0, 0, 1, 0);   // snack at 0.337, which the fee takes as 0.34
    u.eats(2, march.addDays(3), 0, 0, 0, 0);   // a row with no meal: no cost, not a day
    u.eats(2, QDate(2024, 4, 1), 1, 1, 1, 1);  // next month
    u.db.exec(QStringLiteral("delete from sook where kuup = ?"), {march.addDays(1)});
    u.eats(2, march.addDays(1), 1, 1, 1, 1);   // a Saturday without its cost row charges nobody
    u.eats(9, march.addDays(2), 1, 1, 1, 1);   // another institution's eater

    u.run(march);
    const Fee a = u.fee(1, march);
    QCOMPARE(a.tasu, 80.0);
    QCOMPARE(a.paevi, 20);
    QCOMPARE(a.tasutud, 0.0);
    const Fee b = u.fee(2, march);
    QCOMPARE(b.tasu, 0.34);
    // Of the four rows of eater 2 only the one at 0.337 counts. The row without marks, the April
    // row and the day without a cost row add neither money nor a day.
    QCOMPARE(b.paevi, 1);
    const Fee c = u.fee(3, march); // no eating days: a row all the same
    QCOMPARE(c.tasu, 0.0);
    QCOMPARE(c.paevi, 0);
    QCOMPARE(c.volg.toDouble(), 0.0);
    // The -1 comes from fee() finding no row, so eater 9 did not even get a row of zeros.
    QCOMPARE(u.fee(9, march).paevi, -1); // not touched
}

void TestUpgrade::debtIsCarried_data()
{
    QTest::addColumn<QVariant>("tasu");
    QTest::addColumn<QVariant>("volg");
    QTest::addColumn<QVariant>("tasutud");
    QTest::addColumn<double>("carried");
    // The debt carried into a month is the previous month's tasu + volg - tasutud, with null
    // counted as zero: 80 + 10 - 85 = 5 here. The result may be negative, as in the next row.
    QTest::newRow("part paid") << QVariant(80.0) << QVariant(10.0) << QVariant(85.0) << 5.0;
    QTest::newRow("overpaid is a credit") << QVariant(80.0) << QVariant(10.0) << QVariant(100.0) << -10.0;
    // A cleared payment means nothing was paid: the debt must not vanish.
    QTest::newRow("payment cleared") << QVariant(80.0) << QVariant(10.0) << QVariant() << 90.0;
    QTest::newRow("debt cleared") << QVariant(80.0) << QVariant() << QVariant(50.0) << 30.0;
}

void TestUpgrade::debtIsCarried()
{
    QFETCH(QVariant, tasu);
    QFETCH(QVariant, volg);
    QFETCH(QVariant, tasutud);
    QFETCH(double, carried);
    Upgraded u;
    const QDate march(2024, 3, 1);
    // The February row is the source of the debt for March. An invalid QVariant from the test data
    // is stored as null.
    u.db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, volg, tasutud, paevi) values (1, '2024-02-01', ?, ?, ?, 20)"),
              {tasu, volg, tasutud});
    u.sook(march, 1, 1);
    u.run(march);
    QCOMPARE(u.fee(1, march).volg.toDouble(), carried);
    // Carried also when the month's first day has no cost row yet.
    u.db.exec(QStringLiteral("delete from sook"));
    // The second run meets the March row written by the first. The debt must come out the same,
    // not be added again.
    u.run(march);
    QCOMPARE(u.fee(1, march).volg.toDouble(), carried);
}

void TestUpgrade::debtWindowReachesOneMonthBack_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QDate>("previous");
    QTest::addColumn<QDate>("twoBack");
    // The procedure looks back 32 days from the first of the month. From 1 March 2024 that is 29
    // January, so 1 February is inside the window and 1 January is not.
    QTest::newRow("March, leap year") << QDate(2024, 3, 1) << QDate(2024, 2, 1) << QDate(2024, 1, 1);
    QTest::newRow("March") << QDate(2023, 3, 1) << QDate(2023, 2, 1) << QDate(2023, 1, 1);
    // The previous month has 31 days here, the longest possible. Going back 32 days from 1 January
    // gives 30 November, which takes in 1 December and leaves out 1 November.
    QTest::newRow("January") << QDate(2025, 1, 1) << QDate(2024, 12, 1) << QDate(2024, 11, 1);
}

void TestUpgrade::debtWindowReachesOneMonthBack()
{
    QFETCH(QDate, month);
    QFETCH(QDate, previous);
    QFETCH(QDate, twoBack);
    Upgraded u;
    u.db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, volg, tasutud, paevi) values (1, ?, 12, 0, 0, 1)"), {previous});
    // A second eater owes money from two months back. The 50 must not reach the new month, while
    // the 12 of eater 1 must.
    u.db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, volg, tasutud, paevi) values (2, ?, 50, 0, 0, 1)"), {twoBack});
    u.run(month);
    QCOMPARE(u.fee(1, month).volg.toDouble(), 12.0);
    QCOMPARE(u.fee(2, month).volg.toDouble(), 0.0);
}

void TestUpgrade::rerunGivesTheSameAndKeepsPayments()
{
    Upgraded u;
    const QDate march(2024, 3, 1);
    // Leaves 40 + 0 - 30 = 10 to be carried into March.
    u.db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, volg, tasutud, paevi) values (1, '2024-02-01', 40, 0, 30, 5)"));
    u.sook(march, 1.5, 2.5);
    u.sook(march.addDays(1), 1.5, 2.5);
    u.eats(1, march, 1, 1);
    // The second day has just the l mark, so it costs 2.50. With 4.00 for the first day the fee is
    // 6.50 for two days.
    u.eats(1, march.addDays(1), 0, 1);
    u.run(march);
    const Fee first = u.fee(1, march);
    // Changes one column the rerun must keep and one it must overwrite.
    u.db.exec(QStringLiteral("update tasu set tasutud = 20, volg = 99 where lapsid = 1 and kuup = ?"), {march});
    u.run(march);
    const Fee second = u.fee(1, march);
    QCOMPARE(first.tasu, 6.5);
    QCOMPARE(second.tasu, first.tasu);
    QCOMPARE(second.paevi, 2);
    QCOMPARE(second.volg.toDouble(), 10.0); // recomputed, the hand-made 99 is gone
    QCOMPARE(second.tasutud, 20.0);          // the payment recorded stays
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"

void TestUpgrade::linesAreBoundToTheirDocuments_data()
{
    // Lines earlier versions left without their document.
    QTest::addColumn<int>("purchaseOrphans");
    QTest::addColumn<int>("menuOrphans");
    // A document deleted with its lines by a connection still open when the step runs: the engine
    // still checks those lines against a new key.
    QTest::addColumn<bool>("justDeleted");
    QTest::newRow("none") << 0 << 0 << false;
    QTest::newRow("purchase lines") << 2 << 0 << false;
    QTest::newRow("menu lines") << 0 << 1 << false;
    QTest::newRow("both") << 1 << 1 << false;
    QTest::newRow("none, a document just deleted") << 0 << 0 << true;
}

void TestUpgrade::linesAreBoundToTheirDocuments()
{
    QFETCH(int, purchaseOrphans);
    QFETCH(int, menuOrphans);
    QFETCH(bool, justDeleted);
    TestDatabase db;
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed')"));
    db.exec(QStringLiteral("insert into kaup (id, nimi) values (12, 'Piim')"));
    // One whole purchase document and one whole menu document, each with a single line. This is
    // the 1 in the line counts below.
    db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (1, 1, '2024-03-04', 0)"));
    db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (1, 12, 1, 1)"));
    db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (1, 1, '2024-03-04')"));
    db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1) values (1, 12, 1)"));
    if (justDeleted) {
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (2, 1, '2024-03-05', 0)"));
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (2, 12, 1, 1)"));
        db.exec(QStringLiteral("delete from ost_d where master = 2"));
        db.exec(QStringLiteral("delete from ost_m where id = 2"));
    }
    // The masters 70, 71 and 80 have no document. These lines can be inserted only because the
    // foreign keys are not there yet.
    for (int i = 0; i < purchaseOrphans; ++i)
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, 12, 2, 3)"), {70 + i});
    for (int i = 0; i < menuOrphans; ++i)
        db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1) values (?, 12, 1)"), {80 + i});
    // Asks the catalogue whether a constraint exists. The name must be given in capitals, as the
    // catalogue stores it.
    const auto bound = [&](const char* key) {
        return db.scalar(QStringLiteral("select count(*) from rdb$relation_constraints where rdb$constraint_name = ?"),
                         {QString::fromLatin1(key)})
                   .toInt()
               == 1;
    };
    // A table name cannot be a statement parameter, so it is put into the text.
    const auto lines = [&](const char* table) {
        return db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    };
    ScriptedPresenter p;
    {
        TDModul modul;
        DModul = &modul;
        // The step runs on a database with such lines as on one without: they are kept, unbound.
        QVERIFY(modul.checkSchema());
        QVERIFY(p.errors.isEmpty());
        // The step is recorded even when a key was refused. The keys are still added at a later
        // start, as the end of this test shows, so this record does not mean that both exist.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from skeem where samm = 307")).toInt(), 1);
        // Orphans hold back only the key of their own table: with two purchase orphans the menu
        // key is still added. A document just deleted holds back both.
        QCOMPARE(bound("FK_OST_D_MASTER"), purchaseOrphans == 0 && !justDeleted);
        QCOMPARE(bound("FK_MYYK_D_MASTER"), menuOrphans == 0 && !justDeleted); // refused, the script keeps neither
        QCOMPARE(lines("ost_d"), 1 + purchaseOrphans);
        QCOMPARE(lines("myyk_d"), 1 + menuOrphans);
        // A start with them left changes nothing either.
        QVERIFY(modul.checkSchema());
        QCOMPARE(lines("ost_d") + lines("myyk_d"), 2 + purchaseOrphans + menuOrphans);

        // Listed, in the month's reconciliation too, and removed only when asked.
        QCOMPARE(int(monthclose::orphanLines(modul).size()), purchaseOrphans + menuOrphans);
        const QString told = QStringLiteral("Andmebaasis on dokumendita ridu: ostudokumendi ridu %1, menüülehe ridu %2 "
                                            "(eemaldamiseks: kelvo-admin orphan-lines --delete).")
                                 .arg(purchaseOrphans)
                                 .arg(menuOrphans);
        const monthclose::Reconciliation r = monthclose::reconcile(modul, 1, QDate(2024, 3, 1));
        // With no orphans the sentence, which would then report zeros, must be absent from the
        // report.
        QCOMPARE(r.report.contains(told), purchaseOrphans + menuOrphans > 0);
        const monthclose::OrphanLines removed = monthclose::removeOrphanLines(modul);
        QCOMPARE(removed.purchases, purchaseOrphans);
        QCOMPARE(removed.outgoings, menuOrphans);
        QCOMPARE(lines("ost_d"), 1);
        QCOMPARE(lines("myyk_d"), 1);
        // Cleared before the module goes out of scope, so the global does not point at a destroyed
        // object.
        DModul = nullptr;
    }
    // The next start, with no connection left from before the removal, binds them.
    db.attachment().detach();
    // The new attachment takes the old one's place inside db, so the later db.exec() and
    // db.scalar() calls use it too.
    db.attachment() = fb::Attachment::attach(db.databasePath());
    {
        TDModul modul;
        QVERIFY(modul.checkSchema());
        QVERIFY(p.errors.isEmpty());
    }
    QVERIFY(bound("FK_OST_D_MASTER"));
    QVERIFY(bound("FK_MYYK_D_MASTER"));
    // The step's script over a database that has both: nothing to add, nothing fails.
    QVERIFY(schema::bindDocumentLines(db.attachment()));

    // From now on the database itself refuses a line without its document, and a document with
    // lines left.
    for (const char* sql : {"insert into ost_d (master, kaup, kogus, hind) values (99, 12, 1, 1)",
                            "insert into myyk_d (master, kaup, kogus1) values (99, 12, 1)",
                            "delete from ost_m where id = 1", "delete from myyk_m where id = 1"}) {
        // Set only by a DatabaseError; another kind of exception leaves the loop and fails the
        // test. The statement itself is the failure message, so it is clear which of the four was
        // accepted.
        bool refused = false;
        try {
            db.exec(QString::fromLatin1(sql));
        } catch (const fb::DatabaseError&) {
            refused = true;
        }
        QVERIFY2(refused, sql);
    }
}

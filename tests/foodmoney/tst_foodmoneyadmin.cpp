// kelvo-admin generate-days and calculate: the month jobs without windows, in a process of their own.

#include "data/DemoData.h"
#include "platform/fb/Attachment.h"
#include "tests/fixtures/TestDatabase.h"

#include <QDate>
#include <QProcess>
#include <QTest>

namespace {

// The two streams stay apart so that a failed run can be checked for its reason on stderr and,
// separately, for the lack of a success text on stdout.
struct Run {
    int code;
    QString out;
    QString err;
};

// Runs the tool to its end, waiting up to two minutes, and decodes both streams as UTF-8 because
// the expected messages contain letters such as ö. A caller that wants the tool to work on the
// database must detach its own connection first.
Run admin(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KELVO_ADMIN), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

const QStringList kFebruary = {QStringLiteral("--institution"), QStringLiteral("1"), QStringLiteral("--month"),
                               QStringLiteral("2024-02")};

// A text snapshot of the three tables, one line per row, for comparing the state before and after
// a run. Each query sorts by its first two columns, so the order in which rows happen to be stored
// does not matter.
QString written(TestDatabase& db)
{
    QStringList out;
    for (const char* sql : {"select asutusid, kuup, hind1, hind2, hind3, hind4, h, l, o, u, ha, la, oa, ua from sook order by 1, 2",
                            "select lapsid, kuup, tasu, paevi, volg, tasutud from tasu order by 1, 2",
                            "select asutusid, kaup, kogus, hind from laoseis order by 1, 2"})
        for (const auto& row : db.rows(QString::fromLatin1(sql))) {
            QStringList cells;
            // 17 significant digits tell any two different doubles apart, so even a tiny change in
            // a price or quantity shows in the comparison.
            for (const QVariant& v : row)
                cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
            out << cells.join(u'|');
        }
    return out.join(u'\n');
}

} // namespace

class TestFoodMoneyAdmin : public QObject {
    Q_OBJECT

private slots:
    void monthFromTheCommandLine();
};

void TestFoodMoneyAdmin::monthFromTheCommandLine()
{
    TestDatabase db;
    demo::fill(db.attachment(), QDate(2024, 3, 10));
    // The embedded engine lets one process at a time have the file.
    db.attachment().detach();

    const Run days = admin(QStringList{QStringLiteral("generate-days")} + kFebruary);
    QVERIFY2(days.code == 0, qPrintable(days.err));
    QVERIFY2(days.out.contains(QStringLiteral("Söögikorrad on genereeritud")), qPrintable(days.out));
    const Run calculated = admin(QStringList{QStringLiteral("calculate")} + kFebruary);
    QVERIFY2(calculated.code == 0, qPrintable(calculated.err));
    QVERIFY2(calculated.out.contains(QStringLiteral("Toiduraha on arvutatud")), qPrintable(calculated.out));

    db.attachment() = fb::Attachment::attach(db.databasePath());
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from laps l where asutusid = 1 and not exists "
                                      "(select 1 from soogipaevad p where p.lapsid = l.id)")).toInt(), 0);
    // 2024 is a leap year: one row for each of February's 29 days.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from sook where asutusid = 1")).toInt(), 29);
    // The left count takes in the whole table, so a fee row for an eater of another institution
    // would break the equality too.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from tasu")).toInt(),
             db.scalar(QStringLiteral("select count(*) from laps where asutusid = 1")).toInt());
    QVERIFY(db.scalar(QStringLiteral("select sum(tasu) from tasu")).toDouble() > 100);
    const QString before = written(db);

    // A run that fails in its last step keeps nothing and says why.
    db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (900, 1, '2024-02-02', 0)"));
    // New input of 50 at a price of 99 between the two calculations. With unchanged input, a rerun
    // whose results were kept could look the same as the snapshot.
    db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (900, 101, 50, 99)"));
    db.exec(QStringLiteral("create exception fee_failed 'Tasu arvutus katkes'"));
    // The replaced body deletes the fee rows before it raises, so the snapshot matches only if
    // work already done in the failed run is rolled back.
    db.exec(QStringLiteral("alter procedure crt_tasu_raport (asutus integer, kuup1 date, kuup2 date) returns (err integer) "
                           "as begin delete from tasu; exception fee_failed; end"));
    db.attachment().detach();
    const Run failed = admin(QStringList{QStringLiteral("calculate")} + kFebruary);
    QVERIFY(failed.code != 0);
    QVERIFY2(failed.err.contains(QStringLiteral("Tasu arvutus katkes")), qPrintable(failed.err));
    QVERIFY(!failed.out.contains(QStringLiteral("arvutatud")));
    db.attachment() = fb::Attachment::attach(db.databasePath());
    QCOMPARE(written(db), before);

    // The month is left out, which must end with exit code 2. This process is attached again here,
    // so the run does not have the database file to itself.
    QCOMPARE(admin({QStringLiteral("calculate"), QStringLiteral("--institution"), QStringLiteral("1")}).code, 2);
}

QTEST_GUILESS_MAIN(TestFoodMoneyAdmin)
#include "tst_foodmoneyadmin.moc"

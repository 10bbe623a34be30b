// kelvo-admin institutions and months on the sample database, in a process of their own.

#include "data/DemoData.h"
#include "platform/fb/Attachment.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/TestDatabase.h"

#include <QDate>
#include <QDir>
#include <QTest>

namespace {

// Runs the institutions and months commands against a database the test has prepared and compares
// the printed text with values read straight from that database. The tests that list data first
// fill it, take the expected counts over their own connection, detach, then start the command and
// cut its output into cells. Cells are matched by position, so the order of rows and columns is
// checked too. The refusals need no demo data and look at the exit code, the error text and the
// empty output.
AdminRun admin(const QStringList& args)
{
    return runAdmin(QDir::currentPath(), args);
}

// The output's lines without the heading, each split on runs of spaces.
std::vector<QStringList> table(const QString& out)
{
    std::vector<QStringList> rows;
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // Starts at 1 to drop the heading; empty output gives no rows. A value with a space fills
    // several cells, so "Uus lasteaed" becomes two.
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows.push_back(lines[i].split(u' ', Qt::SkipEmptyParts));
    return rows;
}

} // namespace

class TestAdminLists : public QObject {
    Q_OBJECT

private slots:
    void institutionsWithTheirEaters();
    void monthsWithTheirState();
    // Qt Test pairs this with monthsRefusals by the _data suffix and runs that slot once for each
    // row added here.
    void monthsRefusals_data();
    void monthsRefusals();
};

void TestAdminLists::institutionsWithTheirEaters()
{
    TestDatabase db;
    demo::fill(db.attachment(), QDate(2024, 3, 10));
    // An institution without eaters and a name with a space still make a line each.
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (7, 'Uus lasteaed')"));
    const int eaters1 = db.scalar(QStringLiteral("select count(*) from laps where asutusid = 1")).toInt();
    const int eaters2 = db.scalar(QStringLiteral("select count(*) from laps where asutusid = 2")).toInt();
    const QString name1 = db.scalar(QStringLiteral("select nimi from asutus where id = 1")).toString();
    // With no eaters, a command that printed 0 for every institution would pass as well.
    QVERIFY(eaters1 > 0 && eaters2 > 0);
    db.attachment().detach();

    const AdminRun r = admin({QStringLiteral("institutions")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const auto rows = table(r.out);
    // A failed comparison leaves the test here, before rows that may not exist are indexed.
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0].mid(0, 2), (QStringList{QStringLiteral("1"), QString::number(eaters1)}));
    // The name is last on the line, so joining the cells from the third on restores it.
    QCOMPARE(rows[0].mid(2).join(u' '), name1);
    QCOMPARE(rows[1].mid(0, 2), (QStringList{QStringLiteral("2"), QString::number(eaters2)}));
    QCOMPARE(rows[2], (QStringList{QStringLiteral("7"), QStringLiteral("0"), QStringLiteral("Uus"), QStringLiteral("lasteaed")}));
}

void TestAdminLists::monthsWithTheirState()
{
    TestDatabase db;
    demo::fill(db.attachment(), QDate(2024, 3, 10));
    // Eating days alone make a month too; another institution's rows never count.
    db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) "
                           "select first 1 id, '2023-11-06', 1, 1, 0, 0 from laps where asutusid = 1 order by id"));
    // If this row were counted, 2023-10 would come first and the listing would have four lines
    // instead of three.
    db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) "
                           "select first 1 id, '2023-10-02', 1, 1, 0, 0 from laps where asutusid = 2 order by id"));
    // Purchases and sales are counted together, both ends of the leap February included;
    // rdb$database has a single row, so the sum comes back as one value.
    const int februaryDocs = db.scalar(QStringLiteral("select (select count(*) from ost_m where asutusid = 1 and kuup "
                                                      "between '2024-02-01' and '2024-02-29') + (select count(*) from myyk_m "
                                                      "where asutusid = 1 and kuup between '2024-02-01' and '2024-02-29') "
                                                      "from rdb$database")).toInt();
    db.attachment().detach();

    const QStringList first = {QStringLiteral("months"), QStringLiteral("--institution"), QStringLiteral("1")};
    AdminRun r = admin(first);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    auto rows = table(r.out);
    QCOMPARE(rows.size(), size_t(3));
    // November has no documents and the one eating day inserted above.
    QCOMPARE(rows[0], (QStringList{QStringLiteral("2023-11"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                                   QStringLiteral("ei"), QStringLiteral("ei"), QStringLiteral("ei")}));
    QCOMPARE(rows[1][0], QStringLiteral("2024-02"));
    QCOMPARE(rows[1][1].toInt(), februaryDocs);
    // Skips the two counts before the yes/no cells; they are checked only after the jobs have run.
    QCOMPARE(rows[1].mid(4), (QStringList{QStringLiteral("jah"), QStringLiteral("ei"), QStringLiteral("ei")}));
    QCOMPARE(rows[2][0], QStringLiteral("2024-03"));
    QCOMPARE(rows[2][4], QStringLiteral("ei")); // the current month's opening balance is not computed yet

    // After the month's jobs: eating days, fees and the calculation show.
    const QStringList february = {QStringLiteral("--institution"), QStringLiteral("1"), QStringLiteral("--month"),
                                  QStringLiteral("2024-02")};
    QCOMPARE(admin(QStringList{QStringLiteral("generate-days")} + february).code, 0);
    QCOMPARE(admin(QStringList{QStringLiteral("calculate")} + february).code, 0);
    // The same arguments as before, so what differs in February's line comes from the two jobs.
    r = admin(first);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    rows = table(r.out);
    QCOMPARE(rows[1][0], QStringLiteral("2024-02"));
    QVERIFY(rows[1][2].toInt() > 0);
    QVERIFY(rows[1][3].toInt() > 0);
    // Only the middle cell has turned from "ei" to "jah", by the calculation.
    QCOMPARE(rows[1].mid(4), (QStringList{QStringLiteral("jah"), QStringLiteral("jah"), QStringLiteral("ei")}));
}

void TestAdminLists::monthsRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // A well-formed number that matches no institution ends with 1 and a message of its own; the
    // rows below are usage errors and end with 2.
    QTest::newRow("unknown institution") << QStringList{QStringLiteral("--institution"), QStringLiteral("99")} << 1
                                         << QStringLiteral("Asutust 99 ei ole.");
    QTest::newRow("no institution") << QStringList{} << 2 << QStringLiteral("Kasutus");
    QTest::newRow("not a number") << QStringList{QStringLiteral("--institution"), QStringLiteral("x")} << 2
                                  << QStringLiteral("Kasutus");
    // Zero is a number, yet it is refused as usage, not looked up as 99 is.
    QTest::newRow("zero") << QStringList{QStringLiteral("--institution"), QStringLiteral("0")} << 2 << QStringLiteral("Kasutus");
    // generate-days and calculate take --month, but months refuses it.
    QTest::newRow("a month too") << QStringList{QStringLiteral("--institution"), QStringLiteral("1"), QStringLiteral("--month"),
                                                QStringLiteral("2024-02")}
                                 << 2 << QStringLiteral("Kasutus");
}

void TestAdminLists::monthsRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    TestDatabase db;
    db.attachment().detach();
    const AdminRun r = admin(QStringList{QStringLiteral("months")} + args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A refusal goes to the error stream alone, so a caller reading the output gets no partial
    // table.
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestAdminLists)
#include "tst_adminlists.moc"

/*
 * Runs scripts through splitScript and runScript and checks the statements found, their line
 * numbers, and what stays in the database afterwards. The first test works on text alone. The
 * other two use a fresh TestDatabase each and roll the transaction back before looking, so that
 * what they read is what the script itself committed.
 */
#include "platform/dataset/SqlScript.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Transaction.h"
#include "tests/fixtures/TestDatabase.h"

#include <QTest>

class TestSqlScript : public QObject {
    Q_OBJECT

private slots:
    void splits();
    void stopsAtFirstFailure();
    void commitAndRollbackStatements();
};

void TestSqlScript::splits()
{
    // The terminator turns up where it must not split: in comments, in string literals, and as a
    // plain semicolon while ^! is in force. The SET TERM lines change the terminator and are not
    // statements, which leaves five.
    const QString script = QStringLiteral(
        "/* header; not a statement */\n"
        "create table a (x varchar(5) default ';');\n"
        "-- a comment; with a terminator\n"
        "SET TERM ^! ;\n"
        "create procedure p returns (r integer) as\n"
        "begin\n"
        "  r = 1; /* ^! inside a comment */\n"
        "  suspend;\n"
        "end^!\n"
        "SET TERM ; ^!\n"
        "insert into a values ('^!;');\n"
        "   \n"
        "commit;\n"
        "select 1 from rdb$database");
    const auto st = splitScript(script);
    QCOMPARE(int(st.size()), 5);
    QCOMPARE(st[0].sql, QStringLiteral("create table a (x varchar(5) default ';')"));
    QCOMPARE(st[0].line, 2);
    QVERIFY(st[1].sql.startsWith(QStringLiteral("create procedure p")));
    QVERIFY(st[1].sql.endsWith(QStringLiteral("end")));
    QVERIFY(st[1].sql.contains(QStringLiteral("r = 1;")));
    QCOMPARE(st[1].line, 5);
    QCOMPARE(st[2].sql, QStringLiteral("insert into a values ('^!;')"));
    QCOMPARE(st[3].sql, QStringLiteral("commit"));
    QCOMPARE(st[4].sql, QStringLiteral("select 1 from rdb$database"));
    QCOMPARE(st[4].line, 14);
}

void TestSqlScript::stopsAtFirstFailure()
{
    TestDatabase db;
    fb::Transaction tra(db.attachment());
    const QString script = QStringLiteral("insert into kaup (id, nimi) values (1, 'enne');\n"
                                          "insert into puudub values (1);\n"
                                          "insert into kaup (id, nimi) values (2, 'pärast');\n");
    try {
        runScript(tra, script);
        QFAIL("the script went past a failing statement");
    } catch (const fb::DatabaseError& e) {
        // Firebird folds unquoted names to upper case, hence PUUDUB.
        QVERIFY2(e.message().contains(QStringLiteral("PUUDUB")), qPrintable(e.message()));
    }
    // With the default options the first insert survives this rollback, so it was committed before
    // the second statement failed.
    tra.rollback();
    const auto rows = db.rows(QStringLiteral("select nimi from kaup"));
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows[0][0].toString(), QStringLiteral("enne"));
}

void TestSqlScript::commitAndRollbackStatements()
{
    TestDatabase db;
    fb::Transaction tra(db.attachment());
    ScriptOptions held;
    // Without a commit after each statement only the script's own commit and rollback count: row 1
    // is committed, row 2 is undone by the script, and row 3 is left open for the rollback below.
    held.commitEach = false;
    runScript(tra,
              QStringLiteral("insert into kaup (id) values (1); commit;\n"
                             "insert into kaup (id) values (2); rollback;\n"
                             "insert into kaup (id) values (3);"),
              held);
    tra.rollback();
    QCOMPARE(db.scalar(QStringLiteral("select list(id) from kaup")).toString(), QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestSqlScript)
#include "tst_sqlscript.moc"

/*
 * Table-driven checks of three helpers that work on SQL text: one finds a statement's main table
 * and alias, one adds a condition to its where clause, and one adds a column to its select list.
 * Each _data method fills rows that Qt Test feeds one at a time to the test of the same name.
 * Results are compared character by character, so the spacing in the expected strings is part of
 * what is checked.
 */
#include "platform/dataset/SqlText.h"

#include <QTest>

class TestSqlText : public QObject {
    Q_OBJECT

private slots:
    void mainTable_data();
    void mainTable();
    void addCondition_data();
    void addCondition();
    void addColumn_data();
    void addColumn();
};

void TestSqlText::mainTable_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("alias");
    QTest::newRow("plain") << "SELECT * FROM KAUP for update" << "KAUP" << "KAUP";
    QTest::newRow("subquery in the select list")
        << "select MASTER, (select nimi from kaup where kaup.id=ost_d.kaup) as kaubanimi FROM ost_D order by master"
        << "OST_D" << "OST_D";
    // The table after FROM wins over the joined one, and without an alias the upper-cased table
    // name fills both results.
    QTest::newRow("join") << "SELECT LAPSID FROM TASU JOIN LAPS on lapsid=id where asutusid=:asutus" << "TASU" << "TASU";
    QTest::newRow("alias") << "select t.x from tasu t where t.x = 1" << "TASU" << "T";
    QTest::newRow("as alias") << "select x from tasu as t" << "TASU" << "T";
    // A statement with no FROM gives empty strings, not an error.
    QTest::newRow("none") << "execute procedure p" << "" << "";
}

void TestSqlText::mainTable()
{
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QFETCH(QString, alias);
    const auto ref = sqltext::mainTable(sql);
    QCOMPARE(ref.table, table);
    QCOMPARE(ref.alias, alias);
}

void TestSqlText::addCondition_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no where, order and for update")
        << "select * from ost_d order by master,kaup for update"
        << "select * from ost_d  where x = 1 order by master,kaup for update";
    // The parentheses matter because AND binds tighter than OR: without them, rows matching
    // kuup>=:kuup1 would pass whatever x is.
    QTest::newRow("existing where keeps its own precedence")
        << "SELECT * FROM SOOgipaevad where kuup>=:kuup1 or kuup<:kuup2 for update"
        << "SELECT * FROM SOOgipaevad where (kuup>=:kuup1 or kuup<:kuup2) and x = 1 for update";
    QTest::newRow("where inside a subquery is not the statement's")
        << "select (select nimi from kaup where id=1) from ost_d"
        << "select (select nimi from kaup where id=1) from ost_d where x = 1 ";
    QTest::newRow("order by in a literal is text") << "select 'order by' from t" << "select 'order by' from t where x = 1 ";
}

void TestSqlText::addCondition()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(sqltext::addCondition(sql, QStringLiteral("x = 1")), expected);
}

void TestSqlText::addColumn_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // The bare star becomes KAUP.* so that another column can follow it in the list.
    QTest::newRow("star") << "SELECT * FROM KAUP for update" << "SELECT KAUP.* , k FROM KAUP for update";
    QTest::newRow("list") << "select a, b from t" << "select a, b , k from t";
    QTest::newRow("subquery from is skipped") << "select (select 1 from r) as x from t"
                                              << "select (select 1 from r) as x , k from t";
}

void TestSqlText::addColumn()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(sqltext::addColumn(sql, QStringLiteral("k")), expected);
}

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"

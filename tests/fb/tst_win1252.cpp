/*
 * Checks the conversion between QString and Windows-1252 bytes in both directions, the refusal of
 * characters the code page lacks, and the rewriting of named SQL parameters to question marks. The
 * three tests are table-driven: a _data slot supplies the rows and the slot of the same name runs
 * once for each row. They call plain functions and need no database.
 */
#include "platform/fb/DatabaseError.h"
#include "platform/fb/SqlParams.h"
#include "platform/fb/Win1252.h"

#include <QTest>

class TestWin1252 : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void refuses_data();
    void refuses();
    void parsesParameters_data();
    void parsesParameters();
};

void TestWin1252::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("Piim 2,5%") << QByteArray("Piim 2,5%");
    QTest::newRow("O tilde") << QStringLiteral("Õ") << QByteArray("\xD5");
    // These letters, like the euro and the typographic quotes below, sit between 0x80 and 0x9F,
    // where Latin-1 has control codes; a Latin-1 conversion would fail here and still pass the O
    // tilde row.
    QTest::newRow("s caron") << QStringLiteral("šŠ") << QByteArray("\x9A\x8A");
    QTest::newRow("z caron") << QStringLiteral("žŽ") << QByteArray("\x9E\x8E");
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("umlauts") << QStringLiteral("äöüÄÖÜ") << QByteArray("\xE4\xF6\xFC\xC4\xD6\xDC");
    QTest::newRow("quotes and dash") << QStringLiteral("„x“ – …") << QByteArray("\x84x\x93 \x96 \x85");
}

void TestWin1252::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(fb::win1252::encode(text), bytes);
    QCOMPARE(fb::win1252::decode(bytes), text);
}

void TestWin1252::refuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("bad");
    QTest::newRow("cyrillic") << QStringLiteral("abcЖ") << uint(U'Ж');
    QTest::newRow("check mark") << QStringLiteral("ok ✓") << uint(U'✓');
    // QString holds this character as two UTF-16 units. The expected value is the whole code
    // point, so reporting half of the surrogate pair fails.
    QTest::newRow("emoji outside the BMP") << QStringLiteral("x 🍎") << uint(U'🍎');
    QTest::newRow("latvian") << QStringLiteral("ā") << uint(U'ā');
}

void TestWin1252::refuses()
{
    QFETCH(QString, text);
    QFETCH(uint, bad);
    // The search and the exception must name the same character: for "abcЖ" both give Ж, past the
    // three letters that can be encoded.
    QCOMPARE(uint(fb::win1252::firstUnencodable(text)), bad);
    try {
        fb::win1252::encode(text);
        QFAIL("encoded a character Windows-1252 cannot hold");
    } catch (const fb::EncodingError& e) {
        QCOMPARE(uint(e.character()), bad);
    }
}

void TestWin1252::parsesParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");
    // Names come back in upper case and in the order of their question marks, which is the order
    // in which values have to be bound.
    QTest::newRow("named")
        << "select * from ost_m where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2"
        << "select * from ost_m where asutusid=? and kuup>=? and kuup<?"
        << QStringList{"ASUTUS", "KUUP1", "KUUP2"};
    QTest::newRow("procedure style") << "EXECUTE PROCEDURE CRT_M_RAPORT ?ASUTUS, ?KUUP1, ?KUUP2"
                                     << "EXECUTE PROCEDURE CRT_M_RAPORT ?, ?, ?"
                                     << QStringList{"ASUTUS", "KUUP1", "KUUP2"};
    // A bare question mark still takes a place in the list, with an empty name, so the list is as
    // long as the number of values.
    QTest::newRow("positional") << "insert into t values (?, ?)" << "insert into t values (?, ?)"
                                << QStringList{"", ""};
    // A name ends at the first character that cannot belong to it, so the minus and 32 stay in the
    // SQL.
    QTest::newRow("arithmetic after a name") << "kuup>:kuup1-32" << "kuup>?-32" << QStringList{"KUUP1"};
    // The doubled quote does not end the literal, so :no is still text and :yes is the one
    // parameter.
    QTest::newRow("literal with doubled quote") << "x = 'it''s :no' and y=:yes" << "x = 'it''s :no' and y=?"
                                                << QStringList{"YES"};
    QTest::newRow("quoted identifier") << "select \":a\" from t where b=:b" << "select \":a\" from t where b=?"
                                       << QStringList{"B"};
    // The line comment ends at the newline; :d after it is a parameter again, while :b and :c stay
    // as they are.
    QTest::newRow("comments") << "a=:a /* :b */ -- :c\n and d=:d" << "a=? /* :b */ -- :c\n and d=?"
                              << QStringList{"A", "D"};
}

void TestWin1252::parsesParameters()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);
    const fb::ParsedSql parsed = fb::parseParams(sql);
    QCOMPARE(parsed.sql, expected);
    QCOMPARE(QStringList(parsed.paramNames.begin(), parsed.paramNames.end()), names);
}

QTEST_GUILESS_MAIN(TestWin1252)
#include "tst_win1252.moc"

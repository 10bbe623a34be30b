// The Firebird client layer against a real embedded database.

#include "data/Schema.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/fixtures/TestDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

using fb::Numeric;

namespace {

// What the engine says of connections and sign-in, in its words; none may reach the user.
const char* const kConnectionEnglish[] = {"connection", "Connection",   "user name", "password",    "Unable", "network",
                                          "I/O error",  "No such file", "shutdown",  "unavailable", "Error"};

// QVERIFY2 returns only from this helper: a failed check marks the test as failed, but the calling
// test runs on. Callers therefore put it last, where nothing depends on its result.
void verifyNoEnglish(const QString& text)
{
    // The search is case-sensitive, which is why "connection" and "Connection" are both listed,
    // and why the setting name ISC_PASSWORD in an Estonian message does not count as "password".
    for (const char* english : kConnectionEnglish)
        QVERIFY2(!text.contains(QLatin1String(english)), qPrintable(text));
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once per row of the slot
// with the same name plus _data. Tests that need a database make their own TestDatabase inside the
// slot, so rows stored for one case are not there for the next.
class TestFbClient : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void numericKeepsCents();
    void columnMetadata();
    void namedParameters();
    void unencodableTextStoresNothing();
    void datesOutsideFirebirdAreRefused_data();
    void datesOutsideFirebirdAreRefused();
    void errorsCarryServerText();
    void errorsInPlainWords_data();
    void errorsInPlainWords();
    void missingDatabaseGivesServerText();
    void statusVectorsInPlainWords_data();
    void statusVectorsInPlainWords();
    void connectionErrorsInPlainWords_data();
    void connectionErrorsInPlainWords();
    void closedConnectionInPlainWords();
    void privilegesFollowTheRoleNamedAtConnection();
    void rollbackRetainingUndoesAndKeepsGoing();
    void commitRetainingKeepsCursorOpen();
    void destructorRollsBack();
    void executeProcedureOutputs();
    void updateThroughDbKey();
    void conflictsAreTold_data();
    void conflictsAreTold();
    void estonianLettersInPathAndPassword();

private:
    // One column per type the client converts. The id is no key and may be null. The widths matter
    // to other tests: 41 letters are one too many for v, and 1e18 is too large for n.
    void makeTable(TestDatabase& db)
    {
        db.exec(QStringLiteral("create table t (id integer, i integer, b bigint, d double precision, "
                               "n numeric(15,2), v varchar(40), c char(6), dt date, ts timestamp, tm time, "
                               "bl blob sub_type text, bb blob sub_type 0)"));
    }
};

void TestFbClient::roundTrip_data()
{
    // The values of a row must follow the order and exact types of these columns, so each value is
    // wrapped in a QVariant by hand. Where storing changes a value, "expected" differs from
    // "value".
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("integer") << "i" << QVariant(-123456) << QVariant(-123456);
    // Nine thousand million is beyond the 32-bit limit of 2147483647, so a conversion that went
    // through int would give another number.
    QTest::newRow("bigint") << "b" << QVariant(qlonglong(9000000000LL)) << QVariant(qlonglong(9000000000LL));
    QTest::newRow("double") << "d" << QVariant(2.3333333333333335) << QVariant(2.3333333333333335);
    // A Numeric is a whole number of units and a count of decimals: -1234567 with 2 decimals is
    // -12345.67.
    QTest::newRow("numeric from Numeric") << "n" << QVariant::fromValue(Numeric{-1234567, 2}) << QVariant(-12345.67);
    // The column keeps two decimals, so the third must be rounded, not cut: 2.345 is stored as 235
    // hundredths, where cutting would leave 234.
    QTest::newRow("numeric from double rounds") << "n" << QVariant(2.345) << QVariant(2.35);
    QTest::newRow("numeric from text") << "n" << QVariant(QStringLiteral("19.99")) << QVariant(19.99);
    QTest::newRow("estonian letters") << "v" << QVariant(QStringLiteral("Õun šokolaad žele äöü ÄÖÜ"))
                                      << QVariant(QStringLiteral("Õun šokolaad žele äöü ÄÖÜ"));
    QTest::newRow("euro sign") << "v" << QVariant(QStringLiteral("5 €")) << QVariant(QStringLiteral("5 €"));
    QTest::newRow("empty text is not null") << "v" << QVariant(QString(u""_qs)) << QVariant(QString(u""_qs));
    // The column is char(6), so the engine fills the one letter up with five spaces; they must be
    // gone when the value is read back.
    QTest::newRow("char loses padding") << "c" << QVariant(QStringLiteral("Õ")) << QVariant(QStringLiteral("Õ"));
    QTest::newRow("date") << "dt" << QVariant(QDate(2001, 3, 1)) << QVariant(QDate(2001, 3, 1));
    // Firebird counts days from 17 November 1858, so this date is a negative day number and shows
    // whether the sign survives in both directions.
    QTest::newRow("date before 1858") << "dt" << QVariant(QDate(1800, 12, 31)) << QVariant(QDate(1800, 12, 31));
    // A leap day just before midnight with a fraction of a second: Firebird keeps time in
    // ten-thousandths of a second, so 125 ms is 1250 units and must come back unrounded.
    QTest::newRow("timestamp") << "ts" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125)))
                               << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125)));
    // A date without a time goes into a timestamp column as midnight of that day.
    QTest::newRow("date into timestamp") << "ts" << QVariant(QDate(2002, 1, 1))
                                         << QVariant(QDateTime(QDate(2002, 1, 1), QTime(0, 0)));
    QTest::newRow("time") << "tm" << QVariant(QTime(7, 30, 5)) << QVariant(QTime(7, 30, 5));
    QTest::newRow("text blob") << "bl" << QVariant(QStringLiteral("pikk tekst Õ € š")) << QVariant(QStringLiteral("pikk tekst Õ € š"));
    // Bytes longer than a message's text field travel as a blob of their own.
    QByteArray large(200000, '\0');
    // 7 and 256 share no factor, so the pattern passes through all 256 byte values, zero included,
    // before it repeats. Treating the bytes as text, by stopping at a zero or recoding them, would
    // change the result.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 % 256);
    // The length is given because the first byte is zero: without it QByteArray would take the
    // literal as a C string and end before that byte.
    QTest::newRow("binary blob") << "bb" << QVariant(QByteArray("\0\1\xFF", 3)) << QVariant(QByteArray("\0\1\xFF", 3));
    QTest::newRow("binary blob, long") << "bb" << QVariant(large) << QVariant(large);
    // An invalid QVariant stands for SQL null in both directions. The null rows take a number, a
    // text and a date column, since each is converted in its own way.
    QTest::newRow("null integer") << "i" << QVariant() << QVariant();
    QTest::newRow("null text") << "v" << QVariant() << QVariant();
    QTest::newRow("null date") << "dt" << QVariant() << QVariant();
    // The column decides the stored type: a number bound to a varchar is written as its digits and
    // read back as text.
    QTest::newRow("int into text") << "v" << QVariant(42) << QVariant(QStringLiteral("42"));
}

void TestFbClient::roundTrip()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);

    TestDatabase db;
    makeTable(db);
    // A column name cannot be a parameter, so it is put into the SQL text; the value goes through
    // the parameter, which is the conversion under test.
    db.exec(QStringLiteral("insert into t (id, %1) values (1, ?)").arg(column), {value});
    const QVariant got = db.scalar(QStringLiteral("select %1 from t where id = 1").arg(column));
    QCOMPARE(got.isValid(), expected.isValid());
    if (!expected.isValid())
        return;
    // Numeric columns may come back in another type than double, so both sides are turned into
    // doubles. QCOMPARE allows a tiny relative difference between doubles, which a decimal such as
    // -12345.67 needs.
    if (expected.typeId() == QMetaType::Double)
        QCOMPARE(got.toDouble(), expected.toDouble());
    else
        QCOMPARE(got, expected);
}

void TestFbClient::numericKeepsCents()
{
    // Money must not pick up floating point dust on the way in or out.
    TestDatabase db;
    makeTable(db);
    // Ten rows of 0.10 each. Added up as doubles, ten times 0.1 gives 0.9999999999999999; kept as
    // whole cents they give exactly 100.
    for (int i = 0; i < 10; ++i)
        db.exec(QStringLiteral("insert into t (id, n) values (?, ?)"), {i, QVariant::fromValue(Numeric{10, 2})});
    QCOMPARE(db.scalar(QStringLiteral("select sum(n) from t")).toDouble(), 1.0);
    // QCOMPARE on doubles forgives a tiny error, so the line above alone proves little. Here the
    // engine writes the sum out as text, and the strings must match exactly.
    QCOMPARE(db.scalar(QStringLiteral("select cast(sum(n) as varchar(20)) from t")).toString(), QStringLiteral("1.00"));
    // The whole part of -5 hundredths is 0, which carries no sign of its own, so the minus has to
    // be written separately and the cents padded with a zero: -0.05, not 0.05 or -0.5.
    QCOMPARE((Numeric{-5, 2}).toString(), QStringLiteral("-0.05"));
    QCOMPARE((Numeric{123456, 3}).toString(), QStringLiteral("123.456"));
}

// The statements are only prepared, never run: the kind, the columns and their types are known
// from the preparation alone, so the tables may be empty.
void TestFbClient::columnMetadata()
{
    TestDatabase db;
    fb::Transaction tra(db.attachment());
    fb::Statement st(tra, QStringLiteral("select master, kaup, (select nimi from kaup where kaup.id = ost_d.kaup) "
                                         "as kaubanimi, kogus, hind from ost_d for update"));
    // The "for update" at the end makes this a kind of its own. Code that tests for Select alone
    // does not catch such a statement.
    QCOMPARE(st.kind(), fb::StatementKind::SelectForUpdate);
    const auto& cols = st.columns();
    QCOMPARE(int(cols.size()), 5);
    // Firebird turns unquoted names into capitals, so aliases and table names are compared in
    // capitals although the SQL is in small letters.
    QCOMPARE(cols[0].alias, QStringLiteral("MASTER"));
    QCOMPARE(cols[0].relation, QStringLiteral("OST_D"));
    QCOMPARE(cols[0].type, fb::ColumnType::Integer);
    QCOMPARE(cols[2].alias, QStringLiteral("KAUBANIMI"));
    QVERIFY2(cols[2].relation != QStringLiteral("OST_D"), "an expression does not come from the table");
    QCOMPARE(cols[3].type, fb::ColumnType::Double);
    QCOMPARE(cols[4].type, fb::ColumnType::Numeric);
    // The scale is a positive count of decimals, as in Numeric: hind has two.
    QCOMPARE(cols[4].scale, 2);
    // The lookup ignores case, so "hind" finds the alias HIND. An unknown name gives -1 and no
    // exception, so callers must check the result before they use it as an index.
    QCOMPARE(st.columnIndex(u"hind"), 4);
    QCOMPARE(st.columnIndex(u"nothere"), -1);

    fb::Statement key(tra, QStringLiteral("select id, nimi from asutus"));
    // The first column may not be null and the second may, so the flag is shown to be read for
    // each column and not fixed at one value.
    QVERIFY(!key.columns()[0].nullable);
    QVERIFY(key.columns()[1].nullable);
    QCOMPARE(key.columns()[1].type, fb::ColumnType::Text);
    QCOMPARE(key.columns()[1].length, 60);
}

void TestFbClient::namedParameters()
{
    TestDatabase db;
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'A')"));
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'B')"));
    fb::Transaction tra(db.attachment());
    // One name in two places, a name inside a literal and a comment that must stay text.
    fb::Statement st(tra, QStringLiteral("select id from asutus where id = :ID or (id = :id + 1 and nimi <> ':x') "
                                         "-- :notaparam\n order by id"));
    // Places and names are counted apart: :ID and :id are two places in the SQL but one name, kept
    // in capitals. A count of three or four would mean that the literal ':x' or the comment had
    // been read as a parameter.
    QCOMPARE(st.paramCount(), 2);
    QCOMPARE(st.paramNames(), QStringList{QStringLiteral("ID")});
    QVERIFY(st.hasParam(u"Id"));
    // One call fills both places. With 1 the condition reads id = 1 or (id = 2 and nimi <> ':x'),
    // so both rows match. The SQL comment ends at the line break, so "order by id" still applies
    // and 1 comes first.
    st.setParam(u"id", 1);
    fb::Cursor c = st.open(tra);
    QVERIFY(c.next());
    QCOMPARE(c.value(u"ID").toInt(), 1);
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toInt(), 2);
    // Running past the last row closes the cursor by itself; no close() is needed after a loop
    // that reads to the end.
    QVERIFY(!c.next());
    QVERIFY(!c.isOpen());
    // A name the statement does not have is a mistake in the program and throws, unlike
    // columnIndex() with its -1. A misspelt parameter can therefore not go unnoticed as a null.
    QVERIFY_THROWS_EXCEPTION(fb::UsageError, st.setParam(u"kuup1", 1));

    // A question mark followed by a name is a named parameter too, the same as with a colon; a
    // question mark alone is reached by its index.
    fb::Statement proc(tra, QStringLiteral("execute procedure ost_summa ?ID"));
    QCOMPARE(proc.paramNames(), QStringList{QStringLiteral("ID")});
}

void TestFbClient::unencodableTextStoresNothing()
{
    TestDatabase db;
    fb::Transaction tra(db.attachment());
    fb::Statement st(tra, QStringLiteral("insert into kaup (id, nimi) values (?, ?)"));
    // Parameters are numbered from zero. Both are set outside the try block, so the text must be
    // accepted here and refused only by execute().
    st.setParam(0, 1);
    st.setParam(1, QStringLiteral("Борщ"));
    try {
        st.execute(tra);
        QFAIL("text outside Windows-1252 was sent");
    } catch (const fb::EncodingError& e) {
        // The error names the first letter that Windows-1252 lacks, so the user can find it in the
        // text; the message puts it in Estonian quotation marks.
        QCOMPARE(e.character(), char32_t(U'Б'));
        QVERIFY(e.message().contains(QStringLiteral("„Б“")));
    }
    // Committed on purpose, not rolled back: if part of the row had been sent in spite of the
    // error, the commit would keep it and the count below would show it.
    tra.commit();
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from kaup")).toInt(), 0);
}

void TestFbClient::datesOutsideFirebirdAreRefused_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    // Qt has no year 0, so this QDate is invalid and has no day to print; the message shows a
    // question mark in its place. It must be refused, not stored as null.
    QTest::newRow("year 0 (no such date)") << QVariant(QDate(0, 1, 1)) << "Kuupäev ? ei ole lubatud.";
    // The year -1 is a valid QDate, so it can be printed, but it lies before the year 1, the first
    // that Firebird holds.
    QTest::newRow("before year 1") << QVariant(QDate(-1, 12, 31)) << "Kuupäev 31.12.-0001 ei ole lubatud.";
    QTest::newRow("after 9999") << QVariant(QDate(10000, 1, 1)) << "Kuupäev 01.01.10000 ei ole lubatud.";
    // For a date with a time the message names the day only, so it reads the same as for the plain
    // date above.
    QTest::newRow("timestamp") << QVariant(QDateTime(QDate(10000, 1, 1), QTime(1, 0))) << "Kuupäev 01.01.10000 ei ole lubatud.";
}

// The day count would overflow or wrap: refused in words, nothing stored.
void TestFbClient::datesOutsideFirebirdAreRefused()
{
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    TestDatabase db;
    makeTable(db);
    fb::Transaction tra(db.attachment());
    // The column is a timestamp for all rows, so plain dates take the way into a timestamp here
    // and meet the same limits.
    fb::Statement st(tra, QStringLiteral("insert into t (id, ts) values (1, ?)"));
    st.setParam(0, value);
    try {
        st.execute(tra);
        QFAIL("a date Firebird cannot hold was sent");
    } catch (const fb::Error& e) {
        QCOMPARE(e.message(), message);
    }
    // The refused statement leaves the transaction usable. Committing it makes a row stored by
    // mistake visible to the count.
    tra.commit();
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from t")).toInt(), 0);
}

// message() keeps the engine's own English text for whoever looks into an error; plainText(),
// tested further down, is what the user reads.
void TestFbClient::errorsCarryServerText()
{
    TestDatabase db;
    fb::Transaction tra(db.attachment());
    try {
        // The constructor prepares the SQL, so an unknown table is reported here, before anything
        // is executed. Code that builds a statement must expect a DatabaseError already at this
        // point.
        fb::Statement st(tra, QStringLiteral("select * from puudub"));
        QFAIL("prepared a select from a missing table");
    } catch (const fb::DatabaseError& e) {
        // Every line of the status: the summary, the reason and the object.
        QVERIFY2(e.message().contains(QStringLiteral("Dynamic SQL Error")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("Table unknown")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("PUUDUB")), qPrintable(e.message()));
        // The old SQL code and the SQLSTATE come from the same error: -204 and 42S02 both mean a
        // table that is not there.
        QCOMPARE(e.sqlCode(), -204);
        QCOMPARE(e.sqlState(), QStringLiteral("42S02"));
    }

    db.exec(QStringLiteral("insert into kaup (id, nimi) values (7, 'Piim')"));
    try {
        db.exec(QStringLiteral("insert into kaup (id, nimi) values (7, 'Või')"));
        QFAIL("a duplicate key was accepted");
    } catch (const fb::DatabaseError& e) {
        // The engine names the violated constraint, which tells what was duplicated; SQLSTATE
        // 23000 is the class for all integrity violations and would not tell a key from a
        // reference.
        QVERIFY2(e.message().contains(QStringLiteral("PK_KAUP")), qPrintable(e.message()));
        QCOMPARE(e.sqlState(), QStringLiteral("23000"));
        QVERIFY(e.errorCode() != 0);
    }
}

void TestFbClient::errorsInPlainWords_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("words");
    // Only the beginning of the plain text is compared with these words, so a row may leave off
    // what follows them.
    QTest::addColumn<bool>("coded"); // the engine's code named for whoever looks into it
    // The column v holds 40 characters; this text has 41, one more than fits.
    QTest::newRow("text too long") << "insert into t (v) values ('" + QString(41, u'x') + "')"
                                   << "Tekst on pikem, kui andmebaasi veerg mahutab." << true;
    // The column n keeps two decimals as whole hundredths, so 1e18 would need 1e20 units, while a
    // 64-bit integer ends near 9.2e18.
    QTest::newRow("number too large") << "insert into t (n) values (1e18)"
                                      << "Arv on suurem, kui andmebaasi veerg mahutab." << true;
    // Key 7 is taken because the test stores that row before it runs the SQL of any case.
    QTest::newRow("same key twice") << "insert into kaup (id, nimi) values (7, 'Või')"
                                    << "Sellise võtmega rida on juba olemas." << true;
    QTest::newRow("missing reference") << "insert into laps (id, asutusid, nimi) values (1, 99, 'Mari')"
                                       << "Rida viitab andmetele, mida ei ole" << true;
    // An exception raised by the database's own code already carries an Estonian sentence. It is
    // shown as it is, without an error code, since it is a refusal meant for the user and not a
    // fault.
    QTest::newRow("the program's own refusal") << "execute block as begin exception e_keeld; end"
                                               << "Seda ei tohi." << false;
    // Errors without a sentence of their own fall back to a general one, with the object's name
    // taken from the engine's report. The name is in capitals because the SQL did not quote it.
    QTest::newRow("anything else, its table named") << "update puudub set x = 1"
                                                    << "Andmebaas keeldus toimingust (PUUDUB)." << true;
    QTest::newRow("anything else, its procedure named") << "execute procedure ei_ole_sellist"
                                                        << "Andmebaas keeldus toimingust (EI_OLE_SELLIST)." << true;
}

// The engine speaks English; the user reads Estonian.
void TestFbClient::errorsInPlainWords()
{
    QFETCH(QString, sql);
    QFETCH(QString, words);
    QFETCH(bool, coded);
    TestDatabase db;
    makeTable(db);
    // Each case runs on a new database, so the row with key 7 and the exception are made every
    // time, though only one case needs each of them.
    db.exec(QStringLiteral("insert into kaup (id, nimi) values (7, 'Piim')"));
    db.exec(QStringLiteral("create exception e_keeld 'Seda ei tohi.'"));
    try {
        db.exec(sql);
        QFAIL("the engine took it");
    } catch (const fb::DatabaseError& e) {
        const QString text = e.plainText();
        QVERIFY2(text.startsWith(words), qPrintable(text));
        // Firebird's error codes are nine-digit numbers that begin with 3355, so the start is
        // enough to find any of them. Comparing with "coded" also checks that the code is absent
        // where it should be.
        QCOMPARE(text.contains(QStringLiteral("(Andmebaasi veakood 3355")), coded);
        for (const char* english : {"violation", "truncation", "Dynamic SQL", "range", "Table unknown", "exception"})
            QVERIFY2(!text.contains(QLatin1String(english)), qPrintable(text));
    }
}

void TestFbClient::missingDatabaseGivesServerText()
{
    TestDatabase db;
    // Nothing creates this file. Attaching must fail and not make an empty database, and the
    // engine's text must name the path that was tried.
    const QString path = db.dir() + QStringLiteral("/puudub.gdb");
    try {
        fb::Attachment::attach(path);
        QFAIL("attached a missing database");
    } catch (const fb::DatabaseError& e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("No such file")), qPrintable(e.message()));
    }
}

using Arguments = std::vector<std::pair<long, QString>>;
// Qt Test keeps test data as meta types, so both vector types are declared. The pair needs the
// alias: a comma inside the type would split the macro's argument in two.
Q_DECLARE_METATYPE(Arguments)
Q_DECLARE_METATYPE(std::vector<long>)

void TestFbClient::statusVectorsInPlainWords_data()
{
    // The engine's numbers (iberror.h): the tests see no engine header.
    const long login = 335544472, networkError = 335544721, netConnect = 335544722, netLookup = 335544704,
               netRead = 335544726, netWrite = 335544727, connLost = 335544648, lostDb = 335544741,
               attShutdown = 335544856, shutdown = 335544528, shutInProgress = 335544506, unavailable = 335544375,
               ioError = 335544344, ioOpen = 335544734, ioWrite = 335544737, maxAttachments = 335544744,
               readOnly = 335544765, wrongOds = 335544379, lockConflict = 335544345;
    QTest::addColumn<QString>("english");
    QTest::addColumn<std::vector<long>>("codes");
    // Each argument is paired with the code it belongs to. One code may appear more than once, and
    // then the order counts: for an I/O error the operation comes first and the file second.
    QTest::addColumn<Arguments>("arguments");
    // The operating system's error number, as Linux counts them; 0 where the engine gave none.
    QTest::addColumn<long>("osError");
    QTest::addColumn<QString>("words");

    // The sentence for a lost connection is shared by several rows, and each fills in the code
    // that decided it.
    const QString lost = QStringLiteral("Ühendus andmebaasiga katkes: server peatati, ühendus suleti või võrk katkes. "
                                        "(Andmebaasi veakood %1.)");
    QTest::newRow("sign-in") << "Your user name and password are not defined. Ask your database administrator to set "
                                "up a Firebird login."
                             << std::vector<long>{login} << Arguments{} << 0L
                             << "Vale kasutajanimi või parool (seaded ISC_USER ja ISC_PASSWORD). (Andmebaasi veakood "
                                "335544472.)";
    // The host in the sentence comes from the argument of the first code. Both codes concern
    // reaching the server, and the first of them, 335544721, is the one shown.
    QTest::newRow("server not there")
        << "Unable to complete network request to host \"kool\".\n-Failed to establish a connection.\n-Connection "
           "refused"
        << std::vector<long>{networkError, netConnect} << Arguments{{networkError, "kool"}} << 111L
        << "Andmebaasi serveriga kool ei saa ühendust: kontrollige, kas server töötab ja kas kelvo.ini nimetab õige "
           "serveri ja pordi. (Andmebaasi veakood 335544721.)";
    // No argument came with this code, so the sentence leaves the host out instead of showing an
    // empty name.
    QTest::newRow("host unknown") << "Failed to locate host machine." << std::vector<long>{netLookup} << Arguments{}
                                  << 0L
                                  << "Andmebaasi serveriga ei saa ühendust: kontrollige, kas server töötab ja kas "
                                     "kelvo.ini nimetab õige serveri ja pordi. (Andmebaasi veakood 335544704.)";
    // Lost while working, even when the engine names the host first.
    QTest::newRow("read failed") << "Error reading data from the connection." << std::vector<long>{netRead}
                                 << Arguments{} << 104L << lost.arg(netRead);
    // The first code and its host are the same as in "server not there"; the second code decides.
    // A failed write means that a connection existed and broke, so the words and the code shown,
    // 335544727, are those of a lost connection.
    QTest::newRow("write failed, host named")
        << "Unable to complete network request to host \"kool\".\n-Error writing data to the connection."
        << std::vector<long>{networkError, netWrite} << Arguments{{networkError, "kool"}} << 32L << lost.arg(netWrite);
    QTest::newRow("pipe lost") << "Connection lost to pipe server" << std::vector<long>{connLost} << Arguments{} << 0L
                               << lost.arg(connLost);
    QTest::newRow("database lost") << "Connection lost to database" << std::vector<long>{lostDb} << Arguments{} << 0L
                                   << lost.arg(lostDb);
    // The vector carries a second code that has no part in the answer: the first is recognised and
    // shown.
    QTest::newRow("connection shutdown") << "connection shutdown" << std::vector<long>{attShutdown, 335545123}
                                         << Arguments{} << 0L << lost.arg(attShutdown);
    QTest::newRow("database shut down") << "database /srv/kelvo.gdb shutdown" << std::vector<long>{shutdown}
                                        << Arguments{{shutdown, "/srv/kelvo.gdb"}} << 0L
                                        << "Andmebaas /srv/kelvo.gdb on hoolduseks suletud; proovige hiljem uuesti. "
                                           "(Andmebaasi veakood 335544528.)";
    QTest::newRow("shutdown under way") << "database shutdown in progress" << std::vector<long>{shutInProgress}
                                        << Arguments{} << 0L
                                        << "Andmebaas on hoolduseks suletud; proovige hiljem uuesti. (Andmebaasi "
                                           "veakood 335544506.)";
    QTest::newRow("unavailable") << "unavailable database" << std::vector<long>{unavailable} << Arguments{} << 0L
                                 << "Andmebaas ei ole kättesaadav: serverit ei ole või andmebaasimootor ei käivitunud. "
                                    "(Andmebaasi veakood 335544375.)";
    // Error number 2 means that the file does not exist. The file is the second argument of the
    // I/O code; the first, "open", must not end up in the sentence as the name.
    QTest::newRow("missing file") << "I/O error during \"open\" operation for file \"/srv/kelvo.gdb\"\n-Error while "
                                     "trying to open file\n-No such file or directory"
                                  << std::vector<long>{ioError, ioOpen}
                                  << Arguments{{ioError, "open"}, {ioError, "/srv/kelvo.gdb"}} << 2L
                                  << "Andmebaasi faili /srv/kelvo.gdb ei ole: kontrollige faili asukohta. (Andmebaasi "
                                     "veakood 335544344.)";
    // Codes and arguments are the same as for the missing file. Only the system's error number, 13
    // instead of 2, and the English text differ, yet the user has to be told something else: the
    // rights, not the place.
    QTest::newRow("no access")
        << "I/O error during \"open\" operation for file \"/srv/kelvo.gdb\"\n-Error while trying "
           "to open file\n-Permission denied"
        << std::vector<long>{ioError, ioOpen} << Arguments{{ioError, "open"}, {ioError, "/srv/kelvo.gdb"}} << 13L
        << "Andmebaasi failile /srv/kelvo.gdb puudub juurdepääs: kontrollige faili ja kausta "
           "õigusi. (Andmebaasi veakood 335544344.)";
    // Number 28, a full disk, has no sentence of its own. It gets the general one for file errors,
    // which mentions free space among the things to check.
    QTest::newRow("disk full") << "I/O error during \"write\" operation for file \"/srv/kelvo.gdb\"\n-Error while "
                                  "trying to write to file\n-No space left on device"
                               << std::vector<long>{ioError, ioWrite}
                               << Arguments{{ioError, "write"}, {ioError, "/srv/kelvo.gdb"}} << 28L
                               << "Andmebaasi faili /srv/kelvo.gdb ei saa avada, lugeda või kirjutada: kontrollige "
                                  "faili asukohta, õigusi ja vaba ruumi kettal. (Andmebaasi veakood 335544344.)";
    QTest::newRow("too many seats") << "Maximum user count exceeded. Contact your database administrator."
                                    << std::vector<long>{maxAttachments} << Arguments{} << 0L
                                    << "Andmebaasi ühenduste arv on täis. (Andmebaasi veakood 335544744.)";
    QTest::newRow("read-only") << "attempted update on read-only database" << std::vector<long>{readOnly} << Arguments{}
                               << 0L << "Andmebaas on ainult lugemiseks. (Andmebaasi veakood 335544765.)";
    // The file is known from the argument, but this sentence does not use it: an argument is shown
    // only where the words have a place for it.
    QTest::newRow("another version's file")
        << "unsupported on-disk structure for file /srv/kelvo.gdb; found 13.0, "
           "support 12.0"
        << std::vector<long>{wrongOds} << Arguments{{wrongOds, "/srv/kelvo.gdb"}} << 0L
        << "Andmebaasi fail on vigane või teise versiooni oma. (Andmebaasi veakood "
           "335544379.)";
    // Not a connection's error: the table of the other errors answers.
    QTest::newRow("conflict") << "lock conflict on no wait transaction" << std::vector<long>{lockConflict}
                              << Arguments{} << 0L
                              << "Teine töökoht muudab praegu samu andmeid. Proovige hiljem uuesti. (Andmebaasi "
                                 "veakood 335544345.)";
}

// Status vectors a test cannot make the engine give at will, as the engine gives them.
void TestFbClient::statusVectorsInPlainWords()
{
    QFETCH(QString, english);
    QFETCH(std::vector<long>, codes);
    QFETCH(Arguments, arguments);
    QFETCH(long, osError);
    QFETCH(QString, words);
    // The SQL code and SQLSTATE are the same for all rows, even for the lock conflict, so they
    // cannot be what tells the cases apart. The error is built by hand and no database is opened.
    const fb::DatabaseError e(english, -902, QStringLiteral("08006"), codes, arguments, osError);
    // The whole text is compared, not just its beginning, so a changed full stop, space or code
    // fails the row.
    QCOMPARE(e.plainText(), words);
}

// A user acts with the privileges of the role named when connecting, and a refusal says in
// Estonian what was refused where.
void TestFbClient::privilegesFollowTheRoleNamedAtConnection()
{
    if (!TestDatabase::server().isEmpty())
        QSKIP("the user exists only for the embedded engine, which takes any name");
    TestDatabase db;
    db.exec(QStringLiteral("create table lugemine (id integer)"));
    db.exec(QStringLiteral("insert into lugemine values (1)"));
    db.exec(QStringLiteral("create role lugeja"));
    db.exec(QStringLiteral("grant select on lugemine to role lugeja"));
    // Being granted a role is not the same as using it: the privileges count only on a connection
    // that names the role. The unquoted name is stored in capitals and so matches KASUTAJA1 below.
    db.exec(QStringLiteral("grant lugeja to user kasutaja1"));

    // Gives an empty text when the SQL was allowed and the plain words of the refusal otherwise.
    // Each call has its own connection, because the role is fixed when connecting. The transaction
    // is never committed and is rolled back before its connection goes.
    auto run = [&](const QString& role, const QString& sql) -> QString {
        fb::Attachment seat = fb::Attachment::attach(db.databasePath(), {QStringLiteral("KASUTAJA1"), {}, role});
        fb::Transaction t(seat);
        try {
            fb::Statement st(t, sql);
            // A select gives rows through a cursor and the first one is fetched; other statements
            // are executed. The constructor is inside the try block too, since a refusal may come
            // as early as the preparation.
            if (st.kind() == fb::StatementKind::Select)
                st.open(t).next();
            else
                st.execute(t);
            return QString();
        } catch (const fb::DatabaseError& e) {
            return e.plainText();
        }
    };
    // Same user, same select, but no role named: refused although the role was granted.
    const QString noRead = run(QString(), QStringLiteral("select id from lugemine"));
    QCOMPARE(noRead, QStringLiteral("Teil ei ole õigust lugeda (tabel LUGEMINE). (Andmebaasi veakood 335544352.)"));
    QCOMPARE(run(QStringLiteral("LUGEJA"), QStringLiteral("select id from lugemine")), QString());
    // The role may only read. The code is the same as for the refused select, so the verb,
    // "lisada" instead of "lugeda", must come from the rest of the engine's report.
    QCOMPARE(run(QStringLiteral("LUGEJA"), QStringLiteral("insert into lugemine values (2)")),
             QStringLiteral("Teil ei ole õigust lisada (tabel LUGEMINE). (Andmebaasi veakood 335544352.)"));
}

void TestFbClient::connectionErrorsInPlainWords_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("words");
    // The user and password are the ones the tests run with, so in the first two rows only the
    // file or the server can be the cause of the refusal.
    const fb::Credentials own = fb::Credentials::fromEnvironment();
    // In the working directory the fixture makes.
    const QString missing = QDir::currentPath() + QStringLiteral("/puudub.gdb");
    QTest::newRow("missing file")
        << TestDatabase::connectionName(missing) << own.user << own.password
        << QStringLiteral("Andmebaasi faili %1 ei ole: kontrollige faili asukohta.").arg(missing);
    // Port 1 of this machine: nobody listens there.
    QTest::newRow("no server") << QStringLiteral("127.0.0.1/1:") + missing << own.user << own.password
                               << QStringLiteral("Andmebaasi serveriga 127.0.0.1 ei saa ühendust");
    // An empty database name stands for the test's own database: it exists and can be reached, so
    // the changed password is the only thing wrong.
    if (!TestDatabase::server().isEmpty()) // the embedded engine checks no password
        QTest::newRow("wrong password") << QString() << own.user << own.password + QStringLiteral("x")
                                        << QStringLiteral("Vale kasutajanimi või parool (seaded ISC_USER ja "
                                                          "ISC_PASSWORD).");
}

// Signing in and reaching the database, as the engine refuses them.
void TestFbClient::connectionErrorsInPlainWords()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, words);
    TestDatabase db;
    try {
        // The credentials name no role here. The attachment is not kept, as the call is expected
        // to throw.
        fb::Attachment::attach(database.isEmpty() ? db.databasePath() : database, {user, password});
        QFAIL("attached");
    } catch (const fb::DatabaseError& e) {
        const QString text = e.plainText();
        // On failure the engine's own text is printed under the Estonian one, since it shows which
        // error was given the wrong words.
        QVERIFY2(text.startsWith(words), qPrintable(text + u'\n' + e.message()));
        QVERIFY2(text.contains(QStringLiteral("(Andmebaasi veakood 3355")), qPrintable(text));
        verifyNoEnglish(text);
    }
}

// A connection closed under a seat ("connection shutdown"): another seat ends it, as a server's
// administrator or a server stopping does.
void TestFbClient::closedConnectionInPlainWords()
{
    TestDatabase db;
    // This second connection is the one to be closed; the fixture's own stays open to close it and
    // to clean up.
    fb::Attachment seat = fb::Attachment::attach(db.databasePath());
    QVariant id;
    {
        // The block ends the transaction, the statement and the cursor while the connection still
        // lives. Only the number outlives it, so nothing is left to be released on a connection
        // that is already gone.
        fb::Transaction t(seat);
        // The table rdb$database has exactly one row, the usual way to ask the engine for a single
        // value; here it is the number under which the engine lists this connection.
        fb::Statement st(t, QStringLiteral("select current_connection from rdb$database"));
        fb::Cursor c = st.open(t);
        QVERIFY(c.next());
        id = c.value(0);
        t.commit();
    }
    // Deleting a row of mon$attachments makes the engine end that connection. Without the
    // condition on the number other connections would be ended as well.
    db.exec(QStringLiteral("delete from mon$attachments where mon$attachment_id = ?"), {id});
    try {
        // The loss may show at any step, from starting the transaction to fetching the row, so all
        // of them stand inside the try block.
        fb::Transaction t(seat);
        fb::Statement st(t, QStringLiteral("select count(*) from kaup"));
        fb::Cursor c = st.open(t);
        c.next();
        QFAIL("a closed connection read");
    } catch (const fb::DatabaseError& e) {
        const QString text = e.plainText();
        QVERIFY2(text.startsWith(QStringLiteral("Ühendus andmebaasiga katkes:")),
                 qPrintable(text + u'\n' + e.message()));
        verifyNoEnglish(text);
    }
}

void TestFbClient::rollbackRetainingUndoesAndKeepsGoing()
{
    TestDatabase db;
    fb::Transaction tra(db.attachment());
    // Prepared once and executed on both sides of the rollback: rollbackRetaining() undoes the
    // changes but leaves the transaction and its statements usable.
    fb::Statement ins(tra, QStringLiteral("insert into kaup (id, nimi) values (?, 'x')"));
    ins.setParam(0, 1);
    ins.execute(tra);
    tra.rollbackRetaining();
    QVERIFY(tra.isActive());
    ins.setParam(0, 2);
    ins.execute(tra);
    tra.commit();
    // A plain commit() ends the transaction, unlike the retaining calls.
    QVERIFY(!tra.isActive());
    const auto rows = db.rows(QStringLiteral("select id from kaup"));
    // One row, and it is number 2: had the rollback done nothing there would be two, and had it
    // ended the transaction the second insert could not have been stored.
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows[0][0].toInt(), 2);
}

void TestFbClient::commitRetainingKeepsCursorOpen()
{
    TestDatabase db;
    for (int i = 1; i <= 3; ++i)
        db.exec(QStringLiteral("insert into kaup (id) values (?)"), {i});
    fb::Transaction tra(db.attachment());
    fb::Statement sel(tra, QStringLiteral("select id from kaup order by id"));
    fb::Statement upd(tra, QStringLiteral("update kaup set nimi = 'läbi' where id = ?"));
    // The cursor stays open while the loop changes the same table and commits after each row. A
    // plain commit in the loop would end the transaction the cursor belongs to, and reading would
    // stop after the first row.
    fb::Cursor c = sel.open(tra);
    int seen = 0;
    while (c.next()) {
        upd.setParam(0, c.value(0));
        upd.execute(tra);
        // The count belongs to the latest execution alone: it is 1 on each pass and does not grow
        // to 2 and 3.
        QCOMPARE(upd.rowsAffected(), quint64(1));
        tra.commitRetaining();
        ++seen;
    }
    // Guards against a loop that ends early without an error, for example when the cursor closes
    // at the first commit.
    QCOMPARE(seen, 3);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from kaup where nimi = 'läbi'")).toInt(), 3);
}

// A transaction that leaves its scope without a commit is undone, so an early return or an
// exception cannot store half of a change. The statement is declared after it and therefore goes
// first.
void TestFbClient::destructorRollsBack()
{
    TestDatabase db;
    {
        fb::Transaction tra(db.attachment());
        fb::Statement st(tra, QStringLiteral("insert into kaup (id) values (1)"));
        st.execute(tra);
    }
    // Read only after the block has ended, when the destructor has done its work.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from kaup")).toInt(), 0);
}

void TestFbClient::executeProcedureOutputs()
{
    TestDatabase db;
    db.exec(QStringLiteral("insert into kaup (id) values (1)"));
    // The quantities 2 and 1 do not enter the result: the procedure's answer for 5 is 3.10 + 0.25
    // = 3.35, while quantity times price would give 6.20 + 0.25 = 6.45.
    db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (5, 1, 2, 3.10)"));
    db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (5, 1, 1, 0.25)"));
    fb::Transaction tra(db.attachment());
    fb::Statement st(tra, QStringLiteral("EXECUTE PROCEDURE OST_SUMMA ?ID"));
    QCOMPARE(st.kind(), fb::StatementKind::ExecProcedure);
    st.setParam(u"ID", 5);
    st.execute(tra);
    // A procedure's results are read from the statement after execute(), without a cursor, by name
    // in any case or by index.
    QCOMPARE(st.output(u"summa").toDouble(), 3.35);
    st.setParam(u"ID", 6);
    st.execute(tra);
    QCOMPARE(st.output(0).toDouble(), 0.0);
}

void TestFbClient::updateThroughDbKey()
{
    // OST_D has no key: a row is told apart from an identical one only by its database key.
    TestDatabase db;
    db.exec(QStringLiteral("insert into kaup (id) values (1)"));
    db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (5, 1, 2, 3)"));
    db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (5, 1, 2, 3)"));
    fb::Transaction tra(db.attachment());
    fb::Statement sel(tra, QStringLiteral("select rdb$db_key, kogus from ost_d"));
    // The database key is a row's address in raw bytes, so it has to be Binary: read as text it
    // could be recoded or trimmed and would no longer find the row.
    QCOMPARE(sel.columns()[0].type, fb::ColumnType::Binary);
    fb::Cursor c = sel.open(tra);
    QVERIFY(c.next());
    // Kept in a byte array of its own, because the cursor is closed before the key is used. For a
    // table the key is 8 bytes long.
    const QByteArray key = c.value(0).toByteArray();
    QCOMPARE(key.size(), 8);
    c.close();
    // The key is used in the transaction that read it, where it is sure to mean the same row
    // still.
    fb::Statement upd(tra, QStringLiteral("update ost_d set kogus = 9 where rdb$db_key = ?"));
    upd.setParam(0, key);
    upd.execute(tra);
    QCOMPARE(upd.rowsAffected(), quint64(1));
    tra.commit();
    // One row became 9 and its twin kept 2, together 11. Changing both would give 18, changing
    // neither 4.
    QCOMPARE(db.scalar(QStringLiteral("select sum(kogus) from ost_d")).toDouble(), 11.0);
}

// Two connections meeting on the same rows: every way the engine reports it counts as a
// conflict; an error of the statement itself does not.
void TestFbClient::conflictsAreTold_data()
{
    // Both statements of a row run on a table k that holds the single committed row with id 1.
    QTest::addColumn<QString>("held");  // run on the first connection, left uncommitted
    QTest::addColumn<QString>("second"); // run on the second connection
    QTest::addColumn<bool>("conflict");
    QTest::newRow("row locked") << "update k set v = 1 where id = 1" << "update k set v = 2 where id = 1" << true;
    QTest::newRow("row deleted") << "delete from k where id = 1" << "update k set v = 2 where id = 1" << true;
    // Neither insert is committed, so the second connection meets a key it cannot see. This is
    // reported as a conflict with another's work and not only as a duplicate key.
    QTest::newRow("same new key") << "insert into k (id) values (2)" << "insert into k (id) values (2)" << true;
    // Key 1 was committed long before, and the first connection's change does not touch it. A
    // duplicate key still counts as a conflict, because another seat may have taken the number in
    // the meantime.
    QTest::newRow("key stored already") << "update k set v = 1 where id = 1" << "insert into k (id) values (1)" << true;
    // An unknown column fails whatever the other connection does, and so does a null key in the
    // row below; trying again would not help, so neither is a conflict.
    QTest::newRow("unknown column") << "update k set v = 1 where id = 1" << "update k set w = 2" << false;
    QTest::newRow("not null") << "update k set v = 1 where id = 1" << "insert into k (id) values (null)" << false;
}

void TestFbClient::conflictsAreTold()
{
    QFETCH(QString, held);
    QFETCH(QString, second);
    QFETCH(bool, conflict);
    TestDatabase db;
    db.exec(QStringLiteral("create table k (id integer not null primary key, v integer)"));
    db.exec(QStringLiteral("insert into k (id) values (1)"));
    fb::Transaction first(db.attachment());
    // The change stays uncommitted while "first" lives, which is until the end of the test.
    fb::Statement(first, held).execute(first);
    // The second statement needs a connection of its own to stand for another seat. Both run in
    // one thread, so a transaction that waited without limit for the first would never return.
    fb::Attachment other = fb::Attachment::attach(db.databasePath());
    fb::Transaction t(other);
    try {
        // Prepared and executed in one expression inside the try block: the unknown column is
        // found at the preparation, the others only when the statement runs.
        fb::Statement(t, second).execute(t);
        QFAIL("the second connection was not stopped");
    } catch (const fb::DatabaseError& e) {
        QVERIFY2(e.isConflict() == conflict, qPrintable(e.message()));
    }
}

// The file name, user and password go to the engine as UTF-8: Estonian letters in them work.
void TestFbClient::estonianLettersInPathAndPassword()
{
    TestDatabase db;
    const QString path = db.dir() + QStringLiteral("/data/Pärnu/kelvo.gdb");
    // Creating a database makes the file but not its folder, so the folder with the Estonian
    // letter must be there first.
    QDir().mkpath(QFileInfo(path).absolutePath()); // a server makes no folders
    schema::createDatabase(TestDatabase::connectionName(path)).detach();
    // Looking for the file by its Qt name shows that the engine wrote the same letters on the
    // disk. Opening it again would not show this if both calls misspelt the name alike.
    QVERIFY(QFile::exists(path));
    fb::Attachment estonian = fb::Attachment::attach(TestDatabase::connectionName(path));
    QVERIFY(estonian.isConnected());
    estonian.detach();

    if (TestDatabase::server().isEmpty())
        return; // the embedded engine checks no password
    const QString password = QStringLiteral("Pässword1");
    // Users belong to the server and not to the test's database, so one may be left from a broken
    // run: "create or alter" takes it over and sets the password anew.
    db.exec(QStringLiteral("create or alter user KELVO_PAROOL password '%1'").arg(password));
    // Removes the user also when a check below returns early. The guard is declared after the
    // database and so runs while its connection is still there.
    const auto dropUser = qScopeGuard([&] { db.exec(QStringLiteral("drop user KELVO_PAROOL")); });
    fb::Attachment user = fb::Attachment::attach(db.databasePath(), {QStringLiteral("KELVO_PAROOL"), password});
    QVERIFY(user.isConnected());
    user.detach();
    try {
        // The wrong password differs only in a for ä. If the letter were simplified or lost on the
        // way, both would look alike and this one would be let in.
        fb::Attachment::attach(db.databasePath(), {QStringLiteral("KELVO_PAROOL"), QStringLiteral("Password1")});
        QFAIL("a wrong password was let in");
    } catch (const fb::DatabaseError&) {
    }
}

// The tests need no windows, so the main function starts no GUI and runs without a display. The
// .moc file below is needed because the test class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_GUILESS_MAIN(TestFbClient)
#include "tst_fbclient.moc"

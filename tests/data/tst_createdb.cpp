// Creating databases: the schema from the program's own script, the sample data, kelvo-admin.

#include "data/DemoData.h"
#include "data/Schema.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/fixtures/TestDatabase.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTest>

// Each test builds its own TestDatabase, so none depends on data or files left by another. The
// last two run the kelvo-admin executable as a separate process and judge it by exit code, error
// output and the files it leaves.
class TestCreateDb : public QObject {
    Q_OBJECT

private slots:
    void schemaHasNoVersionTable();
    void demoDataIsBelievable();
    void demoStockNeverGoesNegative();
    void adminCreatesAndRefusesToOverwrite();
    void adminUpgradesTheDatabaseOfKelvoIni();
};

// A freshly created database carries no VERSION table; the upgrade test below reads one only after
// running the upgrade command. The count of 4 proves that all the named procedures exist.
void TestCreateDb::schemaHasNoVersionTable()
{
    TestDatabase db;
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'VERSION'")).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name in "
                                      "('OST_SUMMA', 'CREATELAOSEIS', 'CRT_M_RAPORT', 'CRT_TASU_RAPORT')"))
                 .toInt(),
             4);
    // System tables pad names with blanks to a fixed width, hence trimmed().
    QCOMPARE(db.scalar(QStringLiteral("select rdb$character_set_name from rdb$database")).toString().trimmed(),
             QStringLiteral("WIN1252"));
}

void TestCreateDb::demoDataIsBelievable()
{
    TestDatabase db;
    // The date stands for today: February 2026 becomes the finished month and March the current
    // one, which the month checks below rely on.
    demo::fill(db.attachment(), QDate(2026, 3, 10));

    QCOMPARE(db.scalar(QStringLiteral("select count(*) from asutus")).toInt(), 2);
    const int foods = db.scalar(QStringLiteral("select count(*) from kaup where yhik is not null")).toInt();
    QVERIFY2(foods >= 25, qPrintable(QString::number(foods)));
    for (const auto& inst : db.rows(QStringLiteral("select id from asutus"))) {
        const int id = inst[0].toInt();
        // Group ADM is counted apart, so each institution needs exactly three other groups and at
        // least one ADM row.
        QCOMPARE(db.scalar(QStringLiteral("select count(distinct grupp) from laps where asutusid = ? and grupp <> 'ADM'"),
                           {id}).toInt(), 3);
        QVERIFY(db.scalar(QStringLiteral("select count(*) from laps where asutusid = ? and grupp = 'ADM'"), {id}).toInt() > 0);
        // The month before has its opening balance; the current month has none yet.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from ost_m where asutusid = ? and laojaak = 1 and kuup = ?"),
                           {id, QDate(2026, 2, 1)}).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from ost_m where asutusid = ? and laojaak = 1 and kuup >= ?"),
                           {id, QDate(2026, 3, 1)}).toInt(), 0);
        for (QDate month : {QDate(2026, 2, 1), QDate(2026, 3, 1)}) {
            // The range includes the first of the month and excludes the first of the next, so no
            // month length is needed.
            const auto args = std::vector<QVariant>{id, month, month.addMonths(1)};
            QVERIFY(db.scalar(QStringLiteral("select count(*) from ost_m where asutusid = ? and kuup >= ? and kuup < ?"), args).toInt() > 3);
            // A menu sheet for every weekday of the month, none on a weekend.
            const auto sheets = db.rows(QStringLiteral("select kuup from myyk_m where asutusid = ? and kuup >= ? and kuup < ?"), args);
            int weekdays = 0;
            // dayOfWeek() runs from 1 for Monday to 7 for Sunday, and the comparison adds 1 or 0.
            // February 2026 gives 20 and March 22, so March must have sheets for its days after
            // the 10th as well.
            for (QDate d = month; d < month.addMonths(1); d = d.addDays(1))
                weekdays += d.dayOfWeek() <= 5;
            QCOMPARE(int(sheets.size()), weekdays);
        }
    }
    // Document totals are the sums of their lines.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from ost_m m where m.summa <> "
                                      "(select sum(d.hind) from ost_d d where d.master = m.id)")).toInt(), 0);
    // Joins all names into one string with no separator, so each letter only has to occur
    // somewhere among them.
    const QString names = db.scalar(QStringLiteral("select list(nimi, '') from laps")).toString();
    for (QChar c : QStringLiteral("õäöüšž"))
        QVERIFY2(names.contains(c, Qt::CaseInsensitive), qPrintable(QString(c)));
}

void TestCreateDb::demoStockNeverGoesNegative()
{
    // Reports refuse to print a month whose stock goes negative; the samples must print at once,
    // also the current month before its opening balance is computed.
    TestDatabase db;
    // Early January puts the finished month in the previous year, so the samples are also tried
    // across a year change.
    demo::fill(db.attachment(), QDate(2025, 1, 5));
    fb::Transaction tra(db.attachment());
    // Prepared once and run four times, for two institutions and two months; every parameter is
    // set again before each run.
    fb::Statement st(tra, QStringLiteral("EXECUTE PROCEDURE CRT_M_RAPORT ?ASUTUS, ?KUUP1, ?KUUP2"));
    for (int inst : {1, 2}) {
        for (QDate month : {QDate(2024, 12, 1), QDate(2025, 1, 1)}) {
            st.setParam(u"ASUTUS", inst);
            st.setParam(u"KUUP1", month);
            st.setParam(u"KUUP2", month.addMonths(1));
            st.execute(tra);
            // ERR 0 means the report accepted the month. Otherwise ERRKAUP and ERRKUUP go into the
            // failure message.
            QVERIFY2(st.output(u"ERR").toInt() == 0,
                     qPrintable(st.output(u"ERRKAUP").toString() + u' ' + st.output(u"ERRKUUP").toString()));
        }
    }
}

void TestCreateDb::adminCreatesAndRefusesToOverwrite()
{
    TestDatabase db; // for its temporary directory
    // The test does not create the uus directory itself.
    const QString path = db.dir() + QStringLiteral("/uus/kelvo.gdb");
    QProcess p;
    p.start(QStringLiteral(KELVO_ADMIN), {QStringLiteral("createdb"), QStringLiteral("--demo"), path});
    // Also false if the program could not start or ran over two minutes, so the exit code is read
    // only after a real finish.
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QFile::exists(path));
    // Keeps the whole file in memory to compare after the refused second run. The QFile closes
    // when the lambda returns, before the next process starts.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    p.start(QStringLiteral(KELVO_ADMIN), {QStringLiteral("createdb"), path});
    QVERIFY(p.waitForFinished(120000));
    // The path now exists, so the command must fail, say so on standard error and leave each byte
    // as it was.
    QVERIFY(p.exitCode() != 0);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("on juba olemas")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);

    p.start(QStringLiteral(KELVO_ADMIN), {QStringLiteral("createdb")});
    QVERIFY(p.waitForFinished(120000));
    // A missing argument gives 2, apart from the 1 that a failed upgrade returns in the test
    // below.
    QCOMPARE(p.exitCode(), 2);
}

void TestCreateDb::adminUpgradesTheDatabaseOfKelvoIni()
{
    TestDatabase db; // its directory holds kelvo.ini naming its database
    db.attachment().detach(); // the embedded engine lets one process at a time have the file
    QProcess p;
    // The upgrade command gets no path; it finds the database through kelvo.ini in its working
    // directory.
    p.setWorkingDirectory(db.dir());
    p.start(QStringLiteral(KELVO_ADMIN), {QStringLiteral("upgrade")});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    // Attached again only after the process has ended and released the file; the old attachment
    // was detached above.
    db.attachment() = fb::Attachment::attach(db.databasePath());
    // list() joins all rows, so the exact text 301 also proves that the table holds a single
    // version.
    QCOMPARE(db.scalar(QStringLiteral("select list(ver) from version")).toString(), QStringLiteral("301"));

    // A database that is not there: the connection's own error, and a failing exit status.
    QFile::remove(db.dir() + QStringLiteral("/kelvo.ini"));
    QFile ini(db.dir() + QStringLiteral("/kelvo.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Database]\nPath=./data/puudub.gdb\n");
    // Writes the buffered text to disk before the next process reads it.
    ini.close();
    p.start(QStringLiteral(KELVO_ADMIN), {QStringLiteral("upgrade")});
    QVERIFY(p.waitForFinished(120000));
    // The process still has the working directory set above, so it reads the rewritten kelvo.ini.
    // The error text must name the file that could not be opened.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("puudub.gdb")));
}

QTEST_GUILESS_MAIN(TestCreateDb)
#include "tst_createdb.moc"

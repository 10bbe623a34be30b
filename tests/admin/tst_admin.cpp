// kelvo-admin as a user meets it: its arguments, good and bad, what it prints of stored names,
// and the backup of a database restored into one that prints the same reports.

#include "data/DemoData.h"
#include "platform/fb/Attachment.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/TestDatabase.h"
#include "tests/reports/SmallMonth.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>

#include <memory>

namespace {

// A file that cannot be opened reads as empty, so callers that compare contents must first make
// sure there is something in them.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names the report command takes. The backup test pairs its results by position in this list.
const QStringList kReports{"osturaport", "myykraport", "laoseis", "soojad", "tasumine", "koond"};

} // namespace

// The argument and stored-name tests share m_db, filled once in initTestCase(). The tests that
// replace the database, delete from it or count its rows each make their own, so they cannot
// disturb the shared one. Each test runs kelvo-admin as a separate process and judges it by exit
// code, output and the files it leaves.
class TestAdmin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_db.reset(); }
    void arguments_data();
    void arguments();
    void storedNamesReachTheTerminalHarmless();
    void backupRestoresTheSameReports();
    void orphanLinesRemovedOnlyWhenAsked();
    void calculateMakesTheOpeningBalanceFirst();
    void controlCharactersOfNamesBecomeSpaces();
    void filesOfChildrenForTheirOwnerOnly();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TestAdmin::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    reporttest::fillSmallMonth(*m_db);
    // An institution without a name is still found by its code; another one's name carries
    // control characters into the terminal.
    m_db->exec(QStringLiteral("insert into asutus (id, nimi) values (907, '')"));
    // The name holds an escape sequence that would clear a terminal's screen, and a bell at its
    // end. storedNamesReachTheTerminalHarmless() expects both control characters as spaces.
    m_db->exec(QStringLiteral("insert into asutus (id, nimi) values (908, ?)"), {QStringLiteral("Lasteaed\x1B[2J Punane\a")});
    // Foodstuffs whose name a spreadsheet would run, or that have none, bought in the month.
    m_db->exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (901, ?, '-kg')"), {QStringLiteral("=cmd|' /C calc'!A0\x01")});
    m_db->exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (902, '', 'kg')"));
    // The date puts the purchase in February 2024, the month the tests report on. The column hind
    // of the two lines below holds the sum of the line, not a unit price: 1 + 2 gives the 3 stored
    // here, and the second line, with quantity 2, is later reported with the sum 2,00.
    m_db->exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) "
                              "values (9001, 1, '2024-02-05', 'T-2', '@Firma', 0, 3)"));
    m_db->exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (9001, 901, 1, 1)"));
    m_db->exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (9001, 902, 2, 2)"));
    m_db->attachment().detach(); // kelvo-admin opens the file itself
}

void TestAdmin::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    // Exit 0: a line of the output. Otherwise the first line on stderr; exit 2 adds the usage.
    QTest::addColumn<QString>("message");

    const QStringList feb{"--institution", "1", "--month", "2024-02"};
    // These two helpers keep the rest of the command valid, so a row fails because of the one
    // value it varies.
    auto month = [](const QString& m) { return QStringList{"calculate", "--institution", "1", "--month", m}; };
    auto institution = [](const QString& i) { return QStringList{"calculate", "--institution", i, "--month", "2024-02"}; };

    // The message has to equal a whole output line, so the leading blanks and the inner spacing
    // count.
    QTest::newRow("help") << QStringList{"--help"} << 0 << "  kelvo-admin backup FAIL              teeb ./kelvo.ini andmebaasist varukoopia";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "kelvo-admin 3.01";
    QTest::newRow("upgrade") << QStringList{"upgrade"} << 0 << "Andmebaas ./data/kelvo.gdb on ajakohane.";
    QTest::newRow("opening balance") << QStringList{"opening-balance"} + feb << 0
                                     << "veebruar 2024: algsaldo on juba olemas.";
    // Nothing stands between the colon and the comma: the missing name is printed as it is and
    // does not stop the calculation.
    QTest::newRow("institution without a name") << institution("907") << 0 << "Toiduraha on arvutatud: , veebruar 2024.";
    // This row and the next are the outermost months accepted; their neighbours 2101-01 and
    // 1999-12 are among the refused ones below.
    QTest::newRow("last year offered") << month("2100-12") << 0 << "Toiduraha on arvutatud: Lasteaed Päikesekiir, detsember 2100.";
    QTest::newRow("first year offered") << month("2000-01") << 0 << "Toiduraha on arvutatud: Lasteaed Päikesekiir, jaanuar 2000.";

    // With no arguments there is no complaint, and the usage itself is the first line. arguments()
    // allows for this case separately.
    QTest::newRow("nothing") << QStringList{} << 2 << "Kasutus:";
    QTest::newRow("unknown command") << QStringList{"kassa"} << 2 << "kelvo-admin: Tundmatu käsk „kassa“.";
    // The help option counts only when it stands alone; with another word after it, it is treated
    // as an unknown command.
    QTest::newRow("help with more") << QStringList{"--help", "report"} << 2 << "kelvo-admin: Tundmatu käsk „--help“.";
    // The valid --csv comes before the misspelled option, so this row also shows that no file is
    // written before all options have been checked; arguments() looks for k.csv at its end.
    QTest::newRow("misspelled option") << QStringList{"report", "laoseis"} + feb + QStringList{"--csv", "k.csv", "--pfd", "k.pdf"}
                                       << 2 << "kelvo-admin: Tundmatu võti „--pfd“.";
    // The form with an equals sign is not split, so the message quotes the whole word as an
    // unknown option.
    QTest::newRow("option with =") << QStringList{"calculate", "--institution=1", "--month", "2024-02"} << 2
                                   << "kelvo-admin: Tundmatu võti „--institution=1“.";
    QTest::newRow("repeated option") << QStringList{"calculate", "--institution", "1", "--institution", "2", "--month", "2024-02"}
                                     << 2 << "kelvo-admin: Võti --institution on antud mitu korda.";
    QTest::newRow("repeated flag") << QStringList{"createdb", "--demo", "--demo", "x.gdb"} << 2
                                   << "kelvo-admin: Võti --demo on antud mitu korda.";
    QTest::newRow("value missing") << QStringList{"calculate", "--institution", "1", "--month"} << 2
                                   << "kelvo-admin: Võtmel --month puudub väärtus.";
    // A word that is itself an option is not taken as the value of the one before it; otherwise
    // the PDF would go to a file called --csv.
    QTest::newRow("option for a value") << QStringList{"report", "laoseis"} + feb + QStringList{"--pdf", "--csv", "k.csv"} << 2
                                        << "kelvo-admin: Võtmel --pdf puudub väärtus.";
    QTest::newRow("option required") << QStringList{"calculate", "--month", "2024-02"} << 2
                                     << "kelvo-admin: Võti --institution on kohustuslik.";
    QTest::newRow("word too many") << QStringList{"calculate"} + feb + QStringList{"lisa"} << 2
                                   << "kelvo-admin: Liigne argument „lisa“.";
    QTest::newRow("createdb without file") << QStringList{"createdb", "--demo"} << 2 << "kelvo-admin: Argumente on liiga vähe.";
    QTest::newRow("restore without database") << QStringList{"restore", "k.fbk"} << 2 << "kelvo-admin: Argumente on liiga vähe.";
    QTest::newRow("report without file") << QStringList{"report", "laoseis"} + feb << 2
                                         << "kelvo-admin: Anna --pdf või --csv või mõlemad.";
    // The two names differ as text but lead to the same file, so comparing the strings alone would
    // not catch it.
    QTest::newRow("report into one file twice") << QStringList{"report", "laoseis"} + feb + QStringList{"--pdf", "a", "--csv", "./a"}
                                                << 2 << "kelvo-admin: --pdf ja --csv on sama fail.";
    QTest::newRow("unknown report") << QStringList{"report", "kassa"} + feb + QStringList{"--pdf", "k.pdf"} << 2
                                    << "kelvo-admin: Tundmatu aruanne „kassa“.";
    const QString badMonth = QStringLiteral("kelvo-admin: Kuu „%1“ ei sobi: oodatakse AAAA-KK, aasta 2000–2100.");
    // Years and months just outside the range come first, then forms that differ from four digits,
    // a hyphen and two digits.
    for (const char* m : {"0000-01", "1999-12", "2101-01", "2024-13", "2024-00", "24-02", "2024-2-1", "2024/02", "-2024-02"})
        QTest::addRow("month %s", m) << month(QString::fromLatin1(m)) << 2 << badMonth.arg(QString::fromLatin1(m));
    // The line feed is shown as a space, which keeps the message on one line.
    QTest::newRow("month and a line feed") << month("2024-02\n") << 2 << badMonth.arg("2024-02 ");
    const QString badInstitution = QStringLiteral("kelvo-admin: Asutuse kood „%1“ ei sobi: oodatakse positiivset täisarvu.");
    // Stricter than the usual number parsing, which would accept a leading blank or plus. The long
    // number does not fit in 32 bits, and the last one is a digit outside ASCII, hence fromUtf8()
    // below.
    for (const char* i : {"0", "-1", "1x", " 1", "+1", "99999999999", "١"})
        QTest::addRow("institution %s", i) << institution(QString::fromUtf8(i)) << 2 << badInstitution.arg(QString::fromUtf8(i));

    QTest::newRow("user without a name") << QStringList{"--user"} << 2
                                         << "kelvo-admin: Võti --user vajab kasutajanime.";
    // As with the other options, a following option is not taken as the value, here the user's
    // name.
    QTest::newRow("user option for a name")
        << QStringList{"--user", "--help"} << 2 << "kelvo-admin: Võti --user vajab kasutajanime.";
    // Standard input is a pipe here: the password is never read from it unasked.
    QTest::newRow("password without a terminal")
        << QStringList{"--user", "KOKK1", "institutions"} << 2
        << "kelvo-admin: Parooli ei saa küsida: sisend ei ole terminal. Andke kasutaja ja parool muutujates ISC_USER "
           "ja ISC_PASSWORD.";
    // From here the arguments are well formed and the command itself fails: exit 1, with the
    // message alone and no usage.
    QTest::newRow("no such institution") << institution("99") << 1 << "Asutust 99 ei ole.";
    // A device node exists and can be opened, so the refusal has to come from looking at the kind
    // of file.
    QTest::newRow("report into a device") << QStringList{"report", "laoseis"} + feb + QStringList{"--csv", "/dev/full"} << 1
                                          << "/dev/full ei ole tavaline fail: aruannet sinna ei salvestata.";
}

void TestAdmin::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const AdminRun r = runAdmin(m_db->dir(), args);
    // On a wrong exit code, prints both output streams, since the code alone does not tell what
    // happened.
    QVERIFY2(r.code == code, qPrintable(QStringLiteral("exit %1\n%2%3").arg(r.code).arg(r.out, r.err)));
    if (code == 0) {
        // Looks for the line anywhere in the output, as a command may print others around it.
        QVERIFY2(r.out.split(u'\n').contains(message), qPrintable(r.out));
        // Nothing of the toolkit's own; the month's calculation asks its question, answered Yes.
        QVERIFY2(r.err.isEmpty() || r.err == QStringLiteral("Kas soovite toiduraha arvutada?\n"), qPrintable(r.err));
        return;
    }
    // A failed command leaves standard output empty; what it has to say goes to stderr.
    QCOMPARE(r.out, QString());
    QStringList lines = r.err.split(u'\n');
    // value(0) gives an empty string for an empty list, so silence on stderr shows up as a failed
    // comparison.
    QCOMPARE(lines.value(0), message);
    if (code == 2) {
        // Either the usage follows the complaint, or, for a call without arguments, it is the
        // first line. The next check looks at its last line, so a usage that was cut short fails
        // too.
        QVERIFY(r.err.contains(QStringLiteral("\nKasutus:\n")) || lines.value(0) == QStringLiteral("Kasutus:"));
        QVERIFY(r.err.endsWith(QStringLiteral("ID on asutuse kood, AAAA-KK kuu (aasta 2000–2100).\n")));
    } else {
        // Compares all of stderr, so a usage text or any other extra line after the message fails.
        QCOMPARE(r.err, message + u'\n');
    }
    // Some of the refused rows name k.csv as their output; none of them may have created it.
    QVERIFY(!QFile::exists(m_db->dir() + QStringLiteral("/k.csv")));
}

void TestAdmin::storedNamesReachTheTerminalHarmless()
{
    const AdminRun r = runAdmin(m_db->dir(), {"generate-days", "--institution", "908", "--month", "2024-02"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The escape character and the bell each became one space, while the printable rest of the
    // sequence, [2J, stays.
    QCOMPARE(r.out, QStringLiteral("Söögikorrad on genereeritud: Lasteaed [2J Punane , veebruar 2024.\n"));

    const QString csv = m_db->dir() + QStringLiteral("/ostud.csv");
    const AdminRun report = runAdmin(m_db->dir(), {"report", "osturaport", "--institution", "1", "--month", "2024-02", "--csv", csv});
    QVERIFY2(report.code == 0, qPrintable(report.err));
    const QStringList lines = QString::fromUtf8(contents(csv)).split(QStringLiteral("\r\n"));
    // A name starting with = and a unit starting with - get an apostrophe in front, so that a
    // spreadsheet takes them as text and not as formulas. The control character at the end of the
    // name is a space here too.
    QVERIFY2(lines.contains(QStringLiteral(";901;'=cmd|' /C calc'!A0 ;'-kg;1,00;1,00")), qPrintable(lines.join(u'\n')));
    // An empty name stays an empty field and does not shift the columns after it.
    QVERIFY(lines.contains(QStringLiteral(";902;;kg;2,00;2,00")));
}

void TestAdmin::backupRestoresTheSameReports()
{
    // A database of its own, because this test rewrites kelvo.ini and replaces the database file.
    TestDatabase db;
    reporttest::fillSmallMonth(db);
    db.attachment().detach();
    const QDir dir(db.dir());
    // The prefix keeps the two rounds in separate files, so the second cannot read what the first
    // one wrote.
    auto reportsOf = [&](const QString& prefix) {
        QList<QByteArray> csvs;
        for (const QString& name : kReports) {
            const QString csv = dir.filePath(prefix + name + QStringLiteral(".csv"));
            const AdminRun r = runAdmin(db.dir(), {"report", name, "--institution", "1", "--month", "2024-02", "--csv", csv});
            // Only warns, because the QtTest check macros return without a value and cannot be
            // used in a lambda that returns a list. A failed report shows up later through its
            // empty or different contents.
            if (r.code != 0)
                qWarning("%s: %s", qPrintable(name), qPrintable(r.err));
            csvs << contents(csv);
        }
        return csvs;
    };
    const QList<QByteArray> before = reportsOf(QStringLiteral("enne-"));
    // More than one line end means at least one line besides the first. Without this, two rounds
    // of empty files would compare as equal.
    for (const QByteArray& csv : before)
        QVERIFY(csv.count("\r\n") > 1);

    AdminRun r = runAdmin(db.dir(), {"backup", "kopia.fbk"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("Andmebaasist ./data/kelvo.gdb on tehtud varukoopia kopia.fbk.\n"));
    // The wildcard would also find a temporary or partial file left beside the backup under a
    // longer name.
    QCOMPARE(dir.entryList({QStringLiteral("kopia.fbk*")}, QDir::Files | QDir::Hidden), QStringList{"kopia.fbk"});

    // Never over a database that is there, unless told to.
    const QByteArray original = contents(db.databasePath());
    r = runAdmin(db.dir(), {"restore", "kopia.fbk", "data/kelvo.gdb"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("Andmebaas data/kelvo.gdb on juba olemas; selle asendamiseks lisage --force.\n"));
    QVERIFY(contents(db.databasePath()) == original);
    // A backup that does not exist must not leave a new, empty database behind.
    r = runAdmin(db.dir(), {"restore", "puudub.fbk", "uus.gdb"});
    QCOMPARE(r.code, 1);
    QVERIFY(!dir.exists(QStringLiteral("uus.gdb")));

    r = runAdmin(db.dir(), {"restore", "kopia.fbk", "taastatud.gdb"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Points kelvo-admin at the restored database. Without this the second round would read the
    // original again and the comparison would prove nothing.
    QFile ini(dir.filePath(QStringLiteral("kelvo.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Database]\nServer=\nPath=./taastatud.gdb\nProtocol=0\n");
    // Closing writes the buffered text out before the next process reads the file.
    ini.close();
    const QList<QByteArray> after = reportsOf(QStringLiteral("parast-"));
    for (qsizetype i = 0; i < kReports.size(); ++i)
        QVERIFY2(after[i] == before[i], qPrintable(kReports[i]));

    // The same target as in the refused restore above, now with --force.
    r = runAdmin(db.dir(), {"restore", "--force", "kopia.fbk", "data/kelvo.gdb"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The first check finds no file of that name beside the data folder, the second nothing but
    // the database inside it, so the replacement left no stray copies in either place.
    QCOMPARE(dir.entryList({QStringLiteral("kelvo.gdb*")}, QDir::Files | QDir::Hidden, QDir::Name).size(), 0);
    QCOMPARE(QDir(dir.filePath("data")).entryList(QDir::Files | QDir::Hidden), QStringList{"kelvo.gdb"});
}

// Creates an application object without a GUI, so the tests need no display. The class is already
// complete here; the slots defined below are found when linking.
QTEST_GUILESS_MAIN(TestAdmin)
void TestAdmin::orphanLinesRemovedOnlyWhenAsked()
{
    TestDatabase db;
    // Left by an earlier version: two purchase lines and a menu line without their document.
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed')"));
    db.exec(QStringLiteral("insert into kaup (id, nimi) values (12, 'Piim')"));
    db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (1, 1, '2024-03-04', 0)"));
    // The one line whose document exists. It must survive the deletion, which the count of 1 at
    // the end confirms.
    db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (1, 12, 1, 1)"));
    // Documents 70 and 80 do not exist and the third line has none at all. These inserts need
    // tables without the foreign keys that the last query of this test looks for.
    db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (70, 12, 2.5, 3.1)"));
    db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (null, 12, 1, 2)"));
    db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2) values (80, 12, 1, 2)"));
    db.attachment().detach();

    const QStringList march{"--institution", "1", "--month", "2024-03"};
    // Reconciling reports the stray lines by kind and names the command that removes them, but
    // leaves them in place: the listing below still finds all three.
    AdminRun r = runAdmin(db.dir(), QStringList{"reconcile"} + march);
    QVERIFY2(r.out.contains(QStringLiteral("Andmebaasis on dokumendita ridu: ostudokumendi ridu 2, menüülehe ridu 1 "
                                           "(eemaldamiseks: kelvo-admin orphan-lines --delete).")),
             qPrintable(r.out));
    r = runAdmin(db.dir(), {"orphan-lines"});
    // Finding stray lines gives exit 1 although the listing itself worked; once they are gone the
    // same command gives 0.
    QCOMPARE(r.code, 1);
    // A line without a document number shows a hyphen there. The menu line adds its two
    // quantities, 1 + 2 = 3,000, and has a hyphen for the sum.
    QCOMPARE(r.out, QStringLiteral("Dokumendita read (liik, dokument, toiduaine, kogus, summa):\n"
                                   "  ost - 12 Piim 1,000 2,00\n"
                                   "  ost 70 12 Piim 2,500 3,10\n"
                                   "  menüü 80 12 Piim 3,000 -\n"
                                   "Ridade kustutamiseks andke käsk uuesti võtmega --delete.\n"));
    r = runAdmin(db.dir(), {"orphan-lines", "--delete"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The text ends in a line feed, so the last section is empty and -3 selects the last two
    // lines. What is printed before them is not compared.
    QCOMPARE(r.out.section(u'\n', -3), QStringLiteral("Kustutatud: ostudokumendi ridu 2, menüülehe ridu 1.\n"
                                                       "Read on nüüdsest seotud oma dokumendiga.\n"));
    r = runAdmin(db.dir(), {"orphan-lines"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("Dokumendita ridu ei ole.\n"));

    // The test let go of the database so that kelvo-admin could open it, and needs a new
    // attachment to query it directly.
    db.attachment() = fb::Attachment::attach(db.databasePath());
    // Only the line of document 1 is left, and the query after this one finds both foreign keys in
    // place.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from ost_d")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from rdb$relation_constraints "
                                      "where rdb$constraint_name in ('FK_OST_D_MASTER', 'FK_MYYK_D_MASTER')"))
                 .toInt(),
             2);
}

void TestAdmin::calculateMakesTheOpeningBalanceFirst()
{
    // The sample kindergarten's December 2026 has no opening balance; November ended with stock.
    TestDatabase db;
    // The date puts the sample data in December 2026, the month calculated below.
    demo::fill(db.attachment(), QDate(2026, 12, 14));
    db.attachment().detach();
    const QStringList december{"--institution", "1", "--month", "2026-12"};
    // Generates the meals of the month first, so that the calculation after it has eating days to
    // charge for.
    AdminRun r = runAdmin(db.dir(), QStringList{"generate-days"} + december);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = runAdmin(db.dir(), QStringList{"calculate"} + december);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // kelvo-admin answers Yes to its questions: the opening balance first, then the fees.
    QCOMPARE(r.err, QStringLiteral("Kuu detsember 2026 algsaldo puudub, kuigi eelmise kuu (november 2026) lõpus oli laos "
                                   "toiduaineid: see laoseis jääb arvestusest välja. Kas arvutada enne toiduraha kuu "
                                   "algsaldo?\nKas soovite toiduraha arvutada?\n"));
    db.attachment() = fb::Attachment::attach(db.databasePath());
    // The opening balance is a purchase document dated the first of the month with laojaak other
    // than 0; ordinary purchases in these tests have 0. Exactly one must have been made.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from ost_m where asutusid = 1 and kuup = '2026-12-01' "
                                      "and laojaak <> 0"))
                 .toInt(),
             1);
    // Joined through the children, because the fee rows are tied to an institution only that way.
    // The total shows that the fees were calculated after the second question, not just the
    // balance after the first.
    QCOMPARE(db.scalar(QStringLiteral("select sum(t.tasu) from tasu t join laps l on l.id = t.lapsid "
                                      "where l.asutusid = 1 and t.kuup = '2026-12-01'"))
                 .toDouble(),
             807.92);
    // The month now has its opening balance, so reconciling must no longer report it as missing.
    r = runAdmin(db.dir(), QStringList{"reconcile"} + december);
    QVERIFY2(!r.out.contains(QStringLiteral("algsaldo puudub")), qPrintable(r.out));
}

// A stored name cannot end kelvo-admin's line or start one of its own: every control character,
// C0, DEL and C1, is a space.
void TestAdmin::controlCharactersOfNamesBecomeSpaces()
{
    TestDatabase db;
    // Holds a line feed, a carriage return with a tab, and five control characters in a row
    // between the A and the exclamation mark.
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (5, ?)"),
            {QStringLiteral("Lasteaed\nPunane\r\tA\x01\x1F\x7F\u0081\u009D!")});
    db.attachment().detach();
    // Each control character gives one space and runs are not shortened: one space, then two, then
    // five.
    const QString shown = QStringLiteral("Lasteaed Punane  A     !");

    AdminRun r = runAdmin(db.dir(), {"institutions"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The list, the meal generation and the closing of a month each print the name, so each is
    // checked for the same text.
    QCOMPARE(r.out, QStringLiteral("    ID  Sööjaid  Nimi\n     5        0  %1\n").arg(shown));
    r = runAdmin(db.dir(), {"generate-days", "--institution", "5", "--month", "2024-02"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("Söögikorrad on genereeritud: %1, veebruar 2024.\n").arg(shown));
    r = runAdmin(db.dir(), {"close-month", "--institution", "5", "--month", "2024-02"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Takes the last full line, as the text ends in a line feed; closing may print other lines
    // before it.
    QCOMPARE(r.out.section(u'\n', -2), QStringLiteral("Kuu on suletud: %1, veebruar 2024.\n").arg(shown));
}

// What kelvo-admin writes of children's data is its owner's only, whatever the umask; a file
// that was there loses the others' rights too.
void TestAdmin::filesOfChildrenForTheirOwnerOnly()
{
    TestDatabase db;
    reporttest::fillSmallMonth(db);
    db.attachment().detach();
    const QDir dir(db.dir());
    // An existing file that group and others may read and its owner may also execute, mode 0744.
    // The third command below writes over it.
    QFile old(dir.filePath(QStringLiteral("vana.csv")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                               | QFileDevice::ReadOther | QFileDevice::ExeOwner));
    // Under mask 022 a file created in the ordinary way gets mode 0644 and others can read it, so
    // the checks below pass only if kelvo-admin narrows the rights itself. The processes started
    // here inherit the mask.
    const mode_t mask = ::umask(022);
    // Puts the old mask back even when a failed check leaves the test early.
    const auto restore = qScopeGuard([&] { ::umask(mask); });
    const QStringList month{"--institution", "1", "--month", "2024-02"};
    // Covers a new database, PDF and CSV files written in one run, a CSV over an existing file,
    // and the statements.
    const QList<QStringList> runs{
        {"createdb", "--demo", "uus.gdb"},
        QStringList{"report", "tasumine", "--pdf", "tasu.pdf", "--csv", "tasu.csv"} + month,
        QStringList{"report", "koond", "--csv", "vana.csv"} + month,
        QStringList{"statements", "--pdf", "teatised.pdf"} + month,
    };
    for (const QStringList& args : runs) {
        const AdminRun r = runAdmin(db.dir(), args);
        QVERIFY2(r.code == 0, qPrintable(args.join(u' ') + u'\n' + r.err));
    }
    // Qt reports the rights of the owner and of the current user separately. The tests own these
    // files, so both sets are expected.
    const auto ownerOnly
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    for (const char* file : {"uus.gdb", "tasu.pdf", "tasu.csv", "teatised.pdf"})
        QVERIFY2(QFile::permissions(dir.filePath(QString::fromLatin1(file))) == ownerOnly, file);
    // Group and others lost their rights, while the owner's execute bit was kept: 0744 became
    // 0700.
    QCOMPARE(QFile::permissions(dir.filePath(QStringLiteral("vana.csv"))),
             ownerOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

#include "tst_admin.moc"

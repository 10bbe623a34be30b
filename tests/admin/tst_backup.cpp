// kelvo-admin backup and restore as a nightly job meets them: Estonian letters in the folder and
// the password, a job interrupted at each of its stages (the last good backup and the database in
// place stay as they were, and what the interrupted job left is gone after the next run), and a
// restore that would reopen closed months says so before it replaces anything. Run on the
// embedded engine and, by scripts/test-server.sh, through a server.

#include "data/SchemaSteps.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What interrupted jobs leave beside their targets.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*pooleli*")}, QDir::Files | QDir::Hidden);
}

// One statement on a database of the test's own, committed; the first value of its first row.
QVariant run(fb::Attachment& a, const QString& sql)
{
    fb::Transaction t(a);
    fb::Statement st(t, sql);
    QVariant value;
    if (st.kind() == fb::StatementKind::Select) {
        fb::Cursor c = st.open(t);
        if (c.next())
            value = c.value(0);
    } else {
        st.execute(t);
    }
    t.commit();
    return value;
}

QProcessEnvironment fault(const QString& stage)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("KELVO_TEST_FAULT"), stage);
    return env;
}

QString institutionName(TestDatabase& db)
{
    db.attachment() = fb::Attachment::attach(db.databasePath());
    const QString name = db.scalar(QStringLiteral("select nimi from asutus where id = 1")).toString();
    db.attachment().detach();
    return name;
}

void setInstitutionName(TestDatabase& db, const QString& name)
{
    if (!db.attachment().isConnected())
        db.attachment() = fb::Attachment::attach(db.databasePath());
    db.exec(QStringLiteral("update or insert into asutus (id, nimi) values (1, ?) matching (id)"), {name});
    db.attachment().detach();
}

void addStages(const QStringList& stages)
{
    QTest::addColumn<QString>("fault");
    for (const QString& stage : stages) {
        for (const char* how : {"error", "kill"})
            QTest::addRow("%s %s", qPrintable(stage), how) << stage + u':' + QLatin1String(how);
    }
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void estonianLettersInFolderAndPassword();
    void backupInterrupted_data() { addStages({"backup-start", "backup-stream", "backup-finish", "backup-rename"}); }
    void backupInterrupted();
    void restoreInterrupted_data() { addStages({"restore-start", "restore-stream", "restore-rename"}); }
    void restoreInterrupted();
    void restoreNamesTheClosingsTheBackupLacks();
};

// kelvo-admin is killed here with the embedded engine's shared locks in hand: this suite and its
// processes keep a lock folder of their own, so that the suites beside it are not held up.
void TestBackup::initTestCase()
{
    static QTemporaryDir locks;
    QVERIFY(locks.isValid());
    qputenv("FIREBIRD_LOCK", QFile::encodeName(locks.path()));
}

void TestBackup::estonianLettersInFolderAndPassword()
{
    TestDatabase db;
    const QString password = QStringLiteral("Pääsuke-õ1");
    fb::Credentials credentials = fb::Credentials::fromEnvironment();
    if (TestDatabase::server().isEmpty()) {
        credentials.password = password; // the embedded engine checks none, but it must pass intact
    } else {
        // A user of the server with that password, owner of the database it backs up.
        db.exec(QStringLiteral("create or alter user KOKK password '%1' using plugin Srp").arg(password));
        db.exec(QStringLiteral("grant create database to user KOKK"));
        credentials = {QStringLiteral("KOKK"), password};
    }
    db.attachment().detach();
    const QDir dir(db.dir());
    QVERIFY(dir.mkpath(QStringLiteral("tööd")));
    const QString database = dir.filePath(QStringLiteral("tööd/köök.gdb"));
    fb::CreateOptions options;
    options.forcedWrites = false;
    {
        fb::Attachment a = fb::Attachment::create(TestDatabase::connectionName(database), options, credentials);
        run(a, QStringLiteral("create table ROOG (NIMI varchar(40))"));
        run(a, QStringLiteral("insert into roog (nimi) values ('Õunakook')"));
        a.detach();
    }
    QFile ini(dir.filePath(QStringLiteral("kelvo.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[Database]\nServer=%1\nPath=%2\nProtocol=%3\n")
                  .arg(TestDatabase::server(), database, TestDatabase::server().isEmpty() ? "0" : "2")
                  .toUtf8());
    ini.close();
    QProcessEnvironment env;
    env.insert(QStringLiteral("ISC_USER"), credentials.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), credentials.password);

    // Readable by its owner only, whatever the umask.
    const mode_t umask = ::umask(0);
    AdminRun r = runAdmin(db.dir(), {"backup", "tööd/kopia.fbk"}, env);
    ::umask(umask);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(QFile::permissions(dir.filePath(QStringLiteral("tööd/kopia.fbk"))),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    const QString restored = dir.filePath(QStringLiteral("tööd/taastatud.gdb"));
    ::umask(0);
    r = runAdmin(db.dir(), {"restore", "tööd/kopia.fbk", restored}, env);
    ::umask(umask);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    if (TestDatabase::server().isEmpty()) // a server's file is made by the server as its own user
        QCOMPARE(QFile::permissions(restored),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    fb::Attachment a = fb::Attachment::attach(TestDatabase::connectionName(restored), credentials);
    QCOMPARE(run(a, QStringLiteral("select nimi from roog")).toString(), QStringLiteral("Õunakook"));
    a.detach();
    QCOMPARE(leftovers(dir.filePath(QStringLiteral("tööd"))), QStringList());
}

void TestBackup::backupInterrupted()
{
    QFETCH(QString, fault);
    TestDatabase db;
    setInstitutionName(db, QStringLiteral("Eilne"));
    const QString backup = QDir(db.dir()).filePath(QStringLiteral("kopia.fbk"));
    AdminRun r = runAdmin(db.dir(), {"backup", "kopia.fbk"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QByteArray good = contents(backup);
    QVERIFY(!good.isEmpty());

    setInstitutionName(db, QStringLiteral("Tänane"));
    r = runAdmin(db.dir(), {"backup", "kopia.fbk"}, ::fault(fault));
    QVERIFY2(r.code != 0, qPrintable(r.out));
    QVERIFY(contents(backup) == good);
    if (fault.endsWith(QStringLiteral(":error"))) {
        QCOMPARE(r.err, QStringLiteral("Töö katkestati (%1).\n").arg(fault.section(u':', 0, 0)));
        QCOMPARE(leftovers(db.dir()), QStringList());
    }

    // The next night's run clears what a killed one left.
    r = runAdmin(db.dir(), {"backup", "homme.fbk"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(leftovers(db.dir()), QStringList());
    QVERIFY(contents(backup) == good);
}

void TestBackup::restoreInterrupted()
{
    QFETCH(QString, fault);
    TestDatabase db;
    setInstitutionName(db, QStringLiteral("Varukoopias"));
    AdminRun r = runAdmin(db.dir(), {"backup", "kopia.fbk"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    setInstitutionName(db, QStringLiteral("Praegune"));

    r = runAdmin(db.dir(), {"restore", "--force", "kopia.fbk", db.localPath()}, ::fault(fault));
    QVERIFY2(r.code != 0, qPrintable(r.out));
    QCOMPARE(institutionName(db), QStringLiteral("Praegune"));
    const QString folder = QFileInfo(db.localPath()).absolutePath();
    if (fault.endsWith(QStringLiteral(":error")))
        QCOMPARE(leftovers(folder), QStringList());

    // The next restore clears what a killed one left; the database in place is still the same.
    r = runAdmin(db.dir(), {"restore", "kopia.fbk", QDir(folder).filePath(QStringLiteral("proov.gdb"))});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(leftovers(folder), QStringList());
    QCOMPARE(institutionName(db), QStringLiteral("Praegune"));
}

void TestBackup::restoreNamesTheClosingsTheBackupLacks()
{
    TestDatabase db;
    schema::runSteps(db.attachment());
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed Õunake')"));
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Kool')"));
    db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2024-01-01')"));
    db.attachment().detach();
    AdminRun r = runAdmin(db.dir(), {"backup", "kopia.fbk"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    db.attachment() = fb::Attachment::attach(db.databasePath());
    for (const char* closing : {"(1, '2024-02-01')", "(2, '2024-01-01')"})
        db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values %1").arg(QLatin1String(closing)));
    db.attachment().detach();

    const QString lacking = QStringLiteral("Varukoopias kopia.fbk puuduvad kuude sulgemised, mis andmebaasis %1 on; "
                                           "pärast taastamist on need kuud avatud:\n"
                                           "  Lasteaed Õunake (1): veebruar 2024\n"
                                           "  Kool (2): jaanuar 2024\n")
                                .arg(db.localPath());
    // Said before anything is replaced: the run stopped just before the rename has said it.
    r = runAdmin(db.dir(), {"restore", "--force", "kopia.fbk", db.localPath()},
                 fault(QStringLiteral("restore-rename:error")));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, lacking);
    db.attachment() = fb::Attachment::attach(db.databasePath());
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from suletud_kuu")).toInt(), 3);
    db.attachment().detach();

    r = runAdmin(db.dir(), {"restore", "--force", "kopia.fbk", db.localPath()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out,
             lacking + QStringLiteral("Varukoopiast kopia.fbk on taastatud andmebaas %1.\n").arg(db.localPath()));
    db.attachment() = fb::Attachment::attach(db.databasePath());
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from suletud_kuu")).toInt(), 1);

    // Without --force the database in place is refused at once, as before.
    db.attachment().detach();
    r = runAdmin(db.dir(), {"restore", "kopia.fbk", db.localPath()});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err,
             QStringLiteral("Andmebaas %1 on juba olemas; selle asendamiseks lisage --force.\n").arg(db.localPath()));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"

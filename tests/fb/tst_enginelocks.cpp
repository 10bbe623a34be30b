// The embedded engine's locks: this process's own lock folder, and kelvo-admin facing an engine
// lock that another process holds and never releases (a process stopped while holding it).

#include "platform/fb/EngineLocks.h"
#include "platform/fb/Service.h"
#include "tests/fixtures/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process that takes the engine's start-up lock of a lock folder and stops itself with
// SIGSTOP while holding it: the lock stays taken until the child is killed.
class StoppedHolder {
public:
    explicit StoppedHolder(const QString& file)
    {
        const QByteArray name = QFile::encodeName(file);
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = open(name.constData(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                _exit(2);
            raise(SIGSTOP);
            _exit(0);
        }
        int status = 0;
        m_stopped = m_pid > 0 && waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }
    ~StoppedHolder()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    StoppedHolder(const StoppedHolder&) = delete;
    StoppedHolder& operator=(const StoppedHolder&) = delete;

    bool stopped() const { return m_stopped; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_stopped = false;
};

// The process waits for a whole-file lock on the file (a "->" line of /proc/locks).
bool waitsForLock(qint64 pid, const QString& file)
{
    struct stat st { };
    if (stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(qulonglong(st.st_ino)) + ' ';
    for (const QByteArray& line : locks.readAll().split('\n'))
        if (line.contains("->") && line.contains(inode) && line.simplified().split(' ').value(5).toLongLong() == pid)
            return true;
    return false;
}

} // namespace

class TestEngineLocks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ownLockFolder();
    void engineThreadsAreNoStuckLock();
    void lockHeldByStoppedProcess_data();
    void lockHeldByStoppedProcess();
};

void TestEngineLocks::initTestCase()
{
    // As a user starts the program: no lock folder chosen in the environment.
    qunsetenv("FIREBIRD_LOCK");
}

// The engine's lock files of this process lie in the user's own folder, readable by no one else,
// not in the folder every user and the Firebird service share.
void TestEngineLocks::ownLockFolder()
{
    TestDatabase db;
    QVERIFY(db.attachment().isConnected());
    const QString own = QStringLiteral("/tmp/kelvo-firebird-%1").arg(geteuid());
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QStringList lockFiles;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/fb12_trace") || line.contains("/fb_lock_"))
            lockFiles << QString::fromLocal8Bit(line.mid(line.indexOf('/')));
    QVERIFY(!lockFiles.isEmpty());
    for (const QString& file : std::as_const(lockFiles))
        QCOMPARE(QFileInfo(file).absolutePath(), own);
    struct stat st { };
    QCOMPARE(lstat(QFile::encodeName(own).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_uid, geteuid());
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

// After a restore the engine keeps threads waiting in its lock files for as long as the process
// lives (the user mapping's listener); those are no lock held by another process.
void TestEngineLocks::engineThreadsAreNoStuckLock()
{
    TestDatabase db;
    db.attachment().detach();
    if (!TestDatabase::server().isEmpty())
        QSKIP("the embedded engine's threads only");
    QByteArray backup;
    fb::backupDatabase(QStringLiteral("service_mgr"), db.localPath(),
                       [&](const char* data, qint64 size) { backup.append(data, size); });
    QVERIFY(!backup.isEmpty());
    qint64 at = 0;
    fb::restoreDatabase(
        QStringLiteral("service_mgr"),
        [&](char* buffer, qint64 size) {
            const qint64 n = std::min(size, qint64(backup.size()) - at);
            std::memcpy(buffer, backup.constData() + at, size_t(n));
            at += n;
            return n;
        },
        db.dir() + QStringLiteral("/proov.gdb"), false);
    QCOMPARE(fb::engineLockWaits(), QStringList());
}

void TestEngineLocks::lockHeldByStoppedProcess_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("bound");
    QTest::addColumn<bool>("terminate");
    QTest::addColumn<bool>("namesDatabase");
    QTest::newRow("opening the database") << QStringList{"institutions"} << 1 << false << true;
    QTest::newRow("backup") << QStringList{"backup", "uus.fbk"} << 1 << false << false;
    QTest::newRow("restore") << QStringList{"restore", "kopia.fbk", "uus.gdb"} << 1 << false << false;
    QTest::newRow("no bound, SIGTERM") << QStringList{"institutions"} << 0 << true << true;
}

// kelvo-admin says that the database is locked by another process, names the lock file and the
// process holding it, and ends with status 1, instead of waiting for good.
void TestEngineLocks::lockHeldByStoppedProcess()
{
    QFETCH(QStringList, args);
    QFETCH(int, bound);
    QFETCH(bool, terminate);
    QFETCH(bool, namesDatabase);

    TestDatabase db;
    db.attachment().detach(); // kelvo-admin opens the file itself
    QFile ini(db.dir() + QStringLiteral("/kelvo.ini"));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write(QStringLiteral("EngineLockWait=%1\n").arg(bound).toLatin1());
    ini.close();
    QTemporaryDir lockFolder; // killed and stopped processes keep to a lock folder of their own
    QVERIFY(lockFolder.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder.path());

    // Without a holder the same bound lets whole jobs through: the engine's own threads that wait
    // in the lock files for as long as the process lives are no stuck lock.
    QProcess admin;
    admin.setProcessEnvironment(env);
    admin.setWorkingDirectory(db.dir());
    for (const QStringList& job :
         {QStringList{"backup", "kopia.fbk"}, QStringList{"restore", "kopia.fbk", "proov.gdb"}}) {
        admin.start(QStringLiteral(KELVO_ADMIN), job);
        QVERIFY(admin.waitForFinished(120000));
        QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());
    }

    const QString lockFile = lockFolder.filePath(QStringLiteral("fb_init"));
    StoppedHolder holder(lockFile);
    QVERIFY(holder.stopped());

    admin.start(QStringLiteral(KELVO_ADMIN), args);
    QVERIFY(admin.waitForStarted());
    if (terminate) {
        QTRY_VERIFY_WITH_TIMEOUT(waitsForLock(admin.processId(), lockFile), 60000);
        kill(pid_t(admin.processId()), SIGTERM);
    }
    if (!admin.waitForFinished(30000)) {
        admin.kill();
        admin.waitForFinished();
        QFAIL("kelvo-admin still waited for the lock");
    }
    const QString err = QString::fromUtf8(admin.readAllStandardError());
    QCOMPARE(admin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(admin.exitCode(), 1);
    QVERIFY2(err.startsWith(QStringLiteral("Andmebaas on teise protsessi poolt lukus: ")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("lukufail ") + lockFile), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("lukku hoiab protsess %1").arg(holder.pid())), qPrintable(err));
    QCOMPARE(err.contains(QStringLiteral("andmebaas ./data/kelvo.gdb")), namesDatabase);
    QVERIFY(!QFile::exists(db.dir() + QStringLiteral("/uus.gdb")));
    QVERIFY(!QFile::exists(db.dir() + QStringLiteral("/uus.fbk")));
}

QTEST_GUILESS_MAIN(TestEngineLocks)
#include "tst_enginelocks.moc"

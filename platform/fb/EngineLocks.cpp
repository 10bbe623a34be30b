#include "platform/fb/EngineLocks.h"

#include "platform/fb/Client.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fb {

namespace {

using Clock = std::chrono::steady_clock;

struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int waitSeconds = 30;
    std::function<void(const QString&)> report;
    bool (*interruptPending)() = nullptr;
    QString database;
    QString lockFolder;
};

// Never destroyed: the watchdog thread runs until the process ends.
State& state()
{
    static State* s = new State;
    return *s;
}

// Plain system calls: the watchdog may run while the process's statics are being torn down.
QByteArray readProc(const QString& path)
{
    QByteArray data;
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return data;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        data.append(buf, n);
    close(fd);
    return data;
}

QString linkTarget(const QString& path)
{
    char buf[4096];
    const ssize_t n = readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    return n > 0 ? QFile::decodeName(QByteArray(buf, n)) : QString();
}

QStringList entries(const QString& dir)
{
    QStringList names;
    if (DIR* d = opendir(QFile::encodeName(dir).constData())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names << QFile::decodeName(e->d_name);
        closedir(d);
    }
    return names;
}

// Only the Super architecture opens a database file exclusively (the file itself is locked), so
// that processes with different lock folders cannot both work on it; the shared ones coordinate
// through the lock folder alone and must keep the installation's. The engine's own reading of
// firebird.conf would fix its lock folder before ours is set, so the file is read here.
bool exclusiveArchitecture(Firebird::IMaster* master)
{
    const QString root = QFile::decodeName(master->getConfigManager()->getRootDirectory());
    QString mode;
    for (const QByteArray& raw : readProc(QDir(root).filePath(QStringLiteral("firebird.conf"))).split('\n')) {
        const QString line = QString::fromLatin1(raw.left(raw.indexOf('#'))).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(u"ServerMode", Qt::CaseInsensitive) == 0) {
            mode = line.mid(eq + 1).trimmed();
            break;
        }
    }
    // Unset, it is the engine's default: Super.
    return mode.isEmpty() || mode.compare(u"Super", Qt::CaseInsensitive) == 0
           || mode.compare(u"ThreadedDedicated", Qt::CaseInsensitive) == 0;
}

// One folder per user, the same for the program, kelvo-admin and cron; made by the user and
// readable by no one else. Anything else found at the name (another owner, a link) is not used.
QString ownLockFolder()
{
    const QByteArray path = QByteArrayLiteral("/tmp/kelvo-firebird-") + QByteArray::number(uint(geteuid()));
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st { };
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return {};
    if ((st.st_mode & 0777) != 0700 && chmod(path.constData(), 0700) != 0)
        return {};
    return QString::fromLocal8Bit(path);
}

QString processName(long pid)
{
    const QByteArray comm = readProc(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed();
    return comm.isEmpty() ? QStringLiteral("%1").arg(pid)
                          : QStringLiteral("%1 (%2)").arg(pid).arg(QString::fromLocal8Bit(comm));
}

// Processes other than this one that hold a lock on the file (/proc/locks) or have it open.
void findHolders(const QString& path, QStringList& lockers, QStringList& openers)
{
    struct stat st { };
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    const QByteArray id = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':'
                          + QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':'
                          + QByteArray::number(qulonglong(st.st_ino));
    const long self = long(getpid());
    for (const QByteArray& line : readProc(QStringLiteral("/proc/locks")).split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE pid maj:min:inode 0 EOF"; a waiter has "->" after the number.
        // A shared lock only says that the process has the file mapped.
        if (f.size() < 6 || f.at(1) == "->" || f.at(3) != "WRITE" || f.at(5) != id)
            continue;
        const long pid = f.at(4).toLong();
        if (pid != self && !lockers.contains(processName(pid)))
            lockers << processName(pid);
    }
    for (const QString& p : entries(QStringLiteral("/proc"))) {
        bool number = false;
        const long pid = p.toLong(&number);
        if (!number || pid == self)
            continue;
        const QString fdDir = QStringLiteral("/proc/%1/fd").arg(p);
        for (const QString& fd : entries(fdDir))
            if (linkTarget(fdDir + u'/' + fd) == path) {
                openers << processName(pid);
                break;
            }
    }
}

// The engine's files that only its own short steps lock (start-up, trace sessions, user
// mapping, monitoring); waits on the lock and event tables are waits for other transactions and
// have bounds of their own.
bool isShortLockFile(const QString& path, const QString& folder)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString dir = path.left(slash);
    const QString name = path.mid(slash + 1);
    char real[PATH_MAX];
    const bool inFolder
        = dir == folder || (realpath(QFile::encodeName(folder).constData(), real) && dir == QFile::decodeName(real));
    return slash > 0 && inFolder && name.startsWith(u"fb") && !name.startsWith(u"fb_lock_")
           && !name.startsWith(u"fb_event_");
}

// The file of the engine's lock folder a blocked thread waits on, if it waits on one.
QString lockFileOf(long syscallNumber, unsigned long long arg, const QString& folder, long* ownerTid)
{
    if (syscallNumber == SYS_flock) {
        const QString target = linkTarget(QStringLiteral("/proc/self/fd/%1").arg(arg));
        return isShortLockFile(target, folder) ? target : QString();
    }
    if (syscallNumber != SYS_futex)
        return {};
    for (const QByteArray& line : readProc(QStringLiteral("/proc/self/maps")).split('\n')) {
        // "start-end perms offset dev inode path"
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6)
            continue;
        const QList<QByteArray> range = f.at(0).split('-');
        const unsigned long long from = range.value(0).toULongLong(nullptr, 16);
        const unsigned long long to = range.value(1).toULongLong(nullptr, 16);
        if (arg < from || arg >= to)
            continue;
        const QString path = QFile::decodeName(f.mid(5).join(' '));
        if (!isShortLockFile(path, folder) || arg % 4 != 0 || arg + 20 > to)
            return {};
        // Only a wait for a process-shared mutex of the C library counts: its lock word says taken
        // (1, or 2 with waiters), then come the count, the owner's thread and the kind with the
        // process-shared bit. The engine's listener threads wait on condition variables there
        // for as long as the process lives.
        const auto word = [arg](unsigned offset) { return *reinterpret_cast<const volatile int*>(arg + offset); };
        const int kind = word(16);
        if ((word(0) != 1 && word(0) != 2) || !(kind & 128) || (kind & 0x7f) > 3)
            return {};
        if (ownerTid)
            *ownerTid = word(8);
        return path;
    }
    return {};
}

QString reportText(const QString& file, long ownerTid, int waited)
{
    QStringList parts;
    const QString database = [] {
        std::lock_guard lock(state().mutex);
        return state().database;
    }();
    if (!database.isEmpty())
        parts << QStringLiteral("andmebaas %1").arg(database);
    parts << QStringLiteral("andmebaasimootori lukufail %1").arg(file);
    QStringList lockers, openers;
    findHolders(file, lockers, openers);
    if (ownerTid > 0 && lockers.isEmpty()) {
        const QByteArray status = readProc(QStringLiteral("/proc/%1/status").arg(ownerTid));
        const qsizetype at = status.indexOf("\nTgid:");
        if (at >= 0)
            lockers << processName(status.mid(at + 6, status.indexOf('\n', at + 1) - at - 6).trimmed().toLong());
        else
            parts << QStringLiteral("lukku hoidnud protsess %1 on lõppenud seda vabastamata").arg(ownerTid);
    }
    for (const QString& l : lockers)
        openers.removeAll(l);
    if (!lockers.isEmpty())
        parts << QStringLiteral("lukku hoiab protsess %1").arg(lockers.join(QStringLiteral(", ")));
    if (!openers.isEmpty())
        parts << QStringLiteral("faili on avanud protsess %1").arg(openers.join(QStringLiteral(", ")));
    QString text
        = QStringLiteral("Andmebaas on teise protsessi poolt lukus: %1.").arg(parts.join(QStringLiteral("; ")));
    if (waited > 0)
        text += QStringLiteral(" Ootasin %1 s.").arg(waited);
    if (!lockers.isEmpty())
        text += QStringLiteral(" Lõpetage lukku hoidev protsess ja proovige uuesti.");
    else if (!openers.isEmpty())
        text += QStringLiteral(" Lukk vabaneb alles siis, kui ükski protsess ei hoia faili avatuna: lõpetage need "
                               "protsessid ja proovige uuesti.");
    else
        text += QStringLiteral(" Lukku hoidvat protsessi ei leitud; proovige uuesti.");
    return text;
}

[[noreturn]] void deliver(const QString& text)
{
    std::function<void(const QString&)> report;
    {
        std::lock_guard lock(state().mutex);
        report = state().report;
    }
    if (report)
        report(text);
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    _exit(1);
}

struct Wait {
    long syscall = -1;
    unsigned long long arg = 0;
    QByteArray switches;
    Clock::time_point since;
    bool dismissed = false; // found to be no wait for a lock of the lock folder
};

// Samples every thread of this process: a thread whose system call and context switches stay the
// same is still in the same wait.
[[noreturn]] void watch()
{
    std::map<QString, Wait> waits;
    for (;;) {
        int bound;
        bool (*interrupt)();
        QString folder;
        {
            std::unique_lock lock(state().mutex);
            bound = state().waitSeconds;
            const auto period = std::chrono::milliseconds(bound > 0 ? std::min(1000, bound * 250) : 1000);
            state().changed.wait_for(lock, period);
            bound = state().waitSeconds;
            interrupt = state().interruptPending;
            folder = state().lockFolder;
        }
        const bool interrupted = interrupt && interrupt();
        if (bound <= 0 && !interrupted) {
            waits.clear();
            continue;
        }
        const auto now = Clock::now();
        std::map<QString, Wait> seen;
        for (const QString& tid : entries(QStringLiteral("/proc/self/task"))) {
            const QList<QByteArray> call = readProc(QStringLiteral("/proc/self/task/%1/syscall").arg(tid)).split(' ');
            bool number = false;
            Wait w;
            w.syscall = call.value(0).trimmed().toLong(&number);
            if (!number || (w.syscall != SYS_futex && w.syscall != SYS_flock) || call.size() < 2)
                continue;
            w.arg = call.at(1).toULongLong(nullptr, 16);
            const QByteArray status = readProc(QStringLiteral("/proc/self/task/%1/status").arg(tid));
            const qsizetype at = status.indexOf("voluntary_ctxt_switches");
            w.switches = at >= 0 ? status.mid(at, status.indexOf('\n', at) - at) : QByteArray();
            w.since = now;
            const auto before = waits.find(tid);
            if (before != waits.end() && before->second.syscall == w.syscall && before->second.arg == w.arg
                && before->second.switches == w.switches) {
                w.since = before->second.since;
                w.dismissed = before->second.dismissed;
            }
            const bool overdue = bound > 0 && now - w.since >= std::chrono::seconds(bound);
            if (!w.dismissed && (overdue || (interrupted && w.since < now))) {
                long owner = 0;
                const QString file = lockFileOf(w.syscall, w.arg, folder, &owner);
                if (!file.isEmpty())
                    deliver(reportText(file, owner,
                                       int(std::chrono::duration_cast<std::chrono::seconds>(now - w.since).count())));
                w.dismissed = true;
            }
            seen[tid] = w;
        }
        waits.swap(seen);
    }
}

} // namespace

QStringList engineLockWaits()
{
    QString folder;
    {
        std::lock_guard lock(state().mutex);
        folder = state().lockFolder;
    }
    QStringList files;
    for (const QString& tid : entries(QStringLiteral("/proc/self/task"))) {
        const QList<QByteArray> call = readProc(QStringLiteral("/proc/self/task/%1/syscall").arg(tid)).split(' ');
        if (call.size() < 2)
            continue;
        const QString file
            = lockFileOf(call.at(0).trimmed().toLong(), call.at(1).toULongLong(nullptr, 16), folder, nullptr);
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void setEngineLockWait(int seconds)
{
    {
        std::lock_guard lock(state().mutex);
        state().waitSeconds = std::max(0, seconds);
    }
    state().changed.notify_all();
}

void setEngineLockReport(std::function<void(const QString&)> report)
{
    std::lock_guard lock(state().mutex);
    state().report = std::move(report);
}

void setEngineLockInterruptCheck(bool (*pending)())
{
    std::lock_guard lock(state().mutex);
    state().interruptPending = pending;
}

void setEngineLockContext(const QString& database)
{
    std::lock_guard lock(state().mutex);
    state().database = database;
}

namespace detail {

Firebird::IMaster* startEngine()
{
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    QString folder = qEnvironmentVariable("FIREBIRD_LOCK");
    if (folder.isEmpty() && exclusiveArchitecture(master)) {
        folder = ownLockFolder();
        if (!folder.isEmpty())
            qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    }
    if (folder.isEmpty())
        folder = QStringLiteral("/tmp/firebird"); // the engine's own default
    {
        std::lock_guard lock(state().mutex);
        state().lockFolder = QDir::cleanPath(QDir(folder).absolutePath());
    }
    std::thread(watch).detach();
    return master;
}

} // namespace detail

} // namespace fb

/*
 * Writes a file under a hidden name in the target's folder and moves it into place once it is
 * complete. The constructor makes the file or only picks its name, write() fills it, and commit()
 * runs finish() before moving it. Until m_committed is set, the destructor deletes whatever stands
 * under m_name. removeLeftovers() finds the files of ended processes by the pid that the
 * constructor puts into the name.
 */
#include "platform/files/PendingFile.h"

#include "platform/fb/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// removeLeftovers() spells this mark out again in its pattern, so both must change together.
const QString kMark = QStringLiteral(".pooleli-");

QString notWritten(const QString& target)
{
    return QStringLiteral("Faili %1 ei saanud lõpuni kirjutada (kas ketas on täis?); faili ei salvestatud.")
        .arg(target);
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

PendingFile::PendingFile(const QString& target, bool create)
    : m_target(target)
{
    const QFileInfo info(target);
    if (info.exists() && !info.isFile())
        throw fb::Error(QStringLiteral("%1 ei ole tavaline fail.").arg(target));
    // The same folder keeps both names on one file system, which rename() and link() need.
    const QString stem
        = info.absolutePath() + QStringLiteral("/.") + info.fileName() + kMark + QString::number(::getpid());
    if (!create) {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QString tail;
        // sizeof counts the closing NUL, so the 62 characters have indexes 0 to 61. Six of them
        // match the length of the tail that mkstemp() makes.
        for (int i = 0; i < 6; ++i)
            tail += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        m_name = stem + u'-' + tail;
        return;
    }
    // mkstemp() writes its choice over the six X in pattern, so m_name is taken from pattern
    // afterwards.
    QByteArray pattern = QFile::encodeName(stem + QStringLiteral("-XXXXXX"));
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0)
        throw fb::Error(QStringLiteral("Faili %1 ei saa kirjutada.").arg(target));
    ::fchmod(m_fd, 0600); // children's data: the owner's only
    m_name = QFile::decodeName(pattern);
}

PendingFile::~PendingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(QFile::encodeName(m_name).constData());
}

void PendingFile::write(const char* data, qint64 size)
{
    while (size > 0) {
        // write() may take fewer bytes than asked, so the loop goes on with the rest.
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw fb::Error(notWritten(m_target));
        data += n;
        size -= n;
    }
}

void PendingFile::finish()
{
    if (m_fd < 0)
        return;
    // The file is closed even if the flush fails, and m_fd is cleared before the throw so that the
    // destructor does not close it twice.
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!synced || !closed)
        throw fb::Error(notWritten(m_target));
}

void PendingFile::commit(bool replace)
{
    finish();
    const QByteArray from = QFile::encodeName(m_name);
    const QByteArray to = QFile::encodeName(m_target);
    // Without replace a target that appeared meanwhile is kept: link() refuses an existing name.
    const bool moved = replace ? std::rename(from.constData(), to.constData()) == 0
                               : ::link(from.constData(), to.constData()) == 0 && ::unlink(from.constData()) == 0;
    if (!moved)
        throw fb::Error(QStringLiteral("Faili %1 ei saa kirjutada.").arg(m_target));
    m_committed = true;
    syncFolder(QFileInfo(m_target).absolutePath());
}

QStringList PendingFile::removeLeftovers(const QString& target)
{
    // For .a.txt.pooleli-123-Ab12Cd the capture is 123. The target's name is not compared, so
    // leftovers of other targets in the folder go too.
    static const QRegularExpression name(QStringLiteral("^\\..+\\.pooleli-(\\d+)-[A-Za-z0-9]{6}$"));
    const QDir folder = QFileInfo(target).absoluteDir();
    QStringList removed;
    for (const QString& entry : folder.entryList({QStringLiteral(".*") + kMark + QStringLiteral("*")},
                                                 QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch())
            continue;
        const pid_t pid = pid_t(m.captured(1).toLongLong());
        // A process of that number still running (even another user's) may be writing it.
        if (pid == ::getpid() || (pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH)))
            continue;
        if (QFile::remove(folder.filePath(entry)))
            removed << folder.filePath(entry);
    }
    return removed;
}

bool PendingFile::keepToOwner(const QString& path)
{
    // A missing file and another user's file count as success; only a failed change of rights
    // gives false.
    const QFileInfo file(path);
    return !file.exists() || file.ownerId() != ::geteuid()
           || QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

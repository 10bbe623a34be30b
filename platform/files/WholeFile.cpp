/*
 * Fills a temporary file beside the target and renames it over the target once its data is on the
 * disk. open() makes the file, append() adds to it, and commit() flushes, closes and renames.
 * m_failed remembers the first error, so later appends write nothing and commit() deletes the file
 * instead of renaming it.
 */
#include "platform/files/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const char* p, qint64 left)
{
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// What a new file would get (the umask applied), or the mode of the file being replaced.
mode_t modeFor(const QByteArray& target, FileAccess access)
{
    const bool ownerOnly = access == FileAccess::OwnerOnly;
    struct stat st {};
    // A replaced file of mode 0664 keeps 0664, or becomes 0600 with ownerOnly, as 07700 masks out
    // the group and others.
    if (::stat(target.constData(), &st) == 0)
        return st.st_mode & (ownerOnly ? 07700 : 07777);
    if (ownerOnly)
        return 0600;
    // umask() can be read only by setting it. With a mask of 022 a new file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

WholeFileWriter::WholeFileWriter(const QString& fileName, FileAccess access)
    : m_target(QFile::encodeName(fileName))
    , m_access(access)
{
    const QFileInfo info(fileName);
    m_temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
}

WholeFileWriter::~WholeFileWriter()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temporary.constData());
    }
}

bool WholeFileWriter::open()
{
    m_fd = ::mkstemp(m_temporary.data());
    if (m_fd < 0)
        return false;
    // mkstemp() makes the file 0600. A failed fchmod() counts like a failed write, so commit()
    // does not put a file with the wrong mode in place.
    m_failed = ::fchmod(m_fd, modeFor(m_target, m_access)) != 0;
    return true;
}

bool WholeFileWriter::append(const char* data, qint64 size)
{
    if (m_fd < 0 || m_failed || !writeAll(m_fd, data, size))
        m_failed = true;
    return !m_failed;
}

WholeFileResult WholeFileWriter::commit()
{
    if (m_fd < 0)
        return WholeFileResult::CannotCreate;
    const bool written = !m_failed && ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (written && closed && std::rename(m_temporary.constData(), m_target.constData()) == 0)
        return WholeFileResult::Written;
    ::unlink(m_temporary.constData());
    return WholeFileResult::Incomplete;
}

WholeFileResult writeWholeFile(const QString& fileName, const QByteArray& data, FileAccess access)
{
    WholeFileWriter writer(fileName, access);
    if (!writer.open())
        return WholeFileResult::CannotCreate;
    // The result can be ignored, as commit() reports a failed append as Incomplete.
    writer.append(data.constData(), data.size());
    return writer.commit();
}

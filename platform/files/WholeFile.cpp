#include "platform/files/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qint64 left = data.size();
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
    if (::stat(target.constData(), &st) == 0)
        return st.st_mode & (ownerOnly ? 07700 : 07777);
    if (ownerOnly)
        return 0600;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

WholeFileResult writeWholeFile(const QString& fileName, const QByteArray& data, FileAccess access)
{
    const QFileInfo info(fileName);
    const QByteArray target = QFile::encodeName(fileName);
    QByteArray temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return WholeFileResult::CannotCreate;
    const bool written = ::fchmod(fd, modeFor(target, access)) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && std::rename(temporary.constData(), target.constData()) == 0)
        return WholeFileResult::Written;
    ::unlink(temporary.constData());
    return WholeFileResult::Incomplete;
}

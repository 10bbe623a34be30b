#pragma once

#include <QByteArray>
#include <QString>

// Replaces fileName with data whole or not at all: data goes to a temporary file beside it, every
// write checked (a short write continued, a failed one ends it), flushed to the disk and renamed
// over fileName only then. On failure the temporary file is removed and fileName is as it was.
// (QSaveFile is not used: on Qt 6.4 its commit() reports success after a write that ran out of
// disk space halfway.)
// A new file gets the mode the umask leaves, a replaced one keeps its own; OwnerOnly (files of
// children's data) gives a new file 0600 and takes the group's and others' rights from a replaced
// one, whatever the umask.
enum class WholeFileResult { Written, CannotCreate, Incomplete };
enum class FileAccess { AsUmask, OwnerOnly };
WholeFileResult writeWholeFile(const QString& fileName, const QByteArray& data,
                               FileAccess access = FileAccess::AsUmask);

// The same written in pieces, for data too large to hold whole: open(), append() as often as
// needed, then commit(). A writer destroyed without a commit removes its temporary file.
class WholeFileWriter {
public:
    explicit WholeFileWriter(const QString& fileName, FileAccess access = FileAccess::AsUmask);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    bool open(); // false: the temporary file cannot be made (CannotCreate)
    // False once a write has failed; the commit then reports Incomplete.
    bool append(const char* data, qint64 size);
    WholeFileResult commit();

private:
    QByteArray m_target;
    QByteArray m_temporary;
    FileAccess m_access;
    int m_fd = -1;
    bool m_failed = false;
};

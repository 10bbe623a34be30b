#pragma once

#include <QByteArray>
#include <QString>

// A file made under a name of its own beside its target and renamed over the target only when
// complete, so that the target is never truncated or half-written. The name says whose it is
// (".TARGET.pooleli-PID-XXXXXX"): removeLeftovers() of a later run deletes those whose process is
// gone, left by a run that was killed. The file is readable by its owner only, whatever the umask.
class PendingFile {
public:
    // Throws fb::Error in words when no file can be made there or the target is not a regular file.
    // Without create only the name is chosen, for another process (a server) to make the file.
    explicit PendingFile(const QString& target, bool create = true);
    ~PendingFile(); // removes the file unless it was committed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    QString name() const { return m_name; }
    // Appends; throws fb::Error when the disk takes less.
    void write(const char* data, qint64 size);
    // Flushes what was written to the disk and closes the file (before others write it by name).
    void finish();
    // Renames the file over the target (replacing one there only with replace) and flushes the
    // folder; throws fb::Error when it cannot.
    void commit(bool replace);

    // Deletes the files of killed runs in the folder of target; returns their names.
    static QStringList removeLeftovers(const QString& target);
    // Makes a file of this process's user that an engine created with the umask's rights readable
    // by its owner only; a file of another user (a server's) keeps its rights. False when refused.
    static bool keepToOwner(const QString& path);

private:
    QString m_target;
    QString m_name;
    int m_fd = -1;
    bool m_committed = false;
};

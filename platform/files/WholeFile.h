#pragma once

#include <QByteArray>
#include <QString>

// Replaces fileName with data whole or not at all: data goes to a temporary file beside it, every
// write checked (a short write continued, a failed one ends it), flushed to the disk and renamed
// over fileName only then. On failure the temporary file is removed and fileName is as it was.
// (QSaveFile is not used: on Qt 6.4 its commit() reports success after a write that ran out of
// disk space halfway.)
enum class WholeFileResult { Written, CannotCreate, Incomplete };
WholeFileResult writeWholeFile(const QString& fileName, const QByteArray& data);

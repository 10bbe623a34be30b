#pragma once

#include "platform/fb/Attachment.h"

#include <QString>

#include <functional>

namespace fb {

// Firebird's own backup and restore, run by the engine's services: in this process for the
// embedded engine (serviceManager "service_mgr"), by the server for "host:service_mgr". The
// backup file never lies with the service: the backup comes to this process as it is made and
// the restore reads it from here, so what is written where is this program's to decide. Names
// and the password travel as UTF-8. Each call returns when the job is done and throws
// DatabaseError with Firebird's message when it failed (or what the sink or source threw).

// Receives the backup piece by piece.
using BackupSink = std::function<void(const char* data, qint64 size)>;
// Fills the buffer with the next piece of the backup, up to size bytes; 0 at its end.
using BackupSource = std::function<qint64(char* buffer, qint64 size)>;

void backupDatabase(const QString& serviceManager, const QString& database, const BackupSink& sink,
                    const Credentials& credentials = Credentials::fromEnvironment());
// Without replace, an existing database file is refused by the service itself.
void restoreDatabase(const QString& serviceManager, const BackupSource& source, const QString& database, bool replace,
                     const Credentials& credentials = Credentials::fromEnvironment());

} // namespace fb

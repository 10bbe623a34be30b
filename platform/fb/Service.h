#pragma once

#include "platform/fb/Attachment.h"

#include <QString>

namespace fb {

// Firebird's own backup and restore, run by the engine's services: in this process for the
// embedded engine (serviceManager "service_mgr"), by the server for "host:service_mgr". The files
// are named as the one running the service sees them. Each call returns when the job is done and
// throws DatabaseError with Firebird's message when it failed.
void backupDatabase(const QString& serviceManager, const QString& database, const QString& backupFile,
                    const Credentials& credentials = Credentials::fromEnvironment());
// Without replace, an existing database file is refused by the service itself.
void restoreDatabase(const QString& serviceManager, const QString& backupFile, const QString& database, bool replace,
                     const Credentials& credentials = Credentials::fromEnvironment());

} // namespace fb

#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The embedded engine coordinates processes through lock files in its lock folder (FIREBIRD_LOCK,
// by default one folder for every user and the Firebird service). A lock there taken by a process
// that was then stopped or killed stays taken until every process that has the file open has
// ended, and the engine waits for it without limit and without heeding signals. So this process
// uses a lock folder of its own user, and a watchdog notices a thread waiting on such a lock for
// longer than the bound; the wait cannot be interrupted, so its report ends the process.
namespace fb {

// How long a wait on another process's engine lock is borne, in seconds; 0 waits without limit.
void setEngineLockWait(int seconds);

// Receives "Andmebaas on teise protsessi poolt lukus: …" and must end the process (the waiting
// call never returns). The default writes the text to stderr and exits with status 1.
void setEngineLockReport(std::function<void(const QString& text)> report);
// A pending request to end the process (a signal): a thread found waiting on a lock is then
// reported at once instead of after the bound.
void setEngineLockInterruptCheck(bool (*pending)());

// The lock files of the lock folder that threads of this process are waiting on now.
QStringList engineLockWaits();

// Names the database the engine is being asked to open, for the report.
void setEngineLockContext(const QString& database);

} // namespace fb

#pragma once
// Several seats on one database server: the jobs that rewrite a month's derived rows (the opening
// balance, the eating days' generation, the calculation) and the runs of the stock procedure,
// whose work tables all seats share, take a lock first, inside their own unit of work, so that
// the check and the writing of one seat never interleave with another's. A lock is a row of the
// table LUKK (added by a schema step) updated by the unit: the engine holds it until the unit
// commits or rolls back.

#include <QString>
#include <QStringList>

#include <functional>

class TDModul;

namespace fb {
class Attachment;
class Error;
} // namespace fb

namespace worklock {

// The month jobs of one institution, and the stock procedure's runs for it (its stock rows).
QString institution(int institutionId);
// Every run of the stock procedure: it empties the consumption report's work table of all.
QString stockProcedure();

// Takes the locks, in the order given, in the unit of work running on the data module's
// transaction. While another seat holds one, tries again until the module's LockTimeout
// (seconds) has passed, then throws that conflict; a request to end the program stops the wait.
void acquire(TDModul& modul, const QStringList& names);

// Told once when a lock is busy and the job starts waiting for it.
void setWaitNotice(std::function<void(const QString& text)> notice);

// The text a job shows for its error: a conflict with another seat, a closed month, or what
// happened in the program's words (fb::DatabaseError::plainText); the program's own errors'
// texts are kept.
QString errorText(const fb::Error& error);

// "<failure>: <errorText> <consequence>", e.g. "Panga väljavõtte import ebaõnnestus: … Midagi ei
// salvestatud."; an interruption is said as it is.
QString failureText(const QString& failure, const fb::Error& error, const QString& consequence);

} // namespace worklock

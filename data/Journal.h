#pragma once

#include <QDate>
#include <QString>

class TDModul;

namespace journal {

// Starts a job that rewrites derived rows of TABLE in an institution's month: the database
// journals it as one row naming the job, counting the rows it writes in this unit of work, in
// place of a row for each. Call it inside the job's unit of work, before its first write.
void startJob(TDModul& modul, const QString& table, int institutionId, QDate month, const QString& what);

} // namespace journal

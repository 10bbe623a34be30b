#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <vector>

class TDModul;

namespace journal {

// Starts a job that rewrites derived rows of TABLE in an institution's month: the database
// journals it as one row naming the job, counting the rows it writes in this unit of work, in
// place of a row for each. Call it inside the job's unit of work, before its first write.
void startJob(TDModul& modul, const QString& table, int institutionId, QDate month, const QString& what);
// Writes the running job's count; call it before the unit of work commits.
void endJob(TDModul& modul);

// One changed column; an empty value is nullopt-like: isNull() on the QString.
struct Change {
    QString column;
    QString oldValue;
    QString newValue;
};

// One row of the journal.
struct Entry {
    qint64 id = 0;
    QDateTime when;
    QString user;
    QString role;
    QString table;
    QString key;
    QString action; // I, U, D; T a job's run, P a purge
    int institutionId = 0; // 0: none
    QDate month;
    int rows = -1; // a job's or purge's rows; -1: none
    std::vector<Change> changes;
};

// The journal rows in [from, to] (days, either may be invalid for open), of one user, institution,
// month and table when they are given, oldest first.
struct Filter {
    QDate from;
    QDate to;
    QString user;
    int institutionId = 0;
    QDate month;
    QString table;
};
std::vector<Entry> read(TDModul& modul, const Filter& filter);

// The changed columns of a row's MUUDATUS text; a value stored empty (\N) is a null QString.
std::vector<Change> changesOf(const QString& text);

// I, U, D, T, P in words.
QString actionText(const QString& action);

} // namespace journal

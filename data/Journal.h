#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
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

// The journal rows in [from, to] (days, either may be invalid for open), of one user (in any case),
// institution, month and table when they are given, oldest first.
struct Filter {
    QDate from;
    QDate to;
    QString user;
    int institutionId = 0;
    QDate month;
    QString table;
};
std::vector<Entry> read(TDModul& modul, const Filter& filter);

// What the journal holds to filter by: its users, tables, institutions (with their names where
// they still exist) and months, each sorted.
struct Choices {
    QStringList users;
    QStringList tables;
    std::vector<std::pair<int, QString>> institutions;
    std::vector<QDate> months; // the latest first
};
Choices choices(TDModul& modul);

// Deletes the journal's rows written before the day `before`: an administrator's only. The
// database journals the purge itself (a P row, which stays). Returns how many rows went; throws
// fb::Error with the reason in words, nothing deleted.
int purge(TDModul& modul, QDate before);

// The changed columns of a row's MUUDATUS text; a value stored empty (\N) is a null QString.
std::vector<Change> changesOf(const QString& text);

// I, U, D, T, P in words.
QString actionText(const QString& action);

// The journal as a table, the same in the window, on paper, in CSV and in kelvo-admin: one line
// per changed column with its row's own fields repeated, so that every line stands alone; a row
// without changed columns (a job's run, a purge) is one line.
enum Column { When, User, Role, Table, Key, Action, Institution, Month, Rows, ColumnName, OldValue, NewValue };
constexpr int kColumnCount = NewValue + 1;
struct Line {
    const Entry* entry = nullptr;
    const Change* change = nullptr; // null: the row has no changed columns
};
std::vector<Line> linesOf(const std::vector<Entry>& entries);
// The column's caption: "Aeg", "Kasutaja", ... "Vana", "Uus".
QString caption(Column column);
// A field as shown; empty where the row has none (a value stored empty gives an empty text too).
QString fieldText(const Line& line, Column column);

} // namespace journal

#pragma once
// Closed months. Once a month of an institution is reported it is closed: its purchase and
// outgoing documents with their lines, eating days, day costs, fees and payments stay as they
// were, whichever seat, job or program version tries to write them (the database's triggers
// refuse it; the windows and jobs say so first, in their own words). Registers stay editable and
// everything of a closed month still prints. Closing needs the month's reconciliation to hold;
// closings and reopenings are recorded with the database user and the time.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <set>
#include <vector>

class TDModul;
class DataSet;

namespace fb {
class Error;
}

namespace monthclose {

// "märts 2026"
QString monthText(QDate month);
// The refusal, naming the month.
QString closedText(QDate month);
// The words for a database error raised by a closed month's trigger; empty for any other error.
QString explain(const fb::Error& error);

// Whether the month of this date is closed for the institution, as committed. A database whose
// schema steps have not run has no closed months.
bool isClosed(TDModul& modul, int institutionId, QDate date);
// The month of the current selection.
bool selectedMonthClosed(TDModul& modul);
// A month job's check before its question: when the selected month is closed, says so
// (ErrorBox) and returns true.
bool refusedAsClosed(TDModul& modul);
// The institution's closed months, by their first day.
std::set<QDate> closedMonths(TDModul& modul, int institutionId);
// Throws fb::Error with closedText when the month is closed.
void refuseIfClosed(TDModul& modul, int institutionId, QDate date);
// A dataset of the selected month's data opens read-only while the month is closed; called
// before it opens.
void followClosedState(TDModul& modul, DataSet& dataSet);

struct Event {
    QDate month;
    bool closed = false; // false: reopened
    QString user;
    QDateTime when;
    QString reason;
};
// The closings and reopenings of the institution, newest first; of one month when given.
std::vector<Event> history(TDModul& modul, int institutionId, QDate month = QDate());

struct Reconciliation {
    QStringList report;      // the short report, a line each
    QStringList differences; // what does not hold; empty when everything does
    qint64 closingStockCents = 0; // the stock's value at the month's end
    bool holds() const { return differences.isEmpty(); }
    // The report with the differences below it.
    QString text() const;
};

// Checks, in a unit of work of its own that changes nothing: the next month's opening balance,
// when it has been computed, equals this month's closing stock foodstuff by foodstuff; each
// eater's fee and days equal the month's eating days priced at the day's portion costs; the
// stock never went negative; of a closed month, the figures recorded at its closing (the stock's
// value, each eater's fee, days, payments) are still the month's, each change named. Throws
// fb::Error when the database cannot be read.
Reconciliation reconcile(TDModul& modul, int institutionId, QDate month);

struct Outcome {
    bool done = false;
    QString error;                 // why not, when not done
    Reconciliation reconciliation; // of a closing
};

// Closes the month after its reconciliation, in one unit of work under the institution's lock;
// refused with the differences when it does not hold. The module's month datasets are closed
// afterwards, so that they open again as the month now is.
Outcome closeMonth(TDModul& modul, int institutionId, QDate month, const QString& reason);
// Reopens a closed month; a reason is required.
Outcome reopenMonth(TDModul& modul, int institutionId, QDate month, const QString& reason);

// A document line whose document is not there (MASTER empty or naming no document): it counts
// in no month and no report. Databases from before the lines were bound to their documents may
// hold some.
struct OrphanLine {
    bool purchase = false; // else a menu sheet's line
    QVariant master;
    QVariant foodstuff;
    QString name;
    double quantity = 0; // a menu sheet line's meals together
    QVariant sum; // a purchase line's
};
struct OrphanLines {
    int purchases = 0;
    int outgoings = 0;
};
std::vector<OrphanLine> orphanLines(TDModul& modul);
// Deletes them, only on the user's explicit word: they are the user's rows. The lines are bound
// to their documents once no connection that began before the deletion is left (the engine keeps
// the deleted rows for those until then): at the program's next start, see
// schema::bindDocumentLines. Throws fb::Error with the reason when the database refuses.
OrphanLines removeOrphanLines(TDModul& modul);

// The longest reason kept.
constexpr int kReasonLength = 200;

} // namespace monthclose

#pragma once
// A stocktaking (inventuur): the count of an institution's stock at the end of one day. Its sheet
// lists every foodstuff that has stock or moves in the month, with what the books hold at the
// end of that day and the day's average price; the counted quantities are typed beside them.
// Confirming writes the differences in one unit of work: the shortages as a write-off document
// (reason "inventuuri vahe"), the surpluses as a surplus document whose lines come in at the
// day's average. Afterwards the books at that day equal the count, and the stocktaking stays as
// it was confirmed.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <vector>

class TDModul;

namespace stocktake {

// The reasons of a write-off line, as stored and printed.
QStringList reasons();
// The reason of a stocktaking's shortage.
QString differenceReason(); // "inventuuri vahe"

struct Line {
    int foodstuff = 0;
    QString name;
    QString unit;
    double books = 0; // at the end of the day
    double price = 0; // the day's average
    std::optional<double> counted;

    // counted − books; 0 while not counted.
    double difference() const;
    // The difference at the day's average.
    double value() const;
};

struct Totals {
    int shortages = 0;
    int surpluses = 0;
    int uncounted = 0;
    double shortageValue = 0; // positive
    double surplusValue = 0; // positive
};
Totals totals(const std::vector<Line>& lines);

// A difference smaller than this (half a gram) is no difference.
constexpr double kTolerance = 5e-4;

struct Sheet {
    int id = 0;
    int institutionId = 0;
    QDate day;
    bool blind = false;
    QString committee[3];
    bool confirmed = false;
    QDateTime confirmedAt;
    QString confirmedBy;
    int writeOffId = 0; // the documents its confirmation wrote, 0 when none
    int surplusId = 0;
    std::vector<Line> lines; // by foodstuff code
};

// The stocktaking of the institution on that day: made when there is none (blind as given), and
// while it is not confirmed its lines brought up to date (a foodstuff that moves meanwhile is
// added, the books and prices of the day worked out again; counts stay). Refused (fb::Error with
// the words) for a day outside the selected month, in a closed month, or without an institution.
Sheet open(TDModul& modul, int institutionId, QDate day, bool blind = false);

// Reads it as stored, without bringing it up to date. Throws fb::Error when there is none.
Sheet read(TDModul& modul, int stocktakeId);

// Stores the counts given (foodstuff, quantity; an empty one clears the count) in one unit of
// work. A negative count, or one for a foodstuff not on the sheet, refuses all of them.
void storeCounts(TDModul& modul, int stocktakeId, const std::vector<std::pair<int, std::optional<double>>>& counts);

// Stores the commission's names (up to three; an empty one clears it), as printed on the count sheet
// and copied to the documents its confirmation writes. Refused once confirmed.
void storeCommittee(TDModul& modul, int stocktakeId, const QStringList& names);

struct Outcome {
    bool done = false;
    QString error; // why not, in words, when not done
    Totals totals;
    int writeOffId = 0;
    int surplusId = 0;
};

// Confirms it in one unit of work under the institution's lock: the books of the day worked out
// again, the differences written, the stocktaking marked confirmed with the time and the user.
// One of two seats confirming the same stocktaking wins; the other is told who confirmed it.
// dryRun: the outcome worked out and nothing kept.
Outcome confirm(TDModul& modul, int stocktakeId, bool dryRun = false);

// The stocktaking of the institution on that day (made when there is none) given these counts and
// confirmed, all in one unit of work: what kelvo-admin stocktake does with a counted file. dryRun:
// the outcome worked out and nothing kept, not even the sheet.
Outcome countAndConfirm(TDModul& modul, int institutionId, QDate day, const std::vector<std::pair<int, double>>& counts,
                        bool dryRun = false);

// A count sheet typed as a spreadsheet saves it: lines "code;quantity" (a decimal comma or
// point), an optional header line, UTF-8 or Windows-1252; or the count sheet as the program saves
// it as CSV, filled in: its columns "Kood" and "Loetud", a row without a count not counted. Every fault is named with its line
// number (an unknown code, a code twice, a quantity that is no number or negative, a foodstuff
// that is not on the sheet); with one, no count is taken.
struct ParsedCounts {
    std::vector<std::pair<int, double>> counts;
    QStringList errors;
};
ParsedCounts parseCounts(const QByteArray& content, const std::set<int>& knownFoodstuffs, const std::set<int>& onSheet);

} // namespace stocktake

#pragma once
// Payments read from the bank, matched to the eaters of the selected institution by their
// reference numbers and added to the eaters' paid amounts of the selected month.

#include "billing/Camt.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDModul;

namespace fb {
class Error;
}

namespace billing {

struct ImportLine {
    BankPayment payment;
    int eaterId = 0;
    QString eaterName;
    QString group;
    QString reason; // why it is not counted; empty for a matched payment
    bool outside = false; // booked outside the selected month
    bool matched() const { return reason.isEmpty(); }
};

struct ImportPlan {
    std::vector<ImportLine> lines; // in the file's order
    int matchedCount = 0;
    qint64 matchedCents = 0;
    bool closed = false; // the selected month is closed: nothing can be added
    QString ownAccount; // the institution's IBAN, when one is set
    QStringList otherAccounts; // the file's accounts that are not it
};

// What the user decided about payments booked outside the selected month: counted in it, or
// left unmatched (to be imported under their own month).
struct ImportChoice {
    bool countOutside = true;
};

// What an import would do: every payment of the file matched or given its reason. Reads only.
ImportPlan matchPayments(TDModul& modul, const CamtFile& file, ImportChoice choice = {});

// Matches again and stores, in one unit of work holding the institution's lock: the matched
// payments are added to the eaters' paid amounts, every payment of the file is recorded with
// its reason, and a bank entry that is recorded already is never added again. Throws the error
// and keeps nothing when any of it fails. Returns what was stored.
ImportPlan storePayments(TDModul& modul, const CamtFile& file, ImportChoice choice = {});

// The warning for a file of another account than the institution's own; empty when none.
QString accountWarning(const ImportPlan& plan);
// The matched payments booked outside the selected month, a line each with its date; empty when
// there are none.
QString outsideListing(const TDModul& modul, const ImportPlan& plan);
bool hasOutside(const ImportPlan& plan);

// The user's words for an error of reading or storing payments: never the engine's own text.
QString importErrorText(const fb::Error& error);

// Amounts in cents as the program prints money: "1234.50".
QString centsText(qint64 cents);

} // namespace billing

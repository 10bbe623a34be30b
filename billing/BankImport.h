#pragma once
// Payments read from the bank, matched to the eaters of the selected institution by their
// reference numbers and added to the eaters' paid amounts of the selected month.

#include "billing/Camt.h"

#include <QString>

#include <vector>

class TDModul;

namespace billing {

struct ImportLine {
    BankPayment payment;
    int eaterId = 0;
    QString eaterName;
    QString group;
    QString reason; // why it is not counted; empty for a matched payment
    bool matched() const { return reason.isEmpty(); }
};

struct ImportPlan {
    std::vector<ImportLine> lines; // in the file's order
    int matchedCount = 0;
    qint64 matchedCents = 0;
};

// What an import would do: every payment of the file matched or given its reason. Reads only.
ImportPlan matchPayments(TDModul& modul, const CamtFile& file);

// Matches again and stores, in one unit of work holding the institution's lock: the matched
// payments are added to the eaters' paid amounts, every payment of the file is recorded with
// its reason, and a bank entry that is recorded already is never added again. Throws the error
// and keeps nothing when any of it fails. Returns what was stored.
ImportPlan storePayments(TDModul& modul, const CamtFile& file);

// Amounts in cents as the program prints money: "1234.50".
QString centsText(qint64 cents);

} // namespace billing

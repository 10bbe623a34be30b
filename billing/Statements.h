#pragma once
// Parents' statements: for the selected institution and month, one page per eater with the days
// eaten, the month's fee, the carried debt or credit, what has been paid, the amount due, the
// eater's reference number and the institution's account.

#include "platform/report/PageModel.h"

#include <QString>

#include <optional>
#include <vector>

class TDModul;

namespace billing {

// The institution's account and the text its statements print.
struct BankDetails {
    QString iban;
    QString text;
};
BankDetails readBankDetails(TDModul& modul, int institutionId);
// Refuses an IBAN that fails its check (fb::Error with the reason) and stores it normalized
// (no spaces, upper case); an empty IBAN is allowed.
void saveBankDetails(TDModul& modul, int institutionId, const BankDetails& details);

struct StatementRow {
    int eaterId = 0;
    QString name;
    QString group;
    int days[4] = {}; // breakfast, lunch, afternoon snack, dinner
    // Cents; unset when the month has not been calculated for the eater (fee: or has no cost).
    std::optional<qint64> fee, debt, paid;
    std::optional<qint64> due() const;
};

// The most characters a group's name holds (the eaters' column GRUPP).
constexpr int kGroupLength = 10;

// Which eaters: every one, those of a group, or one.
struct StatementChoice {
    QString group;   // empty: every group
    int eaterId = 0; // 0: every eater
};

// The eaters of the selected institution, by group and name, with their figures of the month.
std::vector<StatementRow> readStatementRows(TDModul& modul, const StatementChoice& choice = {});

// The pages; the institution and month are those of the module's selection.
report::Document layoutStatements(const TDModul& modul, const BankDetails& bank, const std::vector<StatementRow>& rows);

// All of it for the selection; throws fb::Error when there is no eater to print.
report::Document makeStatements(TDModul& modul, const StatementChoice& choice = {});
// The same written to a PDF file page by page, never holding more than one page: memory stays
// flat however many eaters there are. Returns the number of pages; throws as makeStatements, and
// report::ReportError when the file cannot be written.
int saveStatementsPdf(TDModul& modul, const QString& fileName, const StatementChoice& choice = {});

} // namespace billing

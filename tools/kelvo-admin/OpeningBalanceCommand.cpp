// kelvo-admin opening-balance: the month's opening stock balance, computed as the purchases window
// computes it when it opens; a month that has one is left as it is.

#include "tools/kelvo-admin/Admin.h"

#include "data/MonthClosing.h"
#include "data/OpeningBalance.h"
#include "data/database.h"

int openingBalanceCommand(const QStringList& args)
{
    const std::unique_ptr<TDModul> modul = admin::openModule(admin::parseOptions(args, {admin::kMonthOptions}));

    // Opening the month's purchase documents runs the job, as in the window; here its outcome is
    // kept for the report below. The question is answered Yes, errors go to stderr.
    OpeningBalanceResult result;
    modul->QOstM.afterOpen = [&modul, &result](DataSet&) { result = QOstMAfterOpen(*modul); };
    modul->QOstM.open();
    modul->QOstM.close();

    switch (result.outcome) {
    case OpeningBalanceResult::Present:
        admin::printOut(QStringLiteral("%1: algsaldo on juba olemas.\n").arg(modul->PeriodText));
        return 0;
    case OpeningBalanceResult::Stored:
        admin::printOut(QStringLiteral("%1: algsaldo on arvutatud, %2 rida, summa %3.\n")
                            .arg(modul->PeriodText)
                            .arg(result.lines)
                            .arg(result.total, 0, 'f', 2));
        return 0;
    case OpeningBalanceResult::Closed:
        admin::printErr(monthclose::closedText(modul->monthStart()) + u'\n');
        break;
    case OpeningBalanceResult::NotWanted:
    case OpeningBalanceResult::Failed:
        break;
    }
    return 1;
}

#pragma once
// The opening stock balance of the current month: a purchase document, first in the month's list,
// that carries each foodstuff's quantity and value at the end of the month before.

#include <QDate>

class TDModul;

namespace fb {
class Transaction;
}

struct OpeningBalanceResult {
    enum Outcome {
        Present,   // the month has its opening balance
        NotWanted, // the question was not answered Yes
        Stored,    // computed and committed
        Failed,    // rolled back; the error has been shown
        Closed,    // the month is closed: none was computed, nothing was asked
    };
    Outcome outcome = Present;
    int lines = 0;
    double total = 0;
};

// Runs once QOstM has opened: when its first document is no opening balance, asks whether to
// compute one and does so as one unit of work, from the previous month's lines of the current
// institution read through CLaojaak. The document goes through QOstM, its lines through QOstD:
// linked to QOstM by the purchases window's document source while that window is open, else by
// a source of the job's own, so that the window and kelvo-admin run this same code.
OpeningBalanceResult QOstMAfterOpen(TDModul& modul);

// Computes the selected month's opening balance without asking, as answering Yes to that
// question does; a month that has one is left as it is. The purchase documents open for it when
// the purchases window is not showing them.
OpeningBalanceResult computeOpeningBalance(TDModul& modul);

// Whether the month has no opening balance while the month before ended with foodstuffs in
// stock: without it, that stock drops out of the month's prices and of the books.
bool openingBalanceMissing(fb::Transaction& transaction, int institutionId, QDate month);
// The words for it, naming the months.
QString openingBalanceMissingText(QDate month);

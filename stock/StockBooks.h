#pragma once
// The stock as the books hold it at the end of a day: the month's purchases (its opening balance
// among them) at a weighted average, less the menu sheets and write-offs at that average, plus a
// stocktaking's surplus, walked in the server as the stock report walks the month.

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class TDModul;

namespace fb {
class Transaction;
}

namespace stockbooks {

struct Holding {
    int foodstuff = 0;
    double quantity = 0; // at the end of the day
    double price = 0; // the day's average, at which a write-off of that day leaves
};

// Every foodstuff that moves in the day's month, with what the books hold at the end of the day
// (a foodstuff that moves only later in the month holds nothing). foodstuff: that one only;
// exceptLine: a write-off line (MAHA_D.ID) left out, the one being changed. By foodstuff.
std::vector<Holding> at(fb::Transaction& t, int institutionId, QDate day, std::optional<int> foodstuff = {},
                        std::optional<int> exceptLine = {});

// The one foodstuff's holding; nothing held when it does not move in the month.
Holding of(fb::Transaction& t, int institutionId, QDate day, int foodstuff, std::optional<int> exceptLine = {});

// "0,000" to the gram, with a decimal comma.
QString quantityText(double quantity);

// The refusal of a write-off larger than the stock: "Toiduainet 12 Piim on 05.03.2024 laos
// 2,500 l: 3,000 l ei saa maha kanda."
QString tooMuchText(int foodstuff, const QString& name, const QString& unit, QDate day, double onHand, double wanted);

// Whether a write-off of `wanted` fits what is on hand (to the gram: the books are kept in
// doubles, so a count's own difference is never refused for its last bits).
bool fits(double wanted, double onHand);

} // namespace stockbooks

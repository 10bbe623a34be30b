#include "stock/StockBooks.h"

#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <cmath>

namespace stockbooks {

std::vector<Holding> at(fb::Transaction& t, int institutionId, QDate day, std::optional<int> foodstuff,
                        std::optional<int> exceptLine)
{
    const QDate first(day.year(), day.month(), 1);
    fb::Statement st(t, QStringLiteral("select kaup, kogus, hind from laoseis_paeval(?, ?, ?, ?, ?, ?)"));
    st.setParam(0, institutionId);
    st.setParam(1, first);
    st.setParam(2, day);
    st.setParam(3, first.addMonths(1));
    st.setParam(4, foodstuff ? QVariant(*foodstuff) : QVariant());
    st.setParam(5, exceptLine ? QVariant(*exceptLine) : QVariant());
    std::vector<Holding> out;
    fb::Cursor c = st.open(t);
    while (c.next())
        out.push_back({c.value(0).toInt(), c.value(1).toDouble(), c.value(2).toDouble()});
    return out;
}

Holding of(fb::Transaction& t, int institutionId, QDate day, int foodstuff, std::optional<int> exceptLine)
{
    const std::vector<Holding> all = at(t, institutionId, day, foodstuff, exceptLine);
    return all.empty() ? Holding{foodstuff, 0, 0} : all.front();
}

QString quantityText(double quantity)
{
    // -0,000 is no quantity a user would recognise.
    const double q = std::abs(quantity) < 5e-4 ? 0.0 : quantity;
    return QString::number(q, 'f', 3).replace(u'.', u',');
}

QString tooMuchText(int foodstuff, const QString& name, const QString& unit, QDate day, double onHand, double wanted)
{
    const QString u = unit.trimmed().isEmpty() ? QString() : QStringLiteral(" ") + unit.trimmed();
    return QStringLiteral("Toiduainet %1 %2 on %3 laos %4%5: %6%5 ei saa maha kanda.")
        .arg(foodstuff)
        .arg(name.trimmed(), day.toString(QStringLiteral("dd.MM.yyyy")), quantityText(onHand), u, quantityText(wanted));
}

bool fits(double wanted, double onHand)
{
    return wanted <= onHand + 5e-4;
}

} // namespace stockbooks

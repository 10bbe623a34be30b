/*
 * Compares the closed months of two databases: each side is read into a map keyed by institution
 * and month, and keys of the first that the second lacks become lines of text. Only the keys are
 * compared, so an institution named differently in the two makes no line.
 */
#include "data/ClosingsCheck.h"

#include "data/MonthClosing.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QDate>

#include <map>
#include <utility>

namespace closingscheck {

namespace {

using Closing = std::pair<int, QDate>;

// Each closed month with its institution's name.
std::map<Closing, QString> closings(fb::Attachment& attachment)
{
    std::map<Closing, QString> out;
    fb::Transaction t(attachment);
    // Selecting from a table that doesn't exist would fail, so the system catalogue is asked
    // first; it holds unquoted names in upper case.
    fb::Statement exists(t,
                         QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'SULETUD_KUU'"));
    fb::Cursor c = exists.open(t);
    if (c.next() && c.value(0).toInt() > 0) {
        // The left join keeps a closing whose institution has no row.
        fb::Statement st(t, QStringLiteral("select s.asutusid, s.kuup, a.nimi from suletud_kuu s "
                                           "left join asutus a on a.id = s.asutusid"));
        for (fb::Cursor r = st.open(t); r.next();)
            out.emplace(Closing{r.value(0).toInt(), r.value(1).toDate()}, r.value(2).toString());
    }
    t.commit();
    return out;
}

} // namespace

QStringList lackingClosings(fb::Attachment& current, fb::Attachment& other)
{
    const auto theirs = closings(other);
    QStringList lines;
    for (const auto& [closing, name] : closings(current)) {
        if (!theirs.count(closing))
            lines << QStringLiteral("%1 (%2): %3")
                         .arg(name)
                         .arg(closing.first)
                         .arg(monthclose::monthText(closing.second));
    }
    return lines;
}

} // namespace closingscheck

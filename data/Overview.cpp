/*
 * Both functions read through one forward-only cursor on the module's shared transaction, copy the
 * rows into plain structs, then close the cursor and call autoCommit. The month list is built in
 * two passes: one query gathers the counts and flags, and a second look fills in which months are
 * closed. An id from the first list is what the second function takes.
 */
#include "data/Overview.h"

#include "data/MonthClosing.h"
#include "data/database.h"

std::vector<InstitutionSummary> institutionSummaries(TDModul& modul)
{
    ForwardCursor cursor(modul.Trans);
    // The count is a subquery, not a join, so an institution without eaters is still listed, with
    // 0.
    cursor.setSql(QStringLiteral("select a.id, a.nimi, (select count(*) from laps l where l.asutusid = a.id) as sooke "
                                 "from asutus a order by a.id"));
    std::vector<InstitutionSummary> out;
    for (cursor.open(); !cursor.eof(); cursor.next())
        out.push_back({cursor.value(QStringLiteral("ID")).toInt(), cursor.value(QStringLiteral("NIMI")).toString(),
                       cursor.value(QStringLiteral("SOOKE")).toInt()});
    cursor.close();
    modul.Trans.autoCommit();
    return out;
}

std::vector<MonthSummary> monthSummaries(TDModul& modul, int institutionId)
{
    // Each source counted per month first, so that a month of many eating days stays one row.
    ForwardCursor cursor(modul.Trans);
    // Each branch fills its own columns and puts 0 in the rest, so the outer sums and maxima fold
    // them into one row. UNION ALL matters: 4 purchases without an opening balance and 4 menu
    // sheets give identical rows, which plain UNION would merge into 4 documents instead of 8. A
    // month with only sook rows sums to 0 and is dropped.
    cursor.setSql(QStringLiteral(
        "select y, m, sum(docs) as docs, sum(days) as days, sum(fees) as fees, max(ob) as ob, max(calc) as calc from ("
        " select extract(year from kuup) as y, extract(month from kuup) as m, count(*) as docs, 0 as days, 0 as fees,"
        "  max(iif(laojaak <> 0, 1, 0)) as ob, 0 as calc from ost_m where asutusid = :asutus group by 1, 2"
        " union all select extract(year from kuup), extract(month from kuup), count(*), 0, 0, 0, 0"
        "  from myyk_m where asutusid = :asutus group by 1, 2"
        " union all select extract(year from p.kuup), extract(month from p.kuup), 0, count(*), 0, 0, 0"
        "  from soogipaevad p join laps l on l.id = p.lapsid where l.asutusid = :asutus group by 1, 2"
        " union all select extract(year from t.kuup), extract(month from t.kuup), 0, 0, count(*), 0, 0"
        "  from tasu t join laps l on l.id = t.lapsid where l.asutusid = :asutus group by 1, 2"
        " union all select extract(year from kuup), extract(month from kuup), 0, 0, 0, 0, 1"
        "  from sook where asutusid = :asutus group by 1, 2"
        ") group by y, m having sum(docs) + sum(days) + sum(fees) > 0 order by y, m"));
    cursor.setParam(QStringLiteral("asutus"), institutionId);
    std::vector<MonthSummary> out;
    // Values go in by position, so their order must follow MonthSummary's fields; closed stays
    // false until the loop below.
    for (cursor.open(); !cursor.eof(); cursor.next())
        out.push_back({cursor.value(QStringLiteral("Y")).toInt(), cursor.value(QStringLiteral("M")).toInt(),
                       cursor.value(QStringLiteral("DOCS")).toInt(), cursor.value(QStringLiteral("DAYS")).toInt(),
                       cursor.value(QStringLiteral("FEES")).toInt(), cursor.value(QStringLiteral("OB")).toInt() != 0,
                       cursor.value(QStringLiteral("CALC")).toInt() != 0});
    cursor.close();
    const std::set<QDate> closed = monthclose::closedMonths(modul, institutionId);
    // Closed months are looked up by their first day: March 2024 as 2024-03-01.
    for (MonthSummary& s : out)
        s.closed = closed.count(QDate(s.year, s.month, 1)) > 0;
    modul.Trans.autoCommit();
    return out;
}

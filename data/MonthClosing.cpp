#include "data/MonthClosing.h"

#include "data/OpeningBalance.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/messages/Messages.h"
#include "platform/dataset/ValueText.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/text/Printable.h"

#include <QRegularExpression>
#include <QVariant>

#include <cmath>
#include <map>
#include <optional>

namespace monthclose {

namespace {

QDate firstDay(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

QString decimals(double value, int places)
{
    QString text = QString::number(roundToScale(value, places), 'f', places);
    return text.replace(u'.', u',');
}

QString money(qint64 cents)
{
    return decimals(double(cents) / 100.0, 2);
}

QString money(const std::optional<qint64>& cents)
{
    return cents ? money(*cents) : QStringLiteral("hindamata");
}

qint64 cents(double value)
{
    return std::llround(roundToScale(value, 2) * 100.0);
}

std::optional<qint64> centsOf(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
}

QString institutionName(fb::Transaction& t, int institutionId)
{
    fb::Statement st(t, QStringLiteral("select coalesce(nimi, '') from asutus where id = ?"));
    st.setParam(0, institutionId);
    fb::Cursor c = st.open(t);
    if (!c.next())
        throw fb::Error(QStringLiteral("Asutust %1 ei ole.").arg(institutionId));
    return c.value(0).toString();
}

// A database whose schema steps have not run has no closing tables: nothing was ever closed.
template <class Read>
void readingClosings(Read&& read)
{
    try {
        read();
    } catch (const fb::DatabaseError& e) {
        if (e.sqlState() != QLatin1String("42S02"))
            throw;
    }
}

bool closedIn(fb::Transaction& t, int institutionId, QDate month)
{
    fb::Statement st(t, QStringLiteral("select count(*) from suletud_kuu where asutusid = ? and kuup = ?"));
    st.setParam(0, institutionId);
    st.setParam(1, firstDay(month));
    fb::Cursor c = st.open(t);
    return c.next() && c.value(0).toInt() > 0;
}

// The stock of one foodstuff at the end of the month and in the next month's opening balance.
struct Stock {
    QString name;
    double quantity = 0;
    double value = 0;
    double openingQuantity = 0;
    qint64 openingCents = 0;

    bool matches() const
    {
        return std::llround(roundToScale(quantity, 3) * 1000.0) == std::llround(openingQuantity * 1000.0)
            && cents(value) == openingCents;
    }
};

void reconcileStock(fb::Transaction& t, int institutionId, QDate month, Reconciliation& r)
{
    const QDate next = month.addMonths(1);
    // The stock procedure values the month as the reports and the opening balance do; its
    // stock rows are the closing stock, its error the first day a foodstuff went below zero.
    fb::Statement run(t, QStringLiteral("execute procedure crt_m_raport ?, ?, ?"));
    run.setParam(0, institutionId);
    run.setParam(1, month);
    run.setParam(2, next);
    run.execute(t);
    const bool negative = run.output(0).toInt() != 0;
    if (negative)
        r.differences << QStringLiteral("Laoseis läks negatiivseks: toiduaine %1, %2.")
                             .arg(run.output(1).toString(), run.output(2).toString());

    std::map<int, Stock> stock;
    fb::Statement closing(t, QStringLiteral("select l.kaup, coalesce(k.nimi, ''), coalesce(l.kogus, 0), "
                                            "coalesce(l.hind, 0) from laoseis l left join kaup k on k.id = l.kaup "
                                            "where l.asutusid = ?"));
    closing.setParam(0, institutionId);
    qint64 closingCents = 0;
    for (fb::Cursor c = closing.open(t); c.next();) {
        Stock& s = stock[c.value(0).toInt()];
        s.name = c.value(1).toString();
        s.quantity = c.value(2).toDouble();
        // As the opening balance multiplies them.
        s.value = s.quantity * c.value(3).toDouble();
        closingCents += cents(s.value);
    }
    r.closingStockCents = closingCents;
    r.report << QStringLiteral("Laoseis kuu lõpus: %1 toiduainet, väärtus %2.").arg(stock.size()).arg(money(closingCents));
    if (!negative)
        r.report << QStringLiteral("Laoseis ei läinud kuu jooksul negatiivseks.");
    // The write-offs and a stocktaking's surpluses are links of the same chain, at the running
    // average; said apart from the menu sheets' consumption.
    fb::Statement written(t, QStringLiteral("select count(nullif(coalesce(maha, 0), 0)), coalesce(sum(maha_summa), 0), "
                                            "count(nullif(coalesce(yle, 0), 0)), coalesce(sum(yle_summa), 0) "
                                            "from laoseis_maha where asutusid = ?"));
    written.setParam(0, institutionId);
    if (fb::Cursor c = written.open(t); c.next() && (c.value(0).toInt() > 0 || c.value(2).toInt() > 0))
        r.report << QStringLiteral("Maha kantud: %1 toiduainet, väärtus %2; inventuuri ülejääk: %3 toiduainet, väärtus %4.")
                        .arg(c.value(0).toInt())
                        .arg(money(cents(c.value(1).toDouble())))
                        .arg(c.value(2).toInt())
                        .arg(money(cents(c.value(3).toDouble())));

    fb::Statement documents(t, QStringLiteral("select count(*) from ost_m where asutusid = ? and kuup >= ? "
                                              "and kuup < ? and laojaak <> 0"));
    documents.setParam(0, institutionId);
    documents.setParam(1, next);
    documents.setParam(2, next.addMonths(1));
    fb::Cursor counted = documents.open(t);
    const bool computed = counted.next() && counted.value(0).toInt() > 0;
    counted.close();
    const QString nextMonth = monthText(next);
    if (!computed) {
        r.report << QStringLiteral("Järgmise kuu (%1) algsaldo on arvutamata.").arg(nextMonth);
        return;
    }
    fb::Statement opening(t, QStringLiteral(
        "select d.kaup, coalesce(max(k.nimi), ''), coalesce(sum(d.kogus), 0), "
        "cast(coalesce(sum(d.hind), 0) * 100 as bigint) "
        "from ost_m m join ost_d d on d.master = m.id left join kaup k on k.id = d.kaup "
        "where m.asutusid = ? and m.kuup >= ? and m.kuup < ? and m.laojaak <> 0 and d.kaup is not null "
        "group by d.kaup"));
    opening.setParam(0, institutionId);
    opening.setParam(1, next);
    opening.setParam(2, next.addMonths(1));
    for (fb::Cursor c = opening.open(t); c.next();) {
        Stock& s = stock[c.value(0).toInt()];
        s.name = c.value(1).toString();
        s.openingQuantity = c.value(2).toDouble();
        s.openingCents = c.value(3).toLongLong();
    }
    int differing = 0;
    for (const auto& [code, s] : stock) {
        if (s.matches())
            continue;
        ++differing;
        r.differences << QStringLiteral("Toiduaine %1 %2: kuu lõpus %3 (%4), järgmise kuu algsaldos %5 (%6).")
                             .arg(code)
                             .arg(s.name, decimals(s.quantity, 3), money(cents(s.value)),
                                  decimals(s.openingQuantity, 3), money(s.openingCents));
    }
    r.report << (differing == 0
                     ? QStringLiteral("Järgmise kuu (%1) algsaldo võrdub kuu lõpu laoseisuga.").arg(nextMonth)
                     : QStringLiteral("Järgmise kuu (%1) algsaldo erineb kuu lõpu laoseisust: %2 toiduainet.")
                           .arg(nextMonth)
                           .arg(differing));
}

// An eater's fee as stored and as the eating days give it.
struct Fee {
    QString name;
    bool stored = false;
    std::optional<qint64> fee;
    int days = 0;
    int eatingDays = 0;
    int pricedDays = 0;
    qint64 priced = 0;

    std::optional<qint64> expected() const
    {
        return pricedDays == eatingDays ? std::optional<qint64>(priced) : std::nullopt;
    }
};

void reconcileFees(fb::Transaction& t, int institutionId, QDate month, Reconciliation& r)
{
    std::map<int, Fee> fees;
    fb::Statement stored(t, QStringLiteral(
        "select l.id, coalesce(l.nimi, ''), t.lapsid, cast(t.tasu * 100 as bigint), coalesce(t.paevi, 0) "
        "from laps l left join tasu t on t.lapsid = l.id and t.kuup = ? where l.asutusid = ?"));
    stored.setParam(0, month);
    stored.setParam(1, institutionId);
    for (fb::Cursor c = stored.open(t); c.next();) {
        Fee& f = fees[c.value(0).toInt()];
        f.name = c.value(1).toString();
        f.stored = !c.value(2).isNull();
        f.fee = centsOf(c.value(3));
        f.days = c.value(4).toInt();
    }
    // Each eating day at its own day's portion costs, in cents as the fee procedure takes them;
    // a day without its cost row, or with a cost left empty, cannot be priced.
    const QString price = QStringLiteral(
        "(p.h * cast(s.hind1 as numeric(10,2)) + p.l * cast(s.hind2 as numeric(10,2)) "
        "+ p.o * cast(s.hind3 as numeric(10,2)) + p.u * cast(s.hind4 as numeric(10,2)))");
    fb::Statement eaten(t, QStringLiteral(
        "select p.lapsid, coalesce(max(l.nimi), ''), count(*), count(%1), cast(coalesce(sum(%1), 0) * 100 as bigint) "
        "from soogipaevad p join laps l on l.id = p.lapsid "
        "left join sook s on s.asutusid = l.asutusid and s.kuup = p.kuup "
        "where l.asutusid = ? and p.kuup >= ? and p.kuup < ? and p.h + p.l + p.o + p.u > 0 "
        "group by p.lapsid").arg(price));
    eaten.setParam(0, institutionId);
    eaten.setParam(1, month);
    eaten.setParam(2, month.addMonths(1));
    for (fb::Cursor c = eaten.open(t); c.next();) {
        Fee& f = fees[c.value(0).toInt()];
        f.name = c.value(1).toString();
        f.eatingDays = c.value(2).toInt();
        f.pricedDays = c.value(3).toInt();
        f.priced = c.value(4).toLongLong();
    }

    int eaters = 0;
    int days = 0;
    qint64 total = 0;
    int differing = 0;
    for (const auto& [id, f] : fees) {
        if (f.stored) {
            ++eaters;
            days += f.days;
            total += f.fee.value_or(0);
        }
        const QString who = QStringLiteral("Sööja %1 %2").arg(id).arg(f.name);
        const int unpriced = f.eatingDays - f.pricedDays;
        if (!f.stored) {
            if (f.eatingDays == 0)
                continue; // nothing to charge, nothing charged
            ++differing;
            r.differences << QStringLiteral("%1: toiduraha on arvutamata (%2 söögipäeva).").arg(who).arg(f.eatingDays);
            continue;
        }
        if (f.fee == f.expected() && f.days == f.eatingDays)
            continue;
        ++differing;
        QString line = QStringLiteral("%1: toiduraha %2 (%3 päeva), söögipäevade järgi %4 (%5 päeva)")
                           .arg(who, money(f.fee))
                           .arg(f.days)
                           .arg(money(f.expected()))
                           .arg(f.eatingDays);
        if (unpriced > 0)
            line += QStringLiteral("; %1 söögipäeval puudub päeva portsjoni hind").arg(unpriced);
        r.differences << line + u'.';
    }
    r.report << QStringLiteral("Toiduraha: %1 sööjat, %2 söögipäeva, kokku %3.").arg(eaters).arg(days).arg(money(total));
    r.report << (differing == 0
                     ? QStringLiteral("Toiduraha võrdub söögipäevadega päeva portsjonihindade järgi.")
                     : QStringLiteral("Toiduraha erineb söögipäevadest päeva portsjonihindade järgi: %1 sööjat.")
                           .arg(differing));
}

// One eater's figures of a month, as KUU_ARVUD gives them and closing recorded them; money in
// cents, an absent fee row's figures empty.
struct EaterFigures {
    std::optional<qint64> fee, days, paid, debt, bank;
    qint64 eatingDays = 0, portions = 0;
};

const QString kFigureColumns = QStringLiteral(
    "lapsid, cast(tasu * 100 as bigint), paevi, cast(tasutud * 100 as bigint), cast(volg * 100 as bigint), "
    "cast(pank * 100 as bigint), soogipaevi, portsjonid");

std::map<int, EaterFigures> eaterFigures(fb::Transaction& t, const QString& from, int institutionId, QDate month)
{
    std::map<int, EaterFigures> out;
    fb::Statement st(t, QStringLiteral("select %1 from %2").arg(kFigureColumns, from));
    st.setParam(0, institutionId);
    st.setParam(1, month);
    for (fb::Cursor c = st.open(t); c.next();)
        out[c.value(0).toInt()]
            = {centsOf(c.value(1)), centsOf(c.value(2)),     centsOf(c.value(3)),    centsOf(c.value(4)),
               centsOf(c.value(5)), c.value(6).toLongLong(), c.value(7).toLongLong()};
    return out;
}

QString eaterName(fb::Transaction& t, int eaterId)
{
    fb::Statement st(t, QStringLiteral("select coalesce(nimi, '') from laps where id = ?"));
    st.setParam(0, eaterId);
    fb::Cursor c = st.open(t);
    return c.next() ? c.value(0).toString() : QString();
}

// A closed month against what its closing recorded: every figure that is no longer the same,
// with its value then and now.
void reconcileRecorded(fb::Transaction& t, int institutionId, QDate month, Reconciliation& r)
{
    if (!closedIn(t, institutionId, month))
        return;
    fb::Statement head(t, QStringLiteral("select cast(laoseis * 100 as bigint) from kuu_kinni "
                                         "where asutusid = ? and kuup = ?"));
    head.setParam(0, institutionId);
    head.setParam(1, month);
    fb::Cursor recorded = head.open(t);
    if (!recorded.next()) {
        r.differences << QStringLiteral("Kuu on suletud, kuid sulgemisel salvestatud arvud puuduvad.");
        return;
    }
    const std::optional<qint64> stock = centsOf(recorded.value(0));
    recorded.close();
    const qsizetype before = r.differences.size();
    if (stock && *stock != r.closingStockCents)
        r.differences << QStringLiteral("Laoseisu väärtus kuu lõpus: sulgemisel %1, nüüd %2.")
                             .arg(money(*stock), money(r.closingStockCents));

    const auto then = eaterFigures(t, QStringLiteral("kuu_kinni_laps where asutusid = ? and kuup = ? order by lapsid"),
                                   institutionId, month);
    const auto now = eaterFigures(t, QStringLiteral("kuu_arvud(?, ?)"), institutionId, month);
    std::set<int> eaters;
    for (const auto* figures : {&then, &now})
        for (const auto& entry : *figures)
            eaters.insert(entry.first);
    const auto shown = [](const std::optional<qint64>& v, bool isMoney) {
        return !v ? QStringLiteral("puudub") : isMoney ? money(*v) : QString::number(*v);
    };
    for (int id : eaters) {
        const auto was = then.find(id);
        const auto is = now.find(id);
        const EaterFigures none;
        const EaterFigures& a = was == then.end() ? none : was->second;
        const EaterFigures& b = is == now.end() ? none : is->second;
        const struct {
            const char* label;
            std::optional<qint64> then, now;
            bool money;
        } figures[] = {
            {"toiduraha", a.fee, b.fee, true},
            {"päevi", a.days, b.days, false},
            {"tasutud", a.paid, b.paid, true},
            {"võlg", a.debt, b.debt, true},
            {"pangamakseid", a.bank, b.bank, true},
            {"söögipäevi", a.eatingDays, b.eatingDays, false},
            {"portsjoneid", a.portions, b.portions, false},
        };
        const QString who = QStringLiteral("Sööja %1 %2").arg(id).arg(eaterName(t, id));
        for (const auto& f : figures)
            if (f.then != f.now)
                r.differences << QStringLiteral("%1: %2 sulgemisel %3, nüüd %4.")
                                     .arg(who, QString::fromUtf8(f.label), shown(f.then, f.money),
                                          shown(f.now, f.money));
    }
    const qsizetype changed = r.differences.size() - before;
    r.report << (changed == 0
                     ? QStringLiteral("Kuu on suletud: sulgemisel salvestatud arvud (%1 sööjat%2) on samad.")
                           .arg(then.size())
                           .arg(stock ? QStringLiteral(", laoseisu väärtus %1").arg(money(*stock)) : QString())
                     : QStringLiteral("Kuu on suletud: sulgemisel salvestatud arvudest on muutunud %1.").arg(changed));
}

const QString kOrphanPurchases = QStringLiteral(
    "select 1, d.master, d.kaup, coalesce(k.nimi, ''), d.kogus, d.hind from ost_d d left join kaup k on k.id = d.kaup "
    "where d.master is null or not exists (select 1 from ost_m m where m.id = d.master)");
const QString kOrphanOutgoings = QStringLiteral(
    "select 0, d.master, d.kaup, coalesce(k.nimi, ''), "
    "coalesce(d.kogus1, 0) + coalesce(d.kogus2, 0) + coalesce(d.kogus3, 0) + coalesce(d.kogus4, 0), null "
    "from myyk_d d left join kaup k on k.id = d.kaup "
    "where d.master is null or not exists (select 1 from myyk_m m where m.id = d.master)");

std::vector<OrphanLine> orphanLineList(fb::Transaction& t)
{
    std::vector<OrphanLine> lines;
    fb::Statement st(t, kOrphanPurchases + QStringLiteral(" union all ") + kOrphanOutgoings
                            + QStringLiteral(" order by 1 desc, 2, 3"));
    for (fb::Cursor c = st.open(t); c.next();)
        lines.push_back({c.value(0).toInt() != 0, c.value(1), c.value(2), c.value(3).toString(), c.value(4).toDouble(),
                         c.value(5)});
    return lines;
}

OrphanLines orphanLinesIn(fb::Transaction& t)
{
    OrphanLines counted;
    for (const OrphanLine& line : orphanLineList(t))
        ++(line.purchase ? counted.purchases : counted.outgoings);
    return counted;
}

// The stock the month before ended with is in this month's books only through its opening
// balance.
void reconcileOpening(fb::Transaction& t, int institutionId, QDate month, Reconciliation& r)
{
    if (openingBalanceMissing(t, institutionId, month))
        r.differences << openingBalanceMissingText(month);
}

// Lines whose document is gone belong to no month and count nowhere; they are told, not a
// difference of this month.
void reportOrphanLines(fb::Transaction& t, Reconciliation& r)
{
    const OrphanLines orphans = orphanLinesIn(t);
    if (orphans.purchases + orphans.outgoings > 0)
        r.report << QStringLiteral("Andmebaasis on dokumendita ridu: ostudokumendi ridu %1, menüülehe ridu %2 "
                                   "(eemaldamiseks: kelvo-admin orphan-lines --delete).")
                        .arg(orphans.purchases)
                        .arg(orphans.outgoings);
}

Reconciliation reconcileIn(fb::Transaction& t, int institutionId, QDate month)
{
    Reconciliation r;
    r.report << QStringLiteral("Kuu sulgemise kontroll: %1, %2").arg(institutionName(t, institutionId), monthText(month));
    reconcileOpening(t, institutionId, firstDay(month), r);
    reportOrphanLines(t, r);
    reconcileStock(t, institutionId, firstDay(month), r);
    reconcileFees(t, institutionId, firstDay(month), r);
    reconcileRecorded(t, institutionId, firstDay(month), r);
    r.report << (r.holds() ? QStringLiteral("Kontroll: erinevusi ei ole.")
                           : QStringLiteral("Kontroll: %1 %2.")
                                 .arg(r.differences.size())
                                 .arg(r.differences.size() == 1 ? QStringLiteral("erinevus")
                                                                : QStringLiteral("erinevust")));
    return r;
}

void setReason(fb::Transaction& t, const QVariant& reason)
{
    fb::Statement st(t, QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'KUU_POHJUS', ?) "
                                       "from rdb$database"));
    st.setParam(0, reason);
    fb::Cursor c = st.open(t);
    c.next();
}

// The datasets of the month's data open again as the month now is: read-only or not.
void closeMonthDataSets(TDModul& modul)
{
    for (DataSet* ds : {modul.QMyykD, &modul.QOstD, &modul.QOstM, &modul.QMyykM, &modul.QTasu})
        if (ds)
            ds->close();
}

QString checkedReason(const QString& reason, bool required)
{
    if (required && reason.trimmed().isEmpty())
        return QStringLiteral("Kuu avamiseks on vaja põhjust.");
    if (reason.size() > kReasonLength)
        return QStringLiteral("Põhjus on liiga pikk: %1 märki, lubatud on kuni %2.").arg(reason.size()).arg(kReasonLength);
    return QString();
}

enum class Change { Close, Reopen };

Outcome change(TDModul& modul, int institutionId, QDate date, const QString& reason, Change what)
{
    Outcome out;
    const QDate month = firstDay(date);
    out.error = checkedReason(reason, what == Change::Reopen);
    if (!out.error.isEmpty())
        return out;
    try {
        UnitOfWork work(modul.Trans);
        // The stock procedure's lock first, as the reports take them: the reconciliation runs it.
        worklock::acquire(modul, {worklock::stockProcedure(), worklock::institution(institutionId)});
        fb::Transaction& t = modul.Trans.current();
        institutionName(t, institutionId); // an institution that is not there is refused here
        const bool closed = closedIn(t, institutionId, month);
        if (what == Change::Close && closed)
            out.error = QStringLiteral("Kuu %1 on juba suletud.").arg(monthText(month));
        else if (what == Change::Reopen && !closed)
            out.error = QStringLiteral("Kuu %1 ei ole suletud.").arg(monthText(month));
        if (out.error.isEmpty() && what == Change::Close) {
            out.reconciliation = reconcileIn(t, institutionId, month);
            if (!out.reconciliation.holds())
                out.error = QStringLiteral("Kuud %1 ei saa sulgeda: kontroll leidis erinevusi.").arg(monthText(month));
        }
        if (!out.error.isEmpty()) {
            work.rollback();
            return out;
        }
        modul.Trans.noteWrite();
        setReason(t, reason.trimmed().isEmpty() ? QVariant() : QVariant(reason.trimmed()));
        fb::Statement st(t, what == Change::Close
                                ? QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (?, ?)")
                                : QStringLiteral("delete from suletud_kuu where asutusid = ? and kuup = ?"));
        st.setParam(0, institutionId);
        st.setParam(1, month);
        st.execute(t);
        if (what == Change::Close) {
            // The database recorded the eaters' figures as it closed the month; the stock's value
            // is the reconciliation's.
            fb::Statement stock(t, QStringLiteral("update kuu_kinni set laoseis = cast(? as bigint) / 100.00 "
                                                  "where asutusid = ? and kuup = ?"));
            stock.setParam(0, out.reconciliation.closingStockCents);
            stock.setParam(1, institutionId);
            stock.setParam(2, month);
            stock.execute(t);
        }
        setReason(t, QVariant());
        work.commit();
        out.done = true;
    } catch (const fb::Error& e) {
        out.error = worklock::errorText(e);
    }
    closeMonthDataSets(modul);
    return out;
}

} // namespace

QString monthText(QDate month)
{
    return TDModul::periodText(month.month(), month.year());
}

QString closedText(QDate month)
{
    return QStringLiteral("Kuu %1 on suletud: selle kuu dokumente, söögipäevi, toiduraha ega makseid ei saa muuta.")
        .arg(monthText(month));
}

QString explain(const fb::Error& error)
{
    const QString& message = error.message();
    if (!message.contains(QLatin1String("E_KUU_SULETUD")))
        return QString();
    static const QRegularExpression month(QStringLiteral("Kuu (\\d{2})\\.(\\d{4}) on suletud"));
    const QRegularExpressionMatch m = month.match(message);
    if (m.hasMatch())
        return closedText(QDate(m.captured(2).toInt(), m.captured(1).toInt(), 1));
    return QStringLiteral("Kuu sulgemist ei saa muuta, kuud saab ainult avada.");
}

bool isClosed(TDModul& modul, int institutionId, QDate date)
{
    if (institutionId == 0 || !date.isValid())
        return false;
    bool closed = false;
    readingClosings([&] { closed = closedIn(modul.Trans.current(), institutionId, date); });
    return closed;
}

bool selectedMonthClosed(TDModul& modul)
{
    return modul.Year > 0 && isClosed(modul, modul.InstitutionId, modul.monthStart());
}

bool refusedAsClosed(TDModul& modul)
{
    if (!selectedMonthClosed(modul))
        return false;
    ErrorBoxText(closedText(modul.monthStart()));
    return true;
}

std::set<QDate> closedMonths(TDModul& modul, int institutionId)
{
    std::set<QDate> months;
    readingClosings([&] {
        fb::Transaction& t = modul.Trans.current();
        fb::Statement st(t, QStringLiteral("select kuup from suletud_kuu where asutusid = ?"));
        st.setParam(0, institutionId);
        for (fb::Cursor c = st.open(t); c.next();)
            months.insert(c.value(0).toDate());
    });
    return months;
}

void refuseIfClosed(TDModul& modul, int institutionId, QDate date)
{
    if (isClosed(modul, institutionId, date))
        throw fb::Error(closedText(date));
}

void followClosedState(TDModul& modul, DataSet& dataSet)
{
    if (!dataSet.isActive()) {
        const bool closed = selectedMonthClosed(modul);
        dataSet.setReadOnly(closed, closed ? closedText(modul.monthStart()) : QString());
    }
}

std::vector<Event> history(TDModul& modul, int institutionId, QDate month)
{
    std::vector<Event> events;
    readingClosings([&] {
        fb::Transaction& t = modul.Trans.current();
        fb::Statement st(t, QStringLiteral("select kuup, tegevus, kasutaja, aeg, pohjus from kuu_logi where asutusid = ? "
                                           "and (cast(? as date) is null or kuup = ?) order by id desc"));
        st.setParam(0, institutionId);
        const QVariant m = month.isValid() ? QVariant(firstDay(month)) : QVariant();
        st.setParam(1, m);
        st.setParam(2, m);
        for (fb::Cursor c = st.open(t); c.next();)
            events.push_back({c.value(0).toDate(), c.value(1).toString() == QLatin1String("S"), c.value(2).toString(),
                              c.value(3).toDateTime(), c.value(4).toString()});
    });
    return events;
}

QString Reconciliation::text() const
{
    // One line each: a name in them cannot start another.
    auto lines = [](QStringList texts) {
        for (QString& t : texts)
            t = withoutControls(t);
        return texts;
    };
    QString out = lines(report).join(u'\n') + u'\n';
    if (!differences.isEmpty())
        out += QStringLiteral("\nErinevused:\n  ") + lines(differences).join(QStringLiteral("\n  ")) + u'\n';
    return out;
}

Reconciliation reconcile(TDModul& modul, int institutionId, QDate month)
{
    UnitOfWork work(modul.Trans);
    worklock::acquire(modul, {worklock::stockProcedure(), worklock::institution(institutionId)});
    Reconciliation r = reconcileIn(modul.Trans.current(), institutionId, month);
    // The stock procedure's work rows are of no use to anyone else: nothing stays.
    work.rollback();
    return r;
}

std::vector<OrphanLine> orphanLines(TDModul& modul)
{
    return orphanLineList(modul.Trans.current());
}

OrphanLines removeOrphanLines(TDModul& modul)
{
    OrphanLines removed;
    try {
        UnitOfWork work(modul.Trans);
        fb::Transaction& t = modul.Trans.current();
        removed = orphanLinesIn(t);
        modul.Trans.noteWrite();
        for (const char* sql : {"delete from ost_d d where d.master is null or not exists "
                                "(select 1 from ost_m m where m.id = d.master)",
                                "delete from myyk_d d where d.master is null or not exists "
                                "(select 1 from myyk_m m where m.id = d.master)"}) {
            fb::Statement st(t, QString::fromLatin1(sql));
            st.execute(t);
        }
        work.commit();
    } catch (const fb::DatabaseError& e) {
        throw fb::Error(worklock::failureText(QStringLiteral("Dokumendita ridu ei saanud kustutada"), e,
                                              QStringLiteral("Ühtegi rida ei kustutatud.")));
    }
    return removed;
}

Outcome closeMonth(TDModul& modul, int institutionId, QDate month, const QString& reason)
{
    return change(modul, institutionId, month, reason, Change::Close);
}

Outcome reopenMonth(TDModul& modul, int institutionId, QDate month, const QString& reason)
{
    return change(modul, institutionId, month, reason, Change::Reopen);
}

} // namespace monthclose

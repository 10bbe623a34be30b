#include "stock/Stocktake.h"

#include "data/MonthClosing.h"
#include "data/StoredText.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/text/SpreadsheetCsv.h"
#include "stock/StockBooks.h"

#include <QHash>

#include <cmath>
#include <map>

namespace stocktake {

namespace {

const QString kDay = QStringLiteral("dd.MM.yyyy");
constexpr int kNameLength = 60;

QString dayText(QDate day)
{
    return day.toString(kDay);
}

// The program's words for a database's refusal (a closed month, a confirmed stocktaking, another
// seat), never the engine's.
template <class F> auto inWords(F&& f)
{
    try {
        return f();
    } catch (const fb::Interrupted&) {
        throw;
    } catch (const fb::DatabaseError& e) {
        if (e.message().contains(QLatin1String("E_INVENTUUR")))
            throw fb::Error(QStringLiteral("Inventuur on kinnitatud: seda ei saa enam muuta."));
        throw fb::Error(worklock::errorText(e));
    }
}

struct Head {
    int id = 0;
    int institutionId = 0;
    QDate day;
    bool blind = false;
    QString committee[3];
    QDateTime confirmedAt;
    QString confirmedBy;
};

std::optional<Head> readHead(fb::Transaction& t, const QString& where, const QVariantList& params)
{
    fb::Statement st(t, QStringLiteral("select id, asutusid, kuup, pime, komisjon1, komisjon2, komisjon3, kinnitatud, "
                                       "kinnitaja from inventuur where ")
                            + where);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params[i]);
    fb::Cursor c = st.open(t);
    if (!c.next())
        return std::nullopt;
    Head h;
    h.id = c.value(0).toInt();
    h.institutionId = c.value(1).toInt();
    h.day = c.value(2).toDate();
    h.blind = c.value(3).toInt() != 0;
    for (int i = 0; i < 3; ++i)
        h.committee[i] = c.value(4 + i).toString().trimmed();
    h.confirmedAt = c.value(7).toDateTime();
    h.confirmedBy = c.value(8).toString().trimmed();
    return h;
}

Head headOf(fb::Transaction& t, int stocktakeId)
{
    std::optional<Head> h = readHead(t, QStringLiteral("id = ?"), {stocktakeId});
    if (!h)
        throw fb::Error(QStringLiteral("Inventuuri %1 ei ole.").arg(stocktakeId));
    return *h;
}

QString confirmedText(const Head& h)
{
    return QStringLiteral("Inventuuri %1 kinnitas juba %2 %3.")
        .arg(dayText(h.day), h.confirmedBy.isEmpty() ? QStringLiteral("keegi") : h.confirmedBy,
             h.confirmedAt.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
}

int nextId(fb::Transaction& t, const char* generator)
{
    fb::Statement st(t, QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(QLatin1String(generator)));
    fb::Cursor c = st.open(t);
    c.next();
    return c.value(0).toInt();
}

struct Stored {
    std::optional<double> books;
    std::optional<double> price;
    std::optional<double> counted;
};

std::map<int, Stored> storedLines(fb::Transaction& t, int stocktakeId)
{
    std::map<int, Stored> out;
    fb::Statement st(t, QStringLiteral("select kaup, arvel, hind, loetud from inventuur_d where master = ?"));
    st.setParam(0, stocktakeId);
    fb::Cursor c = st.open(t);
    auto opt = [](const QVariant& v) { return v.isNull() ? std::optional<double>() : std::optional(v.toDouble()); };
    while (c.next())
        out[c.value(0).toInt()] = {opt(c.value(1)), opt(c.value(2)), opt(c.value(3))};
    return out;
}

bool same(const std::optional<double>& a, double b)
{
    return a && *a == b;
}

// The lines brought to the books of the day: a foodstuff that moves meanwhile added, books and
// prices written where they changed, a line that no longer moves and was not counted dropped.
// Returns the holdings by foodstuff.
std::map<int, stockbooks::Holding> refreshLines(fb::Transaction& t, const Head& h)
{
    std::map<int, stockbooks::Holding> books;
    for (const stockbooks::Holding& b : stockbooks::at(t, h.institutionId, h.day))
        books[b.foodstuff] = b;
    const std::map<int, Stored> stored = storedLines(t, h.id);
    fb::Statement put;
    for (const auto& [foodstuff, b] : books) {
        auto it = stored.find(foodstuff);
        if (it != stored.end() && same(it->second.books, b.quantity) && same(it->second.price, b.price))
            continue;
        if (!put.isPrepared())
            put = fb::Statement(t, QStringLiteral("update or insert into inventuur_d (master, kaup, arvel, hind) "
                                                  "values (?, ?, ?, ?) matching (master, kaup)"));
        put.setParam(0, h.id);
        put.setParam(1, foodstuff);
        put.setParam(2, b.quantity);
        put.setParam(3, b.price);
        put.execute(t);
    }
    fb::Statement drop;
    fb::Statement zero;
    for (const auto& [foodstuff, s] : stored) {
        if (books.count(foodstuff))
            continue;
        if (!s.counted) {
            if (!drop.isPrepared())
                drop = fb::Statement(t, QStringLiteral("delete from inventuur_d where master = ? and kaup = ?"));
            drop.setParam(0, h.id);
            drop.setParam(1, foodstuff);
            drop.execute(t);
        } else if (!same(s.books, 0) || !same(s.price, 0)) {
            // Counted, so kept: the books hold none of it any more.
            if (!zero.isPrepared())
                zero = fb::Statement(t, QStringLiteral("update inventuur_d set arvel = 0, hind = 0 "
                                                       "where master = ? and kaup = ?"));
            zero.setParam(0, h.id);
            zero.setParam(1, foodstuff);
            zero.execute(t);
        }
    }
    return books;
}

void checkDay(TDModul& modul, int institutionId, QDate day)
{
    if (institutionId == 0)
        throw fb::Error(QStringLiteral("Valige asutus"));
    if (!day.isValid())
        throw fb::Error(QStringLiteral("Inventuuri kuupäev puudub."));
    if (modul.Year > 0 && (day < modul.monthStart() || day >= modul.monthEnd()))
        throw fb::Error(QStringLiteral("Inventuuri kuupäev %1 ei ole valitud kuus (%2).")
                            .arg(dayText(day), monthclose::monthText(modul.monthStart())));
}

// The sheet of the day in the running transaction, made when there is none.
Head sheetIn(TDModul& modul, int institutionId, QDate day, bool blind)
{
    fb::Transaction& t = modul.Trans.current();
    if (std::optional<Head> h = readHead(t, QStringLiteral("asutusid = ? and kuup = ?"), {institutionId, day}))
        return *h;
    monthclose::refuseIfClosed(modul, institutionId, day);
    modul.Trans.noteWrite();
    Head h;
    h.id = nextId(t, "GEN_INVENTUUR");
    h.institutionId = institutionId;
    h.day = day;
    h.blind = blind;
    fb::Statement st(t, QStringLiteral("insert into inventuur (id, asutusid, kuup, pime) values (?, ?, ?, ?)"));
    st.setParam(0, h.id);
    st.setParam(1, institutionId);
    st.setParam(2, day);
    st.setParam(3, blind ? 1 : 0);
    st.execute(t);
    return h;
}

Sheet readIn(fb::Transaction& t, const Head& h)
{
    Sheet s;
    s.id = h.id;
    s.institutionId = h.institutionId;
    s.day = h.day;
    s.blind = h.blind;
    for (int i = 0; i < 3; ++i)
        s.committee[i] = h.committee[i];
    s.confirmed = h.confirmedAt.isValid();
    s.confirmedAt = h.confirmedAt;
    s.confirmedBy = h.confirmedBy;
    {
        fb::Statement st(t, QStringLiteral("select d.kaup, k.nimi, k.yhik, d.arvel, d.hind, d.loetud "
                                           "from inventuur_d d join kaup k on k.id = d.kaup "
                                           "where d.master = ? order by d.kaup"));
        st.setParam(0, h.id);
        fb::Cursor c = st.open(t);
        while (c.next()) {
            Line l;
            l.foodstuff = c.value(0).toInt();
            l.name = c.value(1).toString().trimmed();
            l.unit = c.value(2).toString().trimmed();
            l.books = c.value(3).toDouble();
            l.price = c.value(4).toDouble();
            if (!c.value(5).isNull())
                l.counted = c.value(5).toDouble();
            s.lines.push_back(std::move(l));
        }
    }
    fb::Statement st(t, QStringLiteral("select id, liik from maha_m where inventuurid = ?"));
    st.setParam(0, h.id);
    fb::Cursor c = st.open(t);
    while (c.next())
        (c.value(1).toInt() == 1 ? s.surplusId : s.writeOffId) = c.value(0).toInt();
    return s;
}

void storeCountsIn(TDModul& modul, const Head& h, const std::vector<std::pair<int, std::optional<double>>>& counts)
{
    if (h.confirmedAt.isValid())
        throw fb::Error(confirmedText(h));
    for (const auto& [foodstuff, quantity] : counts)
        if (quantity && (!std::isfinite(*quantity) || *quantity < 0))
            throw fb::Error(QStringLiteral("Toiduaine %1 loetud kogus ei saa olla negatiivne.").arg(foodstuff));
    fb::Transaction& t = modul.Trans.current();
    modul.Trans.noteWrite();
    fb::Statement st(t, QStringLiteral("update inventuur_d set loetud = ? where master = ? and kaup = ?"));
    for (const auto& [foodstuff, quantity] : counts) {
        st.setParam(0, quantity ? QVariant(*quantity) : QVariant());
        st.setParam(1, h.id);
        st.setParam(2, foodstuff);
        st.execute(t);
        if (st.rowsAffected() == 0)
            throw fb::Error(
                QStringLiteral("Toiduainet %1 ei ole inventuuri %2 loenduslehel: see ei ole sel kuul liikunud.")
                    .arg(foodstuff)
                    .arg(dayText(h.day)));
    }
}

int writeDocument(fb::Transaction& t, const Head& h, int kind, const std::vector<std::pair<int, double>>& lines)
{
    if (lines.empty())
        return 0;
    const int id = nextId(t, "GEN_MAHA");
    fb::Statement head(t, QStringLiteral("insert into maha_m (id, asutusid, kuup, nr, liik, komisjon1, komisjon2, "
                                         "komisjon3, inventuurid) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    head.setParam(0, id);
    head.setParam(1, h.institutionId);
    head.setParam(2, h.day);
    head.setParam(3, QStringLiteral("Inventuur %1").arg(dayText(h.day)));
    head.setParam(4, kind);
    for (int i = 0; i < 3; ++i)
        head.setParam(5 + i, h.committee[i].isEmpty() ? QVariant() : QVariant(h.committee[i]));
    head.setParam(8, h.id);
    head.execute(t);
    fb::Statement line(t,
                       QStringLiteral("insert into maha_d (id, master, kaup, kogus, pohjus) values (?, ?, ?, ?, ?)"));
    for (const auto& [foodstuff, quantity] : lines) {
        line.setParam(0, nextId(t, "GEN_MAHA"));
        line.setParam(1, id);
        line.setParam(2, foodstuff);
        line.setParam(3, quantity);
        line.setParam(4, differenceReason());
        line.execute(t);
    }
    return id;
}

// Confirms in the running unit of work; the caller commits or rolls back.
Outcome confirmIn(TDModul& modul, int stocktakeId)
{
    Outcome out;
    fb::Transaction& t = modul.Trans.current();
    Head h = headOf(t, stocktakeId);
    if (h.confirmedAt.isValid()) {
        out.error = confirmedText(h);
        return out;
    }
    if (monthclose::isClosed(modul, h.institutionId, h.day)) {
        out.error = monthclose::closedText(h.day);
        return out;
    }
    worklock::acquire(modul, {worklock::institution(h.institutionId)});
    // Read again under the lock: another seat may have confirmed it while this one waited.
    h = headOf(t, stocktakeId);
    if (h.confirmedAt.isValid()) {
        out.error = confirmedText(h);
        return out;
    }
    modul.Trans.noteWrite();
    const std::map<int, stockbooks::Holding> books = refreshLines(t, h);
    const Sheet sheet = readIn(t, h);
    std::vector<std::pair<int, double>> shortages;
    std::vector<std::pair<int, double>> surpluses;
    for (const Line& l : sheet.lines) {
        const double d = l.difference();
        if (!l.counted || std::abs(d) < kTolerance)
            continue;
        (d < 0 ? shortages : surpluses).push_back({l.foodstuff, std::abs(d)});
    }
    out.totals = totals(sheet.lines);
    if (out.totals.uncounted == int(sheet.lines.size())) {
        out.error = QStringLiteral("Inventuuris %1 ei ole ühtegi loetud kogust: kinnitada ei ole midagi.")
                        .arg(dayText(h.day));
        return out;
    }
    out.writeOffId = writeDocument(t, h, 0, shortages);
    out.surplusId = writeDocument(t, h, 1, surpluses);
    fb::Statement mark(t, QStringLiteral("update inventuur set kinnitatud = current_timestamp, "
                                         "kinnitaja = coalesce(?, current_user) where id = ? and kinnitatud is null"));
    mark.setParam(0, modul.UserName.isEmpty() ? QVariant() : QVariant(modul.UserName.left(63)));
    mark.setParam(1, stocktakeId);
    mark.execute(t);
    if (mark.rowsAffected() == 0) {
        out = Outcome{};
        out.error = confirmedText(headOf(t, stocktakeId));
        return out;
    }
    out.done = true;
    return out;
}

// A confirmation in a unit of work of its own, kept only when done and not a dry run; a refusal
// is its outcome's words.
template <class F> Outcome confirmedIn(TDModul& modul, bool dryRun, F&& confirmation)
{
    try {
        return inWords([&] {
            UnitOfWork work(modul.Trans);
            Outcome out = confirmation();
            if (out.done && !dryRun)
                work.commit();
            else
                work.rollback();
            return out;
        });
    } catch (const fb::Interrupted&) {
        throw;
    } catch (const fb::Error& e) {
        Outcome out;
        out.error = e.message();
        return out;
    }
}

} // namespace

QStringList reasons()
{
    return {QStringLiteral("riknenud"), QStringLiteral("aegunud"), QStringLiteral("kahjustatud"), differenceReason(),
            QStringLiteral("muu")};
}

QString differenceReason()
{
    return QStringLiteral("inventuuri vahe");
}

double Line::difference() const
{
    return counted ? *counted - books : 0.0;
}

double Line::value() const
{
    return difference() * price;
}

Totals totals(const std::vector<Line>& lines)
{
    Totals out;
    for (const Line& l : lines) {
        if (!l.counted) {
            ++out.uncounted;
            continue;
        }
        const double d = l.difference();
        if (d <= -kTolerance) {
            ++out.shortages;
            out.shortageValue -= l.value();
        } else if (d >= kTolerance) {
            ++out.surpluses;
            out.surplusValue += l.value();
        }
    }
    return out;
}

Sheet open(TDModul& modul, int institutionId, QDate day, bool blind)
{
    checkDay(modul, institutionId, day);
    return inWords([&] {
        for (int attempt = 0;; ++attempt) {
            try {
                fb::Transaction& t = modul.Trans.current();
                if (std::optional<Head> h
                    = readHead(t, QStringLiteral("asutusid = ? and kuup = ?"), {institutionId, day});
                    h && (h->confirmedAt.isValid() || monthclose::isClosed(modul, institutionId, day)))
                    return readIn(t, *h); // as it stays
                UnitOfWork work(modul.Trans);
                const Head h = sheetIn(modul, institutionId, day, blind);
                refreshLines(modul.Trans.current(), h);
                Sheet s = readIn(modul.Trans.current(), h);
                work.commit();
                return s;
            } catch (const fb::DatabaseError& e) {
                // Another seat made the day's sheet at the same moment: this one takes it.
                if (attempt == 0 && e.message().contains(QLatin1String("UX_INVENTUUR_PAEV")))
                    continue;
                throw;
            }
        }
    });
}

Sheet read(TDModul& modul, int stocktakeId)
{
    return inWords([&] {
        fb::Transaction& t = modul.Trans.current();
        return readIn(t, headOf(t, stocktakeId));
    });
}

void storeCounts(TDModul& modul, int stocktakeId, const std::vector<std::pair<int, std::optional<double>>>& counts)
{
    inWords([&] {
        UnitOfWork work(modul.Trans);
        storeCountsIn(modul, headOf(modul.Trans.current(), stocktakeId), counts);
        work.commit();
    });
}

void storeCommittee(TDModul& modul, int stocktakeId, const QStringList& names)
{
    if (names.size() > 3)
        throw fb::Error(QStringLiteral("Komisjonis on kuni kolm liiget."));
    QString n[3];
    for (int i = 0; i < names.size(); ++i) {
        n[i] = names[i].trimmed();
        if (!storedtext::fits(n[i], kNameLength))
            throw fb::Error(
                QStringLiteral("Komisjoni liikme nimi „%1“ on liiga pikk (kuni %2 märki) või sisaldab märki, "
                               "mida andmebaas ei talleta.")
                    .arg(storedtext::shortened(n[i]))
                    .arg(kNameLength));
    }
    inWords([&] {
        UnitOfWork work(modul.Trans);
        fb::Transaction& t = modul.Trans.current();
        const Head h = headOf(t, stocktakeId);
        if (h.confirmedAt.isValid())
            throw fb::Error(confirmedText(h));
        modul.Trans.noteWrite();
        fb::Statement st(
            t, QStringLiteral("update inventuur set komisjon1 = ?, komisjon2 = ?, komisjon3 = ? where id = ?"));
        for (int i = 0; i < 3; ++i)
            st.setParam(i, n[i].isEmpty() ? QVariant() : QVariant(n[i]));
        st.setParam(3, stocktakeId);
        st.execute(t);
        work.commit();
    });
}

Outcome confirm(TDModul& modul, int stocktakeId, bool dryRun)
{
    return confirmedIn(modul, dryRun, [&] { return confirmIn(modul, stocktakeId); });
}

Outcome countAndConfirm(TDModul& modul, int institutionId, QDate day, const std::vector<std::pair<int, double>>& counts,
                        bool dryRun)
{
    return confirmedIn(modul, dryRun, [&] {
        checkDay(modul, institutionId, day);
        monthclose::refuseIfClosed(modul, institutionId, day);
        Head h = sheetIn(modul, institutionId, day, false);
        if (h.confirmedAt.isValid())
            throw fb::Error(confirmedText(h));
        refreshLines(modul.Trans.current(), h);
        std::vector<std::pair<int, std::optional<double>>> typed;
        typed.reserve(counts.size());
        for (const auto& [foodstuff, quantity] : counts)
            typed.push_back({foodstuff, quantity});
        storeCountsIn(modul, h, typed);
        return confirmIn(modul, h.id);
    });
}

ParsedCounts parseCounts(const QByteArray& content, const std::set<int>& knownFoodstuffs, const std::set<int>& onSheet)
{
    ParsedCounts out;
    const QStringList lines = decodeSpreadsheetCsv(content).split(u'\n');
    const auto fieldsOf = [&lines](int i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        QStringList fields = csvFields(line);
        for (QString& f : fields)
            f = f.trimmed();
        return fields;
    };
    // The count sheet as the program saves it (its title lines, then a header naming "Kood" and
    // "Loetud", its other columns beside) is read by those two columns; a row left without a count
    // is not counted, and its lines without a code (the total) are not foodstuffs.
    int sheetHeader = -1;
    int codeColumn = 0;
    int countColumn = 1;
    for (int i = 0; i < lines.size() && sheetHeader < 0; ++i) {
        const QStringList fields = fieldsOf(i);
        const auto column = [&fields](const char* name) {
            for (int k = 0; k < fields.size(); ++k)
                if (fields[k].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return k;
            return -1;
        };
        if (column("kood") >= 0 && column("loetud") >= 0) {
            sheetHeader = i;
            codeColumn = column("kood");
            countColumn = column("loetud");
        }
    }
    QHash<int, int> seenOn; // foodstuff → its line
    bool first = true;
    for (int i = sheetHeader + 1; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        if (lines[i].trimmed().isEmpty())
            continue;
        QStringList fields = fieldsOf(i);
        if (sheetHeader >= 0) {
            if (fields.value(codeColumn).isEmpty() || fields.value(countColumn).isEmpty())
                continue;
            fields = QStringList{fields.value(codeColumn), fields.value(countColumn)};
        }
        // A spreadsheet ends a row with empty cells of the columns beside.
        while (fields.size() > 2 && fields.last().isEmpty())
            fields.removeLast();
        const QString code = fields.value(0);
        bool isCode = false;
        const int foodstuff = code.toInt(&isCode);
        const bool wasFirst = first && sheetHeader < 0;
        first = false;
        if (wasFirst && !isCode)
            continue; // the header
        if (fields.size() != 2) {
            out.errors << QStringLiteral("Rida %1: oodati kaht välja, kood;kogus.").arg(lineNo);
            continue;
        }
        if (!isCode || foodstuff <= 0) {
            out.errors
                << QStringLiteral("Rida %1: „%2“ ei ole toiduaine kood.").arg(lineNo).arg(storedtext::shortened(code));
            continue;
        }
        const QString quantityText = fields[1];
        const std::optional<double> quantity = csvNumber(quantityText);
        if (!knownFoodstuffs.count(foodstuff))
            out.errors << QStringLiteral("Rida %1: toiduainet koodiga %2 ei ole.").arg(lineNo).arg(foodstuff);
        else if (seenOn.contains(foodstuff))
            out.errors << QStringLiteral("Rida %1: toiduaine %2 on juba real %3.")
                              .arg(lineNo)
                              .arg(foodstuff)
                              .arg(seenOn.value(foodstuff));
        else if (!quantity)
            out.errors << QStringLiteral("Rida %1: kogus „%2“ ei ole arv.")
                              .arg(lineNo)
                              .arg(storedtext::shortened(quantityText));
        else if (*quantity < 0)
            out.errors << QStringLiteral("Rida %1: kogus %2 on negatiivne.").arg(lineNo).arg(quantityText);
        else if (!onSheet.count(foodstuff))
            out.errors << QStringLiteral("Rida %1: toiduaine %2 ei ole sel kuul liikunud, seda ei ole loenduslehel.")
                              .arg(lineNo)
                              .arg(foodstuff);
        else
            out.counts.push_back({foodstuff, *quantity});
        if (knownFoodstuffs.count(foodstuff) && !seenOn.contains(foodstuff))
            seenOn.insert(foodstuff, lineNo);
    }
    if (!out.errors.isEmpty())
        out.counts.clear();
    return out;
}

} // namespace stocktake

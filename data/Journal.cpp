#include "data/Journal.h"

#include "data/Users.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace journal {

void startJob(TDModul& modul, const QString& table, int institutionId, QDate month, const QString& what)
{
    ScratchQuery q(modul.Trans);
    q.setSql(QStringLiteral("execute procedure logi_too_algus :tabel, :asutus, :kuup, :too"));
    q.setParam(QStringLiteral("tabel"), table);
    q.setParam(QStringLiteral("asutus"), institutionId);
    q.setParam(QStringLiteral("kuup"), month);
    q.setParam(QStringLiteral("too"), what);
    q.execute();
}

void endJob(TDModul& modul)
{
    ScratchQuery q(modul.Trans);
    q.setSql(QStringLiteral("execute procedure logi_too_lopp"));
    q.execute();
}

namespace {

QString unescaped(const QString& field)
{
    if (field == QLatin1String("\\N"))
        return QString();
    QString out = QStringLiteral(""); // empty, not null
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == u'\\' && i + 1 < field.size()) {
            const QChar c = field[++i];
            out += c == u't' ? QChar(u'\t') : c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

std::vector<Change> changesOf(const QString& text)
{
    std::vector<Change> out;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        // The database writes three fields; anything else is shown whole rather than dropped.
        if (f.size() == 3)
            out.push_back({f[0], unescaped(f[1]), unescaped(f[2])});
        else
            out.push_back({line, QString(), QString()});
    }
    return out;
}

std::vector<Entry> read(TDModul& modul, const Filter& filter)
{
    std::vector<Entry> out;
    // Only the conditions given, each with its value as a parameter: a condition such as
    // "? is null or aeg >= ?" would keep the engine from the journal's indexes.
    QStringList where;
    std::vector<QVariant> values;
    const auto condition = [&](const char* sql, const QVariant& value) {
        where << QString::fromLatin1(sql);
        values.push_back(value);
    };
    if (filter.from.isValid())
        condition("aeg >= ?", filter.from.startOfDay());
    if (filter.to.isValid())
        condition("aeg < ?", filter.to.addDays(1).startOfDay());
    if (!filter.user.isEmpty())
        condition("upper(kasutaja) = upper(?)", filter.user); // as typed: "mari" finds MARI
    if (filter.institutionId > 0)
        condition("asutusid = ?", filter.institutionId);
    if (filter.month.isValid())
        condition("kuup = ?", QDate(filter.month.year(), filter.month.month(), 1));
    if (!filter.table.isEmpty())
        condition("tabel = ?", filter.table.toUpper());
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(
        t, QStringLiteral("select id, aeg, kasutaja, roll, tabel, voti, tegevus, asutusid, kuup, ridu, "
                          "muudatus from logi%1 order by id")
               .arg(where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and "))));
    for (size_t i = 0; i < values.size(); ++i)
        st.setParam(int(i), values[i]);
    for (fb::Cursor c = st.open(t); c.next();) {
        Entry e;
        e.id = c.value(0).toLongLong();
        e.when = c.value(1).toDateTime();
        e.user = c.value(2).toString().trimmed();
        e.role = c.value(3).toString().trimmed();
        e.table = c.value(4).toString().trimmed();
        e.key = c.value(5).toString();
        e.action = c.value(6).toString();
        e.institutionId = c.value(7).isNull() ? 0 : c.value(7).toInt();
        e.month = c.value(8).toDate();
        e.rows = c.value(9).isNull() ? -1 : c.value(9).toInt();
        e.changes = changesOf(c.value(10).toString());
        out.push_back(std::move(e));
    }
    return out;
}

Choices choices(TDModul& modul)
{
    Choices out;
    fb::Transaction& t = modul.Trans.current();
    const auto texts = [&t](const char* sql) {
        QStringList list;
        fb::Statement st(t, QString::fromLatin1(sql));
        for (fb::Cursor c = st.open(t); c.next();)
            list << c.value(0).toString().trimmed();
        return list;
    };
    out.users = texts("select distinct kasutaja from logi order by 1");
    out.tables = texts("select distinct tabel from logi order by 1");
    fb::Statement places(t, QStringLiteral("select distinct l.asutusid, a.nimi from logi l "
                                           "left join asutus a on a.id = l.asutusid "
                                           "where l.asutusid is not null order by 1"));
    for (fb::Cursor c = places.open(t); c.next();)
        out.institutions.emplace_back(c.value(0).toInt(), c.value(1).toString().trimmed());
    fb::Statement months(t, QStringLiteral("select distinct kuup from logi where kuup is not null order by 1 desc"));
    for (fb::Cursor c = months.open(t); c.next();)
        out.months.push_back(c.value(0).toDate());
    return out;
}

int purge(TDModul& modul, QDate before)
{
    // The procedure refuses anyone else too; asking first keeps the engine's error out of it.
    const QString refused = QStringLiteral("Teil ei ole õigust muudatuste logi puhastada.");
    if (!modul.isAdministrator())
        throw fb::Error(refused);
    if (!before.isValid())
        throw fb::Error(QStringLiteral("Logi puhastamisel tuleb anda kuupäev."));
    try {
        UnitOfWork work(modul.Trans);
        fb::Transaction& t = modul.Trans.current();
        modul.Trans.noteWrite();
        int rows = 0;
        {
            fb::Statement st(t, QStringLiteral("select ridu from logi_puhasta(?)"));
            st.setParam(0, before);
            fb::Cursor c = st.open(t);
            if (c.next())
                rows = c.value(0).toInt();
        }
        work.commit();
        return rows;
    } catch (const fb::DatabaseError& e) {
        throw fb::Error(worklock::failureText(QStringLiteral("Muudatuste logi ei saanud puhastada"), e,
                                              QStringLiteral("Ühtegi rida ei kustutatud.")));
    }
}

QString actionText(const QString& action)
{
    if (action == u"I")
        return QStringLiteral("lisatud");
    if (action == u"U")
        return QStringLiteral("muudetud");
    if (action == u"D")
        return QStringLiteral("kustutatud");
    if (action == u"T")
        return QStringLiteral("töö");
    if (action == u"P")
        return QStringLiteral("puhastus");
    return action;
}


std::vector<Line> linesOf(const std::vector<Entry>& entries)
{
    std::vector<Line> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) {
        if (e.changes.empty())
            out.push_back({&e, nullptr});
        for (const Change& c : e.changes)
            out.push_back({&e, &c});
    }
    return out;
}

QString caption(Column column)
{
    static const char* const captions[kColumnCount]
        = {"Aeg", "Kasutaja", "Roll", "Tabel", "Rida", "Tegevus", "Asutus", "Kuu", "Ridu", "Veerg", "Vana", "Uus"};
    return QString::fromUtf8(captions[column]);
}

QString fieldText(const Line& line, Column column)
{
    const Entry& e = *line.entry;
    switch (column) {
    case When:
        return e.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case User:
        return e.user;
    case Role:
        return users::roleWord(e.role);
    case Table:
        return e.table;
    case Key:
        return e.key;
    case Action:
        return actionText(e.action);
    case Institution:
        return e.institutionId ? QString::number(e.institutionId) : QString();
    case Month:
        return e.month.isValid() ? e.month.toString(QStringLiteral("yyyy-MM")) : QString();
    case Rows:
        return e.rows >= 0 ? QString::number(e.rows) : QString();
    case ColumnName:
        return line.change ? line.change->column : QString();
    case OldValue:
        return line.change ? line.change->oldValue : QString();
    case NewValue:
        return line.change ? line.change->newValue : QString();
    }
    return {};
}

} // namespace journal

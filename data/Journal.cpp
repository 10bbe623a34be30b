#include "data/Journal.h"

#include "data/database.h"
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
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(
        t, QStringLiteral("select id, aeg, kasutaja, roll, tabel, voti, tegevus, asutusid, kuup, ridu, muudatus "
                          "from logi where (cast(? as date) is null or aeg >= ?) "
                          "and (cast(? as date) is null or aeg < dateadd(1 day to cast(? as date))) "
                          "and (cast(? as varchar(63)) is null or kasutaja = ?) "
                          "and (cast(? as integer) is null or asutusid = ?) "
                          "and (cast(? as date) is null or kuup = ?) "
                          "and (cast(? as varchar(31)) is null or tabel = ?) order by id"));
    const auto both = [&](int i, const QVariant& v) {
        st.setParam(i, v);
        st.setParam(i + 1, v);
    };
    both(0, filter.from.isValid() ? QVariant(filter.from) : QVariant());
    both(2, filter.to.isValid() ? QVariant(filter.to) : QVariant());
    both(4, filter.user.isEmpty() ? QVariant() : QVariant(filter.user));
    both(6, filter.institutionId > 0 ? QVariant(filter.institutionId) : QVariant());
    both(8, filter.month.isValid() ? QVariant(QDate(filter.month.year(), filter.month.month(), 1)) : QVariant());
    both(10, filter.table.isEmpty() ? QVariant() : QVariant(filter.table.toUpper()));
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

} // namespace journal

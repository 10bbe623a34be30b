// kelvo-admin journal: the journal of changes of a period, as lines or as a CSV file.

#include "tools/kelvo-admin/Admin.h"

#include "data/Journal.h"
#include "data/database.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QDate dayOf(const admin::Options& options, const QString& name)
{
    if (!options.has(name))
        throw admin::UsageError(QStringLiteral("Võti %1 on kohustuslik.").arg(name));
    const QString text = options.value(name);
    const QDate day = QDate::fromString(text, Qt::ISODate);
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    if (!form.match(text).hasMatch() || !day.isValid())
        throw admin::UsageError(QStringLiteral("Kuupäev „%1“ ei sobi: oodatakse AAAA-KK-PP.").arg(text));
    return day;
}

QString valueText(const QString& v)
{
    return v.isNull() ? QStringLiteral("—") : v;
}

QString csvField(const QString& v)
{
    QString s = v;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

} // namespace

int journalCommand(const QStringList& args)
{
    const admin::Options options
        = admin::parseOptions(args, {{QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--user"),
                                      QStringLiteral("--institution"), QStringLiteral("--csv")}});
    journal::Filter filter;
    filter.from = dayOf(options, QStringLiteral("--from"));
    filter.to = dayOf(options, QStringLiteral("--to"));
    if (filter.to < filter.from)
        throw admin::UsageError(QStringLiteral("Periood on tühi: --to on enne --from."));
    filter.user = options.value(QStringLiteral("--user"));
    if (options.has(QStringLiteral("--institution")))
        filter.institutionId = admin::institutionOf(options);
    auto modul = admin::openDatabase();
    const std::vector<journal::Entry> entries = journal::read(*modul, filter);
    DModul = nullptr;

    // One line per changed column, the row's own fields repeated, so that every line stands alone.
    struct Line {
        const journal::Entry& e;
        QString column, oldValue, newValue;
    };
    std::vector<Line> lines;
    for (const journal::Entry& e : entries) {
        if (e.changes.empty())
            lines.push_back({e, QString(), QString(), QString()});
        for (const journal::Change& c : e.changes)
            lines.push_back({e, c.column, c.oldValue, c.newValue});
    }
    const auto rowsText = [](const journal::Entry& e) { return e.rows >= 0 ? QString::number(e.rows) : QString(); };
    const auto institutionText
        = [](const journal::Entry& e) { return e.institutionId ? QString::number(e.institutionId) : QString(); };
    const auto monthText = [](const journal::Entry& e) {
        return e.month.isValid() ? e.month.toString(QStringLiteral("yyyy-MM")) : QString();
    };

    if (options.has(QStringLiteral("--csv"))) {
        QString csv = QStringLiteral("Aeg;Kasutaja;Roll;Tabel;Rida;Tegevus;Asutus;Kuu;Ridu;Veerg;Vana;Uus\r\n");
        for (const Line& l : lines) {
            QStringList f{l.e.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                          l.e.user,
                          l.e.role,
                          l.e.table,
                          l.e.key,
                          journal::actionText(l.e.action),
                          institutionText(l.e),
                          monthText(l.e),
                          rowsText(l.e),
                          l.column,
                          l.oldValue,
                          l.newValue};
            for (QString& x : f)
                x = csvField(x);
            csv += f.join(u';') + QStringLiteral("\r\n");
        }
        QFile file(options.value(QStringLiteral("--csv")));
        const QByteArray bytes = csv.toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
            || !file.flush()) {
            admin::printErr(QStringLiteral("Faili %1 ei saanud kirjutada: %2\n")
                                .arg(admin::field(file.fileName()), file.errorString()));
            return 1;
        }
        admin::printOut(QStringLiteral("Muudatuste logist %1 rida salvestati faili %2.\n")
                            .arg(entries.size())
                            .arg(admin::field(file.fileName())));
        return 0;
    }

    QString out;
    for (const Line& l : lines) {
        out += QStringLiteral("%1  %2  %3  %4 %5  asutus %6  kuu %7")
                   .arg(l.e.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), admin::field(l.e.user),
                        journal::actionText(l.e.action), l.e.table, admin::field(l.e.key),
                        institutionText(l.e).isEmpty() ? QStringLiteral("—") : institutionText(l.e),
                        monthText(l.e).isEmpty() ? QStringLiteral("—") : monthText(l.e));
        if (l.e.rows >= 0)
            out += QStringLiteral("  ridu %1").arg(l.e.rows);
        if (!l.column.isEmpty())
            out += QStringLiteral("  %1: %2 → %3")
                       .arg(l.column, admin::field(valueText(l.oldValue)), admin::field(valueText(l.newValue)));
        out += u'\n';
    }
    if (entries.empty())
        out = QStringLiteral("Perioodil ei ole muudatusi.\n");
    admin::printOut(out);
    return 0;
}

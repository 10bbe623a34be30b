#include "tools/kelvo-admin/Admin.h"

#include "platform/messages/Messages.h"
#include "data/Selection.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/os/TerminationSignals.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace admin {

const QStringList kMonthOptions{QStringLiteral("--institution"), QStringLiteral("--month")};

QString Options::value(const QString& name) const
{
    const qsizetype i = names.indexOf(name);
    return i < 0 ? QString() : values[i];
}

QStringList Options::all(const QString& name) const
{
    QStringList out;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i] == name)
            out << values[i];
    return out;
}

Options parseOptions(const QStringList& args, const Syntax& syntax)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(u'-') || a == QLatin1String("-")) {
            o.words << a;
            continue;
        }
        const bool takesValue = syntax.valueOptions.contains(a);
        if (!takesValue && !syntax.flags.contains(a))
            throw UsageError(QStringLiteral("Tundmatu võti „%1“.").arg(a));
        if (o.names.contains(a) && !syntax.repeatable.contains(a))
            throw UsageError(QStringLiteral("Võti %1 on antud mitu korda.").arg(a));
        o.names << a;
        if (!takesValue) {
            o.values << QString();
            continue;
        }
        // A value that looks like an option is one forgotten: "--pdf --csv k.csv".
        if (i + 1 >= args.size() || args[i + 1].isEmpty() || args[i + 1].startsWith(QLatin1String("--")))
            throw UsageError(QStringLiteral("Võtmel %1 puudub väärtus.").arg(a));
        o.values << args[++i];
    }
    if (o.words.size() > syntax.maxWords)
        throw UsageError(QStringLiteral("Liigne argument „%1“.").arg(o.words[syntax.maxWords]));
    if (o.words.size() < syntax.minWords)
        throw UsageError(QStringLiteral("Argumente on liiga vähe."));
    return o;
}

namespace {

// Errors reported while the module opens would otherwise only be printed: keep the first.
class Recorder : public MessagePresenter {
public:
    QString first;
    void error(const QString& text) override
    {
        if (first.isEmpty())
            first = text;
    }
    int ask(int, const QString&) override { return mrYes; }
    void standardError(const QString& text) override { error(text); }
};

QString required(const Options& options, const QString& name)
{
    if (!options.has(name))
        throw UsageError(QStringLiteral("Võti %1 on kohustuslik.").arg(name));
    return options.value(name);
}

struct YearMonth {
    int year;
    int month;
};

YearMonth monthOf(const Options& options)
{
    const QString text = required(options, QStringLiteral("--month"));
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-([0-9]{1,2})")));
    const auto m = form.match(text);
    const YearMonth ym{m.hasMatch() ? m.captured(1).toInt() : 0, m.hasMatch() ? m.captured(2).toInt() : 0};
    if (ym.year < kFirstYear || ym.year > kLastYear || ym.month < 1 || ym.month > 12)
        throw UsageError(QStringLiteral("Kuu „%1“ ei sobi: oodatakse AAAA-KK, aasta %2–%3.")
                             .arg(text)
                             .arg(kFirstYear)
                             .arg(kLastYear));
    return ym;
}

} // namespace

int institutionOf(const Options& options)
{
    return institutionId(required(options, QStringLiteral("--institution")));
}

int institutionId(const QString& text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
    const int id = form.match(text).hasMatch() ? text.toInt() : 0;
    if (id <= 0)
        throw UsageError(QStringLiteral("Asutuse kood „%1“ ei sobi: oodatakse positiivset täisarvu.").arg(text));
    return id;
}

std::unique_ptr<TDModul> openDatabase()
{
    Recorder recorder;
    setMessagePresenter(&recorder);
    auto modul = std::make_unique<TDModul>();
    // The embedded engine put its own signal handlers in place when it opened the file.
    TerminationSignals::install();
    const bool schemaOk = recorder.first.isEmpty() && modul->checkSchema();
    setMessagePresenter(nullptr);
    if (!recorder.first.isEmpty() || !schemaOk)
        throw fb::Error(recorder.first.isEmpty() ? QStringLiteral("Andmebaasi ei saanud uuendada.") : recorder.first);
    DModul = modul.get();
    return modul;
}

namespace {

std::unique_ptr<TDModul> openSelected(int institution, const YearMonth& month)
{

    auto modul = openDatabase();
    // Found by its id: an institution may be stored with an empty name.
    std::optional<QString> name;
    // Every one: another than the user's is refused by the selection in its words.
    for (const InstitutionEntry& e : readInstitutions(*modul, false))
        if (e.id == institution)
            name = e.name;
    if (!name)
        throw fb::Error(QStringLiteral("Asutust %1 ei ole.").arg(institution));
    confirmSelection(*modul, institution, *name, month.month, month.year);
    return modul;
}

} // namespace

std::unique_ptr<TDModul> openModule(const Options& options)
{
    return openSelected(institutionOf(options), monthOf(options));
}

std::unique_ptr<TDModul> openInstitution(const Options& options)
{
    const QDate today = QDate::currentDate();
    return openSelected(institutionOf(options), {today.year(), today.month()});
}

QByteArray readWholeFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw fb::Error(QStringLiteral("Faili %1 ei ole.").arg(field(path)));
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        throw fb::Error(QStringLiteral("Faili %1 ei saa lugeda.").arg(field(path)));
    return f.readAll();
}

} // namespace admin

int upgradeCommand(const QStringList& args)
{
    admin::parseOptions(args, {});
    auto modul = admin::openDatabase();
    admin::printOut(QStringLiteral("Andmebaas %1 on ajakohane.\n").arg(admin::field(modul->IBConn.databaseName())));
    DModul = nullptr;
    return 0;
}

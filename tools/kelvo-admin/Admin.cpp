#include "tools/kelvo-admin/Admin.h"

#include "platform/messages/Messages.h"
#include "data/Selection.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/os/TerminationSignals.h"

#include <QDate>
#include <QRegularExpression>
#include <QTextStream>

namespace admin {

QString Options::value(const QString& name) const
{
    const qsizetype i = names.indexOf(name);
    return i < 0 ? QString() : values[i];
}

Options parseOptions(const QStringList& args, const QStringList& flags)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            o.words << a;
            continue;
        }
        o.names << a;
        if (flags.contains(a)) {
            o.values << QString();
            continue;
        }
        if (i + 1 >= args.size())
            throw UsageError();
        o.values << args[++i];
    }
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

} // namespace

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

std::unique_ptr<TDModul> openModule(const Options& options)
{
    bool ok = false;
    const int institution = options.value(QStringLiteral("--institution")).toInt(&ok);
    static const QRegularExpression monthForm(QStringLiteral("^(\\d{4})-(\\d{1,2})$"));
    const auto m = monthForm.match(options.value(QStringLiteral("--month")));
    if (!ok || !m.hasMatch() || m.captured(2).toInt() < 1 || m.captured(2).toInt() > 12)
        throw UsageError();

    auto modul = openDatabase();
    QString name;
    for (const InstitutionEntry& e : readInstitutions(*modul))
        if (e.id == institution)
            name = e.name;
    if (name.isEmpty())
        throw fb::Error(QStringLiteral("Asutust %1 ei ole.").arg(institution));
    confirmSelection(*modul, institution, name, m.captured(2).toInt(), m.captured(1).toInt());
    return modul;
}

} // namespace admin

int upgradeCommand(const QStringList& args)
{
    if (!args.isEmpty())
        throw admin::UsageError();
    auto modul = admin::openDatabase();
    QTextStream(stdout) << QStringLiteral("Andmebaas %1 on ajakohane.\n").arg(modul->IBConn.databaseName());
    DModul = nullptr;
    return 0;
}

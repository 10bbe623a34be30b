// kelvo-admin: the program's jobs without windows.

#include "tools/kelvo-admin/Admin.h"

#include "data/DemoData.h"
#include "data/Schema.h"
#include "data/WorkLock.h"
#include "platform/dataset/Session.h"
#include "platform/os/TerminationSignals.h"
#include "platform/fb/DatabaseError.h"

#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

const char* kUsage = "Kasutus:\n"
                     "  kelvo-admin createdb [--demo] FAIL   loob uue andmebaasi (--demo: koos näidisandmetega)\n"
                     "  kelvo-admin upgrade                  viib ./kelvo.ini andmebaasi skeemi ajakohaseks\n"
                     "  kelvo-admin opening-balance --institution ID --month AAAA-KK\n"
                     "                                       arvutab kuu algsaldo, kui kuul seda veel ei ole\n"
                     "  kelvo-admin generate-days --institution ID --month AAAA-KK\n"
                     "                                       genereerib söögikorrad kuu uutele sööjatele\n"
                     "  kelvo-admin calculate --institution ID --month AAAA-KK\n"
                     "                                       arvutab kuu toiduraha\n"
                     "  kelvo-admin report NIMI --institution ID --month AAAA-KK [--pdf FAIL] [--csv FAIL]\n"
                     "                                       salvestab aruande; NIMI: osturaport, myykraport,\n"
                     "                                       laoseis, soojad, tasumine, koond\n"
                     "  kelvo-admin institutions             asutused: kood, sööjate arv, nimi\n"
                     "  kelvo-admin months --institution ID  asutuse kuud, kus on dokumente, söögipäevi või tasusid\n";

int usage()
{
    err() << QString::fromUtf8(kUsage);
    err().flush();
    return 2;
}

} // namespace

int createDbCommand(const QStringList& args)
{
    bool withDemo = false;
    QString path;
    for (const QString& a : args) {
        if (a == QLatin1String("--demo"))
            withDemo = true;
        else if (a.startsWith(u'-') || !path.isEmpty())
            return usage();
        else
            path = a;
    }
    if (path.isEmpty())
        return usage();
    fb::Attachment attachment = schema::createDatabase(path);
    if (withDemo)
        demo::fill(attachment, QDate::currentDate());
    QTextStream(stdout) << QStringLiteral("Andmebaas %1 on loodud%2.\n")
                               .arg(path, withDemo ? QStringLiteral(" koos näidisandmetega") : QString());
    return 0;
}

namespace {

struct Command {
    const char* name;
    int (*run)(const QStringList& args);
};

const Command kCommands[] = {
    {"createdb", createDbCommand},
    {"upgrade", upgradeCommand},
    {"opening-balance", openingBalanceCommand},
    {"generate-days", generateDaysCommand},
    {"calculate", calculateCommand},
    {"report", reportCommand},
    {"institutions", institutionsCommand},
    {"months", monthsCommand},
};

} // namespace

int main(int argc, char** argv)
{
    // Reports paint their text, which takes the GUI's fonts but no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvo-admin"));
    // A signal stops the running job at its next write or wait: its unit of work is rolled back
    // and the job's error, "Katkestatud", ends the command with a non-zero status.
    TerminationSignals termination;
    Session::setInterruptCheck(&TerminationSignals::isPending);
    worklock::setWaitNotice([](const QString& text) {
        err() << text << '\n';
        err().flush();
    });
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    try {
        for (const Command& c : kCommands)
            if (command == QLatin1String(c.name))
                return c.run(args);
        return usage();
    } catch (const admin::UsageError&) {
        return usage();
    } catch (const fb::Error& e) {
        err() << e.message() << '\n';
    } catch (const std::exception& e) {
        err() << QString::fromLocal8Bit(e.what()) << '\n';
    }
    err().flush();
    return 1;
}

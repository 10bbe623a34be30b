// kelvo-admin: the program's jobs without windows.

#include "tools/kelvo-admin/Admin.h"
#include "tools/kelvo-admin/Terminal.h"

#include "data/DemoData.h"
#include "data/Schema.h"
#include "data/SchemaSteps.h"
#include "data/WorkLock.h"
#include "platform/dataset/Session.h"
#include "platform/os/TerminationSignals.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/EngineLocks.h"
#include "platform/report/ReportError.h"
#include "platform/text/Printable.h"

#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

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
                     "                                       arvutab kuu toiduraha; kuu algsaldo enne, kui see\n"
                     "                                       puudub ja eelmise kuu lõpus oli laos toiduaineid\n"
                     "  kelvo-admin report NIMI --institution ID --month AAAA-KK [--pdf FAIL] [--csv FAIL]\n"
                     "                                       salvestab aruande; NIMI: osturaport, myykraport,\n"
                     "                                       laoseis, soojad, tasumine, koond, mahakandmine (kuu\n"
                     "                                       mahakandmise aktid), toitevaartus (kuu portsjonite\n"
                     "                                       toiteväärtus normiga võrreldes)\n"
                     "  kelvo-admin report menyy --institution ID --week AAAA-Wnn [--pdf FAIL] [--csv FAIL]\n"
                     "                                       nädala menüü allergeenidega (ISO nädal, nt 2024-W10)\n"
                     "  kelvo-admin stocktake --institution ID --date AAAA-KK-PP --counts FAIL.csv\n"
                     "                  [--dry-run]          inventuur: failist loetud kogused (kood;kogus)\n"
                     "                                       kinnitatakse, puudujäägid kantakse maha, ülejäägid\n"
                     "                                       võetakse arvele; --dry-run ei salvesta midagi\n"
                     "  kelvo-admin foodstuffs --import FAIL.csv [--dry-run]\n"
                     "                                       toiduainete koostis 100 g kohta, ühiku mass ja\n"
                     "                                       allergeenid failist (kood;energia_kj;…;allergeenid);\n"
                     "                                       vigade korral ei salvestata midagi\n"
                     "  kelvo-admin institutions             asutused: kood, sööjate arv, nimi\n"
                     "  kelvo-admin months --institution ID  asutuse kuud, kus on dokumente, söögipäevi või tasusid\n"
                     "  kelvo-admin statements --institution ID --month AAAA-KK --pdf FAIL [--group G]\n"
                     "                                       salvestab lapsevanemate toiduraha teatised\n"
                     "  kelvo-admin import-bank FAIL --institution ID --month AAAA-KK [--dry-run]\n"
                     "                                       loeb panga väljavõttest (camt.053/054) kuu maksed\n"
                     "  kelvo-admin import-invoices FAIL|KAUST... --institution ID [--dry-run] [--unmapped FAIL.csv]\n"
                     "                                       salvestab tarnijate e-arved ostudokumentidena; arved,\n"
                     "                                       mille real puudub vastavus, jäävad (kood 3), --unmapped\n"
                     "                                       kirjutab need read tabelina täitmiseks\n"
                     "  kelvo-admin map-items --import FAIL.csv | --list\n"
                     "                                       tarnija artiklite vastavused toiduainetele\n"
                     "  kelvo-admin institution --institution ID [--registry-code KOOD] [--prices-with-vat yes|no]\n"
                     "                                       asutuse registrikood e-arvete jaoks ja kas ostuhinnad\n"
                     "                                       on koos käibemaksuga\n"
                     "  kelvo-admin reconcile --institution ID --month AAAA-KK\n"
                     "                                       kuu kontroll: laoseis, järgmise kuu algsaldo, toiduraha;\n"
                     "                                       erinevuste korral lõpetab koodiga 1\n"
                     "  kelvo-admin close-month --institution ID --month AAAA-KK [--reason TEKST]\n"
                     "                                       sulgeb kuu, kui kontroll erinevusi ei leia\n"
                     "  kelvo-admin reopen-month --institution ID --month AAAA-KK --reason TEKST\n"
                     "                                       avab suletud kuu\n"
                     "  kelvo-admin orphan-lines [--delete]  dokumendita ostu- ja menüüread; --delete kustutab\n"
                     "                                       need ja seob read edaspidi oma dokumendiga\n"
                     "  kelvo-admin journal --from AAAA-KK-PP --to AAAA-KK-PP [--user NIMI] [--institution ID]\n"
                     "                  [--csv FAIL]         muudatuste logi: kes, millal, mida muutis\n"
                     "  kelvo-admin journal purge --before AAAA-KK-PP\n"
                     "                                       kustutab logist enne selle päeva kirjutatud read\n"
                     "                                       (ainult haldur; puhastus jääb logisse)\n"
                     "  kelvo-admin backup FAIL              teeb ./kelvo.ini andmebaasist varukoopia\n"
                     "  kelvo-admin restore FAIL ANDMEBAAS [--force]\n"
                     "                                       taastab varukoopiast andmebaasi (--force: asendab\n"
                     "                                       olemasoleva)\n"
                     "  kelvo-admin user add NIMI --role ROLL [--institution ID ...] [--password-stdin]\n"
                     "                                       loob kasutaja; ROLL: haldur, raamatupidaja, kokk\n"
                     "  kelvo-admin user list                kasutajad, nende roll ja asutused\n"
                     "  kelvo-admin user set NIMI [--role ROLL] [--institution ID ... | --no-institution]\n"
                     "                                       muudab kasutaja rolli või asutusi\n"
                     "  kelvo-admin user password NIMI [--password-stdin]\n"
                     "                                       muudab kasutaja parooli\n"
                     "  kelvo-admin user remove NIMI         eemaldab kasutaja\n"
                     "  kelvo-admin --user NIMI KÄSK ...     töötab kasutajana NIMI, parool küsitakse terminalis\n"
                     "                                       (muidu ISC_USER ja ISC_PASSWORD)\n"
                     "  kelvo-admin --help | --version\n"
                     "ID on asutuse kood, AAAA-KK kuu (aasta 2000–2100).\n";

int usage(const QString& reason = {})
{
    // The reason may quote what was typed, a line feed included: it stays one line.
    if (!reason.isEmpty())
        err() << QStringLiteral("kelvo-admin: ") << withoutControls(reason) << '\n';
    err() << QString::fromUtf8(kUsage);
    err().flush();
    return 2;
}

// The toolkit's own warnings (a missing runtime directory, fonts) are no message of ours; only
// a fatal one is shown before the toolkit ends the process.
void quietToolkit(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

int createDbCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args, {{}, {QStringLiteral("--demo")}, 1, 1});
    const QString path = options.words.constFirst();
    const bool withDemo = options.has(QStringLiteral("--demo"));
    fb::Attachment attachment = schema::createDatabase(path);
    if (withDemo) {
        // The sample data fills the tables of the schema's steps too (compositions, dishes).
        schema::runSteps(attachment, true);
        demo::fill(attachment, QDate::currentDate());
    }
    admin::printOut(QStringLiteral("Andmebaas %1 on loodud%2.\n")
                        .arg(admin::field(path), withDemo ? QStringLiteral(" koos näidisandmetega") : QString()));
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
    {"stocktake", stocktakeCommand},
    {"foodstuffs", foodstuffsCommand},
    {"institutions", institutionsCommand},
    {"months", monthsCommand},
    {"statements", statementsCommand},
    {"import-bank", importBankCommand},
    {"import-invoices", importInvoicesCommand},
    {"map-items", mapItemsCommand},
    {"institution", institutionCommand},
    {"reconcile", reconcileCommand},
    {"close-month", closeMonthCommand},
    {"reopen-month", reopenMonthCommand},
    {"orphan-lines", orphanLinesCommand},
    {"journal", journalCommand},
    {"backup", backupCommand},
    {"restore", restoreCommand},
    {"user", userCommand},
};

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietToolkit);
    // Reports paint their text, which takes the GUI's fonts but no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvo-admin"));
    // A signal stops the running job at its next write or wait: its unit of work is rolled back
    // and the job's error, "Katkestatud", ends the command with a non-zero status.
    TerminationSignals termination;
    Session::setInterruptCheck(&TerminationSignals::isPending);
    // A wait on another process's engine lock cannot be interrupted: the watchdog's report ends
    // the command, after the bound or at once on a signal.
    fb::setEngineLockInterruptCheck(&TerminationSignals::isPending);
    fb::setEngineLockReport([](const QString& text) {
        std::fputs((withoutControls(text) + u'\n').toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        _exit(1);
    });
    worklock::setWaitNotice([](const QString& text) {
        err() << text << '\n';
        err().flush();
    });
    QStringList args = app.arguments().mid(1);
    try {
        admin::signInFromArguments(args);
    } catch (const admin::UsageError& e) {
        return usage(e.reason());
    } catch (const admin::TerminalError& e) {
        return usage(e.reason());
    }
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") && args.isEmpty()) {
        admin::printOut(QString::fromUtf8(kUsage));
        return 0;
    }
    if (command == QLatin1String("--version") && args.isEmpty()) {
        admin::printOut(QStringLiteral("kelvo-admin %1\n").arg(QStringLiteral(KELVO_VERSION)));
        return 0;
    }
    try {
        for (const Command& c : kCommands)
            if (command == QLatin1String(c.name))
                return c.run(args);
        return usage(QStringLiteral("Tundmatu käsk „%1“.").arg(command));
    } catch (const admin::UsageError& e) {
        return usage(e.reason());
    } catch (const fb::Error& e) {
        admin::printErr(worklock::errorText(e) + u'\n');
    } catch (const report::ReportError& e) {
        admin::printErr(e.message() + u'\n');
    } catch (const std::exception& e) {
        admin::printErr(QString::fromUtf8(e.what()) + u'\n');
    }
    return 1;
}

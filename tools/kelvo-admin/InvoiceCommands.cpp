// kelvo-admin import-invoices, map-items and institution: suppliers' e-invoices stored as purchase
// documents without a question, the items learnt through a spreadsheet, and the institution's
// parameters for them; by the same code as the window "E-arved".

#include "tools/kelvo-admin/Admin.h"

#include "data/WorkLock.h"
#include "data/database.h"
#include "invoices/InvoiceImport.h"
#include "platform/fb/DatabaseError.h"
#include "platform/files/WholeFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// An invalid date, such as one the invoice does not give, becomes "-", so the column is never
// blank.
QString dateText(QDate date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("-");
}

// One invoice makes one main line, then indented lines for its reason, its notices and its
// left-out non-food sum, where it has them. The state is padded to 15 characters, so the seller's
// name starts in the same column on each invoice.
QString invoiceLine(const einvoice::PlannedInvoice& p)
{
    const einvoice::Invoice& inv = p.invoice;
    // The sum is optional: without a value the line shows "-" and not 0, so an unknown sum is not
    // read as a zero one.
    const std::optional<qint64> sum = einvoice::listedCents(p);
    QString line = QStringLiteral("%1  %2  %3  %4  %5 EUR  %6")
                       .arg(einvoice::stateText(p.state).leftJustified(15), admin::field(inv.sellerName),
                            admin::field(inv.number), dateText(p.documentDate),
                            sum ? einvoice::moneyText(*sum) : QStringLiteral("-"));
    line = line.arg(p.institutionName.isEmpty() ? QStringLiteral("-") : admin::field(p.institutionName));
    if (!p.reason.isEmpty())
        line += QStringLiteral("\n    %1").arg(admin::field(p.reason));
    for (const QString& n : p.notices)
        line += QStringLiteral("\n    %1").arg(admin::field(n));
    // The left-out sum is told only for invoices that are new or wait for mapping. The test is for
    // non-zero and not for positive, so a negative non-food sum is shown as well.
    if (p.nonFoodCents != 0 && (p.state == einvoice::State::New || p.state == einvoice::State::NeedsMapping))
        line
            += QStringLiteral("\n    Mitte-toidu read jäetakse välja: %1 EUR").arg(einvoice::moneyText(p.nonFoodCents));
    return line + u'\n';
}

// Whole or not at all: a full disk leaves no half a spreadsheet that looks complete.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Written is the only result that returns. The other two throw, so a caller that gets past
    // this function has its file in place.
    switch (writeWholeFile(path, bytes)) {
    case WholeFileResult::Written:
        return;
    case WholeFileResult::CannotCreate:
        throw fb::Error(QStringLiteral("Faili %1 ei saa kirjutada.").arg(admin::field(path)));
    // Leaves the switch for the throw below it, which tells that the file was begun but not saved.
    case WholeFileResult::Incomplete:
        break;
    }
    throw fb::Error(QStringLiteral("Faili %1 ei saanud lõpuni kirjutada (kas ketas on täis?); faili ei salvestatud.")
                        .arg(admin::field(path)));
}

} // namespace

// Plans the import of all the files, stores the invoices whose state is New unless --dry-run is
// given, then lists every invoice of the plan with totals. The exit code is 3 when some invoice
// needs mapping, otherwise 1 when something was refused, otherwise 0.
int importInvoicesCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(
        args,
        {{QStringLiteral("--institution"), QStringLiteral("--unmapped")}, {QStringLiteral("--dry-run")}, 1, 100000});
    const bool dryRun = options.has(QStringLiteral("--dry-run"));
    // Every path is checked before the first file is read, so one mistyped name among many stops
    // the command with nothing done.
    for (const QString& path : options.words)
        if (!QFileInfo::exists(path))
            throw fb::Error(QStringLiteral("Faili ega kausta %1 ei ole.").arg(admin::field(path)));
    // The files are read before the database is touched.
    std::vector<einvoice::InvoiceFile> files = einvoice::readPaths(options.words);
    std::unique_ptr<TDModul> modul = admin::openInstitution(options);
    const int institution = modul->InstitutionId;
    try {
        // The files are moved into the plan; the vector must not be used after this.
        einvoice::Plan plan = einvoice::planImport(*modul, institution, std::move(files));
        // Written in a dry run too, and before anything is stored: when this file cannot be
        // written, the exception ends the command with no invoice stored.
        if (options.has(QStringLiteral("--unmapped")))
            writeFile(options.value(QStringLiteral("--unmapped")), einvoice::unmappedCsv(plan));
        // Holds positions in plan.invoices, not copies. Invoices in other states are left out, so
        // one that needs mapping does not hold back the new ones beside it.
        std::vector<int> chosen;
        for (size_t i = 0; i < plan.invoices.size(); ++i)
            if (plan.invoices[i].state == einvoice::State::New)
                chosen.push_back(int(i));
        // The returned plan replaces the first one, while chosen still holds positions from the
        // first. The loop below therefore needs storeImport to keep the invoices in the same
        // order.
        if (!dryRun && !chosen.empty())
            plan = einvoice::storeImport(*modul, plan, chosen);
        QString out;
        int stored = 0, needsMapping = 0, refused = 0;
        qint64 storedCents = 0;
        for (size_t i = 0; i < plan.invoices.size(); ++i) {
            const einvoice::PlannedInvoice& p = plan.invoices[i];
            out += invoiceLine(p);
            // Counted by position in chosen and not by state, so a dry run gives the count and sum
            // of what it would store by the same path.
            const bool chosenNow = std::find(chosen.begin(), chosen.end(), int(i)) != chosen.end();
            if (chosenNow) {
                ++stored;
                storedCents += p.documentCents;
            }
            // The state is taken from the plan as it now stands, which after storing is the one
            // storeImport returned.
            if (p.state == einvoice::State::NeedsMapping)
                ++needsMapping;
            if (p.state == einvoice::State::Refused)
                ++refused;
        }
        // A problem of a whole file has no invoice in the plan. It is listed as refused and added
        // to that count, but not to the number of invoices: 3 invoices and 1 bad file give "Arveid
        // 3" with at least 1 refused.
        for (const QString& problem : plan.fileProblems)
            out += QStringLiteral("%1  %2\n")
                       .arg(einvoice::stateText(einvoice::State::Refused).leftJustified(15), admin::field(problem));
        refused += int(plan.fileProblems.size());
        out += QStringLiteral("Arveid %1: %2 %3 kokku %4 EUR, vastavuseta %5, tagasi lükatud %6.\n")
                   .arg(plan.invoices.size())
                   .arg(dryRun ? QStringLiteral("salvestataks") : QStringLiteral("salvestati"))
                   .arg(stored)
                   .arg(einvoice::moneyText(storedCents))
                   .arg(needsMapping)
                   .arg(refused);
        if (dryRun)
            out += QStringLiteral("Proovimine: midagi ei salvestatud.\n");
        admin::printOut(out);
        // Missing mappings outrank refusals: with 2 invoices to map and 1 refused the code is 3,
        // so a script learns first that mapping is needed.
        if (needsMapping > 0)
            return 3;
        return refused > 0 ? 1 : 0;
    } catch (const fb::DatabaseError& e) {
        // A database error is turned into text for the user here, with the name of the failed job
        // in front.
        throw fb::Error(worklock::failureText(QStringLiteral("E-arvete import ebaõnnestus"), e,
                                              QStringLiteral("Midagi ei salvestatud.")));
    }
}

int mapItemsCommand(const QStringList& args)
{
    const admin::Options options
        = admin::parseOptions(args, {{QStringLiteral("--import")}, {QStringLiteral("--list")}, 0, 0});
    const bool list = options.has(QStringLiteral("--list"));
    // The two are equal when both or neither are given, so this one comparison demands exactly one
    // of them.
    if (list == options.has(QStringLiteral("--import")))
        throw admin::UsageError(QStringLiteral("Anna kas --import FAIL.csv või --list."));
    QByteArray csv;
    // The spreadsheet is read whole before the database is opened; an unreadable file ends the
    // command without a connection.
    if (!list) {
        QFile f(options.value(QStringLiteral("--import")));
        if (!f.open(QIODevice::ReadOnly))
            throw fb::Error(
                QStringLiteral("Faili %1 ei saa lugeda: %2").arg(admin::field(f.fileName()), f.errorString()));
        csv = f.readAll();
    }
    std::unique_ptr<TDModul> modul = admin::openDatabase();
    // With no mappings stored, the list is the heading line alone.
    if (list) {
        QString out = QStringLiteral("tarnija;artikkel;yhik;nimetus;kaup;tegur\n");
        // An item that is not food has "-" as its foodstuff and an empty factor. A factor has up
        // to 12 significant digits and a decimal comma, 0.5 becoming "0,5"; the columns are parted
        // by semicolons, so that comma does not split one.
        for (const einvoice::Mapping& m : einvoice::mappings(*modul))
            out += QStringList{admin::field(m.supplier),
                               admin::field(m.item),
                               admin::field(m.unit),
                               admin::field(m.name),
                               m.notFood() ? QStringLiteral("-") : QString::number(m.foodstuff),
                               m.notFood() ? QString() : QString::number(m.factor, 'g', 12).replace(u'.', u',')}
                       .join(u';')
                   + u'\n';
        admin::printOut(out);
        return 0;
    }
    const einvoice::CsvImport done = einvoice::importMappingsCsv(*modul, csv);
    admin::printOut(
        QStringLiteral("Vastavusi salvestati %1, täitmata ridu jäi %2.\n").arg(done.stored).arg(done.empty));
    return 0;
}

// Without --registry-code and --prices-with-vat it only shows the parameters; with either it
// changes them first and then shows them.
int institutionCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(
        args,
        {{QStringLiteral("--institution"), QStringLiteral("--registry-code"), QStringLiteral("--prices-with-vat")},
         {},
         0,
         0});
    std::unique_ptr<TDModul> modul = admin::openInstitution(options);
    // The stored settings are the starting point and are written back as a whole, so a parameter
    // not named on the command line keeps its value.
    einvoice::InstitutionSettings s = einvoice::institutionSettings(*modul, modul->InstitutionId);
    if (options.has(QStringLiteral("--registry-code")))
        s.registryCode = options.value(QStringLiteral("--registry-code"));
    if (options.has(QStringLiteral("--prices-with-vat"))) {
        const QString v = options.value(QStringLiteral("--prices-with-vat"));
        // Only the exact words yes and no pass. Anything else, "Yes" included, is refused before a
        // setting is written, even when --registry-code was given correctly beside it.
        if (v != QLatin1String("yes") && v != QLatin1String("no"))
            throw admin::UsageError(QStringLiteral("--prices-with-vat on yes või no, mitte „%1“.").arg(v));
        s.pricesWithVat = v == QLatin1String("yes");
    }
    // Showing the parameters must not write them, so the call is made only when one of the two
    // options was given.
    if (options.has(QStringLiteral("--registry-code")) || options.has(QStringLiteral("--prices-with-vat"))) {
        try {
            einvoice::setInstitutionSettings(*modul, s);
        } catch (const fb::DatabaseError& e) {
            throw fb::Error(worklock::errorText(e));
        }
    }
    // Prints the values held in s; they are not read from the database again after the change.
    admin::printOut(QStringLiteral("%1: registrikood %2, ostuhinnad %3 käibemaksuga.\n")
                        .arg(admin::field(modul->InstitutionName),
                             s.registryCode.isEmpty() ? QStringLiteral("määramata") : s.registryCode,
                             s.pricesWithVat ? QStringLiteral("koos") : QStringLiteral("ilma")));
    return 0;
}

// kelvo-admin statements and import-bank: parents' statements as one PDF, and payments read
// from the bank's statement, by the same code as the program's windows.

#include "tools/kelvo-admin/Admin.h"

#include "billing/BankImport.h"
#include "billing/Statements.h"
#include "data/MonthClosing.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportFile.h"

int statementsCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(
        args, {admin::kMonthOptions + QStringList{QStringLiteral("--pdf"), QStringLiteral("--group")}, {}, 0, 0});
    const QString pdf = options.value(QStringLiteral("--pdf"));
    if (pdf.isEmpty())
        throw admin::UsageError(QStringLiteral("Anna --pdf FAIL."));
    // A target that cannot be one is refused before the month is read.
    report::checkReportTarget(pdf);
    billing::StatementChoice choice;
    choice.group = options.value(QStringLiteral("--group"));
    // No eater's group can be longer than the column holds; the engine would only say "too long".
    if (choice.group.size() > billing::kGroupLength)
        throw admin::UsageError(QStringLiteral("Rühma nimi „%1“ on liiga pikk: %2 märki, rühma nimes on kuni %3 märki.")
                                    .arg(choice.group)
                                    .arg(choice.group.size())
                                    .arg(billing::kGroupLength));
    std::unique_ptr<TDModul> modul = admin::openModule(options);
    const int pages = billing::saveStatementsPdf(*modul, pdf, choice);
    admin::printOut(QStringLiteral("Toiduraha teatised (%1 lk): %2, %3, salvestatud: %4\n")
                        .arg(pages)
                        .arg(admin::field(modul->InstitutionName), modul->PeriodText, admin::field(pdf)));
    return 0;
}

int importBankCommand(const QStringList& args)
{
    const admin::Options options =
        admin::parseOptions(args, {admin::kMonthOptions, {QStringLiteral("--dry-run")}, 1, 1});
    const bool dryRun = options.has(QStringLiteral("--dry-run"));
    // The file is read before the database is touched: a wrong file changes nothing.
    billing::CamtFile file;
    try {
        file = billing::readCamtFile(options.words.constFirst());
    } catch (const billing::CamtError& e) {
        throw fb::Error(e.message());
    }
    std::unique_ptr<TDModul> modul = admin::openModule(options);
    try {
        // A closed month is said before anything else; the dry run still lists the file.
        if (monthclose::selectedMonthClosed(*modul)) {
            admin::printErr(monthclose::closedText(modul->monthStart()) + u'\n');
            if (!dryRun)
                return 1;
        }
        // Payments booked outside the month are listed and counted in it, as the program does
        // when its question is answered Yes; the listing says which they are.
        billing::ImportPlan plan = billing::matchPayments(*modul, file);
        QString notes;
        if (const QString warning = billing::accountWarning(plan); !warning.isEmpty())
            notes += warning + u'\n';
        notes += billing::outsideListing(*modul, plan);
        if (!notes.isEmpty())
            admin::printOut(notes);
        if (!dryRun)
            plan = billing::storePayments(*modul, file);
        QString out;
        for (const billing::ImportLine& line : plan.lines) {
            const billing::BankPayment& p = line.payment;
            const QString date = p.booked.toString(QStringLiteral("dd.MM.yyyy"));
            if (line.matched())
                out += QStringLiteral("seotud   %1  %2  %3 EUR  %4  %5 (%6)\n")
                           .arg(admin::field(p.entryRef), date, billing::centsText(p.cents), admin::field(p.reference),
                                admin::field(line.eaterName), admin::field(line.group));
            else
                out += QStringLiteral("seomata  %1  %2  %3 %4  %5  %6\n")
                           .arg(admin::field(p.entryRef), date, admin::field(p.amountText), admin::field(p.currency),
                                admin::field(p.reference), admin::field(line.reason));
            // The office traces an unmatched payment by its payer and text.
            if (!line.matched() && !(p.debtor.isEmpty() && p.unstructured.isEmpty()))
                out += QStringLiteral("         maksja: %1; selgitus: %2\n")
                           .arg(admin::field(p.debtor), admin::field(p.unstructured));
        }
        out += QStringLiteral("%1: seotud %2 makset kokku %3 EUR, seomata %4.\n")
                   .arg(admin::field(file.kind))
                   .arg(plan.matchedCount)
                   .arg(billing::centsText(plan.matchedCents))
                   .arg(int(plan.lines.size()) - plan.matchedCount);
        if (dryRun)
            out += QStringLiteral("Proovimine: midagi ei salvestatud.\n");
        else if (plan.matchedCount > 0)
            out += QStringLiteral("Maksed on lisatud: %1, %2.\n")
                       .arg(admin::field(modul->InstitutionName), modul->PeriodText);
        else
            out += QStringLiteral("Ühtki makset ei lisatud: %1, %2.\n")
                       .arg(admin::field(modul->InstitutionName), modul->PeriodText);
        admin::printOut(out);
        return plan.closed ? 1 : 0;
    } catch (const fb::Error& e) {
        throw fb::Error(billing::importErrorText(e));
    }
}

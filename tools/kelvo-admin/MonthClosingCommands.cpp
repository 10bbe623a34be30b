// Closing a month, reopening it, and the reconciliation that closing needs, as "Kuu sulgemine"
// does them in the program.

#include "tools/kelvo-admin/Admin.h"

#include "data/MonthClosing.h"
#include "data/SchemaSteps.h"
#include "data/database.h"

namespace {

const QString kReason = QStringLiteral("--reason");

// Done: what was done on stdout, 0. Refused: why (with the reconciliation's differences) on
// stderr, 1.
int finish(const TDModul& modul, const monthclose::Outcome& out, const QString& done)
{
    if (!out.reconciliation.report.isEmpty())
        admin::printOut(out.reconciliation.text());
    if (!out.done) {
        admin::printErr(out.error + u'\n');
        return 1;
    }
    admin::printOut(QStringLiteral("%1: %2, %3.\n")
                        .arg(done, admin::field(modul.InstitutionName), monthclose::monthText(modul.monthStart())));
    return 0;
}

} // namespace

int closeMonthCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args, {admin::kMonthOptions + QStringList{kReason}});
    const std::unique_ptr<TDModul> modul = admin::openModule(options);
    return finish(*modul,
                  monthclose::closeMonth(*modul, modul->InstitutionId, modul->monthStart(), options.value(kReason)),
                  QStringLiteral("Kuu on suletud"));
}

int reopenMonthCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args, {admin::kMonthOptions + QStringList{kReason}});
    if (options.value(kReason).trimmed().isEmpty())
        throw admin::UsageError(QStringLiteral("Kuu avamiseks on vaja põhjust: --reason TEKST."));
    const std::unique_ptr<TDModul> modul = admin::openModule(options);
    return finish(*modul,
                  monthclose::reopenMonth(*modul, modul->InstitutionId, modul->monthStart(), options.value(kReason)),
                  QStringLiteral("Kuu on avatud"));
}

int reconcileCommand(const QStringList& args)
{
    const std::unique_ptr<TDModul> modul = admin::openModule(admin::parseOptions(args, {admin::kMonthOptions}));
    const monthclose::Reconciliation r = monthclose::reconcile(*modul, modul->InstitutionId, modul->monthStart());
    admin::printOut(r.text());
    return r.holds() ? 0 : 1;
}

// Lines without their document are listed; they are deleted only when --delete says so, and the
// lines are then bound to their documents, now or, while other seats are connected, at the
// program's next start.
int orphanLinesCommand(const QStringList& args)
{
    const QString remove = QStringLiteral("--delete");
    const admin::Options options = admin::parseOptions(args, {{}, {remove}});
    std::unique_ptr<TDModul> modul = admin::openDatabase();
    const std::vector<monthclose::OrphanLine> lines = monthclose::orphanLines(*modul);
    if (lines.empty()) {
        admin::printOut(QStringLiteral("Dokumendita ridu ei ole.\n"));
        return 0;
    }
    QString text = QStringLiteral("Dokumendita read (liik, dokument, toiduaine, kogus, summa):\n");
    for (const monthclose::OrphanLine& line : lines)
        text += QStringLiteral("  %1 %2 %3 %4 %5 %6\n")
                    .arg(line.purchase ? QStringLiteral("ost") : QStringLiteral("menüü"),
                         line.master.isNull() ? QStringLiteral("-") : line.master.toString(),
                         line.foodstuff.isNull() ? QStringLiteral("-") : line.foodstuff.toString(),
                         admin::field(line.name), QString::number(line.quantity, 'f', 3).replace(u'.', u','),
                         line.sum.isNull() ? QStringLiteral("-")
                                           : QString::number(line.sum.toDouble(), 'f', 2).replace(u'.', u','));
    admin::printOut(text);
    if (!options.has(remove)) {
        admin::printOut(QStringLiteral("Ridade kustutamiseks andke käsk uuesti võtmega --delete.\n"));
        return 1;
    }
    const monthclose::OrphanLines removed = monthclose::removeOrphanLines(*modul);
    admin::printOut(QStringLiteral("Kustutatud: ostudokumendi ridu %1, menüülehe ridu %2.\n")
                        .arg(removed.purchases)
                        .arg(removed.outgoings));
    // A connection of its own, begun after the deletion, binds the lines when it starts.
    modul.reset();
    modul = admin::openDatabase();
    if (schema::bindDocumentLines(modul->IBConn.attachment()))
        admin::printOut(QStringLiteral("Read on nüüdsest seotud oma dokumendiga.\n"));
    else
        admin::printOut(QStringLiteral("Read seotakse oma dokumendiga programmi järgmisel käivitamisel, kui teised "
                                       "töökohad on andmebaasi sulgenud.\n"));
    return 0;
}

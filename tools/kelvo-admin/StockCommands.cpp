// kelvo-admin stocktake: a stocktaking counted on paper and typed into a spreadsheet, confirmed
// by the same code as the stocktaking window: the shortages written off, the surpluses taken in.

#include "tools/kelvo-admin/Admin.h"

#include "data/MonthClosing.h"
#include "data/Selection.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "stock/StockBooks.h"
#include "stock/Stocktake.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <set>

namespace {

QDate dateOf(const admin::Options& options)
{
    const QString name = QStringLiteral("--date");
    if (!options.has(name))
        throw admin::UsageError(QStringLiteral("Võti %1 on kohustuslik.").arg(name));
    const QString text = options.value(name);
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!form.match(text).hasMatch() || !day.isValid() || day.year() < kFirstYear || day.year() > kLastYear)
        throw admin::UsageError(QStringLiteral("Kuupäev „%1“ ei sobi: oodatakse AAAA-KK-PP, aasta %2–%3.")
                                    .arg(text)
                                    .arg(kFirstYear)
                                    .arg(kLastYear));
    return day;
}

std::set<int> foodstuffs(TDModul& modul)
{
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(t, QStringLiteral("select id from kaup"));
    fb::Cursor c = st.open(t);
    std::set<int> out;
    while (c.next())
        out.insert(c.value(0).toInt());
    return out;
}

QString money(double value)
{
    // -0,00 is no sum a user would recognise.
    const double v = std::abs(value) < 0.005 ? 0.0 : value;
    return QString::number(v, 'f', 2).replace(u'.', u',');
}

} // namespace

int stocktakeCommand(const QStringList& args)
{
    admin::Options options = admin::parseOptions(
        args, {{QStringLiteral("--institution"), QStringLiteral("--date"), QStringLiteral("--counts")},
               {QStringLiteral("--dry-run")},
               0,
               0});
    const QDate day = dateOf(options);
    admin::institutionOf(options);
    if (!options.has(QStringLiteral("--counts")))
        throw admin::UsageError(QStringLiteral("Võti --counts on kohustuslik."));
    const bool dryRun = options.has(QStringLiteral("--dry-run"));
    const QByteArray content = admin::readWholeFile(options.value(QStringLiteral("--counts")));

    // The stocktaking belongs to the month of its day: that month is the selection.
    options.names << QStringLiteral("--month");
    options.values << day.toString(QStringLiteral("yyyy-MM"));
    std::unique_ptr<TDModul> modul = admin::openModule(options);
    const int institution = modul->InstitutionId;
    monthclose::refuseIfClosed(*modul, institution, day);

    std::set<int> onSheet;
    for (const stockbooks::Holding& h : stockbooks::at(modul->Trans.current(), institution, day))
        onSheet.insert(h.foodstuff);
    const stocktake::ParsedCounts parsed = stocktake::parseCounts(content, foodstuffs(*modul), onSheet);
    if (!parsed.errors.isEmpty()) {
        QString err;
        for (const QString& e : parsed.errors)
            err += admin::field(e) + u'\n';
        err += QStringLiteral("Loendusfailis on vigu (%1): midagi ei salvestatud.\n").arg(parsed.errors.size());
        admin::printErr(err);
        return 1;
    }

    const stocktake::Outcome outcome = stocktake::countAndConfirm(*modul, institution, day, parsed.counts, dryRun);
    if (!outcome.done) {
        admin::printErr(admin::field(outcome.error) + QStringLiteral("\nMidagi ei salvestatud.\n"));
        return 1;
    }
    const stocktake::Totals& t = outcome.totals;
    QString out = QStringLiteral("Inventuur %1, %2: loetud toiduaineid %3.\n")
                      .arg(day.toString(QStringLiteral("dd.MM.yyyy")), admin::field(modul->InstitutionName))
                      .arg(parsed.counts.size());
    out += QStringLiteral("Puudujääke %1, väärtus %2 EUR; ülejääke %3, väärtus %4 EUR.\n")
               .arg(t.shortages)
               .arg(money(t.shortageValue))
               .arg(t.surpluses)
               .arg(money(t.surplusValue));
    if (t.uncounted > 0)
        out += QStringLiteral("Loendamata toiduaineid %1: nende kogus jääb nii, nagu see on arvel.\n").arg(t.uncounted);
    if (dryRun) {
        out += QStringLiteral("Proovikäivitus: midagi ei salvestatud.\n");
    } else {
        QStringList written;
        if (outcome.writeOffId > 0)
            written << QStringLiteral("mahakandmine (dokument %1)").arg(outcome.writeOffId);
        if (outcome.surplusId > 0)
            written << QStringLiteral("ülejääk (dokument %1)").arg(outcome.surplusId);
        out += written.isEmpty()
                   ? QStringLiteral("Inventuur on kinnitatud; vahesid ei olnud, dokumente ei kirjutatud.\n")
                   : QStringLiteral("Inventuur on kinnitatud; kirjutati %1.\n").arg(written.join(QStringLiteral(", ")));
    }
    admin::printOut(out);
    return 0;
}

#include "billing/BankImport.h"

#include "data/ReferenceNumber.h"
#include "data/MonthClosing.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace billing {

namespace {

struct Eater {
    int institution = 0;
    QString name;
    QString group;
    bool hasMonth = false; // the month has been calculated for the eater
};

QHash<int, Eater> readEaters(TDModul& modul)
{
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(t, QStringLiteral("select l.id, l.asutusid, l.nimi, l.grupp, t.lapsid from laps l "
                                       "left join tasu t on t.lapsid = l.id and t.kuup = ?"));
    st.setParam(0, modul.monthStart());
    fb::Cursor c = st.open(t);
    QHash<int, Eater> eaters;
    while (c.next())
        eaters.insert(c.value(0).toInt(), {c.value(1).toInt(), c.value(2).toString(), c.value(3).toString(),
                                           c.value(4).isValid()});
    return eaters;
}

// The bank entries counted before, per account of the file.
QSet<QString> readCounted(TDModul& modul, const CamtFile& file)
{
    QSet<QString> accounts;
    for (const BankPayment& p : file.payments)
        accounts.insert(p.account);
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(t, QStringLiteral("select viide from panga_makse where konto = ?"));
    QSet<QString> counted;
    for (const QString& account : accounts) {
        st.setParam(0, account);
        fb::Cursor c = st.open(t);
        while (c.next())
            counted.insert(account + u'\n' + c.value(0).toString());
    }
    return counted;
}

QString reasonFor(const BankPayment& p, const QHash<int, Eater>& eaters, int institution, ImportLine& line)
{
    if (!p.credit)
        return QStringLiteral("Deebetkanne (väljaminek)");
    if (p.reversal)
        return QStringLiteral("Panga tühistuskanne");
    if (p.currency != QLatin1String("EUR"))
        return QStringLiteral("Valuuta %1, mitte EUR").arg(p.currency.isEmpty() ? QStringLiteral("puudub") : p.currency);
    if (p.status != QLatin1String("BOOK"))
        return QStringLiteral("Kanne ei ole kirjendatud (olek %1)").arg(p.status.isEmpty() ? QStringLiteral("puudub") : p.status);
    if (p.cents <= 0)
        return QStringLiteral("Vigane summa „%1“").arg(p.amountText);
    if (p.reference.trimmed().isEmpty())
        return QStringLiteral("Viitenumber puudub");
    const ReferenceCheck ref = checkEaterReference(p.reference);
    if (ref.result == ReferenceCheck::Malformed)
        return QStringLiteral("Vigane viitenumber");
    const auto eater = eaters.constFind(ref.eaterId);
    if (ref.result == ReferenceCheck::NotAnEater || eater == eaters.constEnd())
        return QStringLiteral("Viitenumber ei kuulu ühelegi sööjale");
    if (eater->institution != institution)
        return QStringLiteral("Viitenumber kuulub teise asutuse sööjale");
    line.eaterId = ref.eaterId;
    line.eaterName = eater->name;
    line.group = eater->group;
    if (!eater->hasMonth)
        return QStringLiteral("Sööja kuu toiduraha ei ole arvutatud");
    return {};
}

} // namespace

QString centsText(qint64 cents)
{
    const qint64 whole = (cents < 0 ? -cents : cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

ImportPlan matchPayments(TDModul& modul, const CamtFile& file)
{
    const QHash<int, Eater> eaters = readEaters(modul);
    const QSet<QString> counted = readCounted(modul, file);
    QSet<QString> seen;
    ImportPlan plan;
    for (const BankPayment& p : file.payments) {
        ImportLine line;
        line.payment = p;
        const QString key = p.account + u'\n' + p.entryRef;
        // The eater is named wherever the reference points to one of the institution's, so a
        // refused line can be checked against the payments window.
        line.reason = reasonFor(p, eaters, modul.InstitutionId, line);
        if (p.entryRef.isEmpty())
            line.reason = QStringLiteral("Panga kande viide puudub");
        else if (counted.contains(key))
            line.reason = QStringLiteral("Kanne on juba imporditud");
        else if (seen.contains(key))
            line.reason = QStringLiteral("Kanne kordub failis");
        if (line.matched()) {
            seen.insert(key);
            ++plan.matchedCount;
            plan.matchedCents += p.cents;
        }
        plan.lines.push_back(std::move(line));
    }
    return plan;
}

ImportPlan storePayments(TDModul& modul, const CamtFile& file)
{
    // A payment being typed in the payments window is saved first, and never over the import after.
    modul.saveFeeEdits();
    UnitOfWork work(modul.Trans);
    worklock::acquire(modul, {worklock::institution(modul.InstitutionId)});
    monthclose::refuseIfClosed(modul, modul.InstitutionId, modul.monthStart());
    // Matched again under the lock: another seat may have imported the same entries meanwhile.
    ImportPlan plan = matchPayments(modul, file);
    modul.Trans.noteWrite();
    fb::Transaction& t = modul.Trans.current();
    const QDate month = modul.monthStart();

    fb::Statement next(t, QStringLiteral("select gen_id(gen_panga_import, 1) from rdb$database"));
    fb::Cursor c = next.open(t);
    c.next();
    const int importId = c.value(0).toInt();
    c.close();
    fb::Statement head(t, QStringLiteral("insert into panga_import (id, asutusid, kuup, aeg, loetud, tagasi) "
                                         "values (?, ?, ?, current_timestamp, ?, ?)"));
    head.setParam(0, importId);
    head.setParam(1, modul.InstitutionId);
    head.setParam(2, month);
    head.setParam(3, plan.matchedCount);
    head.setParam(4, int(plan.lines.size()) - plan.matchedCount);
    head.execute(t);

    fb::Statement payment(t, QStringLiteral("insert into panga_makse (konto, viide, importid, lapsid, kuup, summa, "
                                            "viitenr, kuupaev) values (?, ?, ?, ?, ?, ?, ?, ?)"));
    fb::Statement paid(t, QStringLiteral("update tasu set tasutud = coalesce(tasutud, 0) + ? "
                                         "where lapsid = ? and kuup = ?"));
    fb::Statement refused(t, QStringLiteral("insert into panga_tagasi (importid, nr, viide, summa, valuuta, viitenr, "
                                            "pohjus) values (?, ?, ?, ?, ?, ?, ?)"));
    QMap<int, std::pair<qint64, QString>> perEater; // cents and name
    int nr = 0;
    for (const ImportLine& line : plan.lines) {
        const BankPayment& p = line.payment;
        ++nr;
        if (!line.matched()) {
            refused.setParam(0, importId);
            refused.setParam(1, nr);
            refused.setParam(2, p.entryRef.isEmpty() ? QVariant() : QVariant(p.entryRef));
            refused.setParam(3, p.amountText);
            refused.setParam(4, p.currency);
            refused.setParam(5, p.reference);
            refused.setParam(6, line.reason);
            refused.execute(t);
            continue;
        }
        const QVariant amount = QVariant::fromValue(fb::Numeric{p.cents, 2});
        payment.setParam(0, p.account);
        payment.setParam(1, p.entryRef);
        payment.setParam(2, importId);
        payment.setParam(3, line.eaterId);
        payment.setParam(4, month);
        payment.setParam(5, amount);
        payment.setParam(6, eaterReference(line.eaterId));
        payment.setParam(7, p.booked.isValid() ? QVariant(p.booked) : QVariant());
        payment.execute(t);
        auto& sum = perEater[line.eaterId];
        sum.first += p.cents;
        sum.second = line.eaterName;
    }
    // One update per eater: each update of a row leaves a version of it behind.
    for (auto it = perEater.cbegin(); it != perEater.cend(); ++it) {
        paid.setParam(0, QVariant::fromValue(fb::Numeric{it.value().first, 2}));
        paid.setParam(1, it.key());
        paid.setParam(2, month);
        paid.execute(t);
        if (paid.rowsAffected() != 1)
            throw fb::Error(QStringLiteral("Sööja %1 kuu toiduraha rida puudub.").arg(it.value().second));
    }
    work.commit();
    modul.rereadFees();
    return plan;
}

} // namespace billing

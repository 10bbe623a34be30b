/*
 * Matches the payments of a bank statement file to eaters by reference number and books the
 * matches as paid fees of the selected month. matchPayments builds a plan in which an entry either
 * is matched to an eater or carries the Estonian text of why it was refused. storePayments builds
 * that plan again inside its own unit of work, then writes one import row, a row per entry and the
 * paid sums. Account and entry reference together form the key that keeps an entry from being
 * counted twice, both against earlier imports and within one file. The remaining functions turn a
 * finished plan or an error into text for the user.
 */
#include "billing/BankImport.h"


#include "billing/Statements.h"
#include "data/MonthClosing.h"
#include "data/ReferenceNumber.h"
#include "data/StoredText.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Win1252.h"
#include "platform/text/Printable.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace billing {

namespace {

// The widths of the bank tables' columns.
constexpr int kAccountLength = 34; // PANGA_MAKSE.KONTO
// A counted payment's key has to fit here whole, so keyProblem refuses a longer one instead of
// cutting it.
constexpr int kKeyLength = 80; // PANGA_MAKSE.VIIDE, PANGA_TAGASI.VIIDE
constexpr int kAmountLength = 40; // PANGA_TAGASI.SUMMA
constexpr int kCurrencyLength = 3; // PANGA_TAGASI.VALUUTA
constexpr int kReferenceLength = 40; // PANGA_TAGASI.VIITENR
constexpr int kReasonLength = 100; // PANGA_TAGASI.POHJUS
// Wider than kAccountLength: an account too long to be counted is refused, yet up to this length
// it can still be read in the refused row.
constexpr int kRecordAccountLength = 80; // PANGA_TAGASI.KONTO
constexpr int kPayerLength = 140; // PANGA_TAGASI.MAKSJA
constexpr int kFreeTextLength = 1000; // PANGA_TAGASI.SELGITUS

// What matching needs to know of an eater. hasMonth stands for an existing tasu row, which
// storePayments later updates with the paid sum.
struct Eater {
    int institution = 0;
    QString name;
    QString group;
    bool hasMonth = false; // the month has been calculated for the eater
};

// Reads the eaters of all institutions, keyed by id, so that reasonFor can tell a reference of
// another institution's eater from one that belongs to nobody.
QHash<int, Eater> readEaters(TDModul& modul)
{
    fb::Transaction& t = modul.Trans.current();
    // The left join keeps eaters without a tasu row for the month; their t.lapsid comes back null,
    // and that is what hasMonth is taken from.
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

// The line break keeps the two parts apart: without it, account "A1" with reference "23" would
// give the same key as "A12" with "3".
QString countedKey(const QString& account, const QString& ref)
{
    return account + u'\n' + ref;
}

// The bank entries counted before, by account and key. Earlier versions stored the account as
// the file wrote it, and none for a statement naming it otherwise than by an IBAN.
QSet<QString> readCounted(TDModul& modul)
{
    // The query has no filter by month or institution, so an entry booked in an earlier month is
    // still recognised when a later statement repeats it.
    fb::Transaction& t = modul.Trans.current();
    fb::Statement st(t, QStringLiteral("select konto, viide from panga_makse"));
    fb::Cursor c = st.open(t);
    QSet<QString> counted;
    while (c.next())
        counted.insert(countedKey(accountForm(c.value(0).toString()), c.value(1).toString()));
    return counted;
}

// True if either of the entry's two references is already stored for its account. Both are tried
// because the stored row may hold the one or the other.
bool countedBefore(const QSet<QString>& counted, const BankPayment& p)
{
    for (const QString& ref : {p.entryRef, p.earlierRef}) {
        // An empty reference identifies no entry; looked up, it could hit a stored row that merely
        // lacks a reference too.
        if (ref.isEmpty())
            continue;
        if (counted.contains(countedKey(p.account, ref)))
            return true;
        // Accounts with this prefix are not IBANs, and older rows may hold no account for them, so
        // the reference is also looked up with an empty account.
        if (p.account.startsWith(QLatin1String("Othr:")) && counted.contains(countedKey(QString(), ref)))
            return true;
    }
    return false;
}

using storedtext::shortened;
using storedtext::storable;

// Returns the first reason against counting the payment, or an empty string if there is none. The
// order decides which text the user sees: a debit in a foreign currency is reported as a debit. It
// also fills in the eater's fields of the line once the reference is resolved.
QString reasonFor(const BankPayment& p, const QHash<int, Eater>& eaters, int institution, ImportLine& line)
{
    // An entry and its detail that disagree leave the direction of the money unclear, so this
    // comes before the credit test. Entry "CRDT" with detail "DBIT" is refused; a detail without
    // an indicator passes.
    if (!p.detailIndicator.isEmpty() && p.detailIndicator != p.entryIndicator)
        return QStringLiteral("Kanne %1, üksikasi %2: vastuolus")
            .arg(shortened(p.entryIndicator.isEmpty() ? QStringLiteral("puudub") : p.entryIndicator, 8),
                 shortened(p.detailIndicator, 8));
    if (!p.credit)
        return QStringLiteral("Deebetkanne (väljaminek)");
    if (p.reversal)
        return QStringLiteral("Panga tühistuskanne");
    if (p.currency != QLatin1String("EUR"))
        return QStringLiteral("Valuuta %1, mitte EUR")
            .arg(p.currency.isEmpty() ? QStringLiteral("puudub") : shortened(p.currency));
    if (p.status != QLatin1String("BOOK"))
        return QStringLiteral("Kanne ei ole kirjendatud (olek %1)")
            .arg(p.status.isEmpty() ? QStringLiteral("puudub") : shortened(p.status, 12));
    if (p.cents <= 0)
        return QStringLiteral("Vigane summa „%1“").arg(shortened(p.amountText));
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
    // Set before the month check, so a line refused for a missing month calculation still shows
    // whose payment it is.
    line.eaterId = ref.eaterId;
    line.eaterName = eater->name;
    line.group = eater->group;
    if (!eater->hasMonth)
        return QStringLiteral("Sööja kuu toiduraha ei ole arvutatud");
    return {};
}

// Why the payment's key cannot be stored as the key of a counted payment; empty when it can.
QString keyProblem(const BankPayment& p)
{
    // The key is refused rather than shortened, because a cut key would no longer equal the full
    // one when the same entry is imported again. Length is tested before fits so that the user
    // gets the more exact message.
    if (p.entryRef.isEmpty())
        return QStringLiteral("Panga kande viide puudub");
    if (p.entryRef.size() > kKeyLength)
        return QStringLiteral("Panga kande viide on pikem kui %1 märki").arg(kKeyLength);
    if (!storedtext::fits(p.entryRef, kKeyLength))
        return QStringLiteral("Panga kande viites on märk, mida andmebaas ei hoia");
    if (p.account.size() > kAccountLength)
        return QStringLiteral("Konto tunnus on pikem kui %1 märki").arg(kAccountLength);
    if (!storedtext::fits(p.account, kAccountLength))
        return QStringLiteral("Konto tunnuses on märk, mida andmebaas ei hoia");
    return {};
}

} // namespace

QString centsText(qint64 cents)
{
    // The sign is split off first because integer division would lose it for small sums: -5 gives
    // whole 5, then "-", 0 and "05", so "-0.05".
    const qint64 whole = (cents < 0 ? -cents : cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

ImportPlan matchPayments(TDModul& modul, const CamtFile& file, ImportChoice choice)
{
    const QHash<int, Eater> eaters = readEaters(modul);
    const QSet<QString> counted = readCounted(modul);
    ImportPlan plan;
    plan.closed = monthclose::selectedMonthClosed(modul);
    plan.ownAccount = readBankDetails(modul, modul.InstitutionId).iban;
    // With no account set for the institution there is nothing to compare with, so otherAccounts
    // stays empty and accountWarning stays silent.
    if (!plan.ownAccount.isEmpty())
        for (const QString& account : file.accounts)
            if (account != accountForm(plan.ownAccount))
                plan.otherAccounts << account;
    const QDate first = modul.monthStart();
    const QDate end = modul.monthEnd();
    QSet<QString> seen;
    for (const BankPayment& p : file.payments) {
        ImportLine line;
        line.payment = p;
        // The end of the month is exclusive: a payment booked on the day monthEnd returns is
        // outside. An entry without a valid booking date is never treated as outside.
        line.outside = p.booked.isValid() && (p.booked < first || p.booked >= end);
        const QString key = countedKey(p.account, p.entryRef);
        // The eater is named wherever the reference points to one of the institution's, so a
        // refused line can be checked against the payments window.
        line.reason = reasonFor(p, eaters, modul.InstitutionId, line);
        // These findings replace whatever reasonFor returned, so a debit entry with no bank
        // reference is reported for the missing reference. The call to reasonFor still matters
        // then, as it has filled in the eater.
        if (const QString problem = keyProblem(p); !problem.isEmpty())
            line.reason = problem;
        else if (countedBefore(counted, p))
            line.reason = QStringLiteral("Kanne on juba imporditud");
        else if (seen.contains(key))
            line.reason = QStringLiteral("Kanne kordub failis");
        // Tested only on lines that passed everything else, so a more basic reason is not hidden
        // by the date. With countOutside set the line stays matched and outside, which is what
        // outsideListing reports.
        if (line.matched() && line.outside && !choice.countOutside)
            line.reason = QStringLiteral("Kirjendatud väljaspool valitud kuud (%1)")
                              .arg(p.booked.toString(QStringLiteral("dd.MM.yyyy")));
        if (line.matched() && plan.closed)
            line.reason = QStringLiteral("Kuu on suletud");
        if (line.matched()) {
            // Only matched lines enter the set. A refused entry therefore does not turn a later
            // usable one with the same key into a duplicate, while the second of two usable ones
            // is refused.
            seen.insert(key);
            ++plan.matchedCount;
            plan.matchedCents += p.cents;
        }
        plan.lines.push_back(std::move(line));
    }
    return plan;
}

ImportPlan storePayments(TDModul& modul, const CamtFile& file, ImportChoice choice)
{
    // A payment being typed in the payments window is saved first, and never over the import after.
    modul.saveFeeEdits();
    // Everything written from here on becomes permanent together at work.commit(); an exception
    // before that leaves the function without committing.
    UnitOfWork work(modul.Trans);
    worklock::acquire(modul, {worklock::institution(modul.InstitutionId)});
    // matchPayments only marks the lines of a closed month as refused, so without this call such
    // an import would still write its head row and refused rows.
    monthclose::refuseIfClosed(modul, modul.InstitutionId, modul.monthStart());
    // Matched again under the lock: another seat may have imported the same entries meanwhile.
    ImportPlan plan = matchPayments(modul, file, choice);
    modul.Trans.noteWrite();
    fb::Transaction& t = modul.Trans.current();
    const QDate month = modul.monthStart();

    // Generator values are not undone by a rollback in Firebird, so a failed import may leave a
    // gap in the ids.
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
    // What is kept of an unmatched entry is cut to its columns (marked "…"): the office traces
    // the payment by it, and a long field never stops the import the dry run promised.
    fb::Statement refused(t, QStringLiteral("insert into panga_tagasi (importid, nr, viide, summa, valuuta, viitenr, "
                                            "pohjus, konto, kuupaev, maksja, selgitus) "
                                            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Stores null for an empty optional field and otherwise the text fitted to its column.
    const auto optionalText = [](const QString& text, int length) {
        return text.isEmpty() ? QVariant() : QVariant(storable(text, length));
    };
    QMap<int, std::pair<qint64, QString>> perEater; // cents and name
    int nr = 0;
    for (const ImportLine& line : plan.lines) {
        const BankPayment& p = line.payment;
        // Counts matched lines too, so the number stored with a refused entry is its position in
        // the plan, starting at 1, and gaps are normal.
        ++nr;
        if (!line.matched()) {
            refused.setParam(0, importId);
            refused.setParam(1, nr);
            refused.setParam(2, optionalText(p.entryRef, kKeyLength));
            refused.setParam(3, storable(p.amountText, kAmountLength));
            refused.setParam(4, storable(p.currency, kCurrencyLength));
            refused.setParam(5, storable(p.reference, kReferenceLength));
            refused.setParam(6, storable(line.reason, kReasonLength));
            refused.setParam(7, optionalText(p.account, kRecordAccountLength));
            refused.setParam(8, p.booked.isValid() ? QVariant(p.booked) : QVariant());
            refused.setParam(9, optionalText(p.debtor, kPayerLength));
            refused.setParam(10, optionalText(p.unstructured, kFreeTextLength));
            refused.execute(t);
            continue;
        }
        // The cents are passed as a whole number with two decimals, so 1250 is 12.50 and no
        // floating point rounding comes in.
        const QVariant amount = QVariant::fromValue(fb::Numeric{p.cents, 2});
        payment.setParam(0, p.account);
        payment.setParam(1, p.entryRef);
        payment.setParam(2, importId);
        payment.setParam(3, line.eaterId);
        payment.setParam(4, month);
        payment.setParam(5, amount);
        // The reference is built from the eater's id rather than copied from the bank's text.
        payment.setParam(6, eaterReference(line.eaterId));
        payment.setParam(7, p.booked.isValid() ? QVariant(p.booked) : QVariant());
        payment.execute(t);
        // A first payment creates the entry with a sum of 0. Payments of 1000 and 550 cents for
        // one eater end as a single update of 15.50.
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
        // The tasu row must exist exactly once. If it is gone, the payment would be recorded
        // without being credited, so the exception stops the import before the commit.
        if (paid.rowsAffected() != 1)
            throw fb::Error(QStringLiteral("Sööja %1 kuu toiduraha rida puudub.").arg(it.value().second));
    }
    work.commit();
    modul.rereadFees();
    return plan;
}

QString accountWarning(const ImportPlan& plan)
{
    if (plan.otherAccounts.isEmpty())
        return {};
    // Both texts go into one arg call, so a "%2" inside an account name from the file is not taken
    // for a placeholder.
    return QStringLiteral("Hoiatus: väljavõte on konto %1 kohta, asutuse arveldusarve on %2.")
        .arg(withoutControls(plan.otherAccounts.join(QStringLiteral(", "))), withoutControls(plan.ownAccount));
}

bool hasOutside(const ImportPlan& plan)
{
    for (const ImportLine& line : plan.lines)
        if (line.matched() && line.outside)
            return true;
    return false;
}

// Lists the matched payments booked outside the month, one per row, or returns an empty string if
// there are none. Only a plan made with countOutside can have any, since matchPayments refuses
// them otherwise.
QString outsideListing(const TDModul& modul, const ImportPlan& plan)
{
    if (!hasOutside(plan))
        return {};
    QString out = QStringLiteral("Need maksed on kirjendatud väljaspool kuud %1:\n")
                      .arg(monthclose::monthText(modul.monthStart()));
    // The booking date is valid here because outside is set only for valid dates. The amount is
    // shown with a decimal comma, 123456 cents as "1234,56".
    for (const ImportLine& line : plan.lines)
        if (line.matched() && line.outside)
            out += QStringLiteral("%1  %2 EUR  %3  %4 (%5)\n")
                       .arg(line.payment.booked.toString(QStringLiteral("dd.MM.yyyy")),
                            centsText(line.payment.cents).replace(u'.', u','), withoutControls(line.payment.reference),
                            withoutControls(line.eaterName), withoutControls(line.group));
    return out;
}

QString importErrorText(const fb::Error& error)
{
    return worklock::failureText(QStringLiteral("Panga väljavõtte import ebaõnnestus"), error,
                                 QStringLiteral("Midagi ei salvestatud."));
}

} // namespace billing

/*
 * Reads a camt.053 or camt.054 XML file in one forward pass and turns its entries into BankPayment
 * records. Reader keeps a stack of open elements: started() opens a statement, entry or
 * transaction, finished() copies an element's text into it at the end tag, and the closing entry
 * and statement are turned into payments and given their account. entryKeys() gives each payment
 * the key by which it is recognised later. Status, reversal and indicators are passed on and not
 * judged here. Any failure throws CamtError, so a caller never gets half a file.
 */
#include "billing/Camt.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace billing {

namespace {

const QString kNotCamt = QStringLiteral(
    "Fail ei ole panga konto väljavõte (camt.053) ega teatis (camt.054) ISO 20022 vormingus.");

// One TxDtls as raw text; nothing is parsed or checked until finishEntry().
struct Tx {
    QString ref, endToEnd, txId, instrId, amount, currency, creditIndicator, debtor, strd;
    QStringList ustrd;
};

// The Ntry being read. Its transactions keep the file's order, on which the position part of a key
// depends.
struct Entry {
    QString ref, amount, currency, creditIndicator, status;
    bool reversal = false;
    QDate booked;
    std::vector<Tx> txs;
};

// The first ten characters serve both forms: "2024-03-05T23:30:00+02:00" gives 2024-03-05, with
// the time and zone ignored. Text that is no date gives an invalid QDate.
QDate dateOf(const QString& text)
{
    // Dt is a date, DtTm a date and time.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

// The values of a field that tell the transactions of one entry apart, each to its transaction;
// empty for a transaction whose value another transaction of the entry shares or lacks.
QStringList ownValues(const std::vector<Tx>& txs, QString Tx::*field)
{
    // The result runs parallel to txs: A, A, B, NOTPROVIDED give empty, empty, B, empty. The
    // placeholder is blanked before counting, so it never passes for an identifier.
    QStringList values;
    QHash<QString, int> uses; // a batch may hold thousands of transactions
    for (const Tx& tx : txs) {
        const QString v = tx.*field;
        values << (v.compare(QLatin1String("NOTPROVIDED"), Qt::CaseInsensitive) == 0 ? QString() : v);
        ++uses[values.back()];
    }
    QStringList own;
    for (const QString& v : values)
        own << (!v.isEmpty() && uses.value(v) == 1 ? v : QString());
    return own;
}

// The transaction's own identifier where the bank gives no reference at all.
QString ownIdentifier(const Tx& tx, QDate booked)
{
    // The prefix names the field, so that equal numbers in TxId and InstrId give different keys. A
    // full key looks like "TxId:77@2024-03-05".
    QString id;
    if (!tx.txId.isEmpty())
        id = QStringLiteral("TxId:") + tx.txId;
    else if (!tx.endToEnd.isEmpty() && tx.endToEnd.compare(QLatin1String("NOTPROVIDED"), Qt::CaseInsensitive) != 0)
        id = QStringLiteral("EndToEndId:") + tx.endToEnd;
    else if (!tx.instrId.isEmpty())
        id = QStringLiteral("InstrId:") + tx.instrId;
    // With nothing to identify it the transaction gets an empty key, not one made of the date
    // alone.
    if (id.isEmpty())
        return {};
    // Payers' identifiers repeat from month to month; the day keeps them apart.
    return booked.isValid() ? id + u'@' + booked.toString(Qt::ISODate) : id;
}

// Both lists have one item per transaction of the entry, in the same order.
struct Keys {
    QStringList keys;
    QStringList earlier;
};

// The unique key of each transaction of an entry (see BankPayment::entryRef), and the key the
// program gave it before transactions of a batch were told apart by their own identifiers.
Keys entryKeys(const Entry& entry)
{
    Keys out;
    // A lone transaction is the entry, so the entry's reference comes first. finishEntry() makes
    // sure there is at least one transaction.
    if (entry.txs.size() == 1) {
        const Tx& tx = entry.txs.front();
        out.keys << (!entry.ref.isEmpty() ? entry.ref : !tx.ref.isEmpty() ? tx.ref : ownIdentifier(tx, entry.booked));
        out.earlier << QString();
        return out;
    }
    const QStringList ownRefs = ownValues(entry.txs, &Tx::ref);
    const QStringList ownE2e = ownValues(entry.txs, &Tx::endToEnd);
    const QStringList ownTxIds = ownValues(entry.txs, &Tx::txId);
    const QStringList ownInstr = ownValues(entry.txs, &Tx::instrId);
    QSet<QString> earlierSeen;
    // Entry R with three transactions whose EndToEndIds are A, B, B and which have no other
    // identifiers: the keys are R/A, R/2, R/3, and the earlier keys R/1, R/2, R/3. The last loop
    // then leaves just R/1 as an earlier key.
    for (size_t i = 0; i < entry.txs.size(); ++i) {
        const Tx& tx = entry.txs[i];
        const qsizetype n = qsizetype(i);
        const QString position = QString::number(i + 1);
        // Before, a batch's transaction had its own AcctSvcrRef or the entry's with its place;
        // of several sharing one reference only the first was counted.
        const QString earlier = !tx.ref.isEmpty()     ? tx.ref
                                : entry.ref.isEmpty() ? QString()
                                                      : entry.ref + u'/' + position;
        out.earlier << (earlierSeen.contains(earlier) ? QString() : earlier);
        earlierSeen.insert(earlier);
        // A reference equal to the entry's does not tell the transaction from the batch, so it
        // goes on to be extended below.
        if (!ownRefs[n].isEmpty() && ownRefs[n] != entry.ref) {
            out.keys << ownRefs[n];
            continue;
        }
        const QString shared = !entry.ref.isEmpty() ? entry.ref : tx.ref;
        if (shared.isEmpty()) {
            out.keys << ownIdentifier(tx, entry.booked);
            continue;
        }
        // The position comes last because it changes when the same batch is listed in another
        // order, while the identifiers do not.
        const QString apart = !ownE2e[n].isEmpty()     ? ownE2e[n]
                              : !ownTxIds[n].isEmpty() ? ownTxIds[n]
                              : !ownInstr[n].isEmpty() ? ownInstr[n]
                                                       : position;
        out.keys << shared + u'/' + apart;
    }
    // An earlier key is kept only where it differs from the present one.
    for (qsizetype n = 0; n < out.keys.size(); ++n)
        if (out.earlier[n] == out.keys[n])
            out.earlier[n].clear();
    return out;
}

QString xmlProblem(const QXmlStreamReader& xml)
{
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("fail lõpeb poolelt");
    case QXmlStreamReader::NotWellFormedError:
        return QStringLiteral("märgistus on vigane");
    default:
        return QStringLiteral("sisu on vigane");
    }
}

// Serves for one document: the stacks and statement fields are not reset by read(). It holds a
// pointer to the device, which must stay open meanwhile.
class Reader {
public:
    explicit Reader(QIODevice& device)
        : xml(&device)
    {
    }

    CamtFile read()
    {
        CamtFile file;
        if (!xml.readNextStartElement())
            fail();
        // Accepts versions 02 to 08, as in "urn:iso:std:iso:20022:tech:xsd:camt.053.001.02". The
        // captured part becomes the kind and decides which body element is expected.
        static const QRegularExpression ns(
            QStringLiteral("^urn:iso:std:iso:20022:tech:xsd:(camt\\.05[34])\\.001\\.0[2-8]$"));
        const QRegularExpressionMatch m = ns.match(xml.namespaceUri().toString());
        if (xml.name() != QLatin1String("Document") || !m.hasMatch())
            throw CamtError(kNotCamt);
        file.kind = m.captured(1);
        nsUri = xml.namespaceUri().toString();
        const QString body = file.kind == QLatin1String("camt.053") ? QStringLiteral("BkToCstmrStmt")
                                                                   : QStringLiteral("BkToCstmrDbtCdtNtfctn");
        bool sawBody = false;
        bool ended = false;
        // Document itself is not on the stack, so an end tag met with an empty path is its own. An
        // XML error ends the loop as well, through atEnd().
        while (!xml.atEnd() && !ended) {
            xml.readNext();
            if (xml.isStartElement()) {
                // A statement goes about fifteen levels deep; far deeper is no statement, and
                // reading it on would only cost time.
                if (path.size() >= kMaxCamtDepth)
                    throw CamtError(QStringLiteral("Faili elemendid on üle %1 taseme sügavuti üksteise sees: see ei "
                                                   "ole panga väljavõte.")
                                        .arg(kMaxCamtDepth));
                // Elements of other namespaces are pushed too, so that each end tag pops what its
                // start tag pushed.
                const QString name = xml.namespaceUri() == nsUri ? xml.name().toString() : QStringLiteral("?");
                if (path.isEmpty() && name == body)
                    sawBody = true;
                path.push_back(name);
                texts.push_back(QString());
                // Attributes can be read only at the start tag, while the amount is complete at
                // the end tag; the currency waits here in between.
                currencies.push_back(xml.attributes().value(QStringLiteral("Ccy")).toString());
                started(file);
            } else if (xml.isCharacters()) {
                // The reader may deliver one text in several pieces, so they are appended.
                if (!texts.isEmpty())
                    texts.back() += xml.text();
            } else if (xml.isEndElement()) {
                if (path.isEmpty()) {
                    ended = true; // the end of Document
                    break;
                }
                // Must run before the pops, since it works from the top of all three stacks.
                finished(file);
                path.pop_back();
                texts.pop_back();
                currencies.pop_back();
            }
        }
        if (xml.hasError())
            fail();
        // Only comments and white space may follow: a second document would be left unread.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.hasError() || xml.isStartElement())
                throw CamtError(
                    QStringLiteral("Failis on pärast esimest dokumenti (<Document>) veel sisu, näiteks "
                                   "teine dokument. Faili ei loetud: laadige iga väljavõte eraldi failina."));
        }
        if (!sawBody)
            throw CamtError(kNotCamt);
        return file;
    }

private:
    [[noreturn]] void fail()
    {
        throw CamtError(QStringLiteral("Faili ei saa lugeda: see ei ole korrektne XML (rida %1, veerg %2: %3).")
                            .arg(xml.lineNumber())
                            .arg(xml.columnNumber())
                            .arg(xmlProblem(xml)));
    }

    bool inStatement() const
    {
        return path.size() >= 2 && (path[1] == QLatin1String("Stmt") || path[1] == QLatin1String("Ntfctn"));
    }

    // The path below the entry being read, "" for the entry itself; null outside one.
    QString inEntry() const
    {
        if (path.size() < 3 || !inStatement() || path[2] != QLatin1String("Ntry"))
            return {};
        const QString rest = path.mid(3).join(u'/');
        // Callers tell "the entry itself" from "outside an entry" by empty against null, so a null
        // result of the join must not get through.
        return rest.isNull() ? QStringLiteral("") : rest;
    }

    void started(CamtFile& file)
    {
        if (path.size() == 2 && inStatement()) {
            statementAccount.clear();
            statementId.clear();
            // Marks where this statement's payments begin, for finishStatement() to give them the
            // account.
            statementFirst = file.payments.size();
            ++statementCount;
            return;
        }
        const QString p = inEntry();
        if (p.isNull())
            return;
        // A fresh Entry keeps a field missing here from inheriting the previous entry's value.
        if (p.isEmpty())
            entry = Entry{};
        else if (p == QLatin1String("NtryDtls/TxDtls"))
            entry.txs.emplace_back();
    }

    void finished(CamtFile& file)
    {
        const QString text = texts.back().trimmed();
        if (inStatement()) {
            if (path.size() == 2) {
                finishStatement(file);
                return;
            }
            if (path.size() == 3 && path[2] == QLatin1String("Id"))
                statementId = text;
            // Acct/Id is either an IBAN or another identification.
            if (path.size() >= 5 && path[2] == QLatin1String("Acct") && path[3] == QLatin1String("Id")) {
                // The IBAN wins in either order: it overwrites another identification, which is
                // taken only while no account is known.
                if (path.size() == 5 && path[4] == QLatin1String("IBAN") && !text.isEmpty())
                    statementAccount = accountForm(text);
                else if (path.size() == 6 && path[4] == QLatin1String("Othr") && path[5] == QLatin1String("Id")
                         && !text.isEmpty() && statementAccount.isEmpty())
                    statementAccount = QStringLiteral("Othr:") + text;
            }
        }
        const QString p = inEntry();
        if (p.isNull())
            return;
        if (p.isEmpty()) {
            finishEntry(file);
            return;
        }
        if (p == QLatin1String("Amt")) {
            entry.amount = text;
            entry.currency = currencies.back();
        } else if (p == QLatin1String("CdtDbtInd"))
            entry.creditIndicator = text;
        else if (p == QLatin1String("RvslInd"))
            entry.reversal = text == QLatin1String("true") || text == QLatin1String("1");
        else if (p == QLatin1String("Sts") || p == QLatin1String("Sts/Cd") || p == QLatin1String("Sts/Prtry")) {
            // Where the status sits in a child such as Sts/Cd, Sts itself closes afterwards with
            // no text of its own; skipping empty text keeps the child's value.
            if (!text.isEmpty())
                entry.status = text;
        } else if (p == QLatin1String("BookgDt/Dt") || p == QLatin1String("BookgDt/DtTm"))
            entry.booked = dateOf(text);
        else if (p == QLatin1String("ValDt/Dt") || p == QLatin1String("ValDt/DtTm")) {
            // The value date fills in only while there is no booking date; a BookgDt read later
            // still replaces it.
            if (!entry.booked.isValid())
                entry.booked = dateOf(text);
        } else if (p == QLatin1String("AcctSvcrRef"))
            entry.ref = text;
        else if (p.startsWith(QLatin1String("NtryDtls/TxDtls/")) && !entry.txs.empty()) {
            Tx& tx = entry.txs.back();
            // 16 is the length of "NtryDtls/TxDtls/"; what remains is the path inside the
            // transaction.
            const QString q = p.mid(16);
            if (q == QLatin1String("Refs/AcctSvcrRef"))
                tx.ref = text;
            else if (q == QLatin1String("Refs/EndToEndId"))
                tx.endToEnd = text;
            else if (q == QLatin1String("Refs/TxId"))
                tx.txId = text;
            else if (q == QLatin1String("Refs/InstrId"))
                tx.instrId = text;
            else if (q == QLatin1String("AmtDtls/TxAmt/Amt") || (q == QLatin1String("Amt") && tx.amount.isEmpty())) {
                // TxAmt is taken whenever it comes, a plain Amt only if no amount was read before.
                // The currency is set along with it, so the two belong together.
                tx.amount = text;
                tx.currency = currencies.back();
            } else if (q == QLatin1String("CdtDbtInd"))
                tx.creditIndicator = text;
            else if (q == QLatin1String("RltdPties/Dbtr/Nm") || q == QLatin1String("RltdPties/Dbtr/Pty/Nm"))
                tx.debtor = text;
            else if (q == QLatin1String("RmtInf/Ustrd"))
                tx.ustrd << text;
            else if (q == QLatin1String("RmtInf/Strd/CdtrRefInf/Ref"))
                tx.strd = text;
        }
    }

    void finishStatement(CamtFile& file)
    {
        // Each statement names its own account; one that does not cannot be told from another's.
        if (statementAccount.isEmpty())
            throw CamtError(QStringLiteral("Väljavõttel %1 puudub konto (IBAN või muu tunnus): faili ei loetud.")
                                .arg(statementId.isEmpty() ? QStringLiteral("nr %1").arg(statementCount)
                                                           : QStringLiteral("„%1“").arg(statementId)));
        // Payments are made before the statement closes, so the account is filled in afterwards,
        // from this statement's first payment on.
        for (size_t i = statementFirst; i < file.payments.size(); ++i)
            file.payments[i].account = statementAccount;
        if (!file.accounts.contains(statementAccount))
            file.accounts << statementAccount;
    }

    void finishEntry(CamtFile& file)
    {
        const bool batch = entry.txs.size() > 1;
        // An entry without details still is one payment; the empty transaction carries it through
        // the same steps.
        if (entry.txs.empty())
            entry.txs.emplace_back();
        const Keys keys = entryKeys(entry);
        for (size_t i = 0; i < entry.txs.size(); ++i) {
            const Tx& tx = entry.txs[i];
            BankPayment p;
            p.entryRef = keys.keys[qsizetype(i)];
            p.earlierRef = keys.earlier[qsizetype(i)];
            p.status = entry.status;
            p.reversal = entry.reversal;
            // The entry's own indicator decides; the detail's is kept to show a contradiction.
            p.entryIndicator = entry.creditIndicator;
            p.credit = entry.creditIndicator == QLatin1String("CRDT");
            p.detailIndicator = tx.creditIndicator;
            // A batch's details carry their own amounts; a single payment is the entry.
            p.amountText = batch ? tx.amount : entry.amount;
            // Taken from the same place as the amount. A batch of 100.00 with details of 40.00 and
            // 60.00 gives two payments, of 4000 and 6000 cents.
            p.currency = batch ? tx.currency : entry.currency;
            p.cents = parseCents(p.amountText);
            p.booked = entry.booked;
            p.debtor = tx.debtor;
            p.unstructured = tx.ustrd.join(u' ');
            // The structured reference comes first; free text is tried only when that is empty.
            p.reference = !tx.strd.isEmpty() ? tx.strd : referenceInFreeText(p.unstructured);
            file.payments.push_back(p);
        }
    }

    QXmlStreamReader xml;
    QString nsUri;
    QStringList path; // local names below Document; "?" for another namespace's elements
    QStringList texts;
    QStringList currencies;
    QString statementAccount;
    QString statementId;
    size_t statementFirst = 0;
    int statementCount = 0;
    Entry entry;
};

} // namespace

// "12.5" gives 12 * 100 + 50 = 1250, as the fraction is padded to two digits, and "12" gives 1200.
// Zero, a sign, a comma or a third decimal gives -1. Thirteen digits before the point keep the
// product within qint64.
qint64 parseCents(const QString& text)
{
    static const QRegularExpression money(QStringLiteral("^([0-9]{1,13})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = money.match(text);
    if (!m.hasMatch())
        return -1;
    const qint64 cents = m.captured(1).toLongLong() * 100 + m.captured(2).leftJustified(2, u'0').toLongLong();
    return cents > 0 ? cents : -1;
}

// Other identifications are returned unchanged, since their case and spaces may matter. Applying
// it twice changes nothing further.
QString accountForm(const QString& account)
{
    if (account.startsWith(QLatin1String("Othr:")))
        return account;
    // "ee94 1010 …" and "EE941010…" are one account.
    QString out;
    for (QChar c : account)
        if (!c.isSpace())
            out += c.toUpper();
    return out;
}

QString referenceInFreeText(const QString& text)
{
    // Free text counts only when it is nothing but one number: never picked out of a sentence.
    bool digit = false;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (!c.isSpace())
            return {};
    }
    // " 123  456 " gives "123 456": inner gaps shrink to one space but are not removed. Blank text
    // gives an empty string.
    return digit ? text.simplified() : QString();
}

CamtFile readCamt(QIODevice& device)
{
    return Reader(device).read();
}

CamtFile readCamtFile(const QString& path)
{
    QFile f(path);
    // The existence check only picks the message; the file closes by itself when f goes out of
    // scope, also when reading throws.
    if (!f.open(QIODevice::ReadOnly))
        throw CamtError(f.exists() ? QStringLiteral("Faili %1 ei saa lugeda: puudub lugemisõigus.").arg(path)
                                   : QStringLiteral("Faili %1 ei ole.").arg(path));
    return readCamt(f);
}

} // namespace billing

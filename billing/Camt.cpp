#include "billing/Camt.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace billing {

namespace {

const QString kNotCamt = QStringLiteral(
    "Fail ei ole panga konto väljavõte (camt.053) ega teatis (camt.054) ISO 20022 vormingus.");

struct Tx {
    QString ref, amount, currency, creditIndicator, debtor, strd;
    QStringList ustrd;
};

struct Entry {
    QString ref, amount, currency, creditIndicator, status;
    bool reversal = false;
    QDate booked;
    std::vector<Tx> txs;
};

QDate dateOf(const QString& text)
{
    // Dt is a date, DtTm a date and time.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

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
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const QString name = xml.namespaceUri() == nsUri ? xml.name().toString() : QStringLiteral("?");
                if (path.isEmpty() && name == body)
                    sawBody = true;
                path.push_back(name);
                texts.push_back(QString());
                currencies.push_back(xml.attributes().value(QStringLiteral("Ccy")).toString());
                started(file);
            } else if (xml.isCharacters()) {
                if (!texts.isEmpty())
                    texts.back() += xml.text();
            } else if (xml.isEndElement()) {
                if (path.isEmpty())
                    break; // the end of Document
                ended(file);
                path.pop_back();
                texts.pop_back();
                currencies.pop_back();
            }
        }
        if (xml.hasError())
            fail();
        if (!sawBody)
            throw CamtError(kNotCamt);
        return file;
    }

private:
    [[noreturn]] void fail()
    {
        throw CamtError(QStringLiteral("Faili ei saa lugeda: see ei ole korrektne XML (rida %1: %2).")
                            .arg(xml.lineNumber())
                            .arg(xml.errorString()));
    }

    // The path below the entry being read, "" for the entry itself; null outside one.
    QString inEntry() const
    {
        const qsizetype at = path.indexOf(QStringLiteral("Ntry"));
        if (at < 0)
            return {};
        const QString rest = path.mid(at + 1).join(u'/');
        return rest.isNull() ? QStringLiteral("") : rest;
    }

    void started(CamtFile&)
    {
        const QString p = inEntry();
        if (p.isNull())
            return;
        if (p.isEmpty())
            entry = Entry{};
        else if (p == QLatin1String("NtryDtls/TxDtls"))
            entry.txs.emplace_back();
    }

    void ended(CamtFile& file)
    {
        const QString text = texts.back().trimmed();
        if (path.size() == 5 && path[2] == QLatin1String("Acct") && path[3] == QLatin1String("Id")
            && path[4] == QLatin1String("IBAN"))
            account = text;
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
        else if (p == QLatin1String("Sts") || p == QLatin1String("Sts/Cd")) {
            if (!text.isEmpty())
                entry.status = text;
        } else if (p == QLatin1String("BookgDt/Dt") || p == QLatin1String("BookgDt/DtTm"))
            entry.booked = dateOf(text);
        else if (p == QLatin1String("ValDt/Dt") || p == QLatin1String("ValDt/DtTm")) {
            if (!entry.booked.isValid())
                entry.booked = dateOf(text);
        } else if (p == QLatin1String("AcctSvcrRef"))
            entry.ref = text;
        else if (p.startsWith(QLatin1String("NtryDtls/TxDtls/")) && !entry.txs.empty()) {
            Tx& tx = entry.txs.back();
            const QString q = p.mid(16);
            if (q == QLatin1String("Refs/AcctSvcrRef"))
                tx.ref = text;
            else if (q == QLatin1String("AmtDtls/TxAmt/Amt") || (q == QLatin1String("Amt") && tx.amount.isEmpty())) {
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

    void finishEntry(CamtFile& file)
    {
        const bool batch = entry.txs.size() > 1;
        if (entry.txs.empty())
            entry.txs.emplace_back();
        for (size_t i = 0; i < entry.txs.size(); ++i) {
            const Tx& tx = entry.txs[i];
            BankPayment p;
            if (batch)
                p.entryRef = !tx.ref.isEmpty() ? tx.ref
                             : entry.ref.isEmpty() ? QString()
                                                   : entry.ref + QStringLiteral("/%1").arg(i + 1);
            else
                p.entryRef = !entry.ref.isEmpty() ? entry.ref : tx.ref;
            p.account = account;
            p.status = entry.status;
            p.reversal = entry.reversal;
            p.credit = (tx.creditIndicator.isEmpty() ? entry.creditIndicator : tx.creditIndicator)
                       == QLatin1String("CRDT");
            // A batch's details carry their own amounts; a single payment is the entry.
            p.amountText = batch ? tx.amount : entry.amount;
            p.currency = batch ? tx.currency : entry.currency;
            p.cents = parseCents(p.amountText);
            p.booked = entry.booked;
            p.debtor = tx.debtor;
            p.unstructured = tx.ustrd.join(u' ');
            p.reference = tx.strd;
            if (p.reference.isEmpty()) {
                // Free text counts only when it is nothing but one number: never picked out of a sentence.
                static const QRegularExpression number(QStringLiteral("^[0-9 ]+$"));
                if (number.match(p.unstructured.trimmed()).hasMatch())
                    p.reference = p.unstructured.trimmed();
            }
            file.payments.push_back(p);
        }
    }

    QXmlStreamReader xml;
    QString nsUri;
    QStringList path; // local names below Document; "?" for another namespace's elements
    QStringList texts;
    QStringList currencies;
    QString account;
    Entry entry;
};

} // namespace

qint64 parseCents(const QString& text)
{
    static const QRegularExpression money(QStringLiteral("^([0-9]{1,13})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = money.match(text);
    if (!m.hasMatch())
        return -1;
    const qint64 cents = m.captured(1).toLongLong() * 100 + m.captured(2).leftJustified(2, u'0').toLongLong();
    return cents > 0 ? cents : -1;
}

CamtFile readCamt(QIODevice& device)
{
    return Reader(device).read();
}

CamtFile readCamtFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw CamtError(QStringLiteral("Faili %1 ei saa avada: %2").arg(path, f.errorString()));
    return readCamt(f);
}

} // namespace billing

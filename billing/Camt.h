#pragma once
// Bank statements (camt.053) and notifications (camt.054) of ISO 20022, read into payments.

#include <QDate>
#include <QString>

#include <stdexcept>
#include <vector>

class QIODevice;

namespace billing {

// A file that is no camt statement or notification, or not readable XML. The text is for the
// user.
class CamtError : public std::runtime_error {
public:
    explicit CamtError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// One payment of an entry: an entry with several transaction details (a batch) gives one per
// detail, each with its own amount.
struct BankPayment {
    // What makes the payment unique for the account. An entry of one payment keeps the bank's
    // reference of the entry (AcctSvcrRef), else that of its transaction. In a batch each
    // transaction's own AcctSvcrRef where it is its own; where the batch shares one, the shared
    // reference, "/" and what tells the transaction apart (its EndToEndId, TxId or InstrId), else
    // its place in the entry (from 1). Without any reference of the bank: the transaction's own
    // identifier with the booking date ("TxId:…@2024-03-05"). Empty when nothing identifies it.
    QString entryRef;
    // The key an earlier version of the program stored for the same transaction, where it
    // differs: an import recognises both.
    QString earlierRef;
    // The statement's account: an IBAN without spaces in upper case, or "Othr:" and the other
    // identification the statement gives.
    QString account;
    QString status; // BOOK, PDNG, …
    bool credit = false; // the entry's own indicator
    QString detailIndicator; // the transaction's, when it gives one (CRDT or DBIT)
    QString entryIndicator; // as the entry has it
    bool reversal = false; // a bank's reversal of an earlier entry, not a payment
    QString currency;
    QString amountText; // as the file has it
    qint64 cents = -1;  // -1: not an amount of whole cents
    QDate booked;
    QString reference;    // the structured creditor reference, else Ustrd when it is one number
    QString unstructured; // the free text
    QString debtor;
};

struct CamtFile {
    QString kind; // "camt.053" or "camt.054"
    std::vector<BankPayment> payments;
    QStringList accounts; // of the statements, each once, in the file's order
};

CamtFile readCamt(QIODevice& device);
CamtFile readCamtFile(const QString& path);

// "12.30" as cents; -1 when it is no positive amount of at most two decimals.
qint64 parseCents(const QString& text);

// The reference a free text gives: the text when it is nothing but one number (digits grouped
// by any kind of space), with its spaces made single; empty otherwise.
QString referenceInFreeText(const QString& text);

// An account as it is compared and stored: an IBAN without spaces in upper case; another
// identification ("Othr:…") as it is.
QString accountForm(const QString& account);

// Deeper than any statement goes: a file nested further is refused unread.
constexpr int kMaxCamtDepth = 40;

} // namespace billing

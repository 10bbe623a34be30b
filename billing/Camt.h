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
    // The bank's reference of the payment, unique for the account: the entry's AcctSvcrRef, else
    // that of its only transaction; in a batch the transaction's own, else the entry's with
    // "/n" (n = the detail's place in the entry, from 1). Empty when the file has none.
    QString entryRef;
    QString account; // the statement's IBAN, empty when it names the account otherwise
    QString status;  // BOOK, PDNG, …
    bool credit = false;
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
};

CamtFile readCamt(QIODevice& device);
CamtFile readCamtFile(const QString& path);

// "12.30" as cents; -1 when it is no positive amount of at most two decimals.
qint64 parseCents(const QString& text);

} // namespace billing

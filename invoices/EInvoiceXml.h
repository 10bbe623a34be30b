#pragma once
// What the two format readers share: a guarded walk over the XML and the reading of numbers,
// amounts and dates into an invoice's problems. Not for use outside invoices/.

#include "invoices/EInvoice.h"

#include <QXmlStreamReader>

#include <optional>

namespace einvoice::detail {

// Why the whole file cannot be read; thrown inside the readers, caught in readInvoices.
struct FileProblem {
    QString text;
};

// Elements nested deeper than this are no invoice; reading on would only cost time.
constexpr int kMaxDepth = 64;

// Walks the elements below the root, one start or end at a time, keeping the path of local
// names from the root (the root itself is path()[0]) and each element's own text. Elements of a
// namespace the format does not use are named "?", so nothing of theirs matches.
class XmlWalk {
public:
    // Positioned on the root's start element, which the caller has already checked.
    XmlWalk(QXmlStreamReader& xml, QStringList namespaces);

    enum Event { Start, End, Done };
    // Throws FileProblem on malformed XML or too deep a nesting.
    Event next();

    const QStringList& path() const { return path_; }
    qsizetype depth() const { return path_.size(); }
    const QString& name() const { return path_.back(); }
    // The path below the given depth joined by '/': relative(2) for Invoice/Item/Name is "Item/Name".
    QString relative(qsizetype from) const;
    // At End: the element's own text, trimmed.
    QString text() const { return lastText_; }
    // At Start: an attribute by its local name, the case not minded ("type" and "Type").
    QString attribute(QLatin1StringView name) const;
    qint64 line() const { return xml_.lineNumber(); }

private:
    QXmlStreamReader& xml_;
    QStringList namespaces_;
    QStringList path_;
    QStringList texts_;
    QString lastText_;
    bool popPending_ = false;
};

QString dtdText();

// The Estonian words for a reader's error, with the line it happened on.
QString malformedText(const QXmlStreamReader& xml);

// An xs:decimal ("12", "-0.5", "+3.250", ".5"); nullopt for anything else.
std::optional<double> parseNumber(const QString& text);

// Reads one figure of an invoice and says in problems what is wrong with it; `what` names it
// with its line where it has one ("Real 2: kogus"). Empty text gives nullopt and no problem: the
// caller knows whether it may be missing.
std::optional<qint64> readMoney(const QString& text, const QString& what, QStringList& problems);
std::optional<double> readNumber(const QString& text, const QString& what, QStringList& problems);
QDate readDate(const QString& text, const QString& what, QStringList& problems);

// "Real 2: " for line 2.
QString linePrefix(int number);

// The checks both formats share, run on a line once it is read: what is missing (a figure whose
// text was there but unreadable has been named already), the zero quantity, its sum against
// quantity × price and, where stated, its sum with VAT.
void checkLine(const InvoiceLine& line, bool priceStated, bool sumStated, QStringList& problems);

// What an invoice states beyond the common shape, for the checks.
struct StatedTotals {
    std::optional<qint64> lineTotalCents; // UBL LegalMonetaryTotal/LineExtensionAmount
    std::optional<qint64> allowanceTotalCents; // UBL AllowanceTotalAmount (positive)
    std::optional<qint64> chargeTotalCents; // UBL ChargeTotalAmount
    qint64 roundingCents = 0; // added to the payable (UBL) or the total (E_Invoice)
    bool roundingInTotal = false; // E_Invoice: Rounding is inside TotalSum
    bool dateStated = false; // a date was there, whether it could be read or not
};

// Run by both readers on each invoice read: what must be there (number, date, seller, lines,
// the currency, which must be the euro), then the totals against the lines and each other; every
// difference over the tolerance becomes a problem with both figures and the difference. Nothing
// is adjusted.
void finishInvoice(Invoice& invoice, const StatedTotals& stated);

// Everything the file's root holds, read into invoices (their own problems included).
std::vector<Invoice> readEstonian(QXmlStreamReader& xml);
std::vector<Invoice> readUbl(QXmlStreamReader& xml, bool creditNote);

} // namespace einvoice::detail

#pragma once
// Suppliers' e-invoices as the program reads them: the Estonian e-invoice (root E_Invoice, one
// file may hold several) and EN 16931 in UBL 2.1 (Invoice, CreditNote). Both are read into the
// same shape, with amounts in cents as the file states them; nothing here touches the database.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QIODevice;

namespace einvoice {

enum class Format {
    Estonian, // E_Invoice 1.x
    Ubl,      // UBL 2.1 Invoice or CreditNote
};

// A document-level allowance (negative) or charge (positive) on the net amount.
struct DocumentAllowance {
    qint64 cents = 0;              // signed: an allowance is negative, a charge positive
    std::optional<double> vatRate; // percent, where the invoice names one
    QString reason;                // as the invoice words it
};

struct VatGroup {
    double rate = 0;              // percent
    qint64 taxableCents = 0;      // the base the invoice states for the rate
    qint64 vatCents = 0;          // the VAT the invoice states for the rate
};

struct InvoiceLine {
    int number = 0;      // the line's place in the invoice, from 1
    QString itemId;      // the seller's item id; empty when the invoice has none
    QString name;        // the item's name or description
    QString unit;        // E_Invoice: the ItemUnit text; UBL: the unitCode (UN/ECE Rec. 20)
    std::optional<double> quantity;     // as invoiced; a return line inside an invoice is negative
    QString quantityText;               // as the file has it
    std::optional<double> price;        // the net price of baseQuantity units
    double baseQuantity = 1;            // UBL Price/BaseQuantity; 1 when absent
    std::optional<qint64> netCents;     // the line's net sum after its own allowances and charges
                                        // (UBL LineExtensionAmount; E_Invoice ItemSum less its
                                        // line additions, i.e. the sum the VAT is computed on)
    qint64 lineAllowanceCents = 0;      // the line's own allowances less charges, signed as above,
                                        // already inside netCents
    std::optional<double> vatRate;      // percent
    std::optional<qint64> vatCents;     // the line's VAT, only where the invoice states it per line
    std::optional<qint64> totalCents;   // the line's sum with VAT, only where stated per line
};

struct Invoice {
    Format format = Format::Estonian;
    int placeInFile = 0;      // from 0, in the file's order
    bool credit = false;      // a UBL CreditNote or an E_Invoice of Type CRE
    QString number;
    QDate date;
    QDate deliveryDate;       // invalid when the invoice gives none
    QString sellerName;
    QString sellerCode;       // the seller's registry code (legal registration), else empty
    QString sellerVatNumber;
    QString buyerName;
    QString buyerCode;        // the buyer's registry code, else empty
    QString currency;         // "EUR" for every invoice read without a problem

    std::vector<InvoiceLine> lines;
    std::vector<DocumentAllowance> allowances;
    std::vector<VatGroup> vat;

    std::optional<qint64> taxExclusiveCents; // the total without VAT (after document allowances)
    std::optional<qint64> vatTotalCents;
    std::optional<qint64> taxInclusiveCents; // the total with VAT, before any prepaid amount
    qint64 prepaidCents = 0;
    std::optional<qint64> payableCents;

    // Empty when the invoice can be imported. Otherwise why not, in Estonian and for the user
    // ("Real 3: hind puudub.", "Valuuta USD: arveid võetakse vastu ainult eurodes.", …), one
    // entry per reason. A totals check that fails is listed here, never adjusted.
    QStringList problems;

    // The key that tells the supplier's invoices apart: the registry code, else the VAT number,
    // else the name.
    QString sellerKey() const;
};

struct InvoiceFile {
    QString path;                 // as given; empty for bytes read from memory
    QByteArray bytes;             // the file as it was read
    QByteArray sha256;            // of bytes, lower-case hex
    std::vector<Invoice> invoices; // in the file's order; a bad one stays, with its problems
    // Why nothing in the file can be read (not an invoice, malformed XML, a DTD, another
    // namespace, too large, …), in Estonian; empty when the invoices were read.
    QString problem;
};

// Reads a file's bytes. Never throws: what is wrong is said in problem / problems.
InvoiceFile readInvoices(const QByteArray& bytes, const QString& path = {});
// Reads a file from disk (refused unread over kMaxInvoiceBytes).
InvoiceFile readInvoiceFile(const QString& path);

// Larger files are refused unread.
constexpr qint64 kMaxInvoiceBytes = 64LL * 1024 * 1024;

// Money as the invoices write it: "12.30", "-0.5", "1234" → cents; nullopt when it is no amount
// of at most two decimals.
std::optional<qint64> parseMoney(const QString& text);

// Cents as the program shows money: "1234.50", "-0.05".
QString moneyText(qint64 cents);

} // namespace einvoice

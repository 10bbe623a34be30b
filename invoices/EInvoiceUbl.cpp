// EN 16931 in UBL 2.1 (Peppol BIS Billing 3.0): Invoice and CreditNote.

#include "invoices/EInvoiceXml.h"

namespace einvoice::detail {

namespace {

// The two namespaces are those of UBL's building blocks: elements that hold other elements are in
// the first, elements that hold a value in the second.
const QString kCac = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
const QString kCbc = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");

// Accepts just the four spellings of an XML Schema boolean, in lower case. Anything else, empty
// text included, gives nullopt, because a guess would turn a discount into a charge or the
// reverse.
std::optional<bool> readIndicator(const QString& text)
{
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// Collects a seller or a buyer until finish() copies it into the invoice. The names are kept
// separately so that the choice between them does not depend on which came first.
struct Party {
    QString partyName, registrationName, code, vatNumber;
    QString schemeCompanyId, schemeId; // the PartyTaxScheme being read

    QString name() const { return !partyName.isEmpty() ? partyName : registrationName; }
};

// An AllowanceCharge as it is read, on the document or on a line.
struct AllowanceCharge {
    QString indicatorText;
    std::optional<qint64> amount;
    // Tells a missing amount from an unreadable one, so that only the missing one is reported as
    // missing.
    bool amountStated = false;
    std::optional<double> vatRate;
    QString reason;
};

// Reads one invoice, since a UBL document is a single Invoice or CreditNote. Start elements reset
// the shared buffers (line, charge, subtotal) and keep attributes; end elements file the text by
// its path, with lines, parties, charges, VAT and totals each in a method of their own. What
// belongs to the invoice goes into inv, while the totals needed only for checking go into stated.
// finish() joins the parts when the walk is over.
class UblReader {
public:
    UblReader(QXmlStreamReader& xml, bool creditNote)
        : walk(xml, {kCac, kCbc})
        , credit(creditNote)
    {
        inv.format = Format::Ubl;
        inv.credit = creditNote;
    }

    // Returns exactly one invoice, even when little of it could be read.
    std::vector<Invoice> read()
    {
        for (;;) {
            const XmlWalk::Event e = walk.next();
            if (e == XmlWalk::Done)
                break;
            // The root's own events carry no field, and inLine() looks at the second path entry,
            // which exists only from depth 2 on.
            if (walk.depth() < 2)
                continue;
            if (e == XmlWalk::Start)
                started();
            else
                ended();
        }
        // Only now, because the names and totals can be settled only once the whole document has
        // been seen.
        finish();
        std::vector<Invoice> out;
        out.push_back(std::move(inv));
        return out;
    }

private:
    bool inLine() const
    {
        // The two document types differ in the name of their line element; the rest of the reader
        // works on either.
        return walk.path()[1] == (credit ? QLatin1String("CreditNoteLine") : QLatin1String("InvoiceLine"));
    }

    void started()
    {
        // Leaf elements end right after they start: their attributes are kept for the end.
        currencyAttr = walk.attribute(QLatin1StringView("currencyID"));
        // Both attributes are overwritten at each start element, so they are valid only at the end
        // of a leaf. When an enclosing element ends they hold what its last descendant had.
        unitAttr = walk.attribute(QLatin1StringView("unitCode"));
        const QString rel = walk.relative(1);
        if (walk.depth() == 2) {
            const QString& name = walk.name();
            if (inLine()) {
                line = InvoiceLine{};
                line.number = ++lineCount;
                // A line that lacks the element altogether never reaches the code that sets these
                // flags, so they must start as false.
                priceStated = false;
                sumStated = false;
            } else if (name == QLatin1String("AllowanceCharge")) {
                charge = AllowanceCharge{};
            } else if (name == QLatin1String("TaxTotal")) {
                // Each TaxTotal is gathered from scratch and judged at its end, so the figures of
                // two of them are never mixed.
                taxTotal.reset();
                taxTotalCurrency.clear();
                subtotals.clear();
            } else if (name == QLatin1String("Delivery")) {
                // An invoice may name several deliveries; the count lets ended() take the date
                // from the first one only.
                ++deliveries;
            }
        } else if (inLine() && rel.endsWith(QLatin1String("/AllowanceCharge")) && walk.depth() == 3) {
            // Depth 3 means a charge directly on the line. An AllowanceCharge inside Price lies
            // deeper; it is already part of the net price, and lineField passes over it because
            // its path begins with Price.
            charge = AllowanceCharge{};
        } else if (rel == QLatin1String("TaxTotal/TaxSubtotal")) {
            subtotal = VatGroup{};
            subtotalTax = false;
        }
    }

    void ended()
    {
        const QString text = walk.text();
        QStringList& problems = inv.problems;
        if (inLine()) {
            // The path is taken from below the line, so it is empty exactly when the line element
            // itself ends; lineField uses that as its signal to finish.
            lineField(walk.relative(2), text);
            return;
        }
        const QString rel = walk.relative(1);
        if (rel == QLatin1String("ID")) {
            inv.number = text;
        } else if (rel == QLatin1String("IssueDate")) {
            stated.dateStated = !text.isEmpty();
            inv.date = readDate(text, QStringLiteral("Arve kuupäev"), problems);
        } else if (rel == QLatin1String("DocumentCurrencyCode")) {
            inv.currency = text;
        } else if (rel == QLatin1String("Delivery/ActualDeliveryDate") && deliveries == 1) {
            inv.deliveryDate = readDate(text, QStringLiteral("Tarnekuupäev"), problems);
        } else if (rel.startsWith(QLatin1String("AccountingSupplierParty/Party/"))) {
            // 30 is the length of the prefix just tested, so partyField sees the same paths for
            // seller and buyer. The other mid() calls here work alike, and a number must change
            // together with its prefix.
            partyField(seller, rel.mid(30), text);
        } else if (rel.startsWith(QLatin1String("AccountingCustomerParty/Party/"))) {
            partyField(buyer, rel.mid(30), text);
        } else if (rel.startsWith(QLatin1String("AllowanceCharge"))) {
            // The prefix is cut without its slash: a child gives "/Amount", the end of the
            // AllowanceCharge itself an empty string, on which chargeField returns true.
            if (chargeField(rel.mid(15), text, QStringLiteral("Arve ")))
                endDocumentCharge();
        } else if (rel.startsWith(QLatin1String("TaxTotal"))) {
            taxField(rel.mid(8), text);
        } else if (rel.startsWith(QLatin1String("LegalMonetaryTotal/"))) {
            totalField(rel.mid(19), text);
        }
    }

    // An amount outside the VAT totals: it must be in the invoice's own currency.
    std::optional<qint64> amount(const QString& text, const QString& what)
    {
        // A mismatch is reported but the amount is still read. The comparison needs both
        // currencies, and so relies on DocumentCurrencyCode standing before the amounts, as the
        // UBL element order has it.
        if (!currencyAttr.isEmpty() && !inv.currency.isEmpty() && currencyAttr != inv.currency)
            inv.problems
                << QStringLiteral("%1 on valuutas %2, arve valuuta on %3.").arg(what, currencyAttr, inv.currency);
        return readMoney(text, what, inv.problems);
    }

    void partyField(Party& party, const QString& rel, const QString& text)
    {
        if (rel == QLatin1String("PartyName/Name")) {
            // PartyName may be repeated; the first one that is not empty stays.
            if (party.partyName.isEmpty())
                party.partyName = text;
        } else if (rel == QLatin1String("PartyLegalEntity/RegistrationName")) {
            party.registrationName = text;
        } else if (rel == QLatin1String("PartyLegalEntity/CompanyID")) {
            party.code = text;
        } else if (rel == QLatin1String("PartyTaxScheme/CompanyID")) {
            // Held back until the PartyTaxScheme ends, because the scheme's ID, which tells what
            // kind of number this is, comes after it.
            party.schemeCompanyId = text;
        } else if (rel == QLatin1String("PartyTaxScheme/TaxScheme/ID")) {
            party.schemeId = text;
        } else if (rel == QLatin1String("PartyTaxScheme")) {
            // A party may be in several tax schemes; the VAT number is the VAT scheme's.
            if (party.schemeId.compare(QLatin1String("VAT"), Qt::CaseInsensitive) == 0 || party.vatNumber.isEmpty())
                party.vatNumber = party.schemeCompanyId;
            // Cleared so that a following scheme without a number or an ID does not inherit this
            // one's.
            party.schemeCompanyId.clear();
            party.schemeId.clear();
        }
    }

    // One field of an AllowanceCharge; true when the AllowanceCharge itself ended.
    bool chargeField(const QString& rel, const QString& text, const QString& prefix)
    {
        // Serves document and line charges alike; only the prefix of the problem texts differs.
        // Both use the single charge buffer, which is enough because one AllowanceCharge ends
        // before the next begins.
        if (rel == QLatin1String("/ChargeIndicator")) {
            charge.indicatorText = text;
        } else if (rel == QLatin1String("/Amount")) {
            charge.amountStated = !text.isEmpty();
            charge.amount = amount(text, prefix + QStringLiteral("allahindluse või lisatasu summa"));
        } else if (rel == QLatin1String("/TaxCategory/Percent")) {
            charge.vatRate
                = readNumber(text, prefix + QStringLiteral("allahindluse või lisatasu käibemaksumäär"), inv.problems);
        } else if (rel == QLatin1String("/AllowanceChargeReason")) {
            charge.reason = text;
        }
        return rel.isEmpty();
    }

    // The signed amount of the AllowanceCharge just read; nullopt (and the problem said) when it
    // cannot be told.
    std::optional<qint64> chargeCents(const QString& prefix)
    {
        // Called when the AllowanceCharge has ended, since the sign comes from one child and the
        // amount from another.
        const std::optional<bool> isCharge = readIndicator(charge.indicatorText);
        if (!isCharge) {
            inv.problems << (charge.indicatorText.isEmpty()
                                 ? prefix + QStringLiteral("allahindlusel või lisatasul puudub liik (ChargeIndicator).")
                                 : prefix
                                       + QStringLiteral("allahindluse või lisatasu liik „%1“ on tundmatu.")
                                             .arg(charge.indicatorText));
            return std::nullopt;
        }
        if (!charge.amount) {
            if (!charge.amountStated)
                inv.problems << prefix + QStringLiteral("allahindlusel või lisatasul puudub summa.");
            return std::nullopt;
        }
        // UBL states the amount without regard to direction and the indicator gives the direction:
        // 5.00 becomes 500 with true and -500 with false.
        return *isCharge ? *charge.amount : -*charge.amount;
    }

    void endDocumentCharge()
    {
        // A charge that cannot be told is left out of the list; the problem added for it marks the
        // invoice.
        if (const std::optional<qint64> cents = chargeCents(QStringLiteral("Arve ")))
            inv.allowances.push_back(DocumentAllowance{*cents, charge.vatRate, charge.reason});
    }

    void taxField(const QString& rel, const QString& text)
    {
        QStringList& problems = inv.problems;
        if (rel == QLatin1String("/TaxAmount")) {
            taxTotal = readMoney(text, QStringLiteral("Käibemaks kokku"), problems);
            // Saved now, because the subtotals that follow overwrite currencyAttr before the
            // TaxTotal ends.
            taxTotalCurrency = currencyAttr;
        } else if (rel == QLatin1String("/TaxSubtotal/TaxableAmount")) {
            subtotal.taxableCents
                = readMoney(text, QStringLiteral("Käibemaksuga maksustatav summa"), problems).value_or(0);
        } else if (rel == QLatin1String("/TaxSubtotal/TaxAmount")) {
            const std::optional<qint64> v = readMoney(text, QStringLiteral("Käibemaksu summa"), problems);
            subtotal.vatCents = v.value_or(0);
            // Set only when the amount could be read, so that a subtotal is not stored with a VAT
            // of 0 that the invoice never stated.
            subtotalTax = v.has_value();
        } else if (rel == QLatin1String("/TaxSubtotal/TaxCategory/Percent")) {
            subtotal.rate = readNumber(text, QStringLiteral("Käibemaksumäär"), problems).value_or(0);
        } else if (rel == QLatin1String("/TaxSubtotal")) {
            if (subtotalTax)
                subtotals.push_back(subtotal);
            else
                problems << QStringLiteral("Arve käibemaksu kirjelduses puudub summa.");
        } else if (rel.isEmpty()) {
            // A second TaxTotal states the VAT in the tax currency; the document currency's counts.
            const bool ours = taxTotalCurrency.isEmpty() || taxTotalCurrency == inv.currency;
            // The first TaxTotal in the invoice's currency wins, and total and groups are taken
            // from it together. In a EUR invoice with one TaxTotal in EUR and one in SEK, the SEK
            // one is dropped whichever comes first. One without a currency counts as the invoice's
            // own.
            if (ours && !inv.vatTotalCents) {
                inv.vatTotalCents = taxTotal;
                inv.vat = subtotals;
            }
        }
    }

    void totalField(const QString& rel, const QString& text)
    {
        // The sums of lines, allowances and charges go into stated because the Invoice has no
        // field for them. The rounding goes there too: in UBL it adjusts the payable amount and
        // not the total with VAT, so 124.02 with a rounding of -0.02 leaves 124.00 to pay.
        if (rel == QLatin1String("LineExtensionAmount"))
            stated.lineTotalCents = amount(text, QStringLiteral("Arve ridade summa kokku"));
        else if (rel == QLatin1String("TaxExclusiveAmount"))
            inv.taxExclusiveCents = amount(text, QStringLiteral("Arve summa ilma käibemaksuta"));
        else if (rel == QLatin1String("TaxInclusiveAmount"))
            inv.taxInclusiveCents = amount(text, QStringLiteral("Arve summa koos käibemaksuga"));
        else if (rel == QLatin1String("AllowanceTotalAmount"))
            stated.allowanceTotalCents = amount(text, QStringLiteral("Arve allahindlused kokku"));
        else if (rel == QLatin1String("ChargeTotalAmount"))
            stated.chargeTotalCents = amount(text, QStringLiteral("Arve lisatasud kokku"));
        else if (rel == QLatin1String("PrepaidAmount"))
            inv.prepaidCents = amount(text, QStringLiteral("Ettemaks")).value_or(0);
        else if (rel == QLatin1String("PayableRoundingAmount"))
            stated.roundingCents = amount(text, QStringLiteral("Arve ümardus")).value_or(0);
        else if (rel == QLatin1String("PayableAmount"))
            inv.payableCents = amount(text, QStringLiteral("Tasumisele kuuluv summa"));
    }

    void lineField(const QString& rel, const QString& text)
    {
        const QString p = linePrefix(line.number);
        QStringList& problems = inv.problems;
        if (rel.isEmpty()) {
            // Runs at the end of the line, when price, sum and charges have all been read in
            // whatever order they came.
            checkLine(line, priceStated, sumStated, problems);
            inv.lines.push_back(line);
        } else if (rel == QLatin1String("InvoicedQuantity") || rel == QLatin1String("CreditedQuantity")) {
            line.quantityText = text;
            line.quantity = readNumber(text, p + QStringLiteral("kogus"), problems);
            // Still this element's own unitCode, as no other element has started since.
            line.unit = unitAttr;
        } else if (rel == QLatin1String("LineExtensionAmount")) {
            sumStated = !text.isEmpty();
            // Taken as it stands: LineExtensionAmount already includes the line's allowances and
            // charges, so adding lineAllowanceCents here would count them twice.
            line.netCents = amount(text, p + QStringLiteral("rea summa"));
        } else if (rel.startsWith(QLatin1String("AllowanceCharge"))) {
            // Added once per AllowanceCharge, at its end; one whose sign or amount cannot be told
            // adds nothing.
            if (chargeField(rel.mid(15), text, p))
                line.lineAllowanceCents += chargeCents(p).value_or(0);
        } else if (rel == QLatin1String("Item/Name")) {
            line.name = text;
        } else if (rel == QLatin1String("Item/SellersItemIdentification/ID")) {
            line.itemId = text;
        } else if (rel == QLatin1String("Item/ClassifiedTaxCategory/Percent")) {
            line.vatRate = readNumber(text, p + QStringLiteral("käibemaksumäär"), problems);
        } else if (rel == QLatin1String("Price/PriceAmount")) {
            priceStated = !text.isEmpty();
            line.price = readNumber(text, p + QStringLiteral("hind"), problems);
        } else if (rel == QLatin1String("Price/BaseQuantity")) {
            // A price of 25.00 with a base quantity of 100 means 0.25 a unit, so the base serves
            // as a divisor and must be above zero. Zero or a negative number is reported, and the
            // line keeps the default of 1.
            const std::optional<double> base = readNumber(text, p + QStringLiteral("hinna baaskogus"), problems);
            if (base && *base > 0)
                line.baseQuantity = *base;
            else if (base)
                problems << p + QStringLiteral("hinna baaskogus %1 peab olema suurem kui null.").arg(text);
        }
    }

    void finish()
    {
        inv.sellerName = seller.name();
        inv.sellerCode = seller.code;
        inv.sellerVatNumber = seller.vatNumber;
        inv.buyerName = buyer.name();
        inv.buyerCode = buyer.code;
        // Comes last because it needs the complete invoice together with the totals kept in
        // stated.
        finishInvoice(inv, stated);
    }

    XmlWalk walk;
    bool credit;
    Invoice inv;
    StatedTotals stated;
    Party seller, buyer;
    QString currencyAttr, unitAttr;
    int deliveries = 0;

    AllowanceCharge charge;

    std::optional<qint64> taxTotal;
    QString taxTotalCurrency;
    std::vector<VatGroup> subtotals;
    VatGroup subtotal;
    bool subtotalTax = false;

    int lineCount = 0;
    InvoiceLine line;
    bool priceStated = false, sumStated = false;
};

} // namespace

// The caller says which root it found; creditNote decides both the credit mark and the name of the
// line elements looked for.
std::vector<Invoice> readUbl(QXmlStreamReader& xml, bool creditNote)
{
    return UblReader(xml, creditNote).read();
}

} // namespace einvoice::detail

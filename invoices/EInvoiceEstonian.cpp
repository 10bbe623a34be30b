// The Estonian e-invoice 1.2: E_Invoice without a namespace, Header, one or more Invoice, Footer.

#include "invoices/EInvoiceXml.h"

#include <cmath>

namespace einvoice::detail {

namespace {

// The file writes a discount's AddSum either as a positive sum under addCode DSC or as a
// negative one; the shape wants a discount negative and a charge positive.
qint64 signedAddition(const QString& addCode, qint64 cents)
{
    // DSC forces a negative result and CHR a positive one, whatever sign the file used: with DSC
    // both 2.00 and -2.00 become -200.
    if (addCode.compare(QLatin1String("DSC"), Qt::CaseInsensitive) == 0)
        return -std::llabs(cents);
    if (addCode.compare(QLatin1String("CHR"), Qt::CaseInsensitive) == 0)
        return std::llabs(cents);
    // Any other code, or none, leaves only the written sign to go by, so it is kept.
    return cents;
}

// Walks the XML once and builds one Invoice at a time in inv. Start elements reset what is about
// to be read and keep attributes; end elements store the text, so an enclosing element's end sees
// all its children's values. A line is gathered in line and closed by endLine, an invoice by
// endInvoice, which settles the points where senders differ and hands the result to finishInvoice.
// The fields are scratch space shared by these steps, so anything new that is stored per invoice
// or per line must also be reset in beginInvoice or beginLine.
class EstonianReader {
public:
    explicit EstonianReader(QXmlStreamReader& xml)
        : walk(xml, {QString()})
    {
    }

    // Sends the events by depth: the root is 1 and an Invoice 2, so Header and Footer, also at 2,
    // match nothing. An invoice enters the result only at its own end element; one that is cut off
    // before that is left out.
    std::vector<Invoice> read()
    {
        for (;;) {
            const XmlWalk::Event e = walk.next();
            if (e == XmlWalk::Done)
                break;
            if (walk.depth() == 2 && walk.name() == QLatin1String("Invoice")) {
                if (e == XmlWalk::Start)
                    beginInvoice();
                else
                    endInvoice();
            } else if (inInvoice && walk.depth() > 2) {
                if (e == XmlWalk::Start)
                    started();
                else
                    ended();
            }
        }
        // A member is not moved from implicitly on return, hence the explicit move. It empties the
        // reader, which is therefore good for one read.
        return std::move(invoices);
    }

private:
    // Clears what the previous invoice left behind. The fields for additions and VAT groups are
    // not here because started() resets them at the element they belong to, and itemDepth is put
    // back by endLine.
    void beginInvoice()
    {
        inv = Invoice{};
        inv.format = Format::Estonian;
        // Finished invoices are already in the vector, so its size is this one's place: 0 for the
        // first, 1 for the second.
        inv.placeInFile = int(invoices.size());
        inInvoice = true;
        sumGroups = 0;
        lineCount = 0;
        typeText.clear();
        typeSeen = false;
        dateStated = false;
        invoiceSum.reset();
        totalVat.reset();
        totalSum.reset();
        totalToPay.reset();
        paymentTotal.reset();
        rounding = 0;
        sumCurrency.clear();
        paymentCurrency.clear();
    }

    // Totals come from the first InvoiceSumGroup alone; later ones are passed over so that they
    // cannot overwrite its figures. Index 2 is the element at depth 3, which exists because read()
    // calls started() and ended() only below depth 2.
    bool inFirstSumGroup() const { return walk.path()[2] == QLatin1String("InvoiceSumGroup") && sumGroups == 1; }

    // The comparison includes itemDepth itself, so the end of the ItemEntry still counts as inside
    // and reaches endLine. Outside a line itemDepth is -1 and the first test fails.
    bool inItem() const { return itemDepth > 0 && walk.depth() >= itemDepth; }

    void started()
    {
        const QString& name = walk.name();
        if (walk.depth() == 3 && name == QLatin1String("InvoiceSumGroup")) {
            ++sumGroups;
        } else if (walk.depth() == 4 && walk.path()[2] == QLatin1String("InvoiceInformation")
                   && name == QLatin1String("Type")) {
            // The invoice type is an attribute, not text, so it is taken here at the start
            // element; endInvoice judges it.
            typeSeen = true;
            typeText = walk.attribute(QLatin1StringView("type"));
        } else if (walk.depth() == 5 && name == QLatin1String("ItemEntry")
                   && walk.path()[2] == QLatin1String("InvoiceItem")
                   && walk.path()[3] == QLatin1String("InvoiceItemGroup")) {
            // Sets itemDepth to 5 (E_Invoice, Invoice, InvoiceItem, InvoiceItemGroup, ItemEntry),
            // after which inItem() claims everything beneath. An ItemEntry anywhere else starts no
            // line.
            beginLine();
        } else if (inItem()) {
            const QString rel = walk.relative(itemDepth);
            if (rel == QLatin1String("Addition")) {
                addCode = walk.attribute(QLatin1StringView("addCode"));
                // Without this reset an Addition that has no AddSum would take over the amount of
                // the one before it.
                addSum.reset();
            } else if (rel == QLatin1String("ItemDetailInfo")) {
                // Counted at the start so that lineField, which runs at end elements, already
                // knows inside the second block that it is a repeat. The first block's quantity,
                // unit and price then stay as they were, and the invoice gets a problem.
                ++detailInfos;
            }
        } else if (inFirstSumGroup()) {
            const QString rel = walk.relative(3);
            if (rel == QLatin1String("Addition")) {
                addCode = walk.attribute(QLatin1StringView("addCode"));
                addSum.reset();
                addContent.clear();
            } else if (rel == QLatin1String("VAT")) {
                vatGroup = VatGroup{};
                // These flags tell a rate or sum of 0 that was stated from one that was not read,
                // which the zeros in vatGroup cannot show.
                vatRateRead = false;
                vatSumRead = false;
            }
        }
    }

    void ended()
    {
        // Has to come first: item elements belong to lineField, and the return keeps them away
        // from the invoice's fields.
        if (inItem()) {
            if (walk.depth() == itemDepth)
                endLine();
            else
                lineField(walk.relative(itemDepth));
            return;
        }
        // Paths are taken from below the Invoice element, so a name counts only in its full place:
        // the seller's RegNumber is not mistaken for the buyer's.
        const QString rel = walk.relative(2);
        const QString text = walk.text();
        QStringList& problems = inv.problems;
        if (rel == QLatin1String("InvoiceParties/SellerParty/Name")) {
            inv.sellerName = text;
        } else if (rel == QLatin1String("InvoiceParties/SellerParty/RegNumber")) {
            inv.sellerCode = text;
        } else if (rel == QLatin1String("InvoiceParties/SellerParty/VATRegNumber")) {
            inv.sellerVatNumber = text;
        } else if (rel == QLatin1String("InvoiceParties/BuyerParty/Name")) {
            inv.buyerName = text;
        } else if (rel == QLatin1String("InvoiceParties/BuyerParty/RegNumber")) {
            inv.buyerCode = text;
        } else if (rel == QLatin1String("InvoiceInformation/InvoiceNumber")) {
            inv.number = text;
        } else if (rel == QLatin1String("InvoiceInformation/InvoiceDate")) {
            // Kept apart from the date itself, so that a date written but unreadable can be told
            // from one that is absent.
            dateStated = !text.isEmpty();
            inv.date = readDate(text, QStringLiteral("Arve kuupäev"), problems);
        } else if (walk.path()[2] == QLatin1String("InvoiceInformation")
                   && (walk.name() == QLatin1String("DeliveryDate")
                       || walk.name() == QLatin1String("ActualDeliveryDate"))) {
            // 1.2 has no element of its own for it; some senders add one among the extensions.
            inv.deliveryDate = readDate(text, QStringLiteral("Tarnekuupäev"), problems);
        } else if (rel == QLatin1String("PaymentInfo/Currency")) {
            // The payment's currency and sum are only fallbacks, used by endInvoice when the sum
            // group gives none.
            paymentCurrency = text;
        } else if (rel == QLatin1String("PaymentInfo/PaymentTotalSum")) {
            paymentTotal = readMoney(text, QStringLiteral("Makse summa"), problems);
        } else if (inFirstSumGroup()) {
            sumGroupField(walk.relative(3), text);
        }
    }

    // Fields of the first sum group, with paths from below InvoiceSumGroup. Values are only
    // collected here; how they fit together is decided in endInvoice, once the lines are known as
    // well.
    void sumGroupField(const QString& rel, const QString& text)
    {
        QStringList& problems = inv.problems;
        if (rel == QLatin1String("InvoiceSum")) {
            invoiceSum = readMoney(text, QStringLiteral("Arve summa ilma käibemaksuta"), problems);
        } else if (rel == QLatin1String("Addition/AddSum")) {
            addSum = readMoney(text, QStringLiteral("Arve allahindluse või lisatasu summa"), problems);
        } else if (rel == QLatin1String("Addition/AddContent")) {
            addContent = text;
        } else if (rel == QLatin1String("Addition")) {
            // The end of the Addition comes after its children, so code, sum and wording are
            // complete and can be stored as one allowance.
            if (addSum)
                inv.allowances.push_back(DocumentAllowance{signedAddition(addCode, *addSum), std::nullopt, addContent});
            else
                problems << QStringLiteral("Arve allahindlusel või lisatasul „%1“ puudub summa.").arg(addContent);
        } else if (rel == QLatin1String("Rounding")) {
            rounding = readMoney(text, QStringLiteral("Arve ümardus"), problems).value_or(0);
        } else if (rel == QLatin1String("VAT/SumBeforeVAT")) {
            vatGroup.taxableCents
                = readMoney(text, QStringLiteral("Käibemaksuga maksustatav summa"), problems).value_or(0);
        } else if (rel == QLatin1String("VAT/VATRate")) {
            const std::optional<double> r = readNumber(text, QStringLiteral("Käibemaksumäär"), problems);
            vatGroup.rate = r.value_or(0);
            vatRateRead = r.has_value();
        } else if (rel == QLatin1String("VAT/VATSum")) {
            const std::optional<qint64> s = readMoney(text, QStringLiteral("Käibemaksu summa"), problems);
            vatGroup.vatCents = s.value_or(0);
            vatSumRead = s.has_value();
        } else if (rel == QLatin1String("VAT")) {
            // A group is kept only with both rate and sum, since a 0 in place of either would read
            // as a stated figure. The taxable base may be missing and is then 0.
            if (vatRateRead && vatSumRead)
                inv.vat.push_back(vatGroup);
            else if (!vatRateRead && !vatSumRead)
                problems << QStringLiteral("Arve käibemaksu kirjelduses puuduvad määr ja summa.");
            else if (!vatRateRead)
                problems << QStringLiteral("Arve käibemaksu kirjelduses puudub määr.");
            else
                problems << QStringLiteral("Arve käibemaksu kirjelduses puudub summa.");
        } else if (rel == QLatin1String("TotalVATSum")) {
            totalVat = readMoney(text, QStringLiteral("Käibemaks kokku"), problems);
        } else if (rel == QLatin1String("TotalSum")) {
            totalSum = readMoney(text, QStringLiteral("Arve summa koos käibemaksuga"), problems);
        } else if (rel == QLatin1String("TotalToPay")) {
            totalToPay = readMoney(text, QStringLiteral("Tasumisele kuuluv summa"), problems);
        } else if (rel == QLatin1String("Currency")) {
            sumCurrency = text;
        }
    }

    void beginLine()
    {
        itemDepth = int(walk.depth());
        line = InvoiceLine{};
        // Lines are numbered by their order in the invoice, not by anything the file says, and the
        // problem texts use this number.
        line.number = ++lineCount;
        priceText.clear();
        // The text is kept beside the parsed sum so that endLine can tell an absent ItemSum from
        // one that could not be read.
        itemSumText.clear();
        itemSum.reset();
        sumBeforeVat.reset();
        detailInfos = 0;
    }

    void lineField(const QString& rel)
    {
        const QString text = walk.text();
        const QString p = linePrefix(line.number);
        QStringList& problems = inv.problems;
        if (rel == QLatin1String("SellerProductId")) {
            line.itemId = text;
        } else if (rel == QLatin1String("Description")) {
            line.name = text;
        } else if (detailInfos > 1 && rel.startsWith(QLatin1String("ItemDetailInfo"))) {
            // A second quantity and price on one line: which is meant cannot be told.
            if (rel == QLatin1String("ItemDetailInfo"))
                problems << p + QStringLiteral("real on mitu kogust ja hinda (ItemDetailInfo); sellist rida ei loeta.");
        } else if (rel == QLatin1String("ItemDetailInfo/ItemUnit")) {
            line.unit = text;
        } else if (rel == QLatin1String("ItemDetailInfo/ItemAmount")) {
            line.quantityText = text;
            line.quantity = readNumber(text, p + QStringLiteral("kogus"), problems);
        } else if (rel == QLatin1String("ItemDetailInfo/ItemPrice")) {
            priceText = text;
            line.price = readNumber(text, p + QStringLiteral("hind"), problems);
        } else if (rel == QLatin1String("ItemSum")) {
            itemSumText = text;
            itemSum = readMoney(text, p + QStringLiteral("rea summa"), problems);
        } else if (rel == QLatin1String("Addition/AddSum")) {
            addSum = readMoney(text, p + QStringLiteral("rea allahindluse või lisatasu summa"), problems);
        } else if (rel == QLatin1String("Addition")) {
            // A line may have several additions, and they add up: a DSC of 1.00 and a CHR of 0.30
            // give -100 + 30 = -70.
            if (addSum)
                line.lineAllowanceCents += signedAddition(addCode, *addSum);
            else
                problems << p + QStringLiteral("rea allahindlusel või lisatasul puudub summa.");
        } else if (rel == QLatin1String("VAT/VATRate")) {
            line.vatRate = readNumber(text, p + QStringLiteral("käibemaksumäär"), problems);
        } else if (rel == QLatin1String("VAT/VATSum")) {
            line.vatCents = readMoney(text, p + QStringLiteral("rea käibemaks"), problems);
        } else if (rel == QLatin1String("VAT/SumBeforeVAT")) {
            sumBeforeVat = readMoney(text, p + QStringLiteral("rea summa ilma käibemaksuta"), problems);
        } else if (rel == QLatin1String("ItemTotal")) {
            line.totalCents = readMoney(text, p + QStringLiteral("rea summa koos käibemaksuga"), problems);
        }
    }

    // Settles the line's net sum, has the line checked and stores it. It must run at the end of
    // the ItemEntry, because the additions and the VAT block it compares with may follow ItemSum.
    void endLine()
    {
        // ItemSum is the sum before the line's own discounts and charges. Some senders write it
        // after them; the figures tell which: quantity × price, else the sum the VAT is on.
        if (itemSum) {
            bool alreadyNet = false;
            if (line.lineAllowanceCents != 0) {
                if (line.quantity && line.price) {
                    // Quantity 2, price 10.00 and a discount of 2.00 give gross 2000. An ItemSum
                    // of 18.00 is 200 away from gross but equals 2000 - 200, so it is already net
                    // and stays 1800. An ItemSum of 20.00 equals gross and becomes 1800. The one
                    // cent of slack allows for the sender's rounding.
                    const qint64 gross = qint64(std::llround(*line.quantity * *line.price * 100.0));
                    alreadyNet = std::llabs(*itemSum - gross) > 1
                                 && std::llabs(*itemSum - (gross + line.lineAllowanceCents)) <= 1;
                } else if (sumBeforeVat) {
                    alreadyNet = std::llabs(*itemSum - *sumBeforeVat) <= 1;
                }
            }
            line.netCents = alreadyNet ? *itemSum : *itemSum + line.lineAllowanceCents;
        } else if (sumBeforeVat && itemSumText.isEmpty()) {
            // Used only when ItemSum is absent or empty. One that is present but unreadable leaves
            // the net sum unset instead of being covered up by another figure.
            line.netCents = sumBeforeVat;
        }
        checkLine(line, !priceText.isEmpty(), !itemSumText.isEmpty(), inv.problems);
        inv.lines.push_back(line);
        // Ends the line: from here inItem() is false again and elements go to the invoice's
        // fields.
        itemDepth = -1;
    }

    // Turns the collected figures into the common shape. The order matters: net sums and additions
    // are totalled first, since the reading of InvoiceSum depends on them, and finishInvoice comes
    // last, when every total is set.
    void endInvoice()
    {
        inInvoice = false;
        QStringList& problems = inv.problems;
        if (typeText.compare(QLatin1String("CRE"), Qt::CaseInsensitive) == 0)
            inv.credit = true;
        else if (!typeSeen || typeText.isEmpty())
            problems << QStringLiteral("Arve liik (DEB – arve, CRE – kreeditarve) puudub.");
        else if (typeText.compare(QLatin1String("DEB"), Qt::CaseInsensitive) != 0)
            problems << QStringLiteral("Arve liik „%1“ on tundmatu; oodatakse DEB (arve) või CRE (kreeditarve).")
                            .arg(typeText);
        inv.currency = !sumCurrency.isEmpty() ? sumCurrency : paymentCurrency;

        StatedTotals stated;
        stated.dateStated = dateStated;
        stated.roundingCents = rounding;
        // TotalSum in this format already contains the rounding, which is also why it is
        // subtracted below when the sum without VAT has to be derived.
        stated.roundingInTotal = true;

        // Comparing InvoiceSum with the lines makes sense only if there are lines and each has a
        // net sum; otherwise lineSum is too low and InvoiceSum is taken as written.
        bool allNets = !inv.lines.empty();
        qint64 lineSum = 0;
        bool lineVat = false;
        qint64 lineVatSum = 0;
        for (const InvoiceLine& l : inv.lines) {
            allNets = allNets && l.netCents.has_value();
            lineSum += l.netCents.value_or(0);
            lineVat = lineVat || l.vatCents.has_value();
            lineVatSum += l.vatCents.value_or(0);
        }
        qint64 additions = 0;
        for (const DocumentAllowance& a : inv.allowances)
            additions += a.cents;

        // InvoiceSum is written both before and after the invoice's own discounts and charges;
        // the shape wants it after them.
        if (invoiceSum) {
            // One cent per line, and at least one, for rounding. With lines of 100.00 and a
            // discount of 5.00, an InvoiceSum of 100.00 matches the lines and not 95.00, so it is
            // from before the discount and becomes 9500; an InvoiceSum of 95.00 is kept.
            const qint64 tolerance = std::max<qint64>(1, qint64(inv.lines.size()));
            const bool before = additions != 0 && allNets && std::llabs(*invoiceSum - lineSum) <= tolerance
                                && std::llabs(*invoiceSum - (lineSum + additions)) > tolerance;
            inv.taxExclusiveCents = before ? *invoiceSum + additions : *invoiceSum;
        } else if (totalSum && totalVat) {
            // A total of 124.00 with VAT of 24.01 and rounding of -0.01 gives 12400 - 2401 + 1 =
            // 10000.
            inv.taxExclusiveCents = *totalSum - *totalVat - rounding;
        }

        // The most direct statement wins: the stated total, then the sum of the VAT groups, then
        // the sum of the lines' VAT.
        if (totalVat) {
            inv.vatTotalCents = totalVat;
        } else if (!inv.vat.empty()) {
            qint64 groups = 0;
            for (const VatGroup& g : inv.vat)
                groups += g.vatCents;
            inv.vatTotalCents = groups;
        } else if (lineVat) {
            inv.vatTotalCents = lineVatSum;
        } else {
            inv.vatTotalCents = 0; // no VAT stated anywhere: none is charged
        }

        inv.taxInclusiveCents = totalSum;
        // What was paid before (or settled otherwise) is what the total exceeds the sum to pay by.
        inv.payableCents = totalToPay ? totalToPay : paymentTotal ? paymentTotal : totalSum;
        // A total of 120.00 with 20.00 to pay gives 100.00 prepaid. The result is negative when
        // the sum to pay is the larger one, and 0 when TotalSum alone is stated.
        if (totalSum && inv.payableCents)
            inv.prepaidCents = *totalSum - *inv.payableCents;

        finishInvoice(inv, stated);
        // Leaves inv moved from; beginInvoice assigns a fresh Invoice before it is used again.
        invoices.push_back(std::move(inv));
    }

    XmlWalk walk;
    std::vector<Invoice> invoices;

    Invoice inv;
    bool inInvoice = false;
    int sumGroups = 0;
    int lineCount = 0;
    QString typeText;
    bool typeSeen = false;
    bool dateStated = false;
    std::optional<qint64> invoiceSum, totalVat, totalSum, totalToPay, paymentTotal;
    qint64 rounding = 0;
    QString sumCurrency, paymentCurrency;
    VatGroup vatGroup;
    bool vatRateRead = false, vatSumRead = false;
    // Shared by line and invoice additions. That works because the two lie in separate branches of
    // the XML and each Addition resets what it uses at its start.
    QString addCode, addContent;
    std::optional<qint64> addSum;

    int itemDepth = -1;
    InvoiceLine line;
    QString priceText, itemSumText;
    std::optional<qint64> itemSum, sumBeforeVat;
    int detailInfos = 0;
};

} // namespace

// The result is empty when no Invoice element was read to its end.
std::vector<Invoice> readEstonian(QXmlStreamReader& xml)
{
    return EstonianReader(xml).read();
}

} // namespace einvoice::detail

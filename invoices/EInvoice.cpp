/*
 * Turns the bytes of an e-invoice file into Invoice records and checks that their sums agree.
 * readInvoiceFile loads the file, and readInvoices finds the root element and hands the XML reader
 * to the Estonian or the UBL reader; the detail namespace holds the element walk, the value
 * readers and the checks. Trouble has two levels: a FileProblem is thrown and ends the whole file
 * with one message, while a wrong or missing value is added to a list of problems and the work
 * goes on. Money is kept in whole cents, so sums compare exactly; only quantities and prices are
 * floating point.
 */
#include "invoices/EInvoice.h"
#include "invoices/EInvoiceXml.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace einvoice {

namespace {

// The root must match in both name and namespace, so an Invoice element from any other namespace
// is refused.
const QLatin1StringView kUblInvoice("urn:oasis:names:specification:ubl:schema:xsd:Invoice-2");
const QLatin1StringView kUblCreditNote("urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2");

// Counts 1024 × 1024 bytes to the megabyte: 1572864 bytes give "1.5".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

QString tooLarge(qint64 bytes)
{
    return QStringLiteral("Fail on liiga suur (%1 MB, lubatud kuni %2 MB); sellist arvet ei loeta.")
        .arg(megabytes(bytes), megabytes(kMaxInvoiceBytes));
}

QString rootText(const QXmlStreamReader& xml)
{
    const QString ns = xml.namespaceUri().toString();
    const QString name = xml.name().toString();
    return ns.isEmpty() ? QStringLiteral("„%1“ (nimeruumita)").arg(name)
                        : QStringLiteral("„%1“ nimeruumis „%2“").arg(name, ns);
}

// The decimal's digits as a whole number of cents, when it has none beyond the second decimal
// that is not zero ("1.2300" is an amount, "1.234" is not).
std::optional<qint64> centsOf(const QString& text, bool* tooManyDecimals)
{
    // Both digit groups may be empty here, so the check below refuses text without any digit, such
    // as "-" or ".". ".5" and "5." pass as 50 and 500 cents; exponents, commas and inner spaces do
    // not match.
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    if (tooManyDecimals)
        *tooManyDecimals = false;
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = decimal.match(t);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return std::nullopt;
    // Leading zeros go before the length is tested, so a zero-padded amount is not refused as too
    // long. One digit stays, and "000" becomes "0".
    QString whole = m.captured(2);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    // Thirteen digits of euros are more than any invoice holds, and stay far inside qint64.
    if (whole.size() > 13)
        return std::nullopt;
    // Only zeros past the second decimal are dropped: "2300" shrinks to "23", while "234" keeps
    // three digits and is refused below rather than rounded.
    QString fraction = m.captured(3);
    while (fraction.size() > 2 && fraction.endsWith(u'0'))
        fraction.chop(1);
    if (fraction.size() > 2) {
        // The flag is raised only here, which lets readMoney tell an amount that is too fine from
        // text that is no amount.
        if (tooManyDecimals)
            *tooManyDecimals = true;
        return std::nullopt;
    }
    // The fraction is padded on the right, because "1.5" means 50 cents and not 5: 1 * 100 + 50 =
    // 150.
    const qint64 cents = whole.toLongLong() * 100 + fraction.leftJustified(2, u'0').toLongLong();
    // The sign is applied to the finished sum. Taken with the whole part it would be lost for
    // "-0.05", whose whole part is zero; this way the result is -5.
    return m.captured(1) == QLatin1String("-") ? -cents : cents;
}

// The difference is stated minus computed, so a positive one means that the file claims more than
// its parts add up to: 1050 against 1000 gives "0.50".
QString withDifference(const QString& sentence, qint64 stated, qint64 computed)
{
    return sentence + QStringLiteral(" Vahe on %1.").arg(moneyText(stated - computed));
}

} // namespace

std::optional<qint64> parseMoney(const QString& text)
{
    return centsOf(text, nullptr);
}

// The sign is taken off first, since the remainder of a negative number is negative too. For -5
// the parts are "-", 0 and 5 padded to "05", giving "-0.05".
QString moneyText(qint64 cents)
{
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Picks the first identifier that is not blank: the code, then the VAT number, then the name.
// Spaces are removed from the first two, so "12 345" and "12345" give one key, and the VAT number
// is upper-cased as well; the name only has its white space collapsed. The key is empty only when
// all three are, which finishInvoice reports.
QString Invoice::sellerKey() const
{
    QString code = sellerCode;
    code.remove(u' ');
    if (!code.isEmpty())
        return code;
    QString vat = sellerVatNumber.toUpper();
    vat.remove(u' ');
    if (!vat.isEmpty())
        return vat;
    return sellerName.simplified();
}

namespace detail {

// A DTD is where entities are declared; refusing it refuses every entity unexpanded.
QString dtdText()
{
    return QStringLiteral("Fail sisaldab dokumenditüübi kirjeldust (DTD); sellist arvet ei loeta.");
}

// The reader must already stand on the root's start element, as readInvoices leaves it, because
// that name becomes the first entry of the path. The walk refers to the reader and does not own
// it. path_ and texts_ then get one entry for each element that opens.
XmlWalk::XmlWalk(QXmlStreamReader& xml, QStringList namespaces)
    : xml_(xml)
    , namespaces_(std::move(namespaces))
{
    path_ << xml_.name().toString();
    texts_ << QString();
}

// Reads on until an element starts or ends, or the document is over. Anything that makes the file
// unreadable leaves as a FileProblem, so a caller has only Start, End and Done to handle. Calling
// again after Done gives Done again.
XmlWalk::Event XmlWalk::next()
{
    // The element that ended at the previous call leaves the path now. When it was the root, the
    // path becomes empty and the loop below is skipped.
    if (popPending_) {
        path_.removeLast();
        popPending_ = false;
    }
    while (!path_.isEmpty()) {
        switch (xml_.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Tested before the new element is added and with the root counted: kMaxDepth nested
            // elements pass, and one more ends the file.
            if (path_.size() >= kMaxDepth)
                throw FileProblem{
                    QStringLiteral(
                        "Faili elemendid on üle %1 taseme sügavuti üksteise sees (rida %2): see ei ole arve.")
                        .arg(kMaxDepth)
                        .arg(xml_.lineNumber())};
            const QString ns = xml_.namespaceUri().toString();
            // An element of a foreign namespace still takes its place in the path, so that starts
            // and ends stay paired, but as "?" it cannot be mistaken for an invoice element of the
            // same name.
            path_ << (namespaces_.contains(ns) ? xml_.name().toString() : QStringLiteral("?"));
            texts_ << QString();
            return Start;
        }
        case QXmlStreamReader::EndElement:
            // The caller still sees the ended element as the path's last until the next call.
            lastText_ = texts_.takeLast().trimmed();
            popPending_ = true;
            return End;
        case QXmlStreamReader::Characters:
            // One element's text may arrive in several pieces, for instance around a comment or a
            // CDATA section, so it is appended. Each piece belongs to the innermost open element:
            // in <a>x<b>y</b>z</a> the text of b is "y" and that of a is "xz".
            if (!texts_.isEmpty())
                texts_.back() += xml_.text();
            break;
        case QXmlStreamReader::Invalid:
            throw FileProblem{malformedText(xml_)};
        case QXmlStreamReader::DTD:
            throw FileProblem{dtdText()};
        default:
            break;
        }
    }
    // Only comments and white space may follow the root; the reader refuses a second root.
    while (!xml_.atEnd()) {
        if (xml_.readNext() == QXmlStreamReader::Invalid)
            throw FileProblem{malformedText(xml_)};
    }
    return Done;
}

// The path below a given level: with Invoice, A and B open, relative(1) is "A/B". It is empty when
// nothing lies below that level.
QString XmlWalk::relative(qsizetype from) const
{
    return path_.mid(from).join(u'/');
}

// Meant for the moment after next() returned Start, while the reader still holds that element's
// attributes. Letter case and prefix are ignored, and a missing attribute looks the same as an
// empty one.
QString XmlWalk::attribute(QLatin1StringView name) const
{
    for (const QXmlStreamAttribute& a : xml_.attributes())
        if (a.name().compare(name, Qt::CaseInsensitive) == 0)
            return a.value().toString().trimmed();
    return {};
}

// Call it only once the reader has reported Invalid: the reason and the position come from its
// error state. A file cut short gets its own wording because fetching it again may be the remedy.
QString malformedText(const QXmlStreamReader& xml)
{
    QString why;
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        why = QStringLiteral("fail lõpeb poolelt, võib-olla ei saadud seda lõpuni");
        break;
    case QXmlStreamReader::NotWellFormedError:
        why = QStringLiteral("märgistus on vigane");
        break;
    case QXmlStreamReader::UnexpectedElementError:
        why = QStringLiteral("element on vales kohas");
        break;
    default:
        why = QStringLiteral("sisu on vigane");
        break;
    }
    return QStringLiteral("Fail ei ole korrektne XML (rida %1, veerg %2): %3; arvet ei loeta.")
        .arg(xml.lineNumber())
        .arg(xml.columnNumber())
        .arg(why);
}

std::optional<double> parseNumber(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QString t = text.trimmed();
    if (!decimal.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Has three outcomes: empty text gives nothing and no problem, unreadable text gives nothing and
// adds a problem naming `what`, and the rest gives cents. Callers must therefore decide themselves
// whether a missing value matters.
std::optional<qint64> readMoney(const QString& text, const QString& what, QStringList& problems)
{
    if (text.isEmpty())
        return std::nullopt;
    bool tooManyDecimals = false;
    const std::optional<qint64> cents = centsOf(text, &tooManyDecimals);
    if (!cents) {
        if (tooManyDecimals)
            problems << QStringLiteral("%1 „%2“ on rohkem kui kahe kohaga pärast koma; summa peab olema sentides.")
                            .arg(what, text);
        else
            problems << QStringLiteral("%1 „%2“ ei ole summa.").arg(what, text);
    }
    return cents;
}

std::optional<double> readNumber(const QString& text, const QString& what, QStringList& problems)
{
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<double> v = parseNumber(text);
    if (!v)
        problems << QStringLiteral("%1 „%2“ ei ole arv.").arg(what, text);
    return v;
}

// Returns an invalid date both for empty and for unreadable text, but only the latter adds a
// problem. A time zone is accepted and dropped without moving the day: "2026-03-01+02:00" is 1
// March.
QDate readDate(const QString& text, const QString& what, QStringList& problems)
{
    if (text.isEmpty())
        return {};
    // xs:date, with a time zone where the file gives one ("2026-03-01+02:00").
    static const QRegularExpression date(QStringLiteral("^([0-9]{4}-[0-9]{2}-[0-9]{2})(Z|[+-][0-9]{2}:[0-9]{2})?$"));
    const QRegularExpressionMatch m = date.match(text);
    // The pattern checks only the shape; "2026-02-30" passes it and is caught here as an invalid
    // date.
    const QDate d = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
    if (!d.isValid())
        problems << QStringLiteral("%1 „%2“ ei ole kuupäev.").arg(what, text);
    return d;
}

QString linePrefix(int number)
{
    return QStringLiteral("Real %1: ").arg(number);
}

// Adds to the problems and leaves the line as it is. priceStated and sumStated say that the file
// had a value even if it could not be read, so that an unreadable value is not called missing as
// well; quantityText does the same for the quantity.
void checkLine(const InvoiceLine& line, bool priceStated, bool sumStated, QStringList& problems)
{
    const QString p = linePrefix(line.number);
    if (!line.quantity && line.quantityText.isEmpty())
        problems << p + QStringLiteral("kogus puudub.");
    else if (line.quantity && *line.quantity == 0)
        problems << p + QStringLiteral("kogus on null.");
    if (!line.price && !priceStated)
        problems << p + QStringLiteral("hind puudub.");
    if (!line.netCents && !sumStated)
        problems << p + QStringLiteral("rea summa puudub.");

    // Recomputes the sum only when every part is there, and a base quantity above zero keeps the
    // division defined.
    if (line.quantity && *line.quantity != 0 && line.price && line.netCents && line.baseQuantity > 0) {
        // The price holds for baseQuantity units: 250 units at 12.00 per 100 make 250 * 12 / 100 =
        // 30.00, or 3000 cents. The product is rounded to a cent first and the line's allowances
        // are added with their sign, so -200 leaves 2800.
        const qint64 computed
            = qint64(std::llround(*line.quantity * *line.price / line.baseQuantity * 100.0)) + line.lineAllowanceCents;
        // One cent of rounding is accepted: against 2800 computed, 2801 passes and 2802 is
        // reported.
        if (std::llabs(*line.netCents - computed) > 1) {
            QString how = line.baseQuantity == 1 ? QStringLiteral("kogus × hind")
                                                 : QStringLiteral("kogus × hind / hinna baaskogus");
            if (line.lineAllowanceCents != 0)
                how += QStringLiteral(" koos rea allahindluste ja lisatasudega");
            problems << withDifference(p
                                           + QStringLiteral("rea summa %1 ei võrdu: %2 = %3.")
                                                 .arg(moneyText(*line.netCents), how, moneyText(computed)),
                                       *line.netCents, computed);
        }
    }
    if (line.netCents && line.vatCents && line.totalCents) {
        const qint64 computed = *line.netCents + *line.vatCents;
        if (std::llabs(*line.totalCents - computed) > 1)
            problems << withDifference(
                p
                    + QStringLiteral("rea summa koos käibemaksuga %1 ei võrdu rea summa ja käibemaksu summaga %2.")
                          .arg(moneyText(*line.totalCents), moneyText(computed)),
                *line.totalCents, computed);
    }
}

// Checks the invoice as a whole, once its lines and totals are filled in. It changes nothing but
// the problems and the spelling of the currency. A comparison is made only when both of its sides
// are known, so one missing total is reported once and not again as a difference.
void finishInvoice(Invoice& invoice, const StatedTotals& stated)
{
    QStringList& problems = invoice.problems;
    if (invoice.number.isEmpty())
        problems << QStringLiteral("Arve number puudub.");
    if (!invoice.date.isValid() && !stated.dateStated)
        problems << QStringLiteral("Arve kuupäev puudub.");
    if (invoice.sellerKey().isEmpty())
        problems << QStringLiteral("Müüja nimi ja registrikood puuduvad.");
    if (invoice.lines.empty())
        problems << QStringLiteral("Arvel ei ole ühtegi rida.");
    // The currency is stored as "EUR" whatever its case in the file; any other stays as given and
    // is reported.
    if (invoice.currency.isEmpty())
        problems << QStringLiteral("Arve valuuta puudub.");
    else if (invoice.currency.compare(QLatin1String("EUR"), Qt::CaseInsensitive) == 0)
        invoice.currency = QStringLiteral("EUR");
    else
        problems << QStringLiteral("Valuuta %1: arveid võetakse vastu ainult eurodes.").arg(invoice.currency);

    // Each line's sum may be rounded on its own: a cent per line is allowed.
    const qint64 tolerance = std::max<qint64>(1, qint64(invoice.lines.size()));
    // With ten lines a difference of 10 cents passes and 11 does not; with one line or none the
    // limit is 1 cent.
    const auto differs = [&](qint64 a, qint64 b) { return std::llabs(a - b) > tolerance; };

    // One line without a sum makes the line total incomplete. The comparisons that rest on it are
    // then left out, as they would only repeat that gap as a false difference.
    bool allNets = !invoice.lines.empty();
    qint64 lineSum = 0;
    for (const InvoiceLine& l : invoice.lines) {
        allNets = allNets && l.netCents.has_value();
        lineSum += l.netCents.value_or(0);
    }
    // Allowances are held as negative cents and charges as positive, so the sign alone sorts them.
    qint64 allowances = 0;
    qint64 charges = 0;
    for (const DocumentAllowance& a : invoice.allowances)
        (a.cents < 0 ? allowances : charges) += a.cents;

    if (allNets && stated.lineTotalCents && differs(*stated.lineTotalCents, lineSum))
        problems << withDifference(QStringLiteral("Arve ridade summa kokku %1 ei võrdu ridade summadega kokku %2.")
                                       .arg(moneyText(*stated.lineTotalCents), moneyText(lineSum)),
                                   *stated.lineTotalCents, lineSum);
    // The file states the total of allowances as a positive amount, hence the changed sign:
    // collected allowances of -500 are compared as 500.
    if (stated.allowanceTotalCents && differs(*stated.allowanceTotalCents, -allowances))
        problems << withDifference(QStringLiteral("Arve allahindlused kokku %1 ei võrdu arve allahindluste summaga %2.")
                                       .arg(moneyText(*stated.allowanceTotalCents), moneyText(-allowances)),
                                   *stated.allowanceTotalCents, -allowances);
    if (stated.chargeTotalCents && differs(*stated.chargeTotalCents, charges))
        problems << withDifference(QStringLiteral("Arve lisatasud kokku %1 ei võrdu arve lisatasude summaga %2.")
                                       .arg(moneyText(*stated.chargeTotalCents), moneyText(charges)),
                                   *stated.chargeTotalCents, charges);

    if (!invoice.taxExclusiveCents) {
        problems << QStringLiteral("Arve summa ilma käibemaksuta puudub.");
    } else if (allNets) {
        // Both terms are added because allowances are already negative: 10000 - 500 + 200 = 9700.
        const qint64 computed = lineSum + allowances + charges;
        if (differs(*invoice.taxExclusiveCents, computed))
            problems << withDifference(
                QStringLiteral("Arve summa ilma käibemaksuta %1 ei võrdu %2 %3.")
                    .arg(moneyText(*invoice.taxExclusiveCents),
                         invoice.allowances.empty()
                             ? QStringLiteral("ridade summaga")
                             : QStringLiteral("ridade ning arve allahindluste ja lisatasude summaga"),
                         moneyText(computed)),
                *invoice.taxExclusiveCents, computed);
    }

    if (!invoice.vatTotalCents) {
        // The groups are compared only if the invoice has any; a VAT total without a breakdown is
        // accepted.
        problems << QStringLiteral("Käibemaksu summa kokku puudub.");
    } else if (!invoice.vat.empty()) {
        qint64 groups = 0;
        for (const VatGroup& g : invoice.vat)
            groups += g.vatCents;
        if (differs(*invoice.vatTotalCents, groups))
            problems << withDifference(
                QStringLiteral("Käibemaks kokku %1 ei võrdu käibemaksumäärade kaupa antud summadega kokku %2.")
                    .arg(moneyText(*invoice.vatTotalCents), moneyText(groups)),
                *invoice.vatTotalCents, groups);
    }

    if (!invoice.taxInclusiveCents) {
        problems << QStringLiteral("Arve summa koos käibemaksuga puudub.");
    } else if (invoice.taxExclusiveCents && invoice.vatTotalCents) {
        // The rounding counts once, either here or in the payable sum below, as roundingInTotal
        // says. With 10000 net, 2400 VAT and a rounding of 2, the total is expected to be 12402
        // when it is set; otherwise the total is 12400 and the payable sum 12402.
        const qint64 computed
            = *invoice.taxExclusiveCents + *invoice.vatTotalCents + (stated.roundingInTotal ? stated.roundingCents : 0);
        if (differs(*invoice.taxInclusiveCents, computed))
            problems << withDifference(
                QStringLiteral(
                    "Arve summa koos käibemaksuga %1 ei võrdu summa ilma käibemaksuta ja käibemaksu summaga %2.")
                    .arg(moneyText(*invoice.taxInclusiveCents), moneyText(computed)),
                *invoice.taxInclusiveCents, computed);
    }

    if (!invoice.payableCents) {
        problems << QStringLiteral("Tasumisele kuuluv summa puudub.");
    } else if (invoice.taxInclusiveCents) {
        const qint64 computed
            = *invoice.taxInclusiveCents - invoice.prepaidCents + (stated.roundingInTotal ? 0 : stated.roundingCents);
        if (differs(*invoice.payableCents, computed))
            problems << withDifference(
                QStringLiteral(
                    "Tasumisele kuuluv summa %1 ei võrdu arve summaga koos käibemaksuga, millest on lahutatud "
                    "ettemaks: %2.")
                    .arg(moneyText(*invoice.payableCents), moneyText(computed)),
                *invoice.payableCents, computed);
    }
}

} // namespace detail

// A FileProblem does not leave this function; it ends up in file.problem. Path, bytes and hash are
// filled in before the first check, so a refused file carries them too. A file with a problem has
// no invoices.
InvoiceFile readInvoices(const QByteArray& bytes, const QString& path)
{
    InvoiceFile file;
    file.path = path;
    file.bytes = bytes;
    file.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    if (bytes.size() > kMaxInvoiceBytes) {
        file.problem = tooLarge(bytes.size());
        return file;
    }
    // Caught here because the reader would call a blank file one that ends too early.
    if (bytes.trimmed().isEmpty()) {
        file.problem = QStringLiteral("Fail on tühi.");
        return file;
    }

    QXmlStreamReader xml(bytes);
    try {
        // Skips the XML declaration, comments and processing instructions up to the root element.
        // A document type stands before the root, so this is where it is met.
        for (;;) {
            const QXmlStreamReader::TokenType t = xml.readNext();
            if (t == QXmlStreamReader::DTD)
                throw detail::FileProblem{detail::dtdText()};
            else if (t == QXmlStreamReader::StartElement)
                break;
            else if (t == QXmlStreamReader::Invalid) {
                // The reader knows only the encodings Qt decodes; say so rather than "malformed".
                static const QRegularExpression declared(
                    QStringLiteral("^(?:\\xEF\\xBB\\xBF)?<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
                // Latin-1 maps every byte to one character, so the declaration can be searched
                // even though the encoding is unknown, and a UTF-8 byte order mark shows up as the
                // three characters the pattern skips.
                const QString encoding = declared.match(QString::fromLatin1(bytes.left(200))).captured(1);
                if (!encoding.isEmpty() && !QStringDecoder(encoding.toLatin1().constData()).isValid())
                    throw detail::FileProblem{
                        QStringLiteral("Faili märgistikku „%1“ ei osata lugeda; salvestage arve UTF-8 märgistikus.")
                            .arg(encoding)};
                throw detail::FileProblem{detail::malformedText(xml)};
            } else if (t == QXmlStreamReader::EndDocument)
                throw detail::FileProblem{QStringLiteral("Failis ei ole ühtegi XML-elementi; see ei ole arve.")};
        }
        // These are views into the reader and hold only until it reads on, so the root is judged
        // before a format reader moves it.
        const QStringView ns = xml.namespaceUri();
        const QStringView name = xml.name();
        if (name == QLatin1String("E_Invoice") && ns.isEmpty())
            file.invoices = detail::readEstonian(xml);
        else if (name == QLatin1String("Invoice") && ns == kUblInvoice)
            file.invoices = detail::readUbl(xml, false);
        else if (name == QLatin1String("CreditNote") && ns == kUblCreditNote)
            file.invoices = detail::readUbl(xml, true);
        else
            throw detail::FileProblem{
                QStringLiteral(
                    "Fail ei ole e-arve: juurelement on %1. Loetakse Eesti e-arvet (E_Invoice, nimeruumita) ja "
                    "UBL 2.1 arvet (Invoice) või kreeditarvet (CreditNote).")
                    .arg(rootText(xml))};
        if (file.invoices.empty())
            throw detail::FileProblem{QStringLiteral("Failis ei ole ühtegi arvet.")};
    } catch (const detail::FileProblem& p) {
        file.problem = p.text;
        file.invoices.clear();
    }
    return file;
}

// Checks what can be known without reading, then reads and passes the bytes on. Each refusal goes
// through readInvoices with no bytes, to get a filled-in record, and then replaces its "empty
// file" message with the real reason.
InvoiceFile readInvoiceFile(const QString& path)
{
    QFile f(path);
    const QString shown = QFileInfo(path).fileName();
    if (!f.exists()) {
        InvoiceFile file = readInvoices({}, path);
        file.problem = QStringLiteral("Faili %1 ei ole.").arg(shown);
        return file;
    }
    // Asked before opening, so that a huge file is not loaded into memory just to be refused.
    if (f.size() > kMaxInvoiceBytes) {
        InvoiceFile file = readInvoices({}, path);
        file.problem = tooLarge(f.size());
        return file;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        InvoiceFile file = readInvoices({}, path);
        file.problem = QStringLiteral("Faili %1 ei saa lugeda: puudub lugemisõigus.").arg(shown);
        return file;
    }
    // Read one byte past the limit: a file that grew since its size was asked is still refused.
    const QByteArray bytes = f.read(kMaxInvoiceBytes + 1);
    // A failed read returns only the bytes it got; without this test they would be judged as a
    // malformed or empty invoice.
    if (f.error() != QFileDevice::NoError) {
        InvoiceFile file = readInvoices({}, path);
        file.problem = QStringLiteral("Faili %1 lugemine katkes.").arg(shown);
        return file;
    }
    return readInvoices(bytes, path);
}

} // namespace einvoice

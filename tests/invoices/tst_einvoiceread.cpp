// Suppliers' e-invoices read into the program's shape: the figures of both formats, the files
// refused unread, the problems of single lines and invoices, and the totals check.

#include "invoices/EInvoice.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace einvoice;

namespace {

// KELVO_EINVOICE_FILES has to be a quoted string literal, because it is joined with "/" at compile
// time. A file that can't be opened ends the whole program through qFatal instead of failing one
// row, so the callers, data functions among them, use the bytes without checking them.
QByteArray fileBytes(const char* name)
{
    QFile f(QStringLiteral(KELVO_EINVOICE_FILES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("test file %s missing", name);
    return f.readAll();
}

// The file with one piece of text replaced; the piece must be there exactly once.
QByteArray changed(const char* name, const QByteArray& from, const QByteArray& to)
{
    QByteArray bytes = fileBytes(name);
    // QByteArray::replace changes every occurrence, so without this count a short piece such as
    // ">7.50<" could alter several places at once, or none, and the row would then test something
    // other than its name says.
    if (bytes.count(from) != 1)
        qFatal("\"%s\" is not in %s exactly once", from.constData(), name);
    return bytes.replace(from, to);
}

// A UBL invoice of `lines` lines of one cent each, every line padded to about `lineBytes`.
QByteArray bigUbl(int lines, int lineBytes)
{
    // One cent a line makes the total in cents equal to the number of lines: 100000 lines give
    // "1000.00".
    const QByteArray total = moneyText(lines).toLatin1();
    QByteArray out = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
        "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
        "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">\n"
        "<cbc:ID>SUUR-1</cbc:ID><cbc:IssueDate>2026-01-31</cbc:IssueDate>"
        "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>\n"
        "<cac:AccountingSupplierParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>Suur Tarnija OÜ"
        "</cbc:RegistrationName><cbc:CompanyID>17000006</cbc:CompanyID></cac:PartyLegalEntity></cac:Party>"
        "</cac:AccountingSupplierParty>\n<cac:TaxTotal><cbc:TaxAmount>0.00</cbc:TaxAmount></cac:TaxTotal>\n"
        "<cac:LegalMonetaryTotal><cbc:LineExtensionAmount>");
    // The same total stands in all four places because the VAT is 0.00 and there are no allowances
    // and no prepayment. If one of them differed, the totals check would report a problem and
    // largeFiles would fail.
    out += total + "</cbc:LineExtensionAmount><cbc:TaxExclusiveAmount>" + total
           + "</cbc:TaxExclusiveAmount><cbc:TaxInclusiveAmount>" + total
           + "</cbc:TaxInclusiveAmount><cbc:PayableAmount>" + total + "</cbc:PayableAmount></cac:LegalMonetaryTotal>\n";
    // The 330 stands for the markup of a line, which is really a little under 290 bytes. With
    // lineBytes 600 the name gets 270 bytes of padding and a line comes to about 557 bytes, so
    // 100000 lines make roughly 56 million. A lineBytes of 330 or less gives no padding.
    const QByteArray padding(qMax(0, lineBytes - 330), 'x');
    // Reserves more than the loop will append, so that the growing array isn't copied again and
    // again. The cast makes the product be computed as qsizetype and not as int.
    out.reserve(out.size() + qsizetype(lines) * (lineBytes + 40));
    for (int i = 1; i <= lines; ++i)
        out += "<cac:InvoiceLine><cbc:ID>" + QByteArray::number(i)
               + "</cbc:ID><cbc:InvoicedQuantity unitCode=\"C62\">1</cbc:InvoicedQuantity>"
                 "<cbc:LineExtensionAmount>0.01</cbc:LineExtensionAmount><cac:Item><cbc:Name>Pisiasi "
               + padding
               + "</cbc:Name></cac:Item><cac:Price><cbc:PriceAmount>0.01</cbc:PriceAmount></cac:Price>"
                 "</cac:InvoiceLine>\n";
    out += "</Invoice>\n";
    return out;
}

// Both DTD rows of refusedFiles expect this one sentence: a file is turned away because it has a
// DTD at all, whether that DTD expands entities or points to an outside file.
const QString kDtd = QStringLiteral("Fail sisaldab dokumenditüübi kirjeldust (DTD); sellist arvet ei loeta.");

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs a slot with the one of
// the same name ending in _data, which fills its table of rows. A new test has to be a private
// slot, or it is never run. The class has no fields, so no test depends on what another has left
// behind.
class TestEInvoiceRead : public QObject {
    Q_OBJECT

private slots:
    void money_data();
    void money();
    void moneyText_data();
    void moneyText();
    void sellerKey();

    void estonianTwoInvoices();
    void estonianDiscounts_data();
    void estonianDiscounts();
    void estonianCredit();
    void estonianInvoiceFaults_data();
    void estonianInvoiceFaults();

    void ublBaseQuantity_data();
    void ublBaseQuantity();
    void ublAllowancesAndPrepaid();
    void ublCreditNote();
    void lineFaults();
    void otherCurrency_data();
    void otherCurrency();
    void amountInAnotherCurrency();
    void totalsThatDoNotAddUp_data();
    void totalsThatDoNotAddUp();

    void refusedFiles_data();
    void refusedFiles();
    void largeFiles();
    void fromDisk();
};

// The rows with valid set to false carry 0 only to fill the column; money() doesn't compare it.
void TestEInvoiceRead::money_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("two decimals") << "12.30" << true << qint64(1230);
    QTest::newRow("negative half") << "-0.5" << true << qint64(-50);
    QTest::newRow("whole euros") << "1234" << true << qint64(123400);
    // Zeros after the second decimal lose nothing, so this text is accepted, while "12.345" below
    // is refused and not rounded. The rule is about the value and not about how many digits are
    // written.
    QTest::newRow("trailing zeros") << "1.2300" << true << qint64(123);
    QTest::newRow("plus sign") << "+3" << true << qint64(300);
    QTest::newRow("no whole part") << ".5" << true << qint64(50);
    QTest::newRow("spaces around") << " 7.10 \n" << true << qint64(710);
    QTest::newRow("negative zero") << "-0.00" << true << qint64(0);
    // The largest whole part accepted has thirteen digits, here 999999999999999 cents. One digit
    // more, as in the last row, is refused as no amount at all.
    QTest::newRow("thirteen digits") << "9999999999999.99" << true << qint64(999999999999999);
    QTest::newRow("three decimals") << "12.345" << false << qint64(0);
    // Commas are refused and not taken for points. The second invoice of ee_two_invoices.xml
    // relies on this: its price "1,20" has to be reported as not a number.
    QTest::newRow("decimal comma") << "1,20" << false << qint64(0);
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("word") << "kaks" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    QTest::newRow("sign alone") << "-" << false << qint64(0);
    QTest::newRow("point alone") << "." << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("thousands space") << "12 000.00" << false << qint64(0);
    QTest::newRow("fourteen digits") << "99999999999999.00" << false << qint64(0);
}

void TestEInvoiceRead::money()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, cents);
    const std::optional<qint64> got = parseMoney(text);
    QCOMPARE(got.has_value(), valid);
    // An empty optional must not be dereferenced, so the cents are looked at only where a value is
    // expected; the line above has already made sure that there is one.
    if (valid)
        QCOMPARE(*got, cents);
}

void TestEInvoiceRead::moneyText_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("euros and cents") << qint64(123450) << "1234.50";
    // The sign needs care here: -5 / 100 is 0 in integer division, so a text built from the whole
    // part alone would lose the minus and read "0.05".
    QTest::newRow("negative cents") << qint64(-5) << "-0.05";
    QTest::newRow("zero") << qint64(0) << "0.00";
    QTest::newRow("one euro") << qint64(100) << "1.00";
    QTest::newRow("negative") << qint64(-123456) << "-1234.56";
}

void TestEInvoiceRead::moneyText()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    // The namespace must be written out, since inside the class the plain name means this test
    // slot and not the function under test.
    QCOMPARE(einvoice::moneyText(cents), text);
    // Reading the text back has to give the same cents, which ties the two functions to one
    // format: a point, two decimals and a leading minus.
    QCOMPARE(parseMoney(text), std::optional<qint64>(cents));
}

// One invoice is filled in step by step, from the weakest identifier to the strongest. Each new
// field must take over from the one before, so the order of the assignments is the precedence
// being tested: registry code, then VAT number, then name.
void TestEInvoiceRead::sellerKey()
{
    Invoice i;
    i.sellerName = QStringLiteral("  Piimameister   OÜ ");
    // The name is only tidied, with the outer spaces dropped and inner runs made one, and keeps
    // its case. The VAT number below loses its space and is put in capitals, so that "ee
    // 100000011" and "EE100000011" give one key.
    QCOMPARE(i.sellerKey(), QStringLiteral("Piimameister OÜ"));
    i.sellerVatNumber = QStringLiteral("ee 100000011");
    QCOMPARE(i.sellerKey(), QStringLiteral("EE100000011"));
    i.sellerCode = QStringLiteral("10000001");
    QCOMPARE(i.sellerKey(), QStringLiteral("10000001"));
}

void TestEInvoiceRead::estonianTwoInvoices()
{
    const QByteArray bytes = fileBytes("ee_two_invoices.xml");
    // The second argument is only handed back as the path. The content comes from the bytes, and
    // no file called arved.xml is needed.
    const InvoiceFile f = readInvoices(bytes, QStringLiteral("arved.xml"));
    QCOMPARE(f.problem, QString());
    QCOMPARE(f.path, QStringLiteral("arved.xml"));
    QCOMPARE(f.bytes, bytes);
    QCOMPARE(f.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // A SHA-256 is 32 bytes, and the field holds it as hex text of two digits a byte.
    QCOMPARE(f.sha256.size(), 64);
    QCOMPARE(f.invoices.size(), size_t(2));

    const Invoice& a = f.invoices[0];
    // The problems are compared before the figures, so that a failed run shows the reader's own
    // sentence and not just a wrong number further down.
    QCOMPARE(a.problems, QStringList());
    QCOMPARE(a.format, Format::Estonian);
    QCOMPARE(a.placeInFile, 0);
    QVERIFY(!a.credit);
    QCOMPARE(a.number, QStringLiteral("PM-1041"));
    QCOMPARE(a.date, QDate(2026, 3, 1));
    // A delivery date the file doesn't give is an invalid QDate, not a copy of the invoice date.
    QVERIFY(!a.deliveryDate.isValid());
    QCOMPARE(a.sellerName, QStringLiteral("Piimameister OÜ"));
    QCOMPARE(a.sellerCode, QStringLiteral("10000001"));
    QCOMPARE(a.sellerVatNumber, QStringLiteral("EE100000011"));
    QCOMPARE(a.buyerName, QStringLiteral("Lasteaed Mesimumm"));
    QCOMPARE(a.buyerCode, QStringLiteral("75012345"));
    QCOMPARE(a.currency, QStringLiteral("EUR"));
    QCOMPARE(a.lines.size(), size_t(2));
    const InvoiceLine& milk = a.lines[0];
    QCOMPARE(milk.number, 1);
    QCOMPARE(milk.itemId, QStringLiteral("P-025"));
    QCOMPARE(milk.name, QStringLiteral("Piim 2,5% 1 l"));
    QCOMPARE(milk.unit, QStringLiteral("l"));
    QCOMPARE(milk.quantity, std::optional<double>(10));
    // The text of the quantity is kept as the file wrote it, next to the parsed number, so
    // "10.000" keeps its zeros while the value is 10.
    QCOMPARE(milk.quantityText, QStringLiteral("10.000"));
    QCOMPARE(milk.price, std::optional<double>(0.89));
    // A line with no base quantity gets 1, so the price can be divided by it without a special
    // case.
    QCOMPARE(milk.baseQuantity, 1.0);
    // The figures of this line hang together: 10 × 0.89 = 8.90, 24 % of that is 2.136, rounded to
    // 2.14, and 8.90 + 2.14 = 11.04.
    QCOMPARE(milk.netCents, std::optional<qint64>(890));
    QCOMPARE(milk.vatRate, std::optional<double>(24));
    QCOMPARE(milk.vatCents, std::optional<qint64>(214));
    QCOMPARE(milk.totalCents, std::optional<qint64>(1104));
    QCOMPARE(a.lines[1].netCents, std::optional<qint64>(500));
    QCOMPARE(a.vat.size(), size_t(1));
    QCOMPARE(a.vat[0].rate, 24.0);
    // The group covers both lines, 8.90 + 5.00 = 13.90, and its VAT is 3.336, rounded to 3.34.
    // That gives 17.24 with VAT.
    QCOMPARE(a.vat[0].taxableCents, qint64(1390));
    QCOMPARE(a.vat[0].vatCents, qint64(334));
    QCOMPARE(a.taxExclusiveCents, std::optional<qint64>(1390));
    QCOMPARE(a.vatTotalCents, std::optional<qint64>(334));
    QCOMPARE(a.taxInclusiveCents, std::optional<qint64>(1724));
    QCOMPARE(a.prepaidCents, qint64(0));
    QCOMPARE(a.payableCents, std::optional<qint64>(1724));

    // The second is bad on its own; the first stays as it was read.
    const Invoice& b = f.invoices[1];
    QCOMPARE(b.placeInFile, 1);
    QCOMPARE(b.number, QStringLiteral("PM-1042"));
    // The list is compared whole and in order, so it also shows what must not appear: a line whose
    // quantity or price can't be used adds no second complaint about its arithmetic.
    QCOMPARE(b.problems, QStringList({QStringLiteral("Real 1: kogus on null."),
                                      QStringLiteral("Real 2: hind „1,20“ ei ole arv.")}));
    // Lines with problems stay in the invoice, with the fields that could be read. Here the
    // quantity 5 is kept while the price is left empty, not set to 0.
    QCOMPARE(b.lines.size(), size_t(2));
    QCOMPARE(b.lines[1].quantity, std::optional<double>(5));
    QVERIFY(!b.lines[1].price);
    QCOMPARE(b.payableCents, std::optional<qint64>(744));
}

// All three rows have to give the same figures in estonianDiscounts, so the edits change only how
// a sum is written and never what the invoice comes to.
void TestEInvoiceRead::estonianDiscounts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("as sent") << fileBytes("ee_discounts.xml");
    // Senders differ on whether these sums are before or after the discounts; both read alike.
    QTest::newRow("invoice sum before the invoice's discount")
        << changed("ee_discounts.xml", "<InvoiceSum>40.60</InvoiceSum>", "<InvoiceSum>42.60</InvoiceSum>");
    QTest::newRow("line sum after the line's discount")
        << changed("ee_discounts.xml", "<ItemSum>15.00</ItemSum>", "<ItemSum>13.50</ItemSum>");
}

void TestEInvoiceRead::estonianDiscounts()
{
    QFETCH(QByteArray, bytes);
    const InvoiceFile f = readInvoices(bytes);
    QCOMPARE(f.problem, QString());
    QCOMPARE(f.invoices.size(), size_t(1));
    const Invoice& i = f.invoices[0];
    QCOMPARE(i.problems, QStringList());
    QCOMPARE(i.lines.size(), size_t(3));
    // Nets are after the line's own discount: 15.00 - 1.50, 24.00 - 2.40, and 7.50 with none.
    const qint64 nets[] = {1350, 2160, 750};
    // Discounts are stored as negative cents and charges as positive ones, so a plain addition
    // gives the net.
    const qint64 lineAllowances[] = {-150, -240, 0};
    const double rates[] = {24, 9, 24};
    for (int n = 0; n < 3; ++n) {
        QCOMPARE(i.lines[n].number, n + 1);
        QCOMPARE(i.lines[n].netCents, std::optional<qint64>(nets[n]));
        QCOMPARE(i.lines[n].lineAllowanceCents, lineAllowances[n]);
        QCOMPARE(i.lines[n].vatRate, std::optional<double>(rates[n]));
    }
    QCOMPARE(i.lines[0].itemId, QStringLiteral("K-01"));
    QCOMPARE(i.lines[0].quantity, std::optional<double>(25));
    QCOMPARE(i.lines[0].price, std::optional<double>(0.6));
    QCOMPARE(i.lines[1].unit, QStringLiteral("tk"));
    // 21.60 plus 9 % VAT of 1.944, rounded to 1.94, is 23.54.
    QCOMPARE(i.lines[1].totalCents, std::optional<qint64>(2354));
    QCOMPARE(i.allowances.size(), size_t(1));
    QCOMPARE(i.allowances[0].cents, qint64(-200));
    QCOMPARE(i.allowances[0].reason, QStringLiteral("Püsikliendi allahindlus"));
    // The discount names no VAT rate, and the field stays empty instead of borrowing one from the
    // lines.
    QVERIFY(!i.allowances[0].vatRate);
    QCOMPARE(i.vat.size(), size_t(2));
    QCOMPARE(i.vat[0].rate, 24.0);
    // The discount of the whole invoice counts in this group: 13.50 + 7.50 - 2.00 = 19.00, and 24
    // % of it is 4.56.
    QCOMPARE(i.vat[0].taxableCents, qint64(1900));
    QCOMPARE(i.vat[0].vatCents, qint64(456));
    QCOMPARE(i.vat[1].rate, 9.0);
    QCOMPARE(i.vat[1].taxableCents, qint64(2160));
    QCOMPARE(i.vat[1].vatCents, qint64(194));
    QCOMPARE(i.taxExclusiveCents, std::optional<qint64>(4060));
    // 4.56 + 1.94 = 6.50, and with the 40.60 before VAT it makes 47.10.
    QCOMPARE(i.vatTotalCents, std::optional<qint64>(650));
    QCOMPARE(i.taxInclusiveCents, std::optional<qint64>(4710));
    QCOMPARE(i.payableCents, std::optional<qint64>(4710));
    QCOMPARE(i.buyerName, QStringLiteral("Kooli söökla"));
}

// A credit invoice is known by its flag and not by the sign of its amounts. Senders' signs are
// kept as they are, so code that uses these figures has to look at credit and be ready for either
// sign.
void TestEInvoiceRead::estonianCredit()
{
    const InvoiceFile f = readInvoices(fileBytes("ee_credit.xml"));
    QCOMPARE(f.problem, QString());
    QCOMPARE(f.invoices.size(), size_t(1));
    const Invoice& i = f.invoices[0];
    QCOMPARE(i.problems, QStringList());
    QVERIFY(i.credit);
    // As the file has them: nothing negated here.
    QCOMPARE(i.lines[0].quantity, std::optional<double>(-3));
    QCOMPARE(i.lines[0].netCents, std::optional<qint64>(-267));
    QCOMPARE(i.lines[0].vatCents, std::optional<qint64>(-64));
    QCOMPARE(i.taxExclusiveCents, std::optional<qint64>(-267));
    QCOMPARE(i.vatTotalCents, std::optional<qint64>(-64));
    QCOMPARE(i.taxInclusiveCents, std::optional<qint64>(-331));
    // Nothing is left to pay although the total is -3.31, and the empty problem list above shows
    // that this isn't reported for such a credit.
    QCOMPARE(i.payableCents, std::optional<qint64>(0));

    // The same credit written with positive amounts stays positive.
    QByteArray positive = fileBytes("ee_credit.xml");
    // Strips only a minus that directly follows a tag, so the hyphens in dates and in the invoice
    // number are left alone. changed() can't do this, as the piece occurs many times.
    positive.replace(">-", ">");
    const InvoiceFile p = readInvoices(positive);
    QCOMPARE(p.invoices.size(), size_t(1));
    QCOMPARE(p.invoices[0].problems, QStringList());
    QVERIFY(p.invoices[0].credit);
    QCOMPARE(p.invoices[0].lines[0].netCents, std::optional<qint64>(267));
    QCOMPARE(p.invoices[0].taxInclusiveCents, std::optional<qint64>(331));
}

// Every row starts from ee_credit.xml, which estonianCredit shows to be free of problems, so
// whatever is reported comes from the one edit.
void TestEInvoiceRead::estonianInvoiceFaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("unknown type") << changed("ee_credit.xml", "type=\"CRE\"", "type=\"XYZ\"")
                                  << QStringList{
                                         "Arve liik „XYZ“ on tundmatu; oodatakse DEB (arve) või CRE (kreeditarve)."};
    // A missing attribute gets another sentence than an unknown value: there is nothing to quote,
    // so the message explains what is expected.
    QTest::newRow("no type") << changed("ee_credit.xml", "type=\"CRE\"", "")
                             << QStringList{"Arve liik (DEB – arve, CRE – kreeditarve) puudub."};
    QTest::newRow("date written the Estonian way")
        << changed("ee_credit.xml", "<InvoiceDate>2026-03-05</InvoiceDate>", "<InvoiceDate>05.03.2026</InvoiceDate>")
        << QStringList{"Arve kuupäev „05.03.2026“ ei ole kuupäev."};
    QTest::newRow("no date") << changed("ee_credit.xml", "<InvoiceDate>2026-03-05</InvoiceDate>", "")
                             << QStringList{"Arve kuupäev puudub."};
    QTest::newRow("no number") << changed("ee_credit.xml", "<InvoiceNumber>PM-K-7</InvoiceNumber>", "")
                               << QStringList{"Arve number puudub."};
    // The name and the registry code go together, because the message is about both being missing.
    // The piece spans two lines, so its line break and indentation must match those in the file
    // exactly.
    QTest::newRow("no seller") << changed("ee_credit.xml",
                                          "<Name>Piimameister OÜ</Name>\n        <RegNumber>10000001</RegNumber>", "")
                               << QStringList{"Müüja nimi ja registrikood puuduvad."};
    QTest::newRow("line sum with three decimals")
        << changed("ee_credit.xml", "<ItemSum>-2.67</ItemSum>", "<ItemSum>-2.670001</ItemSum>")
        << QStringList{"Real 1: rea summa „-2.670001“ on rohkem kui kahe kohaga pärast koma; summa peab olema "
                       "sentides."};
    QTest::newRow("two quantities on a line")
        << changed("ee_credit.xml", "</ItemDetailInfo>",
                   "</ItemDetailInfo><ItemDetailInfo><ItemAmount>5</ItemAmount></ItemDetailInfo>")
        << QStringList{"Real 1: real on mitu kogust ja hinda (ItemDetailInfo); sellist rida ei loeta."};
    QTest::newRow("line without figures")
        << changed("ee_credit.xml", "</InvoiceItemGroup>",
                   "<ItemEntry><Description>Tarne neljapäeviti</Description></ItemEntry></InvoiceItemGroup>")
        << QStringList{"Real 2: kogus puudub.", "Real 2: hind puudub.", "Real 2: rea summa puudub."};
}

void TestEInvoiceRead::estonianInvoiceFaults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, problems);
    const InvoiceFile f = readInvoices(bytes);
    // Faults inside an invoice leave the file's own problem empty. That field is for files which
    // can't be used at all, and the two kinds must not be mixed.
    QCOMPARE(f.problem, QString());
    QCOMPARE(f.invoices.size(), size_t(1));
    QCOMPARE(f.invoices[0].problems, problems);
}

// One invoice in several encodings. Only the two names vary with the row; all other expectations
// in ublBaseQuantity are shared, so each variant must keep the rest of the text intact.
void TestEInvoiceRead::ublBaseQuantity_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("sellerName");
    QTest::addColumn<QString>("buyerName");
    const QByteArray utf8 = fileBytes("ubl_base_quantity.xml");
    QTest::newRow("UTF-8") << utf8 << "Mõisaküla Šokolaaditööstus"
                           << "Lasteaed Päikesežürii";
    QByteArray windows = utf8;
    windows.replace("\n", "\r\n");
    QTest::newRow("UTF-8 with BOM, CRLF") << QByteArray("\xEF\xBB\xBF") + windows << "Mõisaküla Šokolaaditööstus"
                                          << "Lasteaed Päikesežürii";
    // Latin-1 has õäöü but neither š nor ž.
    QString latin = QString::fromUtf8(utf8);
    // Letters that Latin-1 lacks would turn into question marks in toLatin1, so those words are
    // exchanged first. The declaration is changed along with them, as it has to name the encoding
    // the bytes are really in.
    latin.replace(QStringLiteral("Šokolaaditööstus"), QStringLiteral("Õunatööstus"))
        .replace(QStringLiteral("Päikesežürii"), QStringLiteral("Päikeseküla"))
        .replace(QStringLiteral("Šveitsi"), QStringLiteral("Saksa"))
        .replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"ISO-8859-1\""));
    QTest::newRow("ISO-8859-1") << latin.toLatin1() << "Mõisaküla Õunatööstus"
                                << "Lasteaed Päikeseküla";
    QStringEncoder baltic("windows-1257");
    // Whether Qt knows this encoding depends on how it was built and on the platform. Where it
    // doesn't, the row is left out and the test doesn't fail.
    if (baltic.isValid()) {
        const QString text = QString::fromUtf8(utf8).replace(QStringLiteral("encoding=\"UTF-8\""),
                                                             QStringLiteral("encoding=\"windows-1257\""));
        // encode() returns a helper object that does its work when it is converted, so the result
        // is put into a QByteArray here to give the row the column's exact type.
        const QByteArray encoded = baltic.encode(text);
        QTest::newRow("windows-1257") << encoded << "Mõisaküla Šokolaaditööstus"
                                      << "Lasteaed Päikesežürii";
    }
}

void TestEInvoiceRead::ublBaseQuantity()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, sellerName);
    QFETCH(QString, buyerName);
    const InvoiceFile f = readInvoices(bytes);
    QCOMPARE(f.problem, QString());
    QCOMPARE(f.invoices.size(), size_t(1));
    const Invoice& i = f.invoices[0];
    QCOMPARE(i.problems, QStringList());
    QCOMPARE(i.format, Format::Ubl);
    QVERIFY(!i.credit);
    QCOMPARE(i.number, QStringLiteral("MT-2026-118"));
    QCOMPARE(i.date, QDate(2026, 2, 27));
    QCOMPARE(i.deliveryDate, QDate(2026, 2, 26));
    QCOMPARE(i.sellerName, sellerName);
    QCOMPARE(i.sellerCode, QStringLiteral("14000003"));
    QCOMPARE(i.sellerVatNumber, QStringLiteral("EE140000031"));
    // The registry code wins although the VAT number is there too.
    QCOMPARE(i.sellerKey(), QStringLiteral("14000003"));
    QCOMPARE(i.buyerName, buyerName);
    QCOMPARE(i.buyerCode, QStringLiteral("75054321"));
    QCOMPARE(i.lines.size(), size_t(2));
    const InvoiceLine& eggs = i.lines[0];
    QCOMPARE(eggs.name, QStringLiteral("Munad M, õrnad"));
    QCOMPARE(eggs.itemId, QStringLiteral("MUN-10"));
    QCOMPARE(eggs.unit, QStringLiteral("H87"));
    QCOMPARE(eggs.quantity, std::optional<double>(30));
    QCOMPARE(eggs.price, std::optional<double>(2.5));
    // The price is for ten pieces: 30 × 2.50 / 10 = 7.50. Without the division the line would seem
    // to cost 75.00, which is the mistake tried in the row "base quantity not minded".
    QCOMPARE(eggs.baseQuantity, 10.0);
    QCOMPARE(eggs.netCents, std::optional<qint64>(750));
    QCOMPARE(eggs.vatRate, std::optional<double>(24));
    // This line has a rate but no VAT amount or total of its own. Both stay empty and are not
    // worked out from the rate or set to 0, so a user of these fields must handle their absence.
    QVERIFY(!eggs.vatCents);
    QVERIFY(!eggs.totalCents);
    // The price's own discount is inside the price, not a line allowance.
    const InvoiceLine& flour = i.lines[1];
    QCOMPARE(flour.baseQuantity, 1.0);
    QCOMPARE(flour.price, std::optional<double>(0.95));
    QCOMPARE(flour.lineAllowanceCents, qint64(0));
    QCOMPARE(flour.netCents, std::optional<qint64>(475));
    QCOMPARE(i.vat.size(), size_t(1));
    // 7.50 + 4.75 = 12.25; 24 % of it is 2.94, which makes 15.19 to pay.
    QCOMPARE(i.vat[0].taxableCents, qint64(1225));
    QCOMPARE(i.taxExclusiveCents, std::optional<qint64>(1225));
    QCOMPARE(i.vatTotalCents, std::optional<qint64>(294));
    QCOMPARE(i.taxInclusiveCents, std::optional<qint64>(1519));
    QCOMPARE(i.payableCents, std::optional<qint64>(1519));
}

void TestEInvoiceRead::ublAllowancesAndPrepaid()
{
    const InvoiceFile f = readInvoices(fileBytes("ubl_allowances.xml"));
    QCOMPARE(f.problem, QString());
    const Invoice& i = f.invoices.at(0);
    QCOMPARE(i.problems, QStringList());
    // The trading name first, the VAT scheme's number, the buyer's legal name when it has no other.
    QCOMPARE(i.sellerName, QStringLiteral("Hulgikaubandus"));
    QCOMPARE(i.sellerVatNumber, QStringLiteral("EE150000041"));
    QCOMPARE(i.sellerCode, QStringLiteral("15000004"));
    QCOMPARE(i.buyerName, QStringLiteral("Kooli söökla"));
    QCOMPARE(i.lines.size(), size_t(3));
    // The lines come to 28.80 + 15.50 + 7.20 = 51.50. The second has a charge of 0.50 and not a
    // discount, hence the positive figure among its own allowances below.
    const qint64 nets[] = {2880, 1550, 720};
    const qint64 own[] = {-320, 50, 0};
    for (int n = 0; n < 3; ++n) {
        QCOMPARE(i.lines[n].number, n + 1);
        QCOMPARE(i.lines[n].netCents, std::optional<qint64>(nets[n]));
        QCOMPARE(i.lines[n].lineAllowanceCents, own[n]);
    }
    QCOMPARE(i.lines[2].name, QStringLiteral("Õunamahl"));
    QCOMPARE(i.lines[2].unit, QStringLiteral("LTR"));
    QCOMPARE(i.allowances.size(), size_t(2));
    QCOMPARE(i.allowances[0].cents, qint64(-200));
    QCOMPARE(i.allowances[0].vatRate, std::optional<double>(24));
    QCOMPARE(i.allowances[0].reason, QStringLiteral("Kogusoodustus"));
    // A charge such as transport is kept in the same list as the discounts and told apart by its
    // sign alone.
    QCOMPARE(i.allowances[1].cents, qint64(1500));
    QCOMPARE(i.allowances[1].reason, QStringLiteral("Transport"));
    QCOMPARE(i.vat.size(), size_t(2));
    QCOMPARE(i.vat[0].rate, 24.0);
    // Allowances are counted under their own rate: 28.80 + 7.20 - 2.00 + 15.00 = 49.00 at 24 %,
    // and the remaining line of 15.50 at 9 %.
    QCOMPARE(i.vat[0].taxableCents, qint64(4900));
    QCOMPARE(i.vat[0].vatCents, qint64(1176));
    QCOMPARE(i.vat[1].rate, 9.0);
    QCOMPARE(i.vat[1].taxableCents, qint64(1550));
    QCOMPARE(i.vat[1].vatCents, qint64(140));
    // 51.50 - 2.00 + 15.00 = 64.50. VAT of 11.76 + 1.40 = 13.16 brings it to 77.66, and the 20.00
    // already paid leaves 57.66.
    QCOMPARE(i.taxExclusiveCents, std::optional<qint64>(6450));
    QCOMPARE(i.vatTotalCents, std::optional<qint64>(1316));
    QCOMPARE(i.taxInclusiveCents, std::optional<qint64>(7766));
    QCOMPARE(i.prepaidCents, qint64(2000));
    QCOMPARE(i.payableCents, std::optional<qint64>(5766));
}

void TestEInvoiceRead::ublCreditNote()
{
    const InvoiceFile f = readInvoices(fileBytes("ubl_credit_note.xml"));
    QCOMPARE(f.problem, QString());
    const Invoice& i = f.invoices.at(0);
    QCOMPARE(i.problems, QStringList());
    QVERIFY(i.credit);
    QCOMPARE(i.number, QStringLiteral("HK-K-12"));
    // The key falls back to the VAT number, which by the order shown in sellerKey() means that the
    // seller's code is empty for this file.
    QCOMPARE(i.sellerKey(), QStringLiteral("EE150000041"));
    QCOMPARE(i.lines.size(), size_t(1));
    QCOMPARE(i.lines[0].quantity, std::optional<double>(2));
    QCOMPARE(i.lines[0].unit, QStringLiteral("KGM"));
    // The amounts of this credit note are positive, and nothing turns them negative; the credit
    // flag alone carries the direction.
    QCOMPARE(i.lines[0].netCents, std::optional<qint64>(1600));
    QCOMPARE(i.taxInclusiveCents, std::optional<qint64>(1984));
    QCOMPARE(i.payableCents, std::optional<qint64>(1984));
}

void TestEInvoiceRead::lineFaults()
{
    const InvoiceFile f = readInvoices(fileBytes("ubl_line_faults.xml"));
    QCOMPARE(f.problem, QString());
    const Invoice& i = f.invoices.at(0);
    QCOMPARE(i.problems, QStringList({
                             QStringLiteral("Real 1: kogus puudub."),
                             QStringLiteral("Real 2: hind puudub."),
                             QStringLiteral("Real 3: kogus on null."),
                             QStringLiteral("Real 5: rea summa „10.005“ on rohkem kui kahe kohaga pärast koma; summa "
                                            "peab olema sentides."),
                             QStringLiteral("Real 6: kogus „kaks“ ei ole arv."),
                             QStringLiteral("Real 6: rea summa puudub."),
                         }));
    // All six lines are there, faulty or not, so an index always matches the line number in the
    // messages less one.
    QCOMPARE(i.lines.size(), size_t(6));
    // An unknown unit is kept as given, with no problem of its own.
    QCOMPARE(i.lines[3].unit, QStringLiteral("KASTI"));
    QCOMPARE(i.lines[3].netCents, std::optional<qint64>(1200));
    // A price may have more decimals than money.
    QCOMPARE(i.lines[4].price, std::optional<double>(10.005));
    QCOMPARE(i.lines[5].quantityText, QStringLiteral("kaks"));
    QVERIFY(!i.lines[5].quantity);
}

void TestEInvoiceRead::otherCurrency_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray ubl = fileBytes("ubl_base_quantity.xml");
    // Every EUR is replaced, so the currency given on the amounts agrees with that of the invoice.
    // Changing the invoice's alone would bring in the other problem, the one in
    // amountInAnotherCurrency.
    QTest::newRow("UBL") << ubl.replace("EUR", "USD");
    QByteArray ee = fileBytes("ee_discounts.xml");
    // The angle brackets limit the change to elements whose whole text is the currency code.
    QTest::newRow("E_Invoice") << ee.replace(">EUR<", ">USD<");
}

// One amount differs in currency from its invoice. The problem names that line, and nothing is
// said of totals, though the sum can no longer be counted with the others.
void TestEInvoiceRead::amountInAnotherCurrency()
{
    const InvoiceFile f
        = readInvoices(changed("ubl_allowances.xml", "<cbc:LineExtensionAmount currencyID=\"EUR\">7.20<",
                               "<cbc:LineExtensionAmount currencyID=\"SEK\">7.20<"));
    QCOMPARE(f.invoices.at(0).problems,
             QStringList{QStringLiteral("Real 3: rea summa on valuutas SEK, arve valuuta on EUR.")});
}

void TestEInvoiceRead::otherCurrency()
{
    QFETCH(QByteArray, bytes);
    const InvoiceFile f = readInvoices(bytes);
    QCOMPARE(f.problem, QString());
    // A foreign currency gives this one problem, and the invoice is still returned with its
    // currency, so the caller can show what was received.
    QCOMPARE(f.invoices.at(0).problems,
             QStringList{QStringLiteral("Valuuta USD: arveid võetakse vastu ainult eurodes.")});
    QCOMPARE(f.invoices.at(0).currency, QStringLiteral("USD"));
}

// Each row changes one figure and lists every comparison that figure takes part in, in the order
// the checks report them. The difference is always the given figure less the computed one, so a
// negative one means that the file's figure is too low.
void TestEInvoiceRead::totalsThatDoNotAddUp_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("problems");
    const char* ubl = "ubl_allowances.xml";
    // Three lines: three cents of rounding are allowed.
    QTest::newRow("within a cent a line") << changed(ubl, ">64.50<", ">64.52<") << QStringList();
    QTest::newRow("total without VAT")
        << changed(ubl, ">64.50<", ">65.00<")
        << QStringList{"Arve summa ilma käibemaksuta 65.00 ei võrdu ridade ning arve allahindluste ja lisatasude "
                       "summaga 64.50. Vahe on 0.50.",
                       "Arve summa koos käibemaksuga 77.66 ei võrdu summa ilma käibemaksuta ja käibemaksu summaga "
                       "78.16. Vahe on -0.50."};
    QTest::newRow("just over the allowance")
        << changed(ubl, ">64.50<", ">64.54<")
        << QStringList{"Arve summa ilma käibemaksuta 64.54 ei võrdu ridade ning arve allahindluste ja lisatasude "
                       "summaga 64.50. Vahe on 0.04.",
                       "Arve summa koos käibemaksuga 77.66 ei võrdu summa ilma käibemaksuta ja käibemaksu summaga "
                       "77.70. Vahe on -0.04."};
    QTest::newRow("a line's sum")
        << changed(ubl, "<cbc:LineExtensionAmount currencyID=\"EUR\">28.80<",
                   "<cbc:LineExtensionAmount currencyID=\"EUR\">28.90<")

        << QStringList{"Real 1: rea summa 28.90 ei võrdu: kogus × hind koos rea allahindluste ja lisatasudega = "
                       "28.80. Vahe on 0.10.",
                       "Arve ridade summa kokku 51.50 ei võrdu ridade summadega kokku 51.60. Vahe on -0.10.",
                       "Arve summa ilma käibemaksuta 64.50 ei võrdu ridade ning arve allahindluste ja lisatasude "
                       "summaga 64.60. Vahe on -0.10."};
    QTest::newRow("VAT of one rate")
        << changed(ubl, ">1.40<", ">1.50<")
        << QStringList{"Käibemaks kokku 13.16 ei võrdu käibemaksumäärade kaupa antud summadega kokku 13.26. Vahe on "
                       "-0.10."};
    QTest::newRow("prepaid not taken off")
        << changed(ubl, ">57.66<", ">77.66<")
        << QStringList{"Tasumisele kuuluv summa 77.66 ei võrdu arve summaga koos käibemaksuga, millest on lahutatud "
                       "ettemaks: 57.66. Vahe on 20.00."};
    QTest::newRow("allowances total")
        << changed(ubl, "AllowanceTotalAmount currencyID=\"EUR\">2.00<",
                   "AllowanceTotalAmount currencyID=\"EUR\">3.00<")
        << QStringList{"Arve allahindlused kokku 3.00 ei võrdu arve allahindluste summaga 2.00. Vahe on 1.00."};
    QTest::newRow("base quantity not minded")
        << changed("ubl_base_quantity.xml", ">7.50<", ">75.00<")
        << QStringList{"Real 1: rea summa 75.00 ei võrdu: kogus × hind / hinna baaskogus = 7.50. Vahe on 67.50.",
                       "Arve ridade summa kokku 12.25 ei võrdu ridade summadega kokku 79.75. Vahe on -67.50.",
                       "Arve summa ilma käibemaksuta 12.25 ei võrdu ridade summaga 79.75. Vahe on -67.50."};
    QTest::newRow("E_Invoice line total with VAT")
        << changed("ee_two_invoices.xml", "<ItemTotal>11.04</ItemTotal>", "<ItemTotal>11.14</ItemTotal>")
        << QStringList{"Real 1: rea summa koos käibemaksuga 11.14 ei võrdu rea summa ja käibemaksu summaga 11.04. Vahe "
                       "on 0.10."};
    QTest::newRow("E_Invoice quantity times price")
        << changed("ee_discounts.xml", "<ItemSum>7.50</ItemSum>", "<ItemSum>7.90</ItemSum>")
        << QStringList{"Real 3: rea summa 7.90 ei võrdu: kogus × hind = 7.50. Vahe on 0.40.",
                       "Real 3: rea summa koos käibemaksuga 9.30 ei võrdu rea summa ja käibemaksu summaga 9.70. Vahe "
                       "on -0.40.",
                       "Arve summa ilma käibemaksuta 40.60 ei võrdu ridade ning arve allahindluste ja lisatasude "
                       "summaga 41.00. Vahe on -0.40."};
    QTest::newRow("E_Invoice total with VAT")
        << changed("ee_discounts.xml", "<TotalSum>47.10</TotalSum>", "<TotalSum>48.10</TotalSum>")
        << QStringList{"Arve summa koos käibemaksuga 48.10 ei võrdu summa ilma käibemaksuta ja käibemaksu summaga "
                       "47.10. Vahe on 1.00."};
    QTest::newRow("E_Invoice VAT groups")
        << changed("ee_discounts.xml", "<VATSum>4.56</VATSum>", "<VATSum>4.66</VATSum>")
        << QStringList{"Käibemaks kokku 6.50 ei võrdu käibemaksumäärade kaupa antud summadega kokku 6.60. Vahe on "
                       "-0.10."};
}

void TestEInvoiceRead::totalsThatDoNotAddUp()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, problems);
    const InvoiceFile f = readInvoices(bytes);
    QCOMPARE(f.problem, QString());
    const Invoice& i = f.invoices.at(0);
    QCOMPARE(i.problems, problems);
}

// The problem column may hold only a part of the message. Where it stops after the line number,
// the rest is left open, so these rows don't depend on further details.
void TestEInvoiceRead::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    const QByteArray ubl = fileBytes("ubl_allowances.xml");
    QTest::newRow("truncated") << ubl.left(ubl.size() / 2) << "fail lõpeb poolelt";
    QTest::newRow("entity bomb") << fileBytes("dtd_entity_bomb.xml") << kDtd;
    QTest::newRow("external entity") << fileBytes("external_entity.xml") << kDtd;
    // The root has the right name, but the format is told by name and namespace together, so this
    // isn't taken for a UBL invoice. The next three rows try the other mismatches.
    QTest::newRow("another namespace") << QByteArray(
        "<?xml version=\"1.0\"?><Invoice xmlns=\"urn:example:arve\"><ID>1</ID></Invoice>")
                                       << "juurelement on „Invoice“ nimeruumis „urn:example:arve“";
    QTest::newRow("UBL root without namespace")
        << QByteArray("<Invoice><ID>1</ID></Invoice>") << "juurelement on „Invoice“ (nimeruumita)";
    QTest::newRow("E_Invoice in a namespace")
        << QByteArray("<E_Invoice xmlns=\"http://example.com/e-arve\"><Invoice/></E_Invoice>")
        << "juurelement on „E_Invoice“ nimeruumis „http://example.com/e-arve“";
    QTest::newRow("credit note root in the invoice namespace")
        << QByteArray("<CreditNote xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"/>")
        << "juurelement on „CreditNote“";
    QTest::newRow("unknown root") << QByteArray("<Order><ID>5</ID></Order>") << "juurelement on „Order“ (nimeruumita)";
    QTest::newRow("not XML") << QByteArray("%PDF-1.4\n1 0 obj\n") << "Fail ei ole korrektne XML (rida 1";
    // The wrong closing tag stands on the third line, and the message must point there, not to the
    // start or the end of the file.
    QTest::newRow("tags crossed") << QByteArray("<E_Invoice>\n<Invoice>\n<InvoiceParties></Invoice>\n</E_Invoice>")
                                  << "Fail ei ole korrektne XML (rida 3";
    QTest::newRow("second root") << QByteArray("<E_Invoice><Invoice/></E_Invoice>\n<E_Invoice/>")
                                 << "Fail ei ole korrektne XML (rida 2";
    QTest::newRow("unknown encoding") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"x-tundmatu\"?>\n<E_Invoice><Invoice/></E_Invoice>")
                                      << "Faili märgistikku „x-tundmatu“ ei osata lugeda";
    // White space alone counts as empty and isn't reported as broken XML.
    QTest::newRow("empty") << QByteArray("  \n") << "Fail on tühi.";
    // Correct XML in a known format is still refused when it holds no invoice, so a result without
    // a problem never has an empty list here.
    QTest::newRow("no invoice in it") << QByteArray(
        "<E_Invoice><Header><Version>1.2</Version></Header><Footer/></E_Invoice>")
                                      << "Failis ei ole ühtegi arvet.";
    // The elements are never closed, so this file is also cut short. The expected message is the
    // one about depth, which means that the limit of 64 must stop the reader on the way down,
    // before it meets the end of the file.
    QByteArray deep("<E_Invoice><Invoice>");
    for (int n = 0; n < 200; ++n)
        deep += "<a>";
    QTest::newRow("deep nesting") << deep << "üle 64 taseme";
}

void TestEInvoiceRead::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QElapsedTimer timer;
    timer.start();
    const InvoiceFile f = readInvoices(bytes);
    // The time limit matters most for the entity bomb: expanding its entities first and refusing
    // afterwards would take far too long.
    QVERIFY2(timer.elapsed() < 2000, "a refused file must be refused at once");
    QVERIFY2(f.problem.contains(problem), qPrintable(f.problem));
    QVERIFY(f.invoices.empty());
    // The hash is there for refused files too and is taken over the bytes as received, so even a
    // file that can't be read can be identified.
    QCOMPARE(f.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // Qt's own English never reaches the user.
    for (const char* english :
         {"Premature", "Expected", "Opening and ending", "Extra content", "Unsupported", "entity"})
        QVERIFY2(!f.problem.contains(QLatin1String(english), Qt::CaseInsensitive), qPrintable(f.problem));
}

void TestEInvoiceRead::largeFiles()
{
    // About 50 MB of lines: read whole, in reasonable time, every line and the total.
    const int lines = 100000;
    const QByteArray big = bigUbl(lines, 600);
    // The two size checks guard the test itself. If the markup in bigUbl changed, the file could
    // become too small to prove anything or so large that it is refused.
    QVERIFY(big.size() > 50 * 1000 * 1000);
    QVERIFY(big.size() < kMaxInvoiceBytes);
    QElapsedTimer timer;
    timer.start();
    const InvoiceFile f = readInvoices(big);
    // A loose bound, meant to catch work that grows with the square of the number of lines, not to
    // measure speed on a slow machine.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    QCOMPARE(f.problem, QString());
    QCOMPARE(f.invoices.size(), size_t(1));
    QCOMPARE(f.invoices[0].problems, QStringList());
    QCOMPARE(f.invoices[0].lines.size(), size_t(lines));
    QCOMPARE(f.invoices[0].lines.back().number, lines);
    // With one cent a line, a lost or doubled line would show up in this sum as well as in the
    // count.
    QCOMPARE(f.invoices[0].taxExclusiveCents, std::optional<qint64>(lines));

    // Over the limit: refused unread, at once.
    QByteArray over = big;
    // Fills up with spaces to exactly one byte over the limit, so it is the boundary itself that
    // is tested.
    over.append(QByteArray(kMaxInvoiceBytes + 1 - over.size(), ' '));
    timer.restart();
    const InvoiceFile refused = readInvoices(over);
    QVERIFY(timer.elapsed() < 5000);
    // Both figures read 64.0 because a single byte disappears in one decimal.
    QVERIFY2(refused.problem.startsWith(QStringLiteral("Fail on liiga suur (64.0 MB, lubatud kuni 64.0 MB)")),
             qPrintable(refused.problem));
    QVERIFY(refused.invoices.empty());
}

void TestEInvoiceRead::fromDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("arve.xml"));
    {
        // The inner block closes the file, and so flushes it, before it is read back by path.
        // Without it the reader could find the file empty or incomplete.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fileBytes("ubl_credit_note.xml"));
    }
    const InvoiceFile read = readInvoiceFile(path);
    QCOMPARE(read.problem, QString());
    QCOMPARE(read.path, path);
    // Reading from disk has to keep the very bytes that readInvoices would have been given.
    QCOMPARE(read.bytes, fileBytes("ubl_credit_note.xml"));
    QCOMPARE(read.invoices.size(), size_t(1));
    QCOMPARE(read.invoices[0].payableCents, std::optional<qint64>(1984));

    const InvoiceFile missing = readInvoiceFile(dir.filePath(QStringLiteral("puudub.xml")));
    // The message has only the file's name, not the temporary folder it was looked for in.
    QCOMPARE(missing.problem, QStringLiteral("Faili puudub.xml ei ole."));
    QVERIFY(missing.invoices.empty());

    // A file over the limit is refused by its size, without reading it.
    const QString hugePath = dir.filePath(QStringLiteral("suur.xml"));
    {
        QFile f(hugePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Sets the size without writing any content, so the test needs no buffer of that length in
        // memory.
        QVERIFY(f.resize(kMaxInvoiceBytes + 1));
    }
    const InvoiceFile huge = readInvoiceFile(hugePath);
    QVERIFY2(huge.problem.startsWith(QStringLiteral("Fail on liiga suur")), qPrintable(huge.problem));
    // Empty bytes are the sign that the file was turned away by size alone; had it been read
    // first, they would be here.
    QVERIFY(huge.bytes.isEmpty());
    QVERIFY(huge.invoices.empty());
}

// The guiless form starts a core application only, so the tests run where there is no display. The
// include after it is needed because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestEInvoiceRead)
#include "tst_einvoiceread.moc"

// Suppliers' e-invoices: a folder of 1,000 invoice files (two thirds UBL, a third Estonian
// e-invoices, 12 lines each, from four suppliers whose items are learnt) read, matched and listed
// in the window "E-arved" (target 3 s), then all of them stored as purchase documents. The
// database holds five years of imported invoices before, and has forced writes on, as the users'
// databases have.
//
//   QT_QPA_PLATFORM=offscreen bench_invoices [INVOICES]
#include "bench/BenchDatabase.h"
#include "bench/BenchTimer.h"
#include "data/Schema.h"
#include "data/Selection.h"
#include "data/database.h"
#include "invoices/InvoiceImport.h"
#include "invoices/InvoiceWindow.h"
#include "platform/messages/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// These constants tie the generated files to the database rows. Item numbers run from 0 to kItems
// - 1 in the XML (as A0 to A39), in the foodstuffs made by fillDatabase and in the mappings made
// by fillHistory, so a change here reaches all three together.
constexpr int kLines = 12;
constexpr int kItems = 40;
constexpr int kSuppliers = 4;
constexpr int kEarlier = 5000;
const QString kBuyer = QStringLiteral("75012345");

// A question is answered Yes so that nothing waits for a user, and an error box ends the process
// through qFatal, because figures measured after an error would mean nothing. standardError goes
// the same way.
class Quiet : public MessagePresenter {
public:
    void error(const QString& text) override { qFatal("error: %s", qPrintable(text)); }
    int ask(int, const QString&) override { return mrYes; }
    void standardError(const QString& text) override { error(text); }
};

void line(const QString& what, double ms, const QString& target)
{
    QTextStream(stdout) << QStringLiteral("  %1 %2 ms   (%3)\n").arg(what, -44).arg(ms, 9, 'f', 1).arg(target);
}

QString money(qint64 cents)
{
    return einvoice::moneyText(cents);
}

// Supplier 2 becomes "10000002". The invoices and the learnt mappings both take the code from
// here, which is what lets an invoice line find its mapping.
QString supplierCode(int s)
{
    return QStringLiteral("1000000%1").arg(s);
}

struct Line {
    int item;
    int quantity;
    qint64 priceCents;
};

// The lines depend on n alone, so every run generates the same files. For n = 2 and i = 1 the item
// is (14 + 3) % 40 = 17, the quantity 1 + 3 % 9 = 4 and the price 50 + 55 = 105 cents. The twelve
// items of one invoice are distinct, because i * 3 reaches at most 33 and so does not wrap round
// 40.
std::vector<Line> linesOf(int n)
{
    std::vector<Line> out;
    for (int i = 0; i < kLines; ++i)
        out.push_back({(n * 7 + i * 3) % kItems, 1 + (n + i) % 9, 50 + (n * 13 + i * 29) % 900});
    return out;
}

QString ubl(int n, int supplier)
{
    qint64 net = 0;
    QString lines;
    for (const Line& l : linesOf(n)) {
        // Sums stay in whole cents and become text only through money(), so the totals add up
        // exactly. The line's ID below is the item number, which is unique within an invoice
        // because its items are distinct.
        const qint64 sum = l.quantity * l.priceCents;
        net += sum;
        lines += QStringLiteral("<cac:InvoiceLine><cbc:ID>%1</cbc:ID><cbc:InvoicedQuantity unitCode=\"KGM\">%2"
                                "</cbc:InvoicedQuantity><cbc:LineExtensionAmount currencyID=\"EUR\">%3"
                                "</cbc:LineExtensionAmount><cac:Item><cbc:Name>Toode %4</cbc:Name>"
                                "<cac:SellersItemIdentification><cbc:ID>A%4</cbc:ID></cac:SellersItemIdentification>"
                                "<cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>24</cbc:Percent>"
                                "<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory>"
                                "</cac:Item><cac:Price><cbc:PriceAmount currencyID=\"EUR\">%5</cbc:PriceAmount>"
                                "</cac:Price></cac:InvoiceLine>\n")
                     .arg(l.item)
                     .arg(l.quantity)
                     .arg(money(sum))
                     .arg(l.item)
                     .arg(money(l.priceCents));
    }
    // VAT is taken once on the whole net sum, and the 50 rounds half a cent up: a net of 420 cents
    // gives (10080 + 50) / 100 = 101. estonian() rounds line by line instead, so the two formats
    // can differ by some cents for the same lines.
    const qint64 vat = (net * 24 + 50) / 100;
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
               "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
               "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">\n"
               "<cbc:ID>U-%1</cbc:ID><cbc:IssueDate>2026-11-%2</cbc:IssueDate>"
               "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>\n"
               "<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>Tarnija %3 "
               "OÜ</cbc:Name></cac:PartyName>"
               "<cac:PartyLegalEntity><cbc:RegistrationName>Tarnija %3 OÜ</cbc:RegistrationName>"
               "<cbc:CompanyID>%4</cbc:CompanyID></cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>\n"
               "<cac:AccountingCustomerParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>Lasteaed"
               "</cbc:RegistrationName><cbc:CompanyID>%5</cbc:CompanyID></cac:PartyLegalEntity></cac:Party>"
               "</cac:AccountingCustomerParty>\n"
               "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">%6</cbc:TaxAmount><cac:TaxSubtotal>"
               "<cbc:TaxableAmount currencyID=\"EUR\">%7</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"EUR\">%6"
               "</cbc:TaxAmount><cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>24</cbc:Percent><cac:TaxScheme>"
               "<cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>\n"
               "<cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID=\"EUR\">%7</cbc:LineExtensionAmount>"
               "<cbc:TaxExclusiveAmount currencyID=\"EUR\">%7</cbc:TaxExclusiveAmount>"
               "<cbc:TaxInclusiveAmount currencyID=\"EUR\">%8</cbc:TaxInclusiveAmount>"
               "<cbc:PayableAmount currencyID=\"EUR\">%8</cbc:PayableAmount></cac:LegalMonetaryTotal>\n")
               .arg(n)
               .arg(1 + n % 28, 2, 10, QLatin1Char('0'))
               .arg(supplier)
               .arg(supplierCode(supplier), kBuyer, money(vat), money(net), money(net + vat))
           + lines + QStringLiteral("</Invoice>\n");
}

QString estonian(int n, int supplier)
{
    qint64 net = 0, vat = 0;
    QString items;
    int row = 0;
    for (const Line& l : linesOf(n)) {
        const qint64 sum = l.quantity * l.priceCents;
        // VAT is rounded on the line and the rounded amounts are added, so the header's VAT equals
        // the sum of its lines. Two lines of 52 cents give 12 + 12 = 24 cents here, while 24% of
        // 104 cents in one go would round to 25.
        const qint64 lineVat = (sum * 24 + 50) / 100;
        net += sum;
        vat += lineVat;
        items += QStringLiteral("<ItemEntry><RowNo>%1</RowNo><SellerProductId>A%2</SellerProductId>"
                                "<Description>Toode %2</Description><ItemDetailInfo><ItemUnit>KGM</ItemUnit>"
                                "<ItemAmount>%3</ItemAmount><ItemPrice>%4</ItemPrice></ItemDetailInfo>"
                                "<ItemSum>%5</ItemSum><VAT><SumBeforeVAT>%5</SumBeforeVAT><VATRate>24</VATRate>"
                                "<VATSum>%6</VATSum></VAT><ItemTotal>%7</ItemTotal></ItemEntry>\n")
                     .arg(++row)
                     .arg(l.item)
                     .arg(l.quantity)
                     .arg(money(l.priceCents), money(sum), money(lineVat), money(sum + lineVat));
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<E_Invoice><Header><Date>2026-11-30</Date>"
                          "<FileId>E-%1</FileId><Version>1.2</Version></Header>\n"
                          "<Invoice invoiceId=\"E-%1\" regNumber=\"%2\" sellerRegnumber=\"%3\"><InvoiceParties>"
                          "<SellerParty><Name>Tarnija %4 OÜ</Name><RegNumber>%3</RegNumber></SellerParty>"
                          "<BuyerParty><Name>Lasteaed</Name><RegNumber>%2</RegNumber></BuyerParty></InvoiceParties>\n"
                          "<InvoiceInformation><Type type=\"DEB\"/><DocumentName>Arve</DocumentName>"
                          "<InvoiceNumber>E-%1</InvoiceNumber><InvoiceDate>2026-11-%5</InvoiceDate>"
                          "</InvoiceInformation>\n<InvoiceSumGroup><InvoiceSum>%6</InvoiceSum><VAT><SumBeforeVAT>%6"
                          "</SumBeforeVAT><VATRate>24</VATRate><VATSum>%7</VATSum></VAT><TotalVATSum>%7</TotalVATSum>"
                          "<TotalSum>%8</TotalSum><TotalToPay>%8</TotalToPay><Currency>EUR</Currency>"
                          "</InvoiceSumGroup>\n<InvoiceItem><InvoiceItemGroup>\n")
               .arg(n)
               .arg(kBuyer, supplierCode(supplier))
               .arg(supplier)
               .arg(1 + n % 28, 2, 10, QLatin1Char('0'))
               .arg(money(net), money(vat), money(net + vat))
           + items
           + QStringLiteral("</InvoiceItemGroup></InvoiceItem></Invoice>\n<Footer><TotalNumberInvoices>1"
                            "</TotalNumberInvoices><TotalAmount>%1</TotalAmount></Footer></E_Invoice>\n")
                 .arg(money(net + vat));
}

// Every third file (n = 2, 5, 8 and so on) is an Estonian e-invoice and the others are UBL.
// Suppliers change in a cycle of four, which shares no factor with three, so each supplier sends
// both formats. The number is padded to five digits, which keeps the names in numeric order.
void writeFolder(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int n = 0; n < count; ++n) {
        const int supplier = n % kSuppliers;
        QFile f(QStringLiteral("%1/arve-%2.xml").arg(folder).arg(n, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write an invoice");
        f.write((n % 3 == 2 ? estonian(n, supplier) : ubl(n, supplier)).toUtf8());
    }
}

// The foodstuffs, the suppliers' items learnt, and the invoices imported in five years before.
void fillDatabase(const QString& path, const QString& ini)
{
    fb::Attachment att = schema::createDatabase(path, {});
    writeIni(ini, path);
    Batch b(att);
    b.run(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed')"), {});
    // Foodstuff ids start at 100, and item i of every supplier is mapped to 100 + i in
    // fillHistory. Both places have to keep the same offset.
    for (int i = 0; i < kItems; ++i)
        b.run(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, 'kg')"),
              {100 + i, QStringLiteral("Toiduaine %1").arg(i)});
    b.commit();
}

// Teaches the program all 4 * 40 = 160 pairs of supplier and item, then adds the earlier invoices.
// It works through the data module's own connection, so main calls it after the module is open and
// the schema check has passed.
void fillHistory(TDModul& modul)
{
    std::vector<einvoice::Mapping> maps;
    for (int s = 0; s < kSuppliers; ++s)
        for (int i = 0; i < kItems; ++i)
            maps.push_back({supplierCode(s), QStringLiteral("A%1").arg(i), QStringLiteral("KGM"), 100 + i, 1,
                            QStringLiteral("Toode %1").arg(i)});
    einvoice::saveMappings(modul, maps);
    Batch b(modul.IBConn.attachment());
    // One file row stands behind all the earlier invoices: each row below names 1000000 as its
    // failid, so this row is inserted first.
    b.run(QStringLiteral("insert into earve_fail (id, rasi, nimi, suurus, sisu, aeg) "
                         "values (1000000, 'x', 'vana.xml', 1, 'x', current_timestamp)"),
          {});
    // Four invoices fall on each day, one from each supplier, counted from 1 January 2021. Their
    // numbers begin with V-, while the generated files use U- and E-, so no file repeats an
    // earlier invoice of its supplier and main can expect all of them to be new.
    for (int n = 0; n < kEarlier; ++n)
        b.run(QStringLiteral("insert into earve (tarnija, nr, asutusid, kuup, ostid, failid, koht, summa, aeg) "
                             "values (?, ?, 1, ?, ?, 1000000, 0, 10, current_timestamp)"),
              {supplierCode(n % kSuppliers), QStringLiteral("V-%1").arg(n), QDate(2021, 1, 1).addDays(n / 4),
               1000000 + n});
    b.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // An argument that is not a number reads as 0 and leaves the folder without invoices.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    Quiet quiet;
    setMessagePresenter(&quiet);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kelvo.gdb"));
    const QString ini = dir.filePath(QStringLiteral("kelvo.ini"));
    const QString folder = dir.filePath(QStringLiteral("arved"));
    fillDatabase(path, ini);
    writeFolder(folder, count);
    TDModul modul(ini);
    DModul = &modul;
    if (!modul.checkSchema())
        qFatal("the schema upgrade failed");
    // The selected month is November 2026, the month in which all the generated invoices are
    // dated.
    confirmSelection(modul, 1, QStringLiteral("Lasteaed"), 11, 2026);
    // The institution gets the registry code that the invoices name as their buyer.
    einvoice::setInstitutionSettings(modul, {1, kBuyer, true});
    fillHistory(modul);

    QTextStream(stdout) << QStringLiteral("E-invoices: %1 files of %2 lines, %3 invoices imported before\n")
                               .arg(count)
                               .arg(kLines)
                               .arg(kEarlier);
    einvoice::Plan plan;
    // Reading the files is inside the timed call, together with the matching. The plan of the last
    // round is kept, because the storing step further down works from it.
    double ms = bestOf(3, [&] { plan = einvoice::planImport(modul, 1, einvoice::readPaths({folder})); });
    int fresh = 0;
    for (const einvoice::PlannedInvoice& p : plan.invoices)
        fresh += p.state == einvoice::State::New ? 1 : 0;
    line(QStringLiteral("read and matched"), ms, QStringLiteral("%1 new of %2").arg(fresh).arg(plan.invoices.size()));

    int rows = 0;
    // The dialog is built, loaded and destroyed within each round, so a round never starts from a
    // list that is already filled. The row count is taken before the dialog goes.
    ms = bestOf(3, [&] {
        einvoice::InvoiceImportDialog dialog(modul);
        dialog.load({folder});
        rows = dialog.invoices->rowCount();
    });
    line(QStringLiteral("read, matched and listed in the window"), ms,
         QStringLiteral("target 3000 ms: %1; %2 rows")
             .arg(ms < 3000 ? QStringLiteral("PASS") : QStringLiteral("MISS"))
             .arg(rows));

    // Storing takes indexes into plan.invoices; here all of them are chosen.
    std::vector<int> all;
    for (size_t i = 0; i < plan.invoices.size(); ++i)
        all.push_back(int(i));
    einvoice::Plan stored;
    // Measured once only: storing changes the database, so a second round would not do the same
    // work.
    ms = bestOf(1, [&] { stored = einvoice::storeImport(modul, plan, all); });
    int documents = 0;
    for (const einvoice::PlannedInvoice& p : stored.invoices)
        documents += p.documentId != 0 ? 1 : 0;
    line(QStringLiteral("stored as purchase documents"), ms,
         QStringLiteral("%1 documents, forced writes on").arg(documents));
    // Both globals point to objects on this stack frame, so they are cleared before those objects
    // are destroyed.
    DModul = nullptr;
    setMessagePresenter(nullptr);
    // The exit code tells whether the work was complete: every file new, every invoice given a
    // document and at least one row listed per file. A missed time target is printed but does not
    // fail the run.
    return fresh == count && documents == count && rows >= count ? 0 : 1;
}

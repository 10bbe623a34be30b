// Suppliers' e-invoices into purchase documents: matching to the institution, the items learnt,
// the spreading of allowances and VAT to the cent, credits, never twice, closed months, the
// spreadsheet round trip and kelvo-admin.

#include "data/MonthClosing.h"
#include "data/Selection.h"
#include "data/database.h"
#include "invoices/InvoiceImport.h"
#include "platform/fb/DatabaseError.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace einvoice;

namespace {

// KELVO_INVOICE_DIR must expand to a string literal, since QStringLiteral works on literals alone.
// The folder is itself test data: statesOfAFolder reads all of it and expects five invoices, so
// another sample put there changes its result.
const QString kDir = QStringLiteral(KELVO_INVOICE_DIR);
const QString kMilk = kDir + QStringLiteral("/piim_arve.xml"); // UBL: allowances, two rates, prepaid
const QString kMilkCredit = kDir + QStringLiteral("/piim_kreedit.xml"); // UBL CreditNote
const QString kVegetables = kDir + QStringLiteral("/koogivili_kolm.xml"); // E_Invoice: three invoices

// The keys under which the learnt items are stored. They have to equal what sellerKey() gives for
// the sample files, or the mappings would not be found and the invoices would stay at
// NeedsMapping.
const QString kMilkSeller = QStringLiteral("12345678");
const QString kVegSeller = QStringLiteral("87654321");

// Two institutions with their registry codes; foodstuffs measured in l, tk and kg.
struct Office {
    // Members are built in this order and destroyed in reverse, so the database and the presenter
    // outlive the module. The presenter also exists before checkSchema runs, and its errors can be
    // printed.
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    // DModul is a global pointer to this object's module, cleared in the destructor. Two offices
    // alive at once would overwrite each other's pointer, so a test makes one.
    Office()
    {
        DModul = &modul;
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed Mesimumm')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Põhikool')"));
        for (const auto& [id, name, unit] :
             std::vector<std::tuple<int, QString, QString>>{{10, QStringLiteral("Piim"), QStringLiteral("l")},
                                                            {11, QStringLiteral("Muna"), QStringLiteral("tk")},
                                                            {12, QStringLiteral("Kartul"), QStringLiteral("kg")},
                                                            {13, QStringLiteral("Porgand"), QStringLiteral("kg")},
                                                            {14, QStringLiteral("Kapsas"), QStringLiteral("kg")}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"), {id, name, unit});
        if (!modul.checkSchema())
            qFatal("schema: %s", qPrintable(presenter.errors.join(u'\n')));
        // November 2026 is the month in which the milk invoice falls, by its delivery on the 4th.
        confirmSelection(modul, 1, QStringLiteral("Lasteaed Mesimumm"), 11, 2026);
        // The last value says whether purchases are stored with VAT; spreadToTheCent sets it again
        // for its own rows. Institution 2 gets a code because statesOfAFolder expects KV-1002 to
        // be recognised as belonging to it.
        setInstitutionSettings(modul, {1, QStringLiteral("75012345"), true});
        setInstitutionSettings(modul, {2, QStringLiteral("75099999"), true});
    }
    ~Office() { DModul = nullptr; }

    // Plans for institution 1 from files or folders, which are read anew on each call. The result
    // reflects the database at that moment; mappings in pending count for this plan without being
    // stored.
    Plan plan(const QStringList& paths, const std::vector<Mapping>& pending = {})
    {
        return planImport(modul, 1, readPaths(paths), pending);
    }
    // A mapping is keyed by seller, item and unit and gives a foodstuff and a factor. Foodstuff 0
    // means not food: the transport line needs no question any more, but its sum stays out of the
    // document.
    void learnMilk()
    {
        saveMappings(modul, {{kMilkSeller, QStringLiteral("PIIM1"), QStringLiteral("H87"), 10, 1, {}},
                             {kMilkSeller, QStringLiteral("MUNA-L"), QStringLiteral("H87"), 11, 1, {}},
                             {kMilkSeller, QStringLiteral("TRANS"), QStringLiteral("C62"), 0, 1, {}}});
    }
    // The unit is part of the key and is written as the file states it: "kg" here, the codes H87
    // and C62 for the milk.
    void learnVegetables()
    {
        saveMappings(modul, {{kVegSeller, QStringLiteral("KART"), QStringLiteral("kg"), 12, 1, {}},
                             {kVegSeller, QStringLiteral("PORG"), QStringLiteral("kg"), 13, 1, {}},
                             {kVegSeller, QStringLiteral("KAPS"), QStringLiteral("kg"), 14, 1, {}}});
    }
    // The positions of all invoices in the plan, whatever their state. storeImport takes positions
    // and stores just those that are New, so passing everything is the way to test what it leaves
    // out.
    std::vector<int> all(const Plan& p)
    {
        std::vector<int> out;
        for (size_t i = 0; i < p.invoices.size(); ++i)
            out.push_back(int(i));
        return out;
    }
    // The stored document of an invoice: its sum and lines (foodstuff, quantity, cents).
    struct Stored {
        qint64 sum = 0;
        std::vector<std::tuple<int, double, qint64>> lines;
    };
    // Euros become whole cents by rounding, because 0.29 * 100 is 28.999... as a double and a
    // plain cast would lose a cent. Here hind is the sum of the whole line, not a unit price: the
    // lines of KV-1001, 18.60 and 9.92, add up to its summa 28.52. Sorting by foodstuff gives the
    // lines a fixed order to compare.
    Stored stored(int documentId)
    {
        Stored s;
        s.sum = qRound64(db.scalar(QStringLiteral("select summa from ost_m where id = ?"), {documentId}).toDouble()
                         * 100);
        for (const auto& r : db.rows(
                 QStringLiteral("select kaup, kogus, hind from ost_d where master = ? order by kaup"), {documentId}))
            s.lines.emplace_back(r[0].toInt(), r[1].toDouble(), qRound64(r[2].toDouble() * 100));
        return s;
    }
};

// The reference points into the plan, so it is no longer usable once that plan is assigned anew,
// as after storeImport. With several invoices of one number the first is returned; with none the
// whole test program ends, as there is nothing to refer to.
const PlannedInvoice& byNumber(const Plan& plan, const QString& number)
{
    for (const PlannedInvoice& p : plan.invoices)
        if (p.invoice.number == number)
            return p;
    qFatal("no invoice %s", qPrintable(number));
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the one named before the suffix. Each test builds its own database, so none depends on
// what another has stored.
class TestInvoiceImport : public QObject {
    Q_OBJECT

private slots:
    void statesOfAFolder();
    void spreadToTheCent_data();
    void spreadToTheCent();
    void creditsAreNegative();
    void mappingLearnedThenReused();
    void neverTwice();
    void closedMonthRefused();
    void originalKept();
    void factorsOffered_data();
    void factorsOffered();
    void badMappingsRefused();
    void spreadsheetRoundTrip();
    void adminCommands();
};

// An office's folder: its own invoices, another institution's, one that needs mapping.
void TestInvoiceImport::statesOfAFolder()
{
    Office o;
    // The vegetables are learnt and the milk is not, so that one plan holds new invoices, ones
    // waiting for a mapping and another institution's.
    o.learnVegetables();
    const Plan plan = o.plan({kDir});
    QVERIFY(plan.fileProblems.isEmpty());
    // One invoice from each of the two milk files and three from the vegetable file.
    QCOMPARE(plan.invoices.size(), size_t(5));
    QCOMPARE(byNumber(plan, QStringLiteral("KV-1001")).state, State::New);
    const PlannedInvoice& other = byNumber(plan, QStringLiteral("KV-1002"));
    QCOMPARE(other.state, State::OtherInstitution);
    QCOMPARE(other.institutionId, 2);
    QVERIFY2(other.reason.contains(QStringLiteral("Põhikool")), qPrintable(other.reason));
    const PlannedInvoice& milk = byNumber(plan, QStringLiteral("PM-2026-0415"));
    QCOMPARE(milk.state, State::NeedsMapping);
    // The reason names the lines that have no mapping, here all three of the invoice.
    QVERIFY2(milk.reason.contains(QStringLiteral("1, 2, 3")), qPrintable(milk.reason));
    QCOMPARE(milk.documentDate, QDate(2026, 11, 4)); // the delivery date
    // Listed by what is to be paid while it waits; a credit as money coming back.
    QCOMPARE(listedCents(milk), std::optional<qint64>(2671));
    // The 26.71 above is the total of 36.71 less 10.00 prepaid. The credit is negative although
    // its file states a positive amount.
    QCOMPARE(listedCents(byNumber(plan, QStringLiteral("PM-2026-0431K"))), std::optional<qint64>(-582));
    QCOMPARE(listedCents(byNumber(plan, QStringLiteral("KV-1001"))), std::optional<qint64>(2852));

    // Storing all stores only the new ones.
    const Plan done = storeImport(o.modul, plan, o.all(plan));
    QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from ost_m")).toInt(), 2); // KV-1001 and the credit KV-1003
    // KV-1002 was among the positions passed in, yet it must not be stored for its own institution
    // either.
    QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from ost_m where asutusid = 2")).toInt(), 0);
    // The new states and document numbers are in the plan that storeImport returns; the one passed
    // in is unchanged.
    QCOMPARE(byNumber(done, QStringLiteral("KV-1001")).state, State::Imported);
    QVERIFY(byNumber(done, QStringLiteral("KV-1001")).documentId > 0);
    QCOMPARE(byNumber(done, QStringLiteral("PM-2026-0415")).state, State::NeedsMapping);
}

void TestInvoiceImport::spreadToTheCent_data()
{
    QTest::addColumn<bool>("withVat");
    QTest::addColumn<qint64>("milkCents");
    QTest::addColumn<qint64>("eggCents");
    // With VAT: the total 36.71 less the transport with its VAT (6.20) is 30.51; without: 32.72
    // less 5.00 is 27.72. The allowance, the packaging charge and the VAT of each rate are spread
    // over milk and eggs in proportion to their sums.
    QTest::newRow("with VAT") << true << qint64(2195) << qint64(856);
    // The shares must add up exactly, with no cent lost to rounding: 2195 + 856 = 3051 with VAT
    // and 1994 + 778 = 2772 without.
    QTest::newRow("without VAT") << false << qint64(1994) << qint64(778);
}

void TestInvoiceImport::spreadToTheCent()
{
    QFETCH(bool, withVat);
    QFETCH(qint64, milkCents);
    QFETCH(qint64, eggCents);
    Office o;
    // Replaces the setting made by Office, which is with VAT. It has to come before the plan,
    // where the cents are already worked out.
    setInstitutionSettings(o.modul, {1, QStringLiteral("75012345"), withVat});
    o.learnMilk();
    Plan plan = o.plan({kMilk});
    QCOMPARE(plan.invoices.size(), size_t(1));
    const PlannedInvoice& p = plan.invoices.front();
    QCOMPARE(p.state, State::New);
    QCOMPARE(p.documentCents, milkCents + eggCents);
    // The transport is 5.00, and 1.20 of VAT makes it 6.20.
    QCOMPARE(p.nonFoodCents, withVat ? qint64(620) : qint64(500));
    // What goes into the document and what is left out together make the whole invoice: 3051 + 620
    // = 3671, or 2772 + 500 = 3272.
    QCOMPARE(p.documentCents + p.nonFoodCents, withVat ? qint64(3671) : qint64(3272));
    plan = storeImport(o.modul, plan, {0});
    const auto s = o.stored(plan.invoices.front().documentId);
    QCOMPARE(s.sum, milkCents + eggCents);
    QCOMPARE(s.lines.size(), size_t(2)); // the transport is left out
    QCOMPARE(s.lines[0], std::make_tuple(10, 24.0, milkCents));
    QCOMPARE(s.lines[1], std::make_tuple(11, 30.0, eggCents)); // 30 eggs at 2.50 per 10
    // Four columns are checked in one string. In SQL joining with a null gives null, so a missing
    // value in one of them fails the comparison too.
    QCOMPARE(
        o.db.scalar(QStringLiteral("select nr || '|' || firma || '|' || kuup || '|' || laojaak from ost_m")).toString(),
        QStringLiteral("PM-2026-0415|Piimameister OÜ|2026-11-04|0"));
}

// A UBL credit note states positive amounts, an E_Invoice of Type CRE as well: both are stored
// as returns, negative quantities and sums.
void TestInvoiceImport::creditsAreNegative()
{
    Office o;
    o.learnMilk();
    o.learnVegetables();
    Plan plan = o.plan({kMilkCredit, kVegetables});
    // This reference and the one to the potatoes are used only before plan is assigned again;
    // after the store the invoices are looked up anew.
    const PlannedInvoice& milk = byNumber(plan, QStringLiteral("PM-2026-0431K"));
    QCOMPARE(milk.state, State::New);
    QCOMPARE(milk.documentCents, qint64(-582));
    QVERIFY2(milk.notices.join(u' ').contains(QStringLiteral("Kreeditarve")), qPrintable(milk.notices.join(u' ')));
    const PlannedInvoice& potatoes = byNumber(plan, QStringLiteral("KV-1003"));
    QCOMPARE(potatoes.state, State::New);
    QCOMPARE(potatoes.documentCents, qint64(-372));
    plan = storeImport(o.modul, plan, o.all(plan));
    const auto m = o.stored(byNumber(plan, QStringLiteral("PM-2026-0431K")).documentId);
    QCOMPARE(m.sum, qint64(-582));
    QCOMPARE(m.lines, (std::vector<std::tuple<int, double, qint64>>{{10, -6.0, -582}}));
    const auto k = o.stored(byNumber(plan, QStringLiteral("KV-1003")).documentId);
    // The potatoes come back at the price they were bought for: 18.60 for 25 kg is 0.744 a
    // kilogram, and 5 kg of that is 3.72.
    QCOMPARE(k.lines, (std::vector<std::tuple<int, double, qint64>>{{12, -5.0, -372}}));
    // The debit invoice of the same file: per-line VAT taken as stated.
    const auto d = o.stored(byNumber(plan, QStringLiteral("KV-1001")).documentId);
    QCOMPARE(d.lines, (std::vector<std::tuple<int, double, qint64>>{{12, 25.0, 1860}, {13, 10.0, 992}}));
    QCOMPARE(d.sum, qint64(2852));
}

// The clerk maps the milk once (in the window: pending until "Salvesta"); the credit note of the
// same supplier and item then needs no question.
void TestInvoiceImport::mappingLearnedThenReused()
{
    Office o;
    Plan plan = o.plan({kMilk});
    QCOMPARE(plan.invoices.front().state, State::NeedsMapping);
    const PlannedInvoice& p = plan.invoices.front();
    std::vector<Mapping> pending;
    // Plays the clerk's choice by name: the transport is not food (0), a name beginning with P is
    // milk (10) and what remains is the eggs (11). The values are copied into pending, so they
    // survive the new plan assigned below.
    for (const PlannedLine& l : p.lines)
        pending.push_back({p.invoice.sellerKey(), l.item, l.unit,
                           l.name == QLatin1String("Transport") ? 0
                           : l.name.startsWith(u'P')            ? 10
                                                                : 11,
                           1, l.name});
    plan = o.plan({kMilk}, pending);
    QCOMPARE(plan.invoices.front().state, State::New);
    QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from earve_kaup")).toInt(), 0); // pending only
    // The pending mappings are passed once more because storing plans the invoices again; without
    // them this one would be back at NeedsMapping. They are saved together with the document.
    plan = storeImport(o.modul, plan, {0}, pending);
    QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from earve_kaup")).toInt(), 3);
    QCOMPARE(o.db.scalar(QStringLiteral("select nimetus from earve_kaup where artikkel = 'PIIM1'")).toString(),
             QStringLiteral("Piim 2,5% 1l"));

    // No pending mappings this time: the answer comes from the table, by the same seller, item and
    // unit.
    const Plan next = o.plan({kMilkCredit});
    QCOMPARE(next.invoices.front().state, State::New);
    QCOMPARE(next.invoices.front().lines.front().foodstuff, 10);
}

// The same file twice, a copy of it under another name with other bytes, and an invoice stored
// meanwhile by another seat: one document each.
void TestInvoiceImport::neverTwice()
{
    Office o;
    o.learnMilk();
    QTemporaryDir dir;
    QFile::copy(kMilk, dir.filePath(QStringLiteral("a.xml")));
    QFile src(kMilk);
    QVERIFY(src.open(QIODevice::ReadOnly));
    QFile copy(dir.filePath(QStringLiteral("b.xml")));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    // Other line ends give other bytes, so a comparison of file contents would not recognise this
    // copy. It has to be known by the invoice in it.
    copy.write(src.readAll().replace("\n", "\r\n")); // saved again on Windows
    // Closing writes out what is still buffered; the plan below reads the file from disk.
    copy.close();

    // Three readings of one invoice: a.xml, b.xml and the original. The first is New and the
    // others already count as Imported within the same plan, before anything is stored, with a
    // reason that names the file holding the first.
    Plan plan = o.plan({dir.path(), kMilk});
    QCOMPARE(plan.invoices.size(), size_t(3));
    QCOMPARE(plan.invoices[0].state, State::New);
    QCOMPARE(plan.invoices[1].state, State::Imported);
    QVERIFY2(plan.invoices[1].reason.contains(QStringLiteral("a.xml")), qPrintable(plan.invoices[1].reason));
    QCOMPARE(plan.invoices[2].state, State::Imported);
    const Plan stale = plan; // planned before the other seat stored it
    plan = storeImport(o.modul, plan, o.all(plan));
    QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from ost_m")).toInt(), 1);

    // Again, later: listed as imported, with its document.
    const Plan again = o.plan({kMilk});
    QCOMPARE(again.invoices.front().state, State::Imported);
    QCOMPARE(again.invoices.front().documentId, plan.invoices.front().documentId);
    // A plan made before the store is planned again under the lock: nothing more is stored.
    const Plan late = storeImport(o.modul, stale, {0});
    QCOMPARE(late.invoices.front().state, State::Imported);
    QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from ost_m")).toInt(), 1);
    // The record of the invoice is also single, not just its purchase document.
    QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from earve")).toInt(), 1);
}

void TestInvoiceImport::closedMonthRefused()
{
    Office o;
    o.learnMilk();
    // A closed month is a row with the institution and the first day of the month.
    o.db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2026-11-01')"));
    const Plan plan = o.plan({kMilk});
    QCOMPARE(plan.invoices.front().state, State::Refused);
    QCOMPARE(plan.invoices.front().reason, monthclose::closedText(QDate(2026, 11, 1)));
    // A plan made while it was open is refused by the store, which keeps nothing.
    o.db.exec(QStringLiteral("delete from suletud_kuu"));
    const Plan open = o.plan({kMilk});
    QCOMPARE(open.invoices.front().state, State::New);
    // The month is closed between planning and storing, as another seat might do. The state New in
    // the plan is then out of date, and the store has to look again.
    o.db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2026-11-01')"));
    const Plan stored = storeImport(o.modul, open, {0});
    QCOMPARE(stored.invoices.front().state, State::Refused);
    QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from ost_m")).toInt(), 0);
}

// The supplier's bytes are kept with the record of the invoice, once per file, a large one too.
void TestInvoiceImport::originalKept()
{
    Office o;
    o.learnVegetables();
    QFile f(kVegetables);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The padding goes in front of the closing tag, as an XML comment, so the document stays well
    // formed and its invoices are unchanged.
    QByteArray bytes = f.readAll();
    // Beyond what a text parameter carries: comments make it 200 KB.
    bytes.replace("</E_Invoice>", "<!--" + QByteArray(200000, 'x') + "--></E_Invoice>");
    // Read from memory instead of from disk, so the name given here is the one expected in the
    // nimi column below.
    std::vector<InvoiceFile> files{readInvoices(bytes, QStringLiteral("suur.xml"))};
    QVERIFY2(files.front().problem.isEmpty(), qPrintable(files.front().problem));
    Plan plan = planImport(o.modul, 1, files);
    plan = storeImport(o.modul, plan, o.all(plan));
    // KV-1001 and KV-1003 each get a record, while the file they share is kept once.
    QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from earve")).toInt(), 2);
    QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from earve_fail")).toInt(), 1);
    const auto row = o.db.rows(QStringLiteral("select sisu, rasi, suurus, nimi from earve_fail")).front();
    // Sizes are compared first, so that a shortened original shows up as two numbers.
    QCOMPARE(row[0].toByteArray().size(), bytes.size());
    QCOMPARE(row[0].toByteArray(), bytes);
    QCOMPARE(row[1].toString(), QString::fromLatin1(files.front().sha256));
    QCOMPARE(row[2].toInt(), int(bytes.size()));
    QCOMPARE(row[3].toString(), QStringLiteral("suur.xml"));
    // koht is the position of the invoice in its file, counted from 0. Position 1 is KV-1002,
    // which belongs to the other institution and has no record.
    QCOMPARE(
        o.db.scalar(QStringLiteral("select list(koht, ',') from (select koht from earve order by koht)")).toString(),
        QStringLiteral("0,2"));
}

void TestInvoiceImport::factorsOffered_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("foodstuffUnit");
    QTest::addColumn<double>("factor"); // 0: nothing offered
    QTest::newRow("grams as kg") << "GRM"
                                 << "Suhkur"
                                 << "kg" << 0.001;
    QTest::newRow("millilitres as l") << "MLT"
                                      << "Koor"
                                      << "l" << 0.001;
    QTest::newRow("kg as kg") << "KGM"
                              << "Kartul"
                              << "kg" << 1.0;
    // The size is read from the name: 12 packs of 1 l make a box 12 litres. The 2,5% in the same
    // name must not be taken for a quantity.
    QTest::newRow("a box of 12 x 1 l") << "XBX"
                                       << "Piim 2,5% 12x1l"
                                       << "l" << 12.0;
    QTest::newRow("a piece of 1 l") << "H87"
                                    << "Piim 2,5% 1 l"
                                    << "l" << 1.0;
    QTest::newRow("a pack of 10") << "XPK"
                                  << "Munad 10 tk"
                                  << "tk" << 10.0;
    // Two steps: the name gives 500 g, and the foodstuff is measured in kg, so one piece is 0.5.
    QTest::newRow("a piece of 500 g") << "H87"
                                      << "Juust Eesti 500 g"
                                      << "kg" << 0.5;
    QTest::newRow("pieces as pieces") << "C62"
                                      << "Sai"
                                      << "tk" << 1.0;
    QTest::newRow("a percentage is no size") << "H87"
                                             << "Kohupiim 9%"
                                             << "kg" << 0.0;
    // Mass does not convert to volume without a density, so nothing is offered even though both
    // units are known.
    QTest::newRow("kg for litres: none") << "KGM"
                                         << "Mahl"
                                         << "l" << 0.0;
    QTest::newRow("unknown unit code") << "ZZZ"
                                       << "Pirn"
                                       << "kg" << 0.0;
}

void TestInvoiceImport::factorsOffered()
{
    QFETCH(QString, unit);
    QFETCH(QString, name);
    QFETCH(QString, foodstuffUnit);
    QFETCH(double, factor);
    InvoiceLine line;
    line.unit = unit;
    line.name = name;
    const auto offer = offeredFactor(line, foodstuffUnit);
    if (factor == 0) {
        // The message is chosen by the same condition, so an empty offer is not dereferenced.
        QVERIFY2(!offer, offer ? qPrintable(offer->why) : "");
        return;
    }
    QVERIFY(offer);
    // QCOMPARE compares doubles with a small relative tolerance, which suits factors such as
    // 0.001. The rows with 0 have already returned above.
    QCOMPARE(offer->factor, factor);
    QVERIFY(!offer->why.isEmpty());
}

void TestInvoiceImport::badMappingsRefused()
{
    Office o;
    // A foodstuff that is not in kaup, then factors of zero and below. Each comes with words that
    // its error message must contain.
    const std::vector<std::pair<Mapping, QString>> cases = {
        {{kMilkSeller, QStringLiteral("X"), QStringLiteral("H87"), 999, 1, {}},
         QStringLiteral("Toiduainet koodiga 999")},
        {{kMilkSeller, QStringLiteral("X"), QStringLiteral("H87"), 10, 0, {}}, QStringLiteral("nullist suurem")},
        {{kMilkSeller, QStringLiteral("X"), QStringLiteral("H87"), 10, -2, {}}, QStringLiteral("nullist suurem")},
    };
    for (const auto& [m, words] : cases) {
        try {
            // A good one first: nothing of the set is kept.
            saveMappings(o.modul, {{kMilkSeller, QStringLiteral("OK"), QStringLiteral("H87"), 10, 1, {}}, m});
            // QFAIL records the failure and returns from the test; it does not throw, so the catch
            // below sees only the error from saveMappings.
            QFAIL("stored");
        } catch (const fb::Error& e) {
            QVERIFY2(e.message().contains(words), qPrintable(e.message()));
        }
        QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from earve_kaup")).toInt(), 0);
    }
    try {
        // Seven digits, one too few. The check after this block shows that the code set by Office
        // is still in place.
        setInstitutionSettings(o.modul, {1, QStringLiteral("7501234"), true});
        QFAIL("stored");
    } catch (const fb::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("8 numbrit")), qPrintable(e.message()));
    }
    QCOMPARE(institutionSettings(o.modul, 1).registryCode, QStringLiteral("75012345"));
}

// The lines without a mapping go out as CSV; filled in a spreadsheet (saved in the Baltic code
// page, decimal commas) they come back; a bad row refuses the whole file with its line number.
void TestInvoiceImport::spreadsheetRoundTrip()
{
    Office o;
    const Plan plan = o.plan({kMilk});
    const QByteArray csv = unmappedCsv(plan);
    // The first three bytes are the UTF-8 byte order mark, which is not part of the heading.
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("tarnija;artikkel;yhik;nimetus;kaup;tegur"));
    QCOMPARE(lines[1], QStringLiteral("12345678;PIIM1;H87;Piim 2,5% 1l;;"));

    // One row for each case: plain, a quoted name containing the separator with a decimal comma in
    // the factor, a dash for not food, and a row left unfilled. The \x bytes are letters in the
    // Baltic code page. A hex escape takes in every hex digit after it, so a letter from a to f
    // directly behind one would change the byte.
    QByteArray filled = "tarnija;artikkel;yhik;nimetus;kaup;tegur\r\n"
                        "12345678;PIIM1;H87;Piim 2,5% 1l;10;1\r\n"
                        "12345678;MUNA-L;H87;\"Munad; L\";11;1,0\r\n"
                        "12345678;TRANS;C62;Transport \xF5\xE4\xF6\xFC\xF0\xFE;-;\r\n"
                        "12345678;MUU;H87;Veel t\xE4itmata;;\r\n";
    const CsvImport done = importMappingsCsv(o.modul, filled);
    QCOMPARE(done.stored, 3);
    // The unfilled row is counted and passed over; it does not refuse the file.
    QCOMPARE(done.empty, 1);
    QCOMPARE(o.db.scalar(QStringLiteral("select nimetus from earve_kaup where artikkel = 'TRANS'")).toString(),
             QStringLiteral("Transport õäöüšž"));
    QCOMPARE(o.plan({kMilk}).invoices.front().state, State::New);

    const std::vector<std::pair<QByteArray, QString>> bad = {
        {"tarnija;artikkel;yhik;nimetus;kaup;tegur\n1;A;H87;x;10;1\n1;B;H87;y;abc;1\n", QStringLiteral("Rida 3")},
        {"tarnija;artikkel;yhik;nimetus;kaup;tegur\n1;A;H87;x;10;0\n", QStringLiteral("Rida 2")},
        {"tarnija;artikkel;yhik;nimetus;kaup;tegur\n1;A;H87;x;10;1\n1;A;H87;x;11;1\n", QStringLiteral("Rida 3")},
        {"tarnija;artikkel;yhik;nimetus;kaup;tegur\n1;A;H87;x;999;1\n", QStringLiteral("999")},
        {"tarnija;artikkel;yhik\n", QStringLiteral("esimene rida")},
        {"tarnija;artikkel;yhik;nimetus;kaup;tegur\n1;A;H87\n", QStringLiteral("Rida 2")},
    };
    for (const auto& [text, words] : bad) {
        try {
            importMappingsCsv(o.modul, text);
            QFAIL(text.constData());
        } catch (const fb::Error& e) {
            QVERIFY2(e.message().contains(words), qPrintable(e.message()));
        }
    }
    // Still the three from before: in the first bad file the row for item A was valid, and it was
    // not kept either.
    QCOMPARE(o.db.scalar(QStringLiteral("select count(*) from earve_kaup")).toInt(), 3);
}

// kelvo-admin: institution, a dry run, storing what is mapped (exit 3 while any needs mapping),
// the CSV out and back in, and then everything stored.
void TestInvoiceImport::adminCommands()
{
    TestDatabase db;
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed Mesimumm')"));
    db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (10, 'Piim', 'l')"));
    db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (11, 'Muna', 'tk')"));
    db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (12, 'Kartul', 'kg')"));
    db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (13, 'Porgand', 'kg')"));
    db.attachment().detach(); // kelvo-admin opens the file itself
    // What the commands stored, read in a connection of its own between them.
    const auto look = [&db](const QString& sql) {
        db.attachment() = fb::Attachment::attach(db.databasePath());
        const QVariant v = db.scalar(sql);
        db.attachment().detach();
        return v;
    };

    AdminRun r
        = runAdmin(db.dir(), {QStringLiteral("institution"), QStringLiteral("--institution"), QStringLiteral("1"),
                              QStringLiteral("--registry-code"), QStringLiteral("75012345")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("75012345")), qPrintable(r.out));
    r = runAdmin(db.dir(), {QStringLiteral("institution"), QStringLiteral("--institution"), QStringLiteral("1"),
                            QStringLiteral("--registry-code"), QStringLiteral("ABC")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("8 numbrit")), qPrintable(r.err));

    const QString csv = QDir(db.dir()).filePath(QStringLiteral("vastavused.csv"));
    r = runAdmin(db.dir(), {QStringLiteral("import-invoices"), kMilk, kVegetables, QStringLiteral("--institution"),
                            QStringLiteral("1"), QStringLiteral("--dry-run"), QStringLiteral("--unmapped"), csv});
    // A dry run also reports with exit 3 that items need mapping, and it writes the CSV while
    // storing no documents.
    QCOMPARE(r.code, 3);
    QVERIFY2(r.out.contains(QStringLiteral("Proovimine")), qPrintable(r.out));
    QCOMPARE(look(QStringLiteral("select count(*) from ost_m")).toInt(), 0);

    // Fill the spreadsheet: every row a foodstuff, the transport not food.
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    // Each search text ends in two empty fields, the foodstuff and the factor, and only those are
    // filled in. The carrots are left out on purpose.
    const std::vector<std::pair<QString, QString>> fill = {
        {QStringLiteral(";PIIM1;H87;Piim 2,5% 1l;;"), QStringLiteral(";PIIM1;H87;Piim 2,5% 1l;10;1")},
        {QStringLiteral(";MUNA-L;H87;Munad L;;"), QStringLiteral(";MUNA-L;H87;Munad L;11;1")},
        {QStringLiteral(";TRANS;C62;Transport;;"), QStringLiteral(";TRANS;C62;Transport;-;")},
        {QStringLiteral(";KART;kg;Kartul;;"), QStringLiteral(";KART;kg;Kartul;12;1")},
    };
    for (const auto& [from, to] : fill) {
        // Checked first because replacing a text that does not occur does nothing and gives no
        // error.
        QVERIFY2(text.contains(from), qPrintable(text));
        text.replace(from, to);
    }
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    r = runAdmin(db.dir(), {QStringLiteral("map-items"), QStringLiteral("--import"), csv});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Five rows went out: four are filled in and one is left.
    QVERIFY2(r.out.contains(QStringLiteral("salvestati 4, täitmata ridu jäi 1")), qPrintable(r.out)); // Porgand

    // The carrots still need their mapping: the rest is stored, exit 3.
    r = runAdmin(db.dir(), {QStringLiteral("import-invoices"), kMilk, kVegetables, QStringLiteral("--institution"),
                            QStringLiteral("1")});
    // KV-1001 has potatoes, which are mapped, and carrots, which are not. An invoice is stored
    // whole or not at all, so it waits.
    QCOMPARE(r.code, 3);
    QCOMPARE(look(QStringLiteral("select count(*) from ost_m")).toInt(), 2); // milk, the potato credit
    QVERIFY2(r.out.contains(QStringLiteral("teine asutus")), qPrintable(r.out));

    r = runAdmin(db.dir(), {QStringLiteral("map-items"), QStringLiteral("--list")});
    QVERIFY2(r.out.contains(QStringLiteral("12345678;TRANS;C62;Transport;-;")), qPrintable(r.out));
    QCOMPARE(r.code, 0);

    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file now holds one row. Importing adds to what is stored, so the four earlier mappings
    // still apply in the run below.
    f.write("tarnija;artikkel;yhik;nimetus;kaup;tegur\n87654321;PORG;kg;Porgand;13;1\n");
    f.close();
    QCOMPARE(runAdmin(db.dir(), {QStringLiteral("map-items"), QStringLiteral("--import"), csv}).code, 0);
    r = runAdmin(db.dir(), {QStringLiteral("import-invoices"), kMilk, kVegetables, QStringLiteral("--institution"),
                            QStringLiteral("1")});
    // Exit 0 although KV-1002 is still not stored: another institution's invoice does not count as
    // needing a mapping.
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // The milk and the potato credit were in this run again and are not stored twice; only KV-1001
    // is added.
    QCOMPARE(look(QStringLiteral("select count(*) from ost_m")).toInt(), 3);
    QCOMPARE(look(QStringLiteral("select summa from ost_m where nr = 'KV-1001'")).toDouble(), 28.52);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included here because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestInvoiceImport)
#include "tst_invoiceimport.moc"

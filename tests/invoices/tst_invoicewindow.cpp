// The window "E-arved" driven through its widgets: the states of the invoices read, the mapping of
// a supplier's item in the lines, storing the chosen ones, a failure that keeps the list; and the
// institution's e-invoice parameters.

#include "app/LogoMain.h"
#include "app/Windows.h"
#include "data/Selection.h"
#include "data/database.h"
#include "invoices/InvoiceImport.h"
#include "invoices/InvoiceWindow.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"
#include "tests/fixtures/WhenModal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace einvoice;

namespace {

// The directory comes from a macro set at build time. The prefixes a_ to d_ fix the order in which
// statesShown() finds the files when it loads the whole folder, so renaming one shifts the rows
// that Row counts on.
const QString kDir = QStringLiteral(KELVO_INVOICE_WINDOW_DIR);
const QString kVeg = kDir + QStringLiteral("/a_aedvili.xml"); // V-77, its item learnt
const QString kMilk1 = kDir + QStringLiteral("/b_piim_1001.xml"); // A-1001: milk and curd
const QString kMilk2 = kDir + QStringLiteral("/c_piim_1002.xml"); // A-1002: milk only
const QString kBroken = kDir + QStringLiteral("/d_broken.xml");

// Row numbers hold only when the vegetable invoice and both milk invoices are loaded, in that
// order. A test that loads fewer files must use the actual position: in failureKeepsTheList() the
// invoice A-1002 is row 1, not RowMilk2.
enum Row { RowVeg, RowMilk1, RowMilk2 };

// Institution 1 (registry code 75001234) in March 2024; three foodstuffs; the vegetable
// supplier's potatoes learnt before.
struct Module {
    // Members are built in this order and destroyed in reverse, so the database and the presenter
    // exist before modul and outlive it.
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    Module()
    {
        // The global must point at this modul for as long as the fixture lives; the destructor
        // clears it so that it does not dangle into the next test.
        DModul = &modul;
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed Mesimumm')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Kool')"));
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (1, 'Piim', 'l')"));
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (2, 'Kohupiim', 'kg')"));
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (3, 'Kartul', 'kg')"));
        // qFatal() ends the run. A QVERIFY here would only return from the constructor, and the
        // test would go on with a half-prepared fixture.
        if (!modul.checkSchema())
            qFatal("schema: %s", qPrintable(presenter.errors.join(u'\n')));
        // The selected month is March 2024 because the sample invoices are dated 4, 6 and 12
        // March.
        confirmSelection(modul, 1, QStringLiteral("Lasteaed Mesimumm"), 3, 2024);
        setInstitutionSettings(modul, {1, QStringLiteral("75001234"), true});
        // This makes V-77 new as soon as it is read, while the milk supplier's items still need a
        // choice. It is also the one row of earve_kaup that the tests count when nothing else has
        // been learnt.
        saveMappings(modul, {{QStringLiteral("10987654"), QStringLiteral("KART"), QStringLiteral("KGM"), 3, 1,
                              QStringLiteral("Kartul")}});
    }
    ~Module() { DModul = nullptr; }
    int count(const QString& sql) { return db.scalar(sql).toInt(); }
};

// The item is dereferenced unchecked, so the row must exist; the tests compare rowCount() or open
// the invoice before they rely on a row.
QString state(const InvoiceImportDialog& d, int row)
{
    return d.invoices->item(row, InvoiceImportDialog::ColState)->text();
}

// A cell without an item gives "(tühi)", so a comparison fails with a readable text instead of
// crashing, and a missing item is told apart from an empty one.
QString cell(const QTableWidget* t, int row, int column)
{
    const QTableWidgetItem* item = t->item(row, column);
    return item ? item->text() : QStringLiteral("(tühi)");
}

// As a user does: the foodstuff's name typed into the line's editor and Enter pressed.
void chooseFoodstuff(InvoiceImportDialog& d, int lineRow, const QString& entry)
{
    // lineRow counts in the lines of the opened invoice, so an invoice has to be opened first. The
    // editor is null for a line whose mapping was already learnt in the database; a line mapped in
    // this window keeps its editor and can be chosen again.
    QComboBox* combo = d.foodstuffEditor(lineRow);
    QVERIFY(combo);
    combo->setFocus();
    // Selecting all makes the typed name replace the earlier choice instead of being added to it.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), entry);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    // The completer's list may still be open after the first Enter, and then it needs an Enter of
    // its own. The combo box is used again here, so the editor has to survive the handling of the
    // first key.
    if (combo->completer()->popup()->isVisible())
        QTest::keyClick(combo->completer()->popup(), Qt::Key_Return);
}

void typeFactor(InvoiceImportDialog& d, int lineRow, const QString& text)
{
    // The editor must be enabled, which means that a foodstuff has been chosen for the line.
    // QVERIFY leaves only this helper: the test is marked as failed, but its caller runs on.
    QLineEdit* factor = d.factorEditor(lineRow);
    QVERIFY(factor);
    factor->setFocus();
    factor->selectAll();
    QTest::keyClicks(factor, text);
    QTest::keyClick(factor, Qt::Key_Return);
}

} // namespace

// Qt Test runs each private slot as a test of its own. Each one builds a fresh Module, so no
// stored document or learnt mapping passes from one to another and they can run singly or in any
// order.
class TestInvoiceWindow : public QObject {
    Q_OBJECT

private slots:
    void statesShown();
    void mappingMovesInvoices();
    void storesTheChecked();
    void failureKeepsTheList();
    void closedMeanwhile();
    void openingBalanceAsked();
    void institutionDialog();
    void fromTheMenu();
};

void TestInvoiceWindow::statesShown()
{
    Module m;
    InvoiceImportDialog d(m.modul);
    QVERIFY(!d.storeButton->isEnabled());
    // load() takes a folder here and single files in the other tests.
    d.load({kDir});
    QVERIFY2(m.presenter.errors.isEmpty(), qPrintable(m.presenter.errors.join(u'\n')));
    // Three invoices in the folder's name order, then the file read as nothing.
    QCOMPARE(d.invoices->rowCount(), 4);
    // Each string is a whole row joined with "|": seller, number, date, institution, sum and
    // state. The loop joins as many columns as the table has, so a column added to the table
    // changes every row expected here.
    const QStringList expected
        = {QStringLiteral("Aed & Vili AS|V-77|06.03.2024|Lasteaed Mesimumm|18.30|uus"),
           QStringLiteral("Piimatalu OÜ|A-1001|04.03.2024|Lasteaed Mesimumm|36.60|vajab vastavust"),
           QStringLiteral("Piimatalu OÜ|A-1002|12.03.2024|Lasteaed Mesimumm|10.98|vajab vastavust")};
    for (int row = 0; row < 3; ++row) {
        QStringList cells;
        for (int c = 0; c < d.invoices->columnCount(); ++c)
            cells << cell(d.invoices, row, c);
        // The state may go on with its reason.
        cells.last() = cells.last().section(u':', 0, 0);
        QCOMPARE(cells.join(u'|'), expected[row]);
    }
    QVERIFY2(state(d, RowMilk1).startsWith(QStringLiteral("vajab vastavust: ")), qPrintable(state(d, RowMilk1)));
    QVERIFY2(cell(d.invoices, 3, 0).endsWith(QStringLiteral("d_broken.xml")), qPrintable(cell(d.invoices, 3, 0)));
    // The prefix with its blank is 16 characters long, so a size above 18 demands at least three
    // characters of reason after it.
    QVERIFY2(state(d, 3).startsWith(QStringLiteral("tagasi lükatud: ")) && state(d, 3).size() > 18,
             qPrintable(state(d, 3)));

    // Only a new invoice can be chosen, and it is chosen to begin with.
    for (int row = 0; row < d.invoices->rowCount(); ++row) {
        // The check box sits in column 0. The loop covers the rejected file's row as well, which
        // must not be checkable either.
        const QTableWidgetItem* seller = d.invoices->item(row, 0);
        QCOMPARE(bool(seller->flags() & Qt::ItemIsUserCheckable), row == RowVeg);
    }
    QCOMPARE(d.invoices->item(RowVeg, 0)->checkState(), Qt::Checked);
    QVERIFY(d.storeButton->isEnabled());
    // The file that could not be read has a row but is not counted: 4 rows, 3 invoices, of which 1
    // is new and 2 need a mapping.
    QVERIFY2(d.summary->text().startsWith(
                 QStringLiteral("Arveid 3, neist uusi 1, vastavust vajab 2. Valitud 1 arve kokku 18.30 EUR.")),
             qPrintable(d.summary->text()));

    // Enter on a row opens its lines; a mapped line has no editors, an unmapped one has.
    d.invoices->setFocus();
    // The key goes to the current cell, so the cell is set before Enter is sent.
    d.invoices->setCurrentCell(RowMilk1, 0);
    QTest::keyClick(d.invoices, Qt::Key_Return);
    QCOMPARE(d.openedInvoice(), int(RowMilk1));
    QCOMPARE(d.lines->rowCount(), 2);
    QCOMPARE(cell(d.lines, 0, InvoiceImportDialog::ColItem), QStringLiteral("P25"));
    QCOMPARE(cell(d.lines, 0, InvoiceImportDialog::ColQuantity), QStringLiteral("20"));
    QCOMPARE(cell(d.lines, 0, InvoiceImportDialog::ColUnit), QStringLiteral("LTR"));
    QVERIFY(d.foodstuffEditor(0) && d.factorEditor(0));
    QVERIFY(!d.factorEditor(0)->isEnabled()); // no factor without a foodstuff
    QCOMPARE(d.factorEditor(0)->text(), QString());
    QCOMPARE(d.result(), 0); // Enter opened the invoice, stored nothing
    // No Enter this time: moving the current row is enough to open the invoice's lines.
    d.invoices->setCurrentCell(RowVeg, 0);
    QCOMPARE(d.openedInvoice(), int(RowVeg));
    QVERIFY(!d.foodstuffEditor(0));
    // The supplier's "&" is shown, not taken for a mnemonic.
    QCOMPARE(d.linesTitle->text(), QStringLiteral("A&rve V-77 (Aed && Vili AS) read"));
    // A foodstuff is shown as its name with its id in brackets; the same form is typed into the
    // editor by chooseFoodstuff().
    QCOMPARE(cell(d.lines, 0, InvoiceImportDialog::ColFoodstuff), QStringLiteral("Kartul (3)"));
    // The stored quantity is the invoice's quantity times the factor; with the factor 1 learnt for
    // the potatoes, 25 stays 25.
    QCOMPARE(cell(d.lines, 0, InvoiceImportDialog::ColKogus), QStringLiteral("25"));
    QCOMPARE(cell(d.lines, 0, InvoiceImportDialog::ColCost), QStringLiteral("18.30"));

    // Space leaves the invoice out: nothing chosen, nothing to store.
    d.invoices->setFocus();
    // Space acts on the current cell, which is still column 0 of the vegetable row, where the
    // check box is.
    QTest::keyClick(d.invoices, Qt::Key_Space);
    QCOMPARE(d.invoices->item(RowVeg, 0)->checkState(), Qt::Unchecked);
    QVERIFY(!d.storeButton->isEnabled());
    QVERIFY2(d.summary->text().contains(QStringLiteral("Valitud 0 arvet kokku 0.00 EUR.")),
             qPrintable(d.summary->text()));
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_m")), 0);
}

void TestInvoiceWindow::mappingMovesInvoices()
{
    Module m;
    InvoiceImportDialog d(m.modul);
    // The window has to be shown, because the end of this test tells by isVisible() whether Esc
    // closed it.
    d.show();
    d.load({kVeg, kMilk1, kMilk2});
    QCOMPARE(d.invoices->rowCount(), 3);
    d.openInvoice(RowMilk1);

    // Milk in litres as the foodstuff in litres: the factor offered with its why; the second
    // invoice of the supplier, milk alone, is new now, the first still waits for its curd.
    chooseFoodstuff(d, 0, QStringLiteral("Piim (1)"));
    QVERIFY2(m.presenter.errors.isEmpty(), qPrintable(m.presenter.errors.join(u'\n')));
    // A choice is kept by supplier, item and unit, not by invoice. That is why one entry for P25
    // in LTR also settles the milk line of A-1002, though only A-1001 is open.
    QCOMPARE(d.pending().size(), size_t(1));
    QCOMPARE(d.pending().front().supplier, QStringLiteral("11223344"));
    QCOMPARE(d.pending().front().item, QStringLiteral("P25"));
    QCOMPARE(d.pending().front().unit, QStringLiteral("LTR"));
    QCOMPARE(d.pending().front().foodstuff, 1);
    QCOMPARE(d.pending().front().factor, 1.0);
    QCOMPARE(state(d, RowMilk2), QStringLiteral("uus"));
    QVERIFY(state(d, RowMilk1).startsWith(QStringLiteral("vajab vastavust")));
    // Refreshing the states must leave the same invoice open, otherwise the next choice would go
    // to another invoice's lines.
    QCOMPARE(d.openedInvoice(), int(RowMilk1));
    QCOMPARE(d.factorEditor(0)->text(), QStringLiteral("1"));
    QVERIFY2(!d.factorEditor(0)->toolTip().isEmpty(), "the offer's why");
    // 20 litres times the offered factor 1 gives 20.
    QCOMPARE(cell(d.lines, 0, InvoiceImportDialog::ColKogus), QStringLiteral("20"));
    QCOMPARE(cell(d.lines, 0, InvoiceImportDialog::ColFoodstuff), QStringLiteral("Piim (1)"));

    // Curd by the 200 g pack as kilograms: the offer comes from the name.
    chooseFoodstuff(d, 1, QStringLiteral("Kohupiim (2)"));
    QCOMPARE(d.pending().size(), size_t(2));
    // A pack of 200 g is 0.2 kg, so the line's 10 packs become 10 × 0.2 = 2 kg. With both lines
    // settled A-1001 turns new.
    QCOMPARE(d.pending().back().factor, 0.2);
    // The editor writes the factor with a decimal comma, while the table cells use a point, as the
    // 2.5 below shows.
    QCOMPARE(d.factorEditor(1)->text(), QStringLiteral("0,2"));
    QCOMPARE(state(d, RowMilk1), QStringLiteral("uus"));
    QCOMPARE(cell(d.lines, 1, InvoiceImportDialog::ColKogus), QStringLiteral("2"));

    // A factor that is not above 0, or no number, is refused and the one before stays.
    for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-1,5"), QStringLiteral("pool")}) {
        // The errors are cleared each round so that the count of 1 speaks for this entry alone.
        m.presenter.errors.clear();
        typeFactor(d, 1, bad);
        QCOMPARE(m.presenter.errors.size(), 1);
        QVERIFY2(m.presenter.errors.front().contains(QStringLiteral("Tegur peab olema nullist suurem.")),
                 qPrintable(m.presenter.errors.front()));
        QCOMPARE(d.factorEditor(1)->text(), QStringLiteral("0,2"));
        QCOMPARE(d.pending().back().factor, 0.2);
    }
    // A factor typed with a decimal comma replaces the offer.
    m.presenter.errors.clear();
    // 10 packs times 0.25 gives 2.5, so the quantity follows the typed factor and not the offered
    // one.
    typeFactor(d, 1, QStringLiteral("0,25"));
    QVERIFY(m.presenter.errors.isEmpty());
    QCOMPARE(d.pending().back().factor, 0.25);
    QCOMPARE(cell(d.lines, 1, InvoiceImportDialog::ColKogus), QStringLiteral("2.5"));

    // Not food: no factor; the line stays open to a second thought.
    chooseFoodstuff(d, 1, QStringLiteral("ei ole toit"));
    QCOMPARE(d.pending().back().foodstuff, 0);
    QVERIFY(!d.factorEditor(1)->isEnabled());
    QCOMPARE(cell(d.lines, 1, InvoiceImportDialog::ColFoodstuff), QStringLiteral("ei ole toit"));
    QCOMPARE(state(d, RowMilk1), QStringLiteral("uus"));
    QVERIFY(d.summary->text().startsWith(QStringLiteral("Arveid 3, neist uusi 3, vastavust vajab 0.")));

    // Nothing stored yet; the choices outlive reading other files.
    QCOMPARE(m.count(QStringLiteral("select count(*) from earve_kaup")), 1);
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_m")), 0);
    d.load({kMilk2});
    QCOMPARE(d.invoices->rowCount(), 1);
    // Nothing in the database maps the milk yet, so this state can come only from the choices kept
    // over the second load().
    QCOMPARE(state(d, 0), QStringLiteral("uus"));
    QCOMPARE(d.pending().size(), size_t(2));

    // Esc with the choices not stored asks; No keeps the window.
    m.presenter.questions.clear();
    // The answers are used in order: No for the first Esc, which keeps the window, and Yes for the
    // second, which closes it.
    m.presenter.answers = {mrNo, mrYes};
    QTest::keyClick(&d, Qt::Key_Escape);
    QCOMPARE(m.presenter.questions.size(), 1);
    QVERIFY2(m.presenter.questions.front().startsWith(QStringLiteral("Artiklite vastavused (2) on salvestamata")),
             qPrintable(m.presenter.questions.front()));
    QVERIFY(d.isVisible());
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
}

void TestInvoiceWindow::storesTheChecked()
{
    Module m;
    InvoiceImportDialog d(m.modul);
    std::vector<int> opened;
    // The callback collects every id it is given, so the test can tell one opened document from
    // several.
    d.setOpenDocument([&](int id) { opened.push_back(id); });
    d.show();
    d.load({kVeg, kMilk1, kMilk2});
    d.openInvoice(RowMilk1);
    chooseFoodstuff(d, 0, QStringLiteral("Piim (1)"));
    chooseFoodstuff(d, 1, QStringLiteral("Kohupiim (2)"));
    QCOMPARE(state(d, RowMilk1), QStringLiteral("uus"));
    // The potatoes are left out.
    d.invoices->item(RowVeg, 0)->setCheckState(Qt::Unchecked);
    // 36.60 + 10.98 = 47.58. The change made through the item alone has to reach the summary.
    QVERIFY2(d.summary->text().contains(QStringLiteral("Valitud 2 arvet kokku 47.58 EUR.")),
             qPrintable(d.summary->text()));

    QTest::mouseClick(d.storeButton, Qt::LeftButton);
    QVERIFY2(m.presenter.errors.isEmpty(), qPrintable(m.presenter.errors.join(u'\n')));
    // The presenter records notices among its questions, so the word of success is looked for
    // there.
    QCOMPARE(m.presenter.questions.last(), QStringLiteral("Salvestatud 2 ostudokumenti kokku 47.58 EUR."));
    QCOMPARE(d.result(), int(QDialog::Accepted));

    // Exactly the two checked, with VAT in their prices; the first one opened.
    const auto docs = m.db.rows(QStringLiteral("select id, nr, kuup, summa, asutusid from ost_m order by nr"));
    QCOMPARE(docs.size(), size_t(2));
    QCOMPARE(docs[0][1].toString().trimmed(), QStringLiteral("A-1001"));
    QCOMPARE(docs[0][2].toDate(), QDate(2024, 3, 4));
    QCOMPARE(docs[0][3].toDouble(), 36.60);
    QCOMPARE(docs[1][1].toString().trimmed(), QStringLiteral("A-1002"));
    QCOMPARE(docs[1][3].toDouble(), 10.98);
    QCOMPARE(docs[1][4].toInt(), 1);
    // Two documents were stored but the callback ran once, with the id of the first.
    QCOMPARE(opened, std::vector<int>{docs[0][0].toInt()});
    const auto lines
        = m.db.rows(QStringLiteral("select kaup, kogus, hind from ost_d where master = ? order by kaup"), {docs[0][0]});
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0][0].toInt(), 1);
    QCOMPARE(lines[0][1].toDouble(), 20.0);
    // hind holds the cost of the whole line, not the price of a unit: 21.96 for the 20 litres and
    // 14.64 for the curd add up to the document's 36.60.
    QCOMPARE(lines[0][2].toDouble(), 21.96);
    QCOMPARE(lines[1][0].toInt(), 2);
    QCOMPARE(lines[1][1].toDouble(), 2.0);
    QCOMPARE(lines[1][2].toDouble(), 14.64);
    // Two lines belong to A-1001 and one to A-1002.
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_d")), 3);
    // The choices are learnt with them.
    QCOMPARE(m.count(QStringLiteral("select count(*) from earve_kaup where tarnija = '11223344'")), 2);

    // Read again: the stored ones are imported, the potatoes still new.
    InvoiceImportDialog again(m.modul);
    again.load({kVeg, kMilk1, kMilk2});
    QCOMPARE(state(again, RowVeg), QStringLiteral("uus"));
    QVERIFY(state(again, RowMilk1).startsWith(QStringLiteral("juba imporditud")));
    QVERIFY(state(again, RowMilk2).startsWith(QStringLiteral("juba imporditud")));
}

void TestInvoiceWindow::failureKeepsTheList()
{
    Module m;
    InvoiceImportDialog d(m.modul);
    bool opened = false;
    d.setOpenDocument([&](int) { opened = true; });
    d.load({kVeg, kMilk2});
    // Row 1 is A-1002 here, since A-1001 is not loaded.
    d.openInvoice(1);
    chooseFoodstuff(d, 0, QStringLiteral("Piim (1)"));
    QCOMPARE(state(d, 1), QStringLiteral("uus"));
    // Another seat deletes the foodstuff chosen meanwhile: the whole store is refused, the
    // potatoes' document too.
    m.db.exec(QStringLiteral("delete from kaup where id = 1"));
    QTest::mouseClick(d.storeButton, Qt::LeftButton);
    QCOMPARE(m.presenter.errors.size(), 1);
    QVERIFY2(m.presenter.errors.front().startsWith(QStringLiteral("E-arvete salvestamine ebaõnnestus")),
             qPrintable(m.presenter.errors.front()));
    QVERIFY(m.presenter.errors.front().endsWith(QStringLiteral("Midagi ei salvestatud.")));
    QVERIFY(m.presenter.questions.isEmpty()); // no word of success
    QVERIFY(!opened);
    QCOMPARE(d.result(), 0);
    QCOMPARE(d.invoices->rowCount(), 2);
    QCOMPARE(state(d, RowVeg), QStringLiteral("uus"));
    QCOMPARE(state(d, 1), QStringLiteral("uus"));
    QCOMPARE(d.pending().size(), size_t(1)); // the choice is still there to correct
    QVERIFY(d.storeButton->isEnabled());
    // All three counts matter: no document, no record of an imported invoice and no newly learnt
    // mapping may remain from a store that failed halfway. The one mapping is the potatoes' from
    // Module.
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_m")), 0);
    QCOMPARE(m.count(QStringLiteral("select count(*) from earve")), 0);
    QCOMPARE(m.count(QStringLiteral("select count(*) from earve_kaup")), 1);
}

void TestInvoiceWindow::closedMeanwhile()
{
    Module m;
    InvoiceImportDialog d(m.modul);
    bool opened = false;
    d.setOpenDocument([&](int) { opened = true; });
    d.load({kVeg});
    QCOMPARE(state(d, RowVeg), QStringLiteral("uus"));
    // Another seat closes the month: nothing is stored, and nothing is said to be.
    m.db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')"));
    QTest::mouseClick(d.storeButton, Qt::LeftButton);
    QVERIFY(m.presenter.errors.isEmpty());
    // value(0) gives an empty string when nothing was asked, so the test fails with a message
    // instead of reading past the list.
    QVERIFY2(m.presenter.questions.value(0).startsWith(QStringLiteral("Ühtki ostudokumenti ei salvestatud")),
             qPrintable(m.presenter.questions.value(0)));
    QVERIFY(!opened);
    QCOMPARE(d.result(), 0);
    QCOMPARE(d.invoices->rowCount(), 1);
    // Unlike a failed store, which leaves the states as they were, this refusal belongs to the
    // invoice: its row takes the reason and can no longer be chosen, so the button goes off.
    QVERIFY2(state(d, RowVeg).startsWith(QStringLiteral("tagasi lükatud: Kuu märts 2024 on suletud")),
             qPrintable(state(d, RowVeg)));
    QVERIFY(!d.storeButton->isEnabled());
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_m")), 0);
}

void TestInvoiceWindow::openingBalanceAsked()
{
    Module m;
    // February ended with milk in stock and March has no opening balance yet.
    m.db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) "
                             "values (900, 1, '2024-02-10', 'V1', 'Piimatalu OÜ', 0, 9)"));
    m.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (900, 1, 10, 9)"));
    InvoiceImportDialog d(m.modul);
    d.load({kVeg});
    QCOMPARE(state(d, RowVeg), QStringLiteral("uus"));
    m.presenter.answers = {mrYes};
    QTest::mouseClick(d.storeButton, Qt::LeftButton);
    QVERIFY2(m.presenter.errors.isEmpty(), qPrintable(m.presenter.errors.join(u'\n')));
    // The question about the balance comes before the notice of success, and the Yes to it lets
    // the store go on: the balance document and V-77 both exist afterwards.
    QCOMPARE(m.presenter.questions.value(0), QStringLiteral("Algsaldo puudub! Kas soovite arvutada?"));
    QCOMPARE(m.presenter.styles.front(), 0);
    QCOMPARE(m.presenter.questions.value(1), QStringLiteral("Salvestatud 1 ostudokument kokku 18.30 EUR."));
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_m where laojaak = 1 and kuup = '2024-03-01'")), 1);
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_m where nr = 'V-77'")), 1);
}

void TestInvoiceWindow::institutionDialog()
{
    Module m;
    InstitutionInvoiceDialog d(m.modul);
    QCOMPARE(d.registryCode->text(), QStringLiteral("75001234"));
    QVERIFY(d.pricesWithVat->isChecked());
    // One code is a digit short, the other has the right length but ends in a letter: a code needs
    // exactly eight digits. After each refusal the old code must still be the stored one.
    for (const QString& bad : {QStringLiteral("7500123"), QStringLiteral("7500123X")}) {
        m.presenter.errors.clear();
        d.registryCode->setText(bad);
        QTest::mouseClick(d.saveButton, Qt::LeftButton);
        QCOMPARE(m.presenter.errors.size(), 1);
        QCOMPARE(d.result(), 0);
        QCOMPARE(institutionSettings(m.modul, 1).registryCode, QStringLiteral("75001234"));
    }
    // The blanks around the code are dropped before it is checked and stored, so this entry passes
    // as eight digits.
    d.registryCode->setText(QStringLiteral(" 75009999 "));
    d.pricesWithVat->setChecked(false);
    QTest::mouseClick(d.saveButton, Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const InstitutionSettings stored = institutionSettings(m.modul, 1);
    QCOMPARE(stored.registryCode, QStringLiteral("75009999"));
    QVERIFY(!stored.pricesWithVat);
}

void TestInvoiceWindow::fromTheMenu()
{
    Module m;
    TLogoAppForm window;
    registerWindows(window);
    // Lists the object names of a menu's entries. The title is compared with its "&" included, and
    // an unknown title gives an empty list.
    const auto entries = [&](const QString& menu) {
        QStringList names;
        for (QAction* a : window.menuBar()->actions())
            if (a->text() == menu)
                for (QAction* e : a->menu()->actions())
                    names << e->objectName();
        return names;
    };
    const QStringList actions = entries(QStringLiteral("&Tegevused"));
    // The entry must stand directly after the bank import, not merely somewhere in the menu.
    QVERIFY2(actions.indexOf(QStringLiteral("EArved")) == actions.indexOf(QStringLiteral("PangaImport")) + 1,
             qPrintable(actions.join(u' ')));
    QVERIFY(entries(QStringLiteral("&Parameetrid")).contains(QStringLiteral("EArveAndmed")));

    // Stored from the menu's window: the purchases window opens on the document (its question
    // about the month's opening balance answered No).
    m.db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) "
                             "values (900, 1, '2024-03-01', 'T1', 'Turg', 0, 0)"));
    window.show();
    // This has to be arranged before trigger(), which does not return until the modal dialog has
    // closed. A successful store closes it.
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<InvoiceImportDialog*>(w);
        QVERIFY(d);
        // A-1002 has no mapping, so only the potatoes are stored and the notice speaks of one
        // document.
        d->load({kVeg, kMilk2});
        QCOMPARE(state(*d, 0), QStringLiteral("uus"));
        QTest::mouseClick(d->storeButton, Qt::LeftButton);
    });
    // OK answers the notice of success, No the question that the purchases window asks after it.
    m.presenter.answers = {mrOk, mrNo};
    window.findChild<QAction*>(QStringLiteral("EArved"))->trigger();
    QVERIFY2(m.presenter.errors.isEmpty(), qPrintable(m.presenter.errors.join(u'\n')));
    QCOMPARE(m.presenter.questions.value(0), QStringLiteral("Salvestatud 1 ostudokument kokku 18.30 EUR."));
    QCOMPARE(m.presenter.questions.value(1), QStringLiteral("Algsaldo puudub! Kas soovite arvutada?"));
    QVERIFY(window.child(ChildKind::Ost));
    const int stored = m.db.scalar(QStringLiteral("select id from ost_m where nr = 'V-77'")).toInt();
    QVERIFY(stored != 0);
    // The dataset's current row is the stored document, and the row count of 2 shows that the
    // other purchase is listed too.
    QCOMPARE(m.modul.QOstM.value(QStringLiteral("ID")).toInt(), stored);
    QCOMPARE(m.modul.QOstM.rowCount(), 2);
}

QTEST_MAIN(TestInvoiceWindow)
#include "tst_invoicewindow.moc"

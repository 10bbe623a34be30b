// The purchases and outgoings windows inside the main window, driven by keyboard and bars on the
// offscreen platform.

#include "app/LogoMain.h"
#include "app/Windows.h"
#include "data/Selection.h"
#include "data/database.h"
#include "documents/Myyk.h"
#include "documents/Ost.h"
#include "platform/dataset/DataSource.h"
#include "platform/widgets/DbCheckBox.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/DbGridModel.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

namespace {

// Asked when the purchases open for a month without an opening balance. The tests compare the
// whole text, so it must match the program's wording exactly.
const QString kQuestion = QStringLiteral("Algsaldo puudub! Kas soovite arvutada?");

// Institution 1 in March 2024, three foodstuffs.
struct App {
    // Members are destroyed in reverse order of declaration, so the window goes first, then the
    // data module, the presenter and last the database. Keep this order when adding members:
    // whatever uses another member must be declared after it.
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    TLogoAppForm window;
    App()
    {
        // The global points at this fixture's module before any window is registered or opened.
        // Being a single global, it allows only one App at a time.
        DModul = &modul;
        for (const char* gen : {"gen_ost", "gen_myyk"})
            db.exec(QStringLiteral("set generator %1 to 1000").arg(QString::fromLatin1(gen)));
        // The Estonian texts go in as literals, while the loop below passes names as parameters
        // decoded from UTF-8, which keeps the first letter of "Õun" intact.
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"));
        for (auto [id, name, unit] : {std::tuple{12, "Piim", "l"}, {13, "Õun", "kg"}, {14, "Leib", "kg"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
        // This selection fixes the month for every test: a new document starts on 01.03.2024, and
        // dates outside March 2024 raise a question when the document is saved.
        confirmSelection(modul, 1, QStringLiteral("Lasteaed"), 3, 2024);
        registerWindows(window);
        window.show();
        window.activateWindow();
    }
    // This body runs before the members are destroyed, so the global is already null while the
    // window and the module are being taken down.
    ~App() { DModul = nullptr; }

    // Many tests check which widget has the focus, and Qt gives keyboard focus only within an
    // active window. Each test therefore waits here before it opens a child window.
    bool ready() { return QTest::qWaitForWindowActive(&window); }
    // The month's opening balance, so that opening the purchases asks nothing.
    void addOpeningBalance()
    {
        // Call this before open(), because the question comes up while the window is opening. The
        // row takes id 50, which tests can use as the master of their own lines, and it sorts
        // ahead of the month's other purchases.
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak, firma, summa) "
                               "values (50, 1, '2024-03-01', 1, 'Laojääk', 0)"));
    }
    template <class W>
    W* open(ChildKind kind)
    {
        // The cast gives null when the opened window is not a W. Tests that run for both kinds
        // pass the common base TFDocument and choose the kind from their data row.
        return qobject_cast<W*>(window.openChild(kind));
    }
    void closeAll()
    {
        // A window may refuse to close, and it then stays in the area. For those that do close,
        // deferred deletion would wait for an event loop, so the next line delivers it at once.
        // Pointers obtained from open() must be fetched again after this, as
        // openingBalanceWhenOpened does.
        window.mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int count(const QString& sql) { return db.scalar(sql).toInt(); }
};

void press(UpdateBar* bar, UpdateBar::Button button)
{
    // Triggering a disabled action does nothing, so the check turns a greyed button into a visible
    // failure. QVERIFY returns only from this helper: the failure is recorded, but the calling
    // test runs on.
    QVERIFY(bar->action(button)->isEnabled());
    bar->action(button)->trigger();
}

QString column(DbGrid* grid)
{
    // Gives the heading of the column the cursor is in, which lets tests follow where Enter moved.
    // The grid must have a current cell.
    return grid->gridModel()->field(grid->currentIndex().column())->displayLabel();
}

QString cell(DbGrid* grid, int row, const QString& label)
{
    const DbGridModel* m = grid->gridModel();
    // Columns are looked up by heading, so a test does not depend on their order. An unknown
    // heading yields a text that names it, which then shows up in the failed comparison instead of
    // a puzzling empty value.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->field(c)->displayLabel() == label)
            return m->index(row, c).data().toString();
    return QStringLiteral("<no column %1>").arg(label);
}

// Types into the grid's current cell (the first key opens its editor) and presses Enter; with
// nothing to type, Enter alone moves on. Returns the editor, still open when the text was refused.
QWidget* enter(DbGrid* grid, const QString& text = QString())
{
    QWidget* target = grid;
    if (!text.isEmpty()) {
        // Only the first character goes to the grid. It opens the editor, which takes the focus,
        // so the rest must be sent there: for "2,5" the grid gets "2" and the editor ",5". For a
        // single character the rest is empty, but Enter still goes to the editor.
        QTest::keyClicks(grid, text.left(1));
        target = QApplication::focusWidget();
        QTest::keyClicks(target, text.mid(1));
    }
    QTest::keyClick(target, Qt::Key_Return);
    QCoreApplication::processEvents(); // Qt writes an editor's text queued
    return target;
}

} // namespace

// Every test builds its own App, so database, selection, windows and scripted answers start
// afresh. The usual path is to prepare rows, open a window, work it through its bars and keys, and
// then compare three things: the data set's state, what the window shows and what the tables hold.
// Answers have to be scripted before the step that asks.
class TestDocuments : public QObject {
    Q_OBJECT

private slots:
    void purchaseEnteredByKeyboard();
    void openingBalanceWhenOpened();
    void deletingADocumentAsks_data();
    void deletingADocumentAsks();
    void newDocumentIsStoredBeforeItsFirstLine_data();
    void newDocumentIsStoredBeforeItsFirstLine();
    void dateOutsideTheMonthAsks_data();
    void dateOutsideTheMonthAsks();
    void outgoingLineStartsAtZero();
    void keyboardOnly();
    void escapeInTheLines();
    void newDocumentTakesItsSortedPlace();
    void childWindowFitsTheMainWindow();
    void headerDateTakesWhatIsTyped_data();
    void headerDateTakesWhatIsTyped();
    void markedLineAsksAtClose_data();
    void markedLineAsksAtClose();
    void typingIntoNoLinesStartsOne_data();
    void typingIntoNoLinesStartsOne();
    void incompleteLineIsRefused_data();
    void incompleteLineIsRefused();
};

void TestDocuments::purchaseEnteredByKeyboard()
{
    App a;
    QVERIFY(a.ready());
    a.addOpeningBalance();
    auto* w = a.open<TFOst>(ChildKind::Ost);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Ostud"));
    QVERIFY(a.presenter.questions.isEmpty());
    QCOMPARE(w->Pages->currentWidget(), w->TabSheet1);

    // Insert on the list's bar also switches to the data page and puts the cursor in the document
    // number, so typing can start without the mouse.
    press(w->IB_UpdateBar1, UpdateBar::Insert);
    QCOMPARE(w->Pages->currentWidget(), w->TabSheet2);
    QCOMPARE(a.modul.QOstM.state(), DataSetState::Insert);
    QCOMPARE(w->Kuup->text(), QStringLiteral("01.03.2024"));
    QVERIFY(w->Docnr->hasFocus());
    QTest::keyClicks(w->Docnr, QStringLiteral("A-17"));
    w->IB_Edit1->setFocus();
    QTest::keyClicks(w->IB_Edit1, QStringLiteral("Piimandus"));

    DbGrid* lines = w->IB_Grid1;
    press(w->IB_UpdateBar2, UpdateBar::Insert);
    QVERIFY(lines->hasFocus());
    QCOMPARE(column(lines), QStringLiteral("Kood"));
    enter(lines, QStringLiteral("12"));
    // The typed code brings the foodstuff's name and unit; Enter went on to the next cell.
    QCOMPARE(cell(lines, 0, QStringLiteral("Toiduaine")), QStringLiteral("Piim"));
    QCOMPARE(cell(lines, 0, QStringLiteral("Ühik")), QStringLiteral("l"));
    QCOMPARE(column(lines), QStringLiteral("Toiduaine"));
    // Nothing is typed over the name that the code brought. Enter moves on past the unit to the
    // quantity, so the next two calls fill quantity and sum.
    enter(lines);
    enter(lines, QStringLiteral("2,5"));
    // The decimal point is accepted as well as the comma used for the quantity; the total below is
    // shown with a comma.
    enter(lines, QStringLiteral("3.10"));
    // Past the last cell the line is saved and a new one starts on its code. The document was
    // stored before its first line; its total follows, to be saved with the document.
    QCOMPARE(a.modul.QOstD.rowCount(), 2);
    QCOMPARE(a.modul.QOstD.state(), DataSetState::Insert);
    QCOMPARE(column(lines), QStringLiteral("Kood"));
    // The total adds up the lines' hind values and does not multiply by quantity: 2,5 at 3.10
    // gives 3,10, not 7,75. The second line's 0,9 then brings it to 4,00.
    QCOMPARE(w->Edit1->text(), QStringLiteral("3,10"));
    QCOMPARE(a.count(QStringLiteral("select count(*) from ost_m where nr = 'A-17'")), 1);
    // The document was stored already, but the changed total has put it back into editing, so it
    // needs the Post further down.
    QCOMPARE(a.modul.QOstM.state(), DataSetState::Edit);

    enter(lines, QStringLiteral("13"));
    QCOMPARE(cell(lines, 1, QStringLiteral("Toiduaine")), QStringLiteral("Õun"));
    enter(lines);
    // The "x" makes the quantity unreadable as a number. The editor stays open with the text in
    // it, and its pointer is kept so that the correction goes to the same widget.
    QWidget* refused = enter(lines, QStringLiteral("1x"));
    QCOMPARE(a.presenter.standardErrors.size(), 1);
    QVERIFY2(a.presenter.standardErrors[0].contains(QStringLiteral("„1x“")), qPrintable(a.presenter.standardErrors[0]));
    QCOMPARE(QApplication::focusWidget(), refused); // still typing in the quantity
    QCOMPARE(a.modul.QOstD.state(), DataSetState::Insert);
    // Backspace takes away the "x" and leaves "1", which the second Enter accepts. It is the 1.0
    // found in the table at the end.
    QTest::keyClick(refused, Qt::Key_Backspace);
    QTest::keyClick(refused, Qt::Key_Return);
    QCoreApplication::processEvents();
    enter(lines, QStringLiteral("0,9"));
    QCOMPARE(w->Edit1->text(), QStringLiteral("4,00"));

    press(w->IB_UpdateBar1, UpdateBar::Post);
    QCOMPARE(a.modul.QOstM.state(), DataSetState::Browse);
    const auto doc = a.db.rows(QStringLiteral("select id, kuup, firma, laojaak, summa from ost_m where nr = 'A-17'"));
    QCOMPARE(int(doc.size()), 1);
    QCOMPARE(doc[0][1].toDate(), QDate(2024, 3, 1));
    QCOMPARE(doc[0][2].toString(), QStringLiteral("Piimandus"));
    // A purchase entered by hand carries 0 here; the opening balance is the row with 1.
    QCOMPARE(doc[0][3].toInt(), 0);
    QCOMPARE(doc[0][4].toDouble(), 4.0);
    const auto stored = a.db.rows(QStringLiteral("select kaup, kogus, hind from ost_d where master = ? order by kaup"),
                                  {doc[0][0]});
    // Two lines, although Enter after 0,9 went past the last cell again. The blank line started
    // that way leaves nothing in the table.
    QCOMPARE(int(stored.size()), 2);
    QCOMPARE(stored[0][1].toDouble(), 2.5);
    QCOMPARE(stored[0][2].toDouble(), 3.1);
    QCOMPARE(stored[1][0].toInt(), 13);
    QCOMPARE(stored[1][1].toDouble(), 1.0);
    QCOMPARE(stored[1][2].toDouble(), 0.9);
}

void TestDocuments::openingBalanceWhenOpened()
{
    App a;
    QVERIFY(a.ready());
    // A February purchase of 10 units for 20 is the only stock there is. It lies before the
    // selected month, so March's opening balance has to come out as exactly this one line.
    a.db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (40, 1, '2024-02-02', 0)"));
    a.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (40, 12, 10, 20)"));

    // After a No the window still opens, but its list stays empty and no balance is stored, which
    // is why the next opening asks again.
    a.presenter.answers = {mrNo};
    auto* w = a.open<TFOst>(ChildKind::Ost);
    QCOMPARE(a.presenter.questions, QStringList{kQuestion});
    QCOMPARE(w->Grid->model()->rowCount(), 0);
    a.closeAll();

    // Opened again, it asks again; Yes computes it with the window's own lines.
    w = a.open<TFOst>(ChildKind::Ost);
    QCOMPARE(a.presenter.questions.size(), 2);
    QVERIFY2(a.presenter.errors.isEmpty(), qPrintable(a.presenter.errors.join(QLatin1Char('|'))));
    QCOMPARE(w->Grid->model()->rowCount(), 1);
    QCOMPARE(w->Pages->currentWidget(), w->TabSheet1);
    // The lines must hang on the window's own document source once the balance has been computed.
    // Otherwise the grid would not follow the document chosen in the list.
    QCOMPARE(a.modul.QOstD.masterSource(), w->DSource);

    const QModelIndex first = w->Grid->model()->index(0, 0);
    QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {}, w->Grid->visualRect(first).center());
    // The double click opens the document on the data page; the single click before it makes the
    // row current.
    QTest::mouseDClick(w->Grid->viewport(), Qt::LeftButton, {}, w->Grid->visualRect(first).center());
    QCOMPARE(w->Pages->currentWidget(), w->TabSheet2);
    QVERIFY(w->Jaak->isChecked());
    QCOMPARE(w->IB_Edit1->text(), QStringLiteral("Laojääk"));
    // 20,00 is the February line's hind carried over unchanged. Multiplying it by the quantity of
    // 10 would have shown 200,00.
    QCOMPARE(w->Edit1->text(), QStringLiteral("20,00"));
    QCOMPARE(cell(w->IB_Grid1, 0, QStringLiteral("Toiduaine")), QStringLiteral("Piim"));
    QCOMPARE(cell(w->IB_Grid1, 0, QStringLiteral("Kogus")), QStringLiteral("10"));
    a.closeAll();
    // Closing the window also closes the data sets behind it, including the one named QCalc, so
    // the next opening starts from the database.
    QVERIFY(!a.modul.QOstM.isActive());
    QVERIFY(!a.modul.QCalc.isActive());

    // The balance computed before is now stored in the month, so the count of questions stays at
    // two.
    a.open<TFOst>(ChildKind::Ost);
    QCOMPARE(a.presenter.questions.size(), 2);
}

void TestDocuments::deletingADocumentAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Yes") << int(mrYes) << true;
    QTest::newRow("No") << int(mrNo) << false;
}

void TestDocuments::deletingADocumentAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    App a;
    QVERIFY(a.ready());
    a.addOpeningBalance();
    a.db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, summa) values (60, 1, '2024-03-05', 'B-2', 3)"));
    // Three lines, so that a deletion which removed only the current one would leave rows behind
    // and fail the count.
    for (int food : {12, 13, 14})
        a.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (60, ?, 1, 1)"), {food});
    auto* w = a.open<TFOst>(ChildKind::Ost);

    // Row 0 is the opening balance, which sorts first, so document 60 is in row 1. Making it
    // current also fills the lines grid with its three lines.
    const QModelIndex second = w->Grid->model()->index(1, 0);
    QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {}, w->Grid->visualRect(second).center());
    QCOMPARE(a.modul.QOstM.value(QStringLiteral("NR")).toString(), QStringLiteral("B-2"));
    QCOMPARE(w->IB_Grid1->model()->rowCount(), 3);
    a.presenter.answers = {answer};
    w->IB_UpdateBar1->action(UpdateBar::Delete)->trigger();
    QCOMPARE(a.presenter.questions, QStringList{QStringLiteral("Kas soovite seda dokumenti kustutada?")});
    QCOMPARE(a.count(QStringLiteral("select count(*) from ost_d where master = 60")), deleted ? 0 : 3);
    QCOMPARE(a.count(QStringLiteral("select count(*) from ost_m where id = 60")), deleted ? 0 : 1);
    // The opening balance stays in the list either way: one row after a Yes, two after a No.
    QCOMPARE(w->Grid->model()->rowCount(), deleted ? 1 : 2);
    QVERIFY(a.presenter.standardErrors.isEmpty());
}

void TestDocuments::newDocumentIsStoredBeforeItsFirstLine_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("answer");
    QTest::newRow("purchase, stored") << int(ChildKind::Ost) << "ost" << int(mrYes);
    QTest::newRow("purchase, refused") << int(ChildKind::Ost) << "ost" << int(mrNo);
    QTest::newRow("menu sheet, stored") << int(ChildKind::Myyk) << "myyk" << int(mrYes);
    QTest::newRow("menu sheet, refused") << int(ChildKind::Myyk) << "myyk" << int(mrNo);
}

void TestDocuments::newDocumentIsStoredBeforeItsFirstLine()
{
    QFETCH(int, kind);
    QFETCH(QString, table);
    QFETCH(int, answer);
    App a;
    QVERIFY(a.ready());
    a.addOpeningBalance();
    // Opened through the common base, so the same steps run for purchases and menu sheets. The
    // opening balance added above matters only to the purchases.
    auto* w = a.open<TFDocument>(ChildKind(kind));
    QVERIFY(w);
    DataSet* documents = w->DSource->dataSet();

    press(w->IB_UpdateBar1, UpdateBar::Insert);
    // The id is there before the document is stored, so the queries below can look for exactly
    // this document, even when it was refused.
    const int id = documents->value(QStringLiteral("ID")).toInt();
    // A date outside the month asks whether to store the document; a No leaves the line unsaved.
    documents->setValue(QStringLiteral("KUUP"), QDate(2024, 4, 2));
    press(w->IB_UpdateBar2, UpdateBar::Insert);
    // The keys fit both kinds: code 14, Enter over the name, then 1. That 1 is the quantity of a
    // purchase line or the first meal of a menu sheet line.
    for (const char* text : {"14", "", "1"})
        enter(w->IB_Grid1, QString::fromLatin1(text));
    // The last cell is typed without Enter, so its editor is still open when Post is triggered.
    // Post has to take over the pending text before it saves.
    QTest::keyClicks(w->IB_Grid1, QStringLiteral("2"));
    a.presenter.answers = {answer};
    w->IB_UpdateBar2->action(UpdateBar::Post)->trigger();
    QCOMPARE(a.presenter.questions.size(), 1);

    const bool stored = answer == mrYes;
    const QString line = QStringLiteral("select count(*) from %1_d where master = %2").arg(table).arg(id);
    const QString document = QStringLiteral("select count(*) from %1_m where id = %2").arg(table).arg(id);
    // Line and document are stored together or not at all: after a No, neither table has a row,
    // and the line stays in Insert with its content.
    QCOMPARE(a.count(line), stored ? 1 : 0);
    QCOMPARE(a.count(document), stored ? 1 : 0);
    QCOMPARE(w->IB_Grid1->dataSource()->dataSet()->state(), stored ? DataSetState::Browse : DataSetState::Insert);
    QCOMPARE(w->IB_Grid1->model()->rowCount(), 1); // the line still shown, stored or being typed
    QVERIFY(a.presenter.standardErrors.isEmpty());
}

void TestDocuments::dateOutsideTheMonthAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stored");
    QTest::newRow("Yes") << int(mrYes) << true;
    QTest::newRow("No") << int(mrNo) << false;
}

void TestDocuments::dateOutsideTheMonthAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, stored);
    App a;
    QVERIFY(a.ready());
    // No opening balance is prepared here. The single question counted below includes the opening,
    // which shows that this window asks nothing when it opens.
    auto* w = a.open<TFMyyk>(ChildKind::Myyk);
    press(w->IB_UpdateBar1, UpdateBar::Insert);
    a.modul.QMyykM.setValue(QStringLiteral("KUUP"), QDate(2024, 4, 2));
    a.presenter.answers = {answer};
    w->IB_UpdateBar1->action(UpdateBar::Post)->trigger();
    QCOMPARE(a.presenter.questions.size(), 1);
    QVERIFY2(a.presenter.questions[0].contains(QStringLiteral("02.04.2024")), qPrintable(a.presenter.questions[0]));
    QCOMPARE(a.count(QStringLiteral("select count(*) from myyk_m where kuup = '2024-04-02'")), stored ? 1 : 0);
    // A No stores nothing and leaves the document in Insert, so its date can be corrected and the
    // same document saved again.
    QCOMPARE(a.modul.QMyykM.state(), stored ? DataSetState::Browse : DataSetState::Insert);

    // A date within the month is saved without a question.
    if (!stored) {
        // 31 March is the last day of the selected month, so this checks that the limit itself
        // still counts as inside. The count of questions stays at one.
        a.modul.QMyykM.setValue(QStringLiteral("KUUP"), QDate(2024, 3, 31));
        press(w->IB_UpdateBar1, UpdateBar::Post);
        QCOMPARE(a.presenter.questions.size(), 1);
        QCOMPARE(a.count(QStringLiteral("select count(*) from myyk_m where kuup = '2024-03-31'")), 1);
    }
}

void TestDocuments::outgoingLineStartsAtZero()
{
    App a;
    QVERIFY(a.ready());
    auto* w = a.open<TFMyyk>(ChildKind::Myyk);
    QCOMPARE(w->windowTitle(), QStringLiteral("Väljaminekud"));
    // The module only points at the line data set that belongs to the window. After closing, the
    // pointer has to be null, as the end of this test checks.
    QCOMPARE(a.modul.QMyykD, w->QMyykD);
    press(w->IB_UpdateBar1, UpdateBar::Insert);
    // The document is stored first, so adding the line below works on a saved master.
    press(w->IB_UpdateBar1, UpdateBar::Post);

    DbGrid* lines = w->IB_Grid1;
    press(w->IB_UpdateBar2, UpdateBar::Insert);
    QStringList headers;
    for (int c = 0; c < lines->model()->columnCount(); ++c)
        headers << lines->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Kood", "Toiduaine", "Ühik", "Hommik", "Lõuna", "Oode", "Õhtu"}));
    for (const char* meal : {"Hommik", "Lõuna", "Oode", "Õhtu"})
        QCOMPARE(cell(lines, 0, QString::fromUtf8(meal)), QStringLiteral("0"));

    QCOMPARE(column(lines), QStringLiteral("Kood"));
    enter(lines, QStringLiteral("13"));
    QCOMPARE(cell(lines, 0, QStringLiteral("Ühik")), QStringLiteral("kg"));
    QCOMPARE(cell(lines, 0, QStringLiteral("Toiduaine")), QStringLiteral("Õun"));
    enter(lines);
    QCOMPARE(column(lines), QStringLiteral("Hommik")); // the unit is no cell to type in
    // Enter alone leaves Hommik at its 0 and moves on, so 0,5 lands in Lõuna, which is stored as
    // kogus2.
    enter(lines);
    enter(lines, QStringLiteral("0,5"));
    press(w->IB_UpdateBar2, UpdateBar::Post);
    const auto stored = a.db.rows(QStringLiteral("select kaup, kogus1, kogus2, kogus3, kogus4 from myyk_d"));
    QCOMPARE(int(stored.size()), 1);
    QCOMPARE(stored[0][0].toInt(), 13);
    QCOMPARE(stored[0][1].toDouble(), 0.0);
    QCOMPARE(stored[0][2].toDouble(), 0.5);
    QCOMPARE(stored[0][3].toDouble(), 0.0);
    QCOMPARE(stored[0][4].toDouble(), 0.0);

    // A cleared meal cell is stored as 0: an empty one would make the line's sum empty.
    const int lunch = int(headers.indexOf(QStringLiteral("Lõuna")));
    // Writing an empty text through the model stands for clearing the cell in its editor, and the
    // line must be open for change afterwards so that Post is enabled.
    QVERIFY(lines->model()->setData(lines->model()->index(0, lunch), QString(), Qt::EditRole));
    QCOMPARE(cell(lines, 0, QStringLiteral("Lõuna")), QStringLiteral("0"));
    press(w->IB_UpdateBar2, UpdateBar::Post);
    QCOMPARE(a.db.scalar(QStringLiteral("select coalesce(kogus2, -1) from myyk_d")).toDouble(), 0.0);

    a.closeAll();
    QVERIFY(!a.modul.QMyykD);
    QVERIFY(!a.modul.QMyykM.isActive());
}

// A purchase document with two lines, saved and deleted again, with the keyboard alone.
void TestDocuments::keyboardOnly()
{
    App a;
    QVERIFY(a.ready());
    a.addOpeningBalance();
    auto* w = a.open<TFOst>(ChildKind::Ost);
    w->Grid->setFocus();
    // Keys go to whatever widget has the focus, never to a named one. If the focus goes astray,
    // the keys land in the wrong place and the next check fails.
    const auto key = [](int k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
        QCoreApplication::processEvents();
    };
    // The focus is looked up again after the first character, because in a grid that character
    // opens an editor which takes the remaining ones.
    const auto type = [](const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text.left(1));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    };

    key(Qt::Key_Insert); // on the list: a new document, filled in on the data page
    QCOMPARE(w->Pages->currentWidget(), w->TabSheet2);
    QCOMPARE(a.modul.QOstM.state(), DataSetState::Insert);
    QCOMPARE(QApplication::focusWidget(), w->Docnr);
    type(QStringLiteral("K-1"));
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->Kuup);
    // This date lies within the selected month, so saving the document asks nothing.
    type(QStringLiteral("24.03.2024"));
    key(Qt::Key_Tab);
    QCOMPARE(a.modul.QOstM.value(QStringLiteral("KUUP")).toDate(), QDate(2024, 3, 24));
    QCOMPARE(QApplication::focusWidget(), w->IB_Edit1);
    type(QStringLiteral("Pagar"));
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->Jaak);
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->IB_Grid1);

    key(Qt::Key_Insert); // in the lines: a new line, starting on its code
    QCOMPARE(a.modul.QOstD.state(), DataSetState::Insert);
    QCOMPARE(column(w->IB_Grid1), QStringLiteral("Kood"));
    // 12, Enter over the name, 2 and 4 make the first line, which is saved on passing its last
    // cell. 14, Enter over the name and 1 begin the second, whose sum follows without Enter.
    for (const char* text : {"12", "", "2", "4", "14", "", "1"})
        enter(w->IB_Grid1, QString::fromLatin1(text));
    type(QStringLiteral("2,5"));
    // With the focus in the lines, Ctrl+S saves the line and not the document. The same keys save
    // the document once the focus is back in the header.
    key(Qt::Key_S, Qt::ControlModifier); // the second line, with what its editor holds
    QCOMPARE(a.modul.QOstD.state(), DataSetState::Browse);
    QCOMPARE(a.modul.QOstD.rowCount(), 2);

    key(Qt::Key_D, Qt::AltModifier); // "&Dok. nr.:" takes the focus back to the header
    QCOMPARE(QApplication::focusWidget(), w->Docnr);
    key(Qt::Key_S, Qt::ControlModifier); // the document
    QCOMPARE(a.modul.QOstM.state(), DataSetState::Browse);
    // The stored total is 4 + 2.5 = 6.5, so the sum that was still in its editor at Ctrl+S has
    // been counted.
    QCOMPARE(a.count(QStringLiteral("select count(*) from ost_m where nr = 'K-1' and firma = 'Pagar' and summa = 6.5")), 1);
    QCOMPARE(a.count(QStringLiteral("select count(*) from ost_d join ost_m on master = id where nr = 'K-1'")), 2);

    a.presenter.answers = {mrYes};
    key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(a.presenter.questions, QStringList{QStringLiteral("Kas soovite seda dokumenti kustutada?")});
    QCOMPARE(a.count(QStringLiteral("select count(*) from ost_m where nr = 'K-1'")), 0);
    // No line may be left whose document is gone, so deleting a document has to remove both of its
    // lines.
    QCOMPARE(a.count(QStringLiteral("select count(*) from ost_d where master not in (select id from ost_m)")), 0);
    QVERIFY(a.presenter.standardErrors.isEmpty());
    // The buttons say their keys.
    QCOMPARE(w->IB_UpdateBar1->action(UpdateBar::Post)->toolTip(), QStringLiteral("Salvesta (Ctrl+S)"));
}

// Esc drops the refused text of a line's cell first, then gives up the line's change.
void TestDocuments::escapeInTheLines()
{
    App a;
    QVERIFY(a.ready());
    a.addOpeningBalance();
    a.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (50, 12, 4.5, 2.45)"));
    auto* w = a.open<TFOst>(ChildKind::Ost);
    w->Pages->setCurrentWidget(w->TabSheet2);
    DbGrid* lines = w->IB_Grid1;
    lines->setFocus();
    // The column is found by its field name, as the grid's order of columns is not fixed by this
    // test.
    lines->setCurrentIndex(lines->gridModel()->index(0, lines->gridModel()->column(QStringLiteral("KOGUS"))));
    QWidget* editor = enter(lines, QStringLiteral("5kg"));
    QCOMPARE(a.presenter.standardErrors.size(), 1);
    QCOMPARE(a.modul.QOstD.state(), DataSetState::Edit);
    // The first Esc goes to the editor and closes it together with the refused "5kg". The line
    // remains in Edit, so the change as a whole is not yet given up.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // indexWidget() gives the editor placed on a cell, so null means that it is closed.
    QVERIFY(!lines->indexWidget(lines->currentIndex()));
    QCOMPARE(a.modul.QOstD.state(), DataSetState::Edit);
    // The editor is gone, so this Esc goes to the widget that now has the focus. It cancels the
    // line, and the stored 4,5 shows again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCOMPARE(a.modul.QOstD.state(), DataSetState::Browse);
    QCOMPARE(cell(lines, 0, QStringLiteral("Kogus")), QStringLiteral("4,5"));
}

void TestDocuments::newDocumentTakesItsSortedPlace()
{
    App a;
    QVERIFY(a.ready());
    a.addOpeningBalance();
    // Two documents on either side of the new one's date: placing it first or last would both be
    // noticed.
    for (auto [id, day] : {std::pair{60, 5}, {61, 20}})
        a.db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr) values (?, 1, ?, 'X')"),
                  {id, QDate(2024, 3, day)});
    auto* w = a.open<TFOst>(ChildKind::Ost);
    press(w->IB_UpdateBar1, UpdateBar::Insert);
    // The values are set on the data set directly, because only the place after saving matters
    // here, not the typing.
    a.modul.QOstM.setValue(QStringLiteral("KUUP"), QDate(2024, 3, 10));
    a.modul.QOstM.setValue(QStringLiteral("NR"), QStringLiteral("UUS"));
    press(w->IB_UpdateBar1, UpdateBar::Post);
    // Opening balance first, then by date: the new one between the 5th and the 20th, and current.
    QCOMPARE(a.modul.QOstM.currentRow(), 2);
    QCOMPARE(a.modul.QOstM.value(QStringLiteral("NR")).toString(), QStringLiteral("UUS"));
    // The document of the 20th has moved from row 2 to row 3. Data set and grid must agree that
    // row 2, the new one, is current.
    QCOMPARE(cell(w->Grid, 3, QStringLiteral("Kuupäev")), QStringLiteral("20.03.2024"));
    QCOMPARE(w->Grid->currentIndex().row(), 2);
}

void TestDocuments::childWindowFitsTheMainWindow()
{
    App a;
    QVERIFY(a.ready());
    a.addOpeningBalance();
    // The main window is made small before the child opens, so the child has to fit into the room
    // that is there at that moment.
    a.window.resize(500, 300);
    QCoreApplication::processEvents();
    auto* w = a.open<TFOst>(ChildKind::Ost);
    QMdiSubWindow* sub = a.window.mdiArea()->activeSubWindow();
    QVERIFY(sub && sub->widget() == w);
    // A subwindow's geometry is given in the coordinates of the area's viewport, so the two
    // rectangles can be compared directly. On failure the message prints both sizes.
    const QRect area = a.window.mdiArea()->viewport()->rect();
    QVERIFY2(area.contains(sub->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                            .arg(sub->x()).arg(sub->y()).arg(sub->width())
                                                            .arg(sub->height()).arg(area.width()).arg(area.height())));
}

namespace {

// How the header's date field is reached before typing.
enum class Reach { FirstField, Tab, BackTab, ClickAndSelectAll };

// Each of the two window classes has its own Kuup, so the field is reached through a cast. The
// window must be one of these two classes.
DbDateEdit* dateField(TFDocument* w)
{
    if (auto* ost = qobject_cast<TFOst*>(w))
        return ost->Kuup;
    return qobject_cast<TFMyyk*>(w)->Kuup;
}

// The field before the date in the tab order and the one after it.
std::pair<QWidget*, QWidget*> neighbours(TFDocument* w)
{
    if (auto* ost = qobject_cast<TFOst*>(w))
        return {ost->Docnr, ost->IB_Edit1};
    // On a menu sheet the date is the first field, so nothing comes before it and Shift+Tab
    // reaches it from the lines. Data rows for this kind must therefore not use Reach::Tab, which
    // would need a field before it.
    return {nullptr, w->IB_Grid1};
}

} // namespace

// The header's date takes what is typed, as the grid's date cells do, however it was reached;
// a date that does not exist is refused in words and nothing is stored.
void TestDocuments::headerDateTakesWhatIsTyped_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("reach");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date"); // invalid: refused
    const int ost = int(ChildKind::Ost);
    const int myyk = int(ChildKind::Myyk);
    QTest::newRow("purchase, Tab in") << ost << int(Reach::Tab) << "24.11.2026" << QDate(2026, 11, 24);
    QTest::newRow("purchase, all selected")
        << ost << int(Reach::ClickAndSelectAll) << "24.11.2026" << QDate(2026, 11, 24);
    // Day and month need no leading zeros, and a two-digit year falls in the 2000s: 4.1.27 is 4
    // January 2027.
    QTest::newRow("purchase, short year") << ost << int(Reach::Tab) << "4.1.27" << QDate(2027, 1, 4);
    QTest::newRow("purchase, no zeros") << ost << int(Reach::Tab) << "4.1.2027" << QDate(2027, 1, 4);
    QTest::newRow("purchase, two-digit year") << ost << int(Reach::Tab) << "06.01.27" << QDate(2027, 1, 6);
    QTest::newRow("purchase, Shift+Tab in") << ost << int(Reach::BackTab) << "05.01.2027" << QDate(2027, 1, 5);
    // February has no 31st. The invalid QDate() tells the test to expect a refusal instead of a
    // stored date.
    QTest::newRow("purchase, no such day") << ost << int(Reach::Tab) << "31.02.2026" << QDate();
    QTest::newRow("menu sheet, first field") << myyk << int(Reach::FirstField) << "24.11.2026" << QDate(2026, 11, 24);
    QTest::newRow("menu sheet, Shift+Tab in") << myyk << int(Reach::BackTab) << "05.01.2027" << QDate(2027, 1, 5);
    QTest::newRow("menu sheet, all selected") << myyk << int(Reach::ClickAndSelectAll) << "4.1.27" << QDate(2027, 1, 4);
    QTest::newRow("menu sheet, no such day") << myyk << int(Reach::FirstField) << "31.02.2026" << QDate();
}

void TestDocuments::headerDateTakesWhatIsTyped()
{
    QFETCH(int, kind);
    QFETCH(int, reach);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    App a;
    QVERIFY(a.ready());
    a.addOpeningBalance();
    auto* w = a.open<TFDocument>(ChildKind(kind));
    QVERIFY(w);
    DataSet* documents = w->DSource->dataSet();
    press(w->IB_UpdateBar1, UpdateBar::Insert);
    QWidget* field = dateField(w);
    const auto [before, after] = neighbours(w);
    switch (Reach(reach)) {
    // Nothing to do: Insert has already put the focus on the date. The check after the switch
    // confirms it.
    case Reach::FirstField:
        break;
    case Reach::Tab:
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        break;
    case Reach::BackTab:
        after->setFocus();
        // Qt reports Shift+Tab as a key of its own, Backtab, with the Shift modifier set.
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Reach::ClickAndSelectAll:
        // The click lands near the left edge, on the text. It would leave the cursor somewhere
        // inside the old date, so Ctrl+A selects all of it before typing replaces it.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(8, field->height() / 2));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        break;
    }
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(field, typed);
    // Leaving the field is what makes it take the typed text, or refuse it.
    QTest::keyClick(field, Qt::Key_Tab);
    QCoreApplication::processEvents();
    if (!date.isValid()) {
        QCOMPARE(a.presenter.standardErrors, QStringList{QStringLiteral("„%1“ ei ole kuupäev.").arg(typed)});
        QCOMPARE(QApplication::focusWidget(), field); // back on the refused text
        // The refused text has not touched the document, which keeps the first day of the month
        // that it was given at Insert.
        QCOMPARE(documents->value(QStringLiteral("KUUP")).toDate(), QDate(2024, 3, 1));
        return;
    }
    QVERIFY2(a.presenter.standardErrors.isEmpty(), qPrintable(a.presenter.standardErrors.join(u'\n')));
    QCOMPARE(documents->value(QStringLiteral("KUUP")).toDate(), date);
    // The typed dates lie in 2026 and 2027 while March 2024 is selected, so Post asks and needs a
    // Yes to store the document.
    a.presenter.answers = {mrYes}; // the date lies outside the month
    press(w->IB_UpdateBar1, UpdateBar::Post);
    const QString table = kind == int(ChildKind::Ost) ? QStringLiteral("ost_m") : QStringLiteral("myyk_m");
    QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from %1 where kuup = ?").arg(table), {date}).toInt(), 1);
}

// A line marked for deletion goes at closing only when the user says so.
void TestDocuments::markedLineAsksAtClose_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("answer");
    QTest::newRow("purchase, Yes") << int(ChildKind::Ost) << int(mrYes);
    QTest::newRow("purchase, No") << int(ChildKind::Ost) << int(mrNo);
    QTest::newRow("menu sheet, Yes") << int(ChildKind::Myyk) << int(mrYes);
    QTest::newRow("menu sheet, No") << int(ChildKind::Myyk) << int(mrNo);
}

void TestDocuments::markedLineAsksAtClose()
{
    QFETCH(int, kind);
    QFETCH(int, answer);
    App a;
    QVERIFY(a.ready());
    const bool purchase = kind == int(ChildKind::Ost);
    const QString lines = purchase ? QStringLiteral("ost_d") : QStringLiteral("myyk_d");
    if (purchase) {
        // The opening balance itself serves as the purchase here, with one line of its own. It is
        // inserted directly because its total must match the line's 2.
        a.db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak, firma, summa) "
                                 "values (50, 1, '2024-03-01', 1, 'Laojääk', 2)"));
        a.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (50, 12, 1, 2)"));
    } else {
        a.db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (50, 1, '2024-03-05')"));
        a.db.exec(QStringLiteral(
            "insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) values (50, 12, 1, 0, 0, 0)"));
    }
    auto* w = a.open<TFDocument>(ChildKind(kind));
    w->Pages->setCurrentWidget(w->TabSheet2);
    QCOMPARE(w->IB_Grid1->model()->rowCount(), 1);
    // Delete on the lines' bar only marks the row: the data set goes into the Delete state, and
    // the row is still in the table until the mark is confirmed.
    press(w->IB_UpdateBar2, UpdateBar::Delete);
    QCOMPARE(w->IB_Grid1->dataSource()->dataSet()->state(), DataSetState::Delete);

    a.presenter.answers = {answer};
    a.closeAll();
    QCOMPARE(a.presenter.questions, QStringList{QStringLiteral("Rida on kustutamiseks märgitud. Kas kustutada?")});
    // A No keeps the line in the table. The window closes with either answer, which the next check
    // confirms.
    QCOMPARE(a.count(QStringLiteral("select count(*) from %1").arg(lines)), answer == mrYes ? 0 : 1);
    QVERIFY(a.window.mdiArea()->subWindowList().isEmpty());
    QVERIFY(a.presenter.standardErrors.isEmpty());
}

void TestDocuments::typingIntoNoLinesStartsOne_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("purchase") << int(ChildKind::Ost);
    QTest::newRow("menu sheet") << int(ChildKind::Myyk);
}

// Typing into a document's lines while it has none starts the first line, as a spreadsheet does.
void TestDocuments::typingIntoNoLinesStartsOne()
{
    QFETCH(int, kind);
    App a;
    QVERIFY(a.ready());
    a.addOpeningBalance();
    auto* w = a.open<TFDocument>(ChildKind(kind));
    press(w->IB_UpdateBar1, UpdateBar::Insert);
    DbGrid* lines = w->IB_Grid1;
    lines->setFocus();
    QCOMPARE(lines->model()->rowCount(), 0);
    // The grid has no row and no cell yet. The "1" must start the line and open its editor, and
    // the "3" must reach that editor. A KAUP of 13 shows that neither digit was lost.
    enter(lines, QStringLiteral("13"));
    DataSet* ds = lines->dataSource()->dataSet();
    // Still one line: Enter after the code only moves to the name, so the line remains unsaved in
    // Insert.
    QCOMPARE(ds->rowCount(), 1);
    QCOMPARE(ds->state(), DataSetState::Insert);
    QCOMPARE(ds->value(QStringLiteral("KAUP")).toInt(), 13);
    QCOMPARE(cell(lines, 0, QStringLiteral("Toiduaine")), QStringLiteral("Õun"));
    QCOMPARE(column(lines), QStringLiteral("Toiduaine"));
    QVERIFY(a.presenter.standardErrors.isEmpty());
}

// A line that lacks what it needs is refused in words when it is saved, by its bar or by closing
// the window, and nothing of it is stored.
void TestDocuments::incompleteLineIsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("typed"); // cell by cell from the code
    QTest::addColumn<QString>("error");
    // The third entry is empty, so Enter passes over the quantity and leaves it unset, while the
    // sum gets 3.
    QTest::newRow("purchase without quantity")
        << int(ChildKind::Ost) << QStringList{"12", "", "", "3"} << "Ostu real puudub kogus. Kogus ei saa olla 0.";
    QTest::newRow("purchase without sum")
        << int(ChildKind::Ost) << QStringList{"12", "", "2"} << "Ostu real puudub summa.";
    // 1 goes to Hommik and -2 to Lõuna. The message names the meal and the value at fault.
    QTest::newRow("menu sheet, negative") << int(ChildKind::Myyk) << QStringList{"12", "", "1", "-2"}
                                          << "Menüülehe kogus ei saa olla negatiivne (Lõuna: -2).";
}

void TestDocuments::incompleteLineIsRefused()
{
    QFETCH(int, kind);
    QFETCH(QStringList, typed);
    QFETCH(QString, error);
    App a;
    QVERIFY(a.ready());
    a.addOpeningBalance();
    auto* w = a.open<TFDocument>(ChildKind(kind));
    press(w->IB_UpdateBar1, UpdateBar::Insert);
    press(w->IB_UpdateBar2, UpdateBar::Insert);
    DbGrid* lines = w->IB_Grid1;
    // All entries but the last are confirmed with Enter. The last stays in its open editor, since
    // Enter in a line's final cell would already try to save it.
    for (qsizetype i = 0; i + 1 < typed.size(); ++i)
        enter(lines, typed[i]);
    QTest::keyClicks(lines, typed.last().left(1)); // opens the cell's editor
    QTest::keyClicks(QApplication::focusWidget(), typed.last().mid(1));
    // Ctrl+S is sent from inside the open editor, so its text has to be taken over before the line
    // is checked.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // These refusals arrive in errors, while text that a cell cannot read is reported through
    // standardErrors. The line stays in Insert and can be completed.
    QCOMPARE(a.presenter.errors, QStringList{error});
    DataSet* ds = lines->dataSource()->dataSet();
    QCOMPARE(ds->state(), DataSetState::Insert);

    a.closeAll(); // saving at close refuses the same way and keeps the window
    QCOMPARE(a.presenter.errors, (QStringList{error, error}));
    QCOMPARE(a.window.mdiArea()->subWindowList().size(), 1);
    const QString table = kind == int(ChildKind::Ost) ? QStringLiteral("ost_d") : QStringLiteral("myyk_d");
    // The whole table can be counted, because this test puts no lines of its own into it
    // beforehand.
    QCOMPARE(a.count(QStringLiteral("select count(*) from %1").arg(table)), 0);
}

// Real windows need a QApplication, which this macro creates once for all tests in the class.
QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"

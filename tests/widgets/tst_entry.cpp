// What a clerk types into a grid cell is stored exactly as shown, or refused in words with the
// editor left open on it: for every way of leaving the cell and every kind of column.

#include "platform/dataset/Abort.h"
#include "platform/fb/DatabaseError.h"
#include "platform/widgets/DataControl.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/LookupComboBox.h"
#include "platform/widgets/UpdateBar.h"
#include "tests/widgets/WidgetEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Types like a keyboard, letters outside ASCII (õ) too: the first key to the grid, which opens
// the cell's editor, the rest to the editor.
void typeIntoCell(QWidget* grid, const QString& text)
{
    // The target is looked up again for each key, because the first one makes the grid open an
    // editor and hand it the focus. The key code comes from the upper-case letter, as Qt's codes
    // for Latin-1 letters equal their Unicode values, while the text sent keeps the case typed.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QWidget* target = i == 0 ? grid : QApplication::focusWidget();
        const auto key = Qt::Key(text[i].toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, target, key, QString(text[i]), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, key, QString(text[i]), Qt::NoModifier);
    }
}

// Enter, Tab and Down go to the focused editor, the clicks and the bar take the way of the mouse
// or an action, and PostFromCode saves without any event reaching the editor. The typed text has
// to be taken over or refused alike in all of them.
enum class Leave { Enter, Tab, Down, ClickOtherRow, ClickOtherControl, BarPost, PostFromCode };

// Two purchase documents with a line each; the grid shows either the documents or the lines.
struct Month {
    // Declared first and so destroyed last: the datasets below are gone before the database they
    // were opened on.
    WidgetEnv e;
    std::unique_ptr<DataSet> documents;
    std::unique_ptr<DataSet> lines;
    std::unique_ptr<DataSet> foods;

    Month()
    {
        // Rows that are referred to come first: the institution before its documents, the foods
        // and the documents before the lines.
        e.db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed')"));
        for (auto [id, name, unit] : {std::tuple{12, "Piim", "L"}, {20, "Kartul", "KG"}, {30, "Õun", "KG"}})
            e.db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"), {id, name, unit});
        // Both documents get the same date, number and sum, and both lines food 12, quantity 1 and
        // price 4. leavingACell() counts rows with exactly these values to prove that a refused
        // entry changed nothing, so a change here has to be made there too.
        for (int id : {1, 2}) {
            e.db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, summa) values (?, 1, '2026-11-02', 'A', 4)"),
                      {id});
            e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, 12, 1, 4)"), {id});
        }
        documents = e.open(QStringLiteral("select * from ost_m order by id for update"),
                           [](DataSet& d) { d.setKeyColumns({QStringLiteral("OST_M.ID")}); });
        // Ordered by master, so row 0 is the line of document 1 and row 1 that of document 2. The
        // database checks of the tests rely on this when they ask for master = 1. KAUBANIMI is a
        // subselect and is not stored in ost_d.
        lines = e.open(QStringLiteral("select master, kaup, (select nimi from kaup where kaup.id=ost_d.kaup) as kaubanimi, "
                                      "kogus, hind from ost_d order by master for update"));
        // The list the lookup picks from, sorted by name. It is only read, so the query has no
        // "for update".
        foods = e.open(QStringLiteral("select id, nimi, yhik from kaup order by nimi"),
                       [](DataSet& d) { d.setReadOnly(true); });
    }

    // The documents are asked first, and a column they lack is taken to belong to the lines: KUUP
    // gives the documents, KOGUS the lines. A misspelt name would also give the lines.
    DataSet* dataSetOf(const QString& column) const
    {
        return documents->fieldIndex(column) >= 0 ? documents.get() : lines.get();
    }
};

// A window with the grid, its update bar and one more control to click into.
struct EntryWindow {
    // The three widgets are children of the window, which deletes them; the pointers here own
    // nothing.
    explicit EntryWindow(DataSet* ds)
        : grid(new DbGrid(&window))
        , bar(new UpdateBar(&window))
        , other(new QLineEdit(&window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addWidget(grid);
        layout->addWidget(other);
        source.setDataSet(ds);
        grid->setDataSource(&source);
        bar->setDataSource(&source);
        // click() aims at a cell's place in the viewport, so the rows and columns the tests use
        // have to fit into the window.
        window.resize(700, 300);
    }

    // The tests stop if this is false: without an active window QApplication::focusWidget() is
    // null, and keys would have nowhere to go.
    bool show() { return showActive(window, grid); }

    // The index is made anew for each use, because an insert, a post or a re-read may leave a
    // stored one pointing at the wrong row.
    QModelIndex cell(int row, const QString& column) const
    {
        return grid->gridModel()->index(row, grid->gridModel()->column(column));
    }

    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // grid around it.
    void click(int row, const QString& column)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(row, column)).center());
    }

    // The text of the editor open on a cell; a null string when none is open.
    QString editorText(int row, const QString& column) const
    {
        // indexWidget() is null for a cell without an editor, and qobject_cast passes null
        // through, so a closed cell falls to the last line. A lookup column opens a combo box,
        // whose current text is what has been typed so far.
        QWidget* editor = grid->indexWidget(cell(row, column));
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            return line->text();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            return combo->currentText();
        return {};
    }

    void leave(Leave how, const QString& column)
    {
        // Taken before anything else happens: at this point it is the open editor, which the three
        // key cases send their key to.
        QWidget* focused = QApplication::focusWidget();
        switch (how) {
        case Leave::Enter:
            QTest::keyClick(focused, Qt::Key_Return);
            break;
        case Leave::Tab:
            QTest::keyClick(focused, Qt::Key_Tab);
            break;
        case Leave::Down:
            QTest::keyClick(focused, Qt::Key_Down);
            break;
        case Leave::ClickOtherRow:
            // Row 1 has to exist for this way of leaving, which is why Month has two documents and
            // two lines.
            click(1, column);
            break;
        case Leave::ClickOtherControl:
            QTest::mouseClick(other, Qt::LeftButton);
            other->setFocus(); // the offscreen platform does not always move the focus on a click
            break;
        case Leave::BarPost:
            bar->action(UpdateBar::Post)->trigger();
            break;
        case Leave::PostFromCode:
            // What closing the window or choosing another month does: the row is saved.
            try {
                // Abort is thrown when the row cannot be saved. It is swallowed here because the
                // test judges the outcome by the messages, the editor and the dataset's state.
                grid->boundDataSet()->checkBrowseMode();
            } catch (const Abort&) {
            }
            break;
        }
        // Lets queued calls and posted events run, so that the checks after leave() see the
        // settled state.
        QCoreApplication::processEvents();
    }

    // The window has to be declared before the pointers: members are initialised in this order,
    // and the widgets are built with &window as their parent.
    QWidget window;
    DataSource source;
    DbGrid* grid;
    UpdateBar* bar;
    QLineEdit* other;
};

} // namespace

// Each run of a slot, and so each row of a table, builds a Month of its own. A value stored by one
// row is therefore not there for the next.
class TestEntry : public QObject {
    Q_OBJECT

private slots:
    void leavingACell_data();
    void leavingACell();
    void typedDates_data();
    void typedDates();
    void lookupSearchesWhatItsColumnShows_data();
    void lookupSearchesWhatItsColumnShows();
    void textStopsAtTheColumnsLength();
    void storedValuesAreShownAsStored();
};

void TestEntry::leavingACell_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    // For a lookup this is the name shown in the cell; the id that goes into KAUP with it is
    // checked apart.
    QTest::addColumn<QVariant>("stored"); // invalid: refused
    QTest::addColumn<QString>("message");

    // An empty {} becomes an invalid QVariant and so marks the row as refused; the message then
    // has to be the exact text shown. "kar" is stored as Kartul because the lookup completes the
    // start of a name.
    const struct {
        const char* name;
        const char* column;
        const char* typed;
        QVariant stored;
        const char* message;
    } kinds[] = {
        {"number", "KOGUS", "2,5", 2.5, ""},
        {"number refused", "KOGUS", "5kg", {}, "„5kg“ ei ole arv."},
        {"money", "HIND", "1,23", 1.23, ""},
        {"money with more decimals",
         "HIND",
         "1,234",
         {},
         "„1,234“ on liiga täpne: veerus „HIND“ on kuni 2 kohta pärast koma."},
        {"money too large",
         "HIND",
         "10000000000000000",
         {},
         "„10000000000000000“ on liiga suur: veerus „HIND“ on kuni 13 kohta enne koma."},
        {"exponent", "KOGUS", "1e3", {}, "„1e3“ ei ole arv."},
        {"money refused", "HIND", "x5", {}, "„x5“ ei ole arv."},
        {"date", "KUUP", "24.11.2026", QDate(2026, 11, 24), ""},
        {"date refused", "KUUP", "31.02.2026", {}, "„31.02.2026“ ei ole kuupäev."},
        {"lookup", "KAUBANIMI", "kar", QStringLiteral("Kartul"), ""},
        {"lookup refused", "KAUBANIMI", "xyz", {}, "„xyz“ ei ole loendis. Valige rida loendist."},
        {"text", "NR", "ARV-2026/00012345", QStringLiteral("ARV-2026/00012345"), ""},
    };
    const struct {
        const char* name;
        Leave how;
    } ways[] = {{"Enter", Leave::Enter},
                {"Tab", Leave::Tab},
                {"Down", Leave::Down},
                {"click on another row", Leave::ClickOtherRow},
                {"click on another control", Leave::ClickOtherControl},
                {"save on the bar", Leave::BarPost},
                {"saved by closing", Leave::PostFromCode}};
    QTest::addColumn<int>("how");
    // Every kind is crossed with every way: 12 times 7 is 84, less the two lookup kinds with Down,
    // which leaves 82 rows.
    for (const auto& k : kinds)
        for (const auto& w : ways) {
            // Down in a drop-down picks the next row of the list: it does not leave the cell.
            if (w.how == Leave::Down && QByteArray(k.column) == "KAUBANIMI")
                continue;
            QTest::addRow("%s, %s", k.name, w.name)
                << QString::fromLatin1(k.column) << QString::fromUtf8(k.typed) << k.stored
                << QString::fromUtf8(k.message) << int(w.how);
        }
}

void TestEntry::leavingACell()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, message);
    QFETCH(int, how);
    Month m;
    ErrorRecorder errors;
    DataSet* ds = m.dataSetOf(column);
    EntryWindow w(ds);
    // Ties two columns of the grid to the list: choosing a name in KAUBANIMI stores that food's ID
    // in KAUP, so "kar" finds Kartul and KAUP becomes 20.
    w.grid->setLookup(QStringLiteral("KAUP"), QStringLiteral("KAUBANIMI"), m.foods.get(), QStringLiteral("ID"),
                      QStringLiteral("NIMI"));
    QVERIFY(w.show());
    // Read before the first key, as a refusal has to leave exactly this value in place.
    const QVariant before = ds->value(column);

    w.click(0, column);
    typeIntoCell(w.grid, typed);
    // Without an open editor the rest would prove nothing, as there would be no typed text to
    // store or refuse.
    QVERIFY(w.grid->indexWidget(w.cell(0, column)));
    w.leave(Leave(how), column);

    if (stored.isValid()) {
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join(u'\n')));
        const bool lookup = column == QLatin1String("KAUBANIMI");
        // The first row holds the value, whether it was saved and left already or not.
        QCOMPARE(ds->value(0, ds->fieldIndex(column)), stored);
        if (lookup)
            QCOMPARE(ds->value(0, ds->fieldIndex(QStringLiteral("KAUP"))).toInt(), 20);
        QVERIFY(w.editorText(0, column).isNull());
        // Some ways have already saved the row or moved on, others leave it being edited. Going
        // back to row 0 and ending any edit brings them all to the same point before the database
        // is asked.
        ds->moveTo(0);
        ds->checkBrowseMode();
        const QString table = ds == m.documents.get() ? QStringLiteral("ost_m where id = 1")
                                                      : QStringLiteral("ost_d where master = 1");
        // The name comes from a subselect and has no column in ost_d, so for a lookup the stored
        // code is read instead.
        const QString dbColumn = lookup ? QStringLiteral("kaup") : column;
        // A column or table name cannot be a bound parameter, so both are put into the text; they
        // come from this test alone.
        const QVariant inDb = m.e.db.scalar(QStringLiteral("select %1 from %2").arg(dbColumn, table));
        // The values are converted before they are compared, so it does not matter in which type
        // the database hands back a number or a date.
        if (lookup)
            QCOMPARE(inDb.toInt(), 20);
        else if (stored.typeId() == QMetaType::Double)
            QCOMPARE(inDb.toDouble(), stored.toDouble());
        else
            QCOMPARE(inDb.toString(), stored.toString());
        return;
    }
    // Refused: said once, the editor still open on the typed text, the row still being edited
    // and nothing stored.
    QCOMPARE(errors.messages, QStringList{message});
    // The text has to be there as typed, not cleaned up or completed, so that the clerk can
    // correct it.
    QCOMPARE(w.editorText(0, column), typed);
    // This matters most for the click on another row: the click must not move the dataset off the
    // refused one.
    QCOMPARE(ds->currentRow(), 0);
    QVERIFY(ds->isEditing());
    QCOMPARE(ds->value(column), before);
    // One line of document 1 with all its first values, and below both documents with theirs:
    // nothing of the refused text reached the tables.
    QCOMPARE(m.e.db.scalar(QStringLiteral("select count(*) from ost_d where master = 1 and kaup = 12 and kogus = 1 and hind = 4"))
                 .toInt(),
             1);
    QCOMPARE(m.e.count(QStringLiteral("select count(*) from ost_m where kuup = '2026-11-02' and nr = 'A'")), 2);
    // Esc drops the text; the cell can then be left.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The key went to whatever has the focus, so a closed editor here also shows that the focus
    // had stayed in it.
    QVERIFY(w.editorText(0, column).isNull());
}

void TestEntry::typedDates_data()
{
    QTest::addColumn<QString>("typed");
    // An invalid QDate stands for a refusal.
    QTest::addColumn<QDate>("stored");
    QTest::newRow("full date") << "24.11.2026" << QDate(2026, 11, 24);
    QTest::newRow("day and month without zeros") << "4.1.2027" << QDate(2027, 1, 4);
    // The year has to be read as 2027; QDate's own two-digit format would by default make it 1927.
    QTest::newRow("two-digit year") << "06.01.27" << QDate(2027, 1, 6);
    QTest::newRow("no such day") << "30.02.2026" << QDate();
    QTest::newRow("no date") << "homme" << QDate();
}

void TestEntry::typedDates()
{
    QFETCH(QString, typed);
    QFETCH(QDate, stored);
    Month m;
    ErrorRecorder errors;
    EntryWindow w(m.documents.get());
    QVERIFY(w.show());
    w.click(0, QStringLiteral("KUUP"));
    QTest::keyClick(w.grid, Qt::Key_Return); // opens on the stored date, all of it selected
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("02.11.2026"));
    // The typed text has to replace the stored date; without a selection it would be added to
    // "02.11.2026" and be refused for the wrong reason.
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    w.leave(Leave::Enter, QStringLiteral("KUUP"));
    if (stored.isValid()) {
        QVERIFY(errors.messages.isEmpty());
        QCOMPARE(m.documents->value(QStringLiteral("KUUP")).toDate(), stored);
    } else {
        QCOMPARE(errors.messages, QStringList{QStringLiteral("„%1“ ei ole kuupäev.").arg(typed)});
        QCOMPARE(m.documents->value(QStringLiteral("KUUP")).toDate(), QDate(2026, 11, 2));
    }
}

void TestEntry::lookupSearchesWhatItsColumnShows_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("row"); // 0: an existing line, 1: a new one
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("food"); // 0: refused
    // The four searches run on an existing line and on a new one, which makes eight rows.
    for (int row : {0, 1}) {
        const char* line = row == 0 ? "existing line" : "new line";
        QTest::addRow("%s: name from its start", line) << "KAUBANIMI" << row << "kart" << 20;
        // A lower-case "õ" has to find "Õun", so ignoring case must work outside ASCII too.
        QTest::addRow("%s: name ignoring case, Estonian letter", line) << "KAUBANIMI" << row << "õ" << 30;
        // 20 is the id of Kartul, but this column shows names, so digits find nothing. In KAUP,
        // which shows the codes, "30" below is found.
        QTest::addRow("%s: a code is no name", line) << "KAUBANIMI" << row << "20" << 0;
        QTest::addRow("%s: code", line) << "KAUP" << row << "30" << 30;
    }
}

void TestEntry::lookupSearchesWhatItsColumnShows()
{
    QFETCH(QString, column);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(int, food);
    Month m;
    ErrorRecorder errors;
    EntryWindow w(m.lines.get());
    w.grid->setLookup(QStringLiteral("KAUP"), QStringLiteral("KAUBANIMI"), m.foods.get(), QStringLiteral("ID"),
                      QStringLiteral("NIMI"));
    QVERIFY(w.show());
    if (row == 1) {
        m.lines->last();
        QTest::keyClick(w.grid, Qt::Key_Insert);
        QCOMPARE(m.lines->state(), DataSetState::Insert);
        // The new line is tied to document 1 from code, since only the food is typed in this test.
        m.lines->setValue(QStringLiteral("MASTER"), 1);
        // From here "row" is no longer the table's flag but the place where the new line really
        // is, which need not be 1.
        row = m.lines->currentRow();
    }
    w.click(row, column);
    typeIntoCell(w.grid, typed);
    w.leave(Leave::Enter, column);
    if (food == 0) {
        QCOMPARE(errors.messages, QStringList{QStringLiteral("„%1“ ei ole loendis. Valige rida loendist.").arg(typed)});
        return;
    }
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join(u'\n')));
    QCOMPARE(m.lines->value(row, m.lines->fieldIndex(QStringLiteral("KAUP"))).toInt(), food);
}

void TestEntry::textStopsAtTheColumnsLength()
{
    Month m;
    ErrorRecorder errors;
    EntryWindow w(m.documents.get());
    QVERIFY(w.show());
    w.click(0, QStringLiteral("NR"));
    const QString typed = QStringLiteral("ARV-2026/000123456789XYZ"); // 24 characters for 20
    typeIntoCell(w.grid, typed);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    // 9 characters up to the slash and 11 digits make the 20 that fit; the last digit and "XYZ"
    // were not taken while typing.
    QCOMPARE(editor->text(), typed.left(20)); // what is shown is what will be stored
    // A paste that does not fit, or that holds control characters, does not go in cut.
    editor->selectAll();
    editor->insert(typed);
    QCOMPARE(editor->text(), typed.left(20));
    editor->selectAll();
    editor->insert(QStringLiteral("A\tB\nC"));
    // The tab and the line break each become one blank, so the five characters stay five.
    QCOMPARE(editor->text(), QStringLiteral("A B C"));
    w.leave(Leave::Enter, QStringLiteral("NR"));
    QCOMPARE(m.documents->value(QStringLiteral("NR")).toString(), QStringLiteral("A B C"));
    // Whatever reaches the dataset otherwise is refused whole, naming the limit.
    try {
        // This goes past the editor and its limit, so the dataset has to check the length itself.
        // QFAIL is reached only if setValue() does not throw.
        m.documents->setValue(QStringLiteral("NR"), typed);
        QFAIL("a value longer than its column was taken");
    } catch (const fb::Error& e) {
        QCOMPARE(e.message(), QStringLiteral("„NR“ on liiga pikk: 24 märki, lubatud on kuni 20."));
    }
    // The exception above went to the caller and not to the user, and neither the typing nor the
    // pastes brought up a message.
    QVERIFY(errors.messages.isEmpty());
}

void TestEntry::storedValuesAreShownAsStored()
{
    Month m;
    EntryWindow w(m.documents.get());
    QVERIFY(w.show());
    const DbGridModel* model = w.grid->gridModel();
    // Money without a format of its own shows its two decimals.
    QCOMPARE(model->data(w.cell(0, QStringLiteral("SUMMA"))).toString(), QStringLiteral("4,00"));
    // Typed text with more decimals than the column keeps is refused; a computed value is
    // rounded at once, as it will be stored.
    QVERIFY_THROWS_EXCEPTION(fb::Error, m.documents->setValue(QStringLiteral("SUMMA"), QStringLiteral("1,235")));
    // The refused text left the first value in place. The same number passed as a double is
    // accepted just below and becomes 1.24: the type of the argument decides between refusing and
    // rounding.
    QCOMPARE(m.documents->value(QStringLiteral("SUMMA")).toDouble(), 4.0);
    m.documents->setValue(QStringLiteral("SUMMA"), 1.235);
    QCOMPARE(m.documents->value(QStringLiteral("SUMMA")).toDouble(), 1.24);
    m.documents->setValue(QStringLiteral("SUMMA"), -0.001);
    // The value rounds to zero and has to be drawn without a minus sign.
    QCOMPARE(model->data(w.cell(0, QStringLiteral("SUMMA"))).toString(), QStringLiteral("0,00"));
}

// Gives this file a main() of its own, so it is built as a separate test program; the .moc include
// again serves the Q_OBJECT class defined above.
QTEST_MAIN(TestEntry)
#include "tst_entry.moc"

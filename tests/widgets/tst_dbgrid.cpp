// The data-aware grid driven with mouse and keyboard: in-place editors, moving and posting,
// Esc, Insert and Ctrl+Delete, and refusals.

#include "platform/dataset/Abort.h"
#include "platform/fb/DatabaseError.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/LookupComboBox.h"
#include "tests/widgets/WidgetEnv.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// By id the rows are Piim, Kartul, Sool, but by name Kartul, Piim, Sool. The grid tests count rows
// in the first order, the lookup test steps through its list in the second.
void addFoods(TestDatabase& db)
{
    for (auto [id, name, unit] : {std::tuple{12, "Piim", "L"}, {20, "Kartul", "KG"}, {30, "Sool", "KG"}})
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"), {id, name, unit});
}

// A window holding one grid on one dataset, active, so that the keyboard reaches its editors.
class GridWindow {
public:
    // The grid is a child of the window, which deletes it. The dataset belongs to the caller and
    // must be opened before this object, so that it outlives it.
    explicit GridWindow(DataSet* ds)
        : grid(new DbGrid(&window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        source.setDataSet(ds);
        grid->setDataSource(&source);
        // Clicks are aimed at the middle of cells, so the window has to be large enough for the
        // cells used to be in view.
        window.resize(640, 300);
    }

    // The grid itself gets the focus, so the first key of a test goes to the current cell.
    bool show() { return showActive(window, grid); }

    // Finds the column by field name through the grid's model, so the tests hold whatever place
    // the column has.
    QModelIndex cell(int row, const char* column) const
    {
        const DbGridModel* m = grid->gridModel();
        return m->index(row, m->column(QString::fromLatin1(column)));
    }

    void click(int row, const char* column)
    {
        // Cells are not widgets. The viewport receives the mouse in a Qt item view, and the cell's
        // rectangle is in its coordinates.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(row, column)).center());
    }

    // The first key opens the editor of the current cell; the rest go to that editor.
    QWidget* type(const QString& text)
    {
        // The editor does not exist before this key, so it can be asked for only afterwards, as
        // the widget that has taken the focus. Typing "25" sends "2" to the grid and "5" to the
        // editor.
        QTest::keyClicks(grid, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        QTest::keyClicks(editor, text.mid(1));
        return editor;
    }

    // Enter writes the cell once the event loop has run (Qt commits an editor queued).
    static void enter(QWidget* editor)
    {
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Declared before the grid, whose constructor needs it as parent.
    QWidget window;
    DataSource source;
    DbGrid* grid;
};

} // namespace

// A change passes through three places here: the open editor, the dataset's row and the table. The
// tests check at each key which of them has it. Most of them also record errors, to show that a
// message came when it should or that none came at all.
class TestDbGrid : public QObject {
    Q_OBJECT

private slots:
    void editingACellAndLeavingTheRowPosts();
    void escapeDropsTheCellThenTheRow();
    void insertAndCtrlDeleteKeys();
    void refusedPostKeepsTheGridOnTheRow_data();
    void refusedPostKeepsTheGridOnTheRow();
    void checkBoxStoresOneAndZero();
    void lookupWritesKeyAndName();
    void numberEditor_data();
    void numberEditor();
    void dateEditorWithCalendar();
    void lineEntryMovesOnWithEnter();
};

// Edits two cells of row 0 and shows that they reach the table together, and only when the row is
// left.
void TestDbGrid::editingACellAndLeavingTheRowPosts()
{
    WidgetEnv e;
    addFoods(e.db);
    ErrorRecorder errors;
    auto ds = e.open(QStringLiteral("select * from kaup order by id for update"),
                     [](DataSet& d) { d.columnSettings(QStringLiteral("YHIK")).upperCase = true; });
    GridWindow w(ds.get());
    QVERIFY(w.show());
    // The column's name is put into the text of the statement, because a parameter can stand for a
    // value but not for a name.
    const auto stored = [&](const char* column) {
        return e.db.scalar(QStringLiteral("select %1 from kaup where id = 12").arg(QLatin1String(column))).toString();
    };

    QCOMPARE(w.grid->rowHeight(0), 17);
    w.click(0, "NIMI");
    QWidget* editor = w.type(QStringLiteral("Kohupiim"));
    QVERIFY(qobject_cast<QLineEdit*>(editor));
    QCOMPARE(ds->state(), DataSetState::Edit); // the row is in editing as soon as its editor opens
    GridWindow::enter(editor);
    QCOMPARE(ds->value(QStringLiteral("NIMI")).toString(), QStringLiteral("Kohupiim"));
    // No widget on the cell means that Enter has closed the editor.
    QCOMPARE(w.grid->indexWidget(w.cell(0, "NIMI")), nullptr);

    // The unit is the column to the right of the name, and the grid has the keys again after the
    // editor closed.
    QTest::keyClick(w.grid, Qt::Key_Right);
    GridWindow::enter(w.type(QStringLiteral("tk")));
    QCOMPARE(ds->value(QStringLiteral("YHIK")).toString(), QStringLiteral("TK"));
    QCOMPARE(stored("nimi"), QStringLiteral("Piim")); // nothing is written while the row is edited

    // Leaving the row by the keyboard posts it, so both cells are now in the table.
    QTest::keyClick(w.grid, Qt::Key_Down);
    QCOMPARE(ds->currentRow(), 1);
    QCOMPARE(ds->state(), DataSetState::Browse);
    QCOMPARE(stored("nimi"), QStringLiteral("Kohupiim"));
    QCOMPARE(stored("yhik"), QStringLiteral("TK"));

    ds->last(); // and the grid follows the dataset
    QCOMPARE(w.grid->currentIndex().row(), 2);
    // A move made by the dataset changes the grid's row but keeps its column, here the unit.
    QCOMPARE(w.grid->currentIndex().column(), w.cell(0, "YHIK").column());
    QVERIFY(errors.messages.isEmpty());
}

// Esc works in two steps: in an open editor it drops only the typed text, and in the grid it
// cancels the whole row.
void TestDbGrid::escapeDropsTheCellThenTheRow()
{
    WidgetEnv e;
    addFoods(e.db);
    auto ds = e.open(QStringLiteral("select * from kaup order by id for update"));
    GridWindow w(ds.get());
    QVERIFY(w.show());

    w.click(0, "NIMI");
    QWidget* editor = w.type(QStringLiteral("Kohupiim"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(w.grid->indexWidget(w.cell(0, "NIMI")), nullptr);
    QCOMPARE(ds->value(QStringLiteral("NIMI")).toString(), QStringLiteral("Piim"));
    // The first Esc closed the editor without writing, but the edit begun by opening it is still
    // on, so a second Esc is needed.
    QCOMPARE(ds->state(), DataSetState::Edit);
    QTest::keyClick(w.grid, Qt::Key_Escape);
    QCOMPARE(ds->state(), DataSetState::Browse);

    // A cell already written is undone with its row.
    GridWindow::enter(w.type(QStringLiteral("Kohupiim")));
    // Enter has moved the text into the row, where the editor can no longer drop it.
    QCOMPARE(ds->value(QStringLiteral("NIMI")).toString(), QStringLiteral("Kohupiim"));
    QTest::keyClick(w.grid, Qt::Key_Escape);
    QCOMPARE(ds->state(), DataSetState::Browse);
    // Read through the grid's model, to show that the cell displays the old name again.
    QCOMPARE(w.cell(0, "NIMI").data().toString(), QStringLiteral("Piim"));
    // Moving on would post a row still in editing. That the table keeps Piim shows nothing was
    // left to write.
    QTest::keyClick(w.grid, Qt::Key_Down);
    QCOMPARE(e.db.scalar(QStringLiteral("select nimi from kaup where id = 12")).toString(), QStringLiteral("Piim"));
}

// Adds a row with the keys, fills and stores it, deletes it again, and then gives up untouched new
// rows in two ways.
void TestDbGrid::insertAndCtrlDeleteKeys()
{
    WidgetEnv e;
    addFoods(e.db);
    ErrorRecorder errors;
    auto ds = e.open(QStringLiteral("select * from kaup order by id for update"));
    GridWindow w(ds.get());
    QVERIFY(w.show());

    // Row 1 is Kartul, and the new row is going to take its place.
    w.click(1, "ID");
    QTest::keyClick(w.grid, Qt::Key_Insert);
    QCOMPARE(ds->state(), DataSetState::Insert);
    // The new row stands at the current position and the old ones move down: it is row 1 of now
    // four, with Kartul at row 2.
    QCOMPARE(ds->currentRow(), 1);
    QCOMPARE(w.grid->currentIndex().row(), 1);
    QCOMPARE(w.grid->gridModel()->rowCount(), 4);
    // Enter writes the key and leaves the grid on the same cell, which is why Right is pressed
    // before the name is typed.
    GridWindow::enter(w.type(QStringLiteral("25")));
    QTest::keyClick(w.grid, Qt::Key_Right);
    GridWindow::enter(w.type(QStringLiteral("Kapsas")));
    // Going up leaves the new row and posts it, as going down does with an edited one.
    QTest::keyClick(w.grid, Qt::Key_Up);
    QCOMPARE(ds->state(), DataSetState::Browse);
    QCOMPARE(e.db.scalar(QStringLiteral("select nimi from kaup where id = 25")).toString(), QStringLiteral("Kapsas"));

    // The stored row keeps the place it was inserted at, so one step down from Piim is food 25.
    QTest::keyClick(w.grid, Qt::Key_Down);
    QCOMPARE(ds->value(QStringLiteral("ID")).toInt(), 25);
    // The row is gone from the table right after the key, without a post.
    QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(e.db.scalar(QStringLiteral("select count(*) from kaup where id = 25")).toInt(), 0);
    QCOMPARE(w.grid->gridModel()->rowCount(), 3);
    QCOMPARE(w.grid->currentIndex().row(), ds->currentRow());

    // An untouched new row disappears when Esc is pressed, or when another row is clicked: the
    // grid then lands on the row clicked, although the rows below the new one move up.
    QTest::keyClick(w.grid, Qt::Key_Insert);
    // Nothing was typed, so one Esc takes the new row out of the grid and the dataset is browsing
    // again.
    QTest::keyClick(w.grid, Qt::Key_Escape);
    QCOMPARE(w.grid->gridModel()->rowCount(), 3);
    QCOMPARE(ds->state(), DataSetState::Browse);
    w.click(0, "NIMI");
    QTest::keyClick(w.grid, Qt::Key_Insert);
    // The new row is row 0 now and has pushed Piim down to row 1, where the next click is aimed.
    QCOMPARE(w.cell(1, "NIMI").data().toString(), QStringLiteral("Piim"));
    w.click(1, "NIMI");
    QCOMPARE(ds->value(QStringLiteral("NIMI")).toString(), QStringLiteral("Piim"));
    // The click on row 1 made the untouched row 0 disappear, and Piim moved up with the rest. The
    // grid must therefore be on row 0, which is Piim, and not on row 1, which would now be Kartul.
    QCOMPARE(w.grid->currentIndex().row(), 0);
    QCOMPARE(w.grid->gridModel()->rowCount(), 3);
    QVERIFY(errors.messages.isEmpty());
}

// Both rows refuse the post and differ only in what the user sees: an Abort passes without a
// message, a database error is shown.
void TestDbGrid::refusedPostKeepsTheGridOnTheRow_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("rule's own refusal") << true << QStringList();
    // The text stands twice because the test tries to leave the row twice, and each try is
    // refused. The full stop is added when the error is shown; the one thrown has none.
    QTest::newRow("database error") << false << QStringList{"Nimi on liiga lühike.", "Nimi on liiga lühike."};
}

void TestDbGrid::refusedPostKeepsTheGridOnTheRow()
{
    QFETCH(bool, silent);
    QFETCH(QStringList, shown);
    WidgetEnv e;
    addFoods(e.db);
    ErrorRecorder errors;
    auto ds = e.open(QStringLiteral("select * from kaup order by id for update"));
    // Throws whichever way the post is started, so the row cannot be stored in this test at all.
    ds->beforePost = [silent](DataSet&) {
        if (silent)
            throw Abort();
        throw fb::Error(QStringLiteral("Nimi on liiga lühike"));
    };
    GridWindow w(ds.get());
    QVERIFY(w.show());

    w.click(0, "NIMI");
    // Enter writes the "X" into the row without trouble, since the rule is asked only at the post.
    GridWindow::enter(w.type(QStringLiteral("X")));
    QTest::keyClick(w.grid, Qt::Key_Down); // by the keyboard
    w.click(2, "NIMI");                    // and by the mouse
    // After both tries the dataset and the grid are still on row 0 and agree with each other, with
    // the edit going on.
    QCOMPARE(ds->currentRow(), 0);
    QCOMPARE(w.grid->currentIndex().row(), 0);
    QCOMPARE(ds->state(), DataSetState::Edit);
    // The refused value stays in the row for the user to correct, while the table below still has
    // the old one.
    QCOMPARE(ds->value(QStringLiteral("NIMI")).toString(), QStringLiteral("X"));
    QCOMPARE(errors.messages, shown);
    QCOMPARE(e.db.scalar(QStringLiteral("select nimi from kaup where id = 12")).toString(), QStringLiteral("Piim"));
}

// Switches a day's flag on with the mouse and off with the space bar, storing it each time by
// leaving the row.
void TestDbGrid::checkBoxStoresOneAndZero()
{
    WidgetEnv e;
    e.db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed')"));
    e.db.exec(QStringLiteral("insert into laps (id, asutusid, nimi) values (5, 1, 'Mari')"));
    // Two days, so that there is another row to move to and so post the first. L begins as 1 and
    // the other flags as 0.
    for (const char* day : {"2024-03-04", "2024-03-05"})
        e.db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (5, ?, 0, 1, 0, 0)"),
                  {QDate::fromString(QString::fromLatin1(day), Qt::ISODate)});
    auto ds = e.open(QStringLiteral("select * from soogipaevad order by kuup for update"), [](DataSet& d) {
        // The four fields hold plain numbers, and this setting is what makes the grid show them as
        // check boxes.
        for (const char* c : {"H", "L", "O", "U"})
            d.columnSettings(QString::fromLatin1(c)).checkBox = true;
    });
    GridWindow w(ds.get());
    QVERIFY(w.show());
    const auto stored = [&] {
        return e.db.scalar(QStringLiteral("select h from soogipaevad where kuup = '2024-03-04'")).toInt();
    };

    // One click both moves to the cell and switches it, with no editor to open or close.
    w.click(0, "H");
    QCOMPARE(ds->value(QStringLiteral("H")), QVariant(1));
    QCOMPARE(w.cell(0, "H").data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::keyClick(w.grid, Qt::Key_Down);
    QCOMPARE(stored(), 1);

    QTest::keyClick(w.grid, Qt::Key_Up);
    // The space bar does to the current cell what the mouse did, taking the 1 back to 0.
    QTest::keyClick(w.grid, Qt::Key_Space);
    QCOMPARE(ds->value(QStringLiteral("H")), QVariant(0));
    QCOMPARE(ds->state(), DataSetState::Edit);
    QTest::keyClick(w.grid, Qt::Key_Down);
    QCOMPARE(stored(), 0);
    // L was 1 from the start and must still be: switching H has left its neighbour alone.
    QCOMPARE(e.db.scalar(QStringLiteral("select l from soogipaevad where kuup = '2024-03-04'")).toInt(), 1);
}

// Opens the list on the name column and expects the choice to change the key as well, since the
// key is what the table keeps.
void TestDbGrid::lookupWritesKeyAndName()
{
    WidgetEnv e;
    addFoods(e.db);
    e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (1, 12, 2, 1.5)"));
    // The name comes from a subselect, so only the key can be saved in ost_d. The grid sets both
    // fields for the line to look right at once.
    auto lines = e.open(QStringLiteral("select master, kaup, (select nimi from kaup where kaup.id=ost_d.kaup) as kaubanimi, "
                                       "kogus, hind from ost_d order by master, kaup for update"));
    // Ordered by name, as the list is to be shown. Its three columns are the ones counted in the
    // drop-down below.
    auto foods = e.open(QStringLiteral("select id, nimi, yhik from kaup order by nimi"),
                        [](DataSet& d) { d.setReadOnly(true); });
    GridWindow w(lines.get());
    w.grid->setLookup(QStringLiteral("KAUP"), QStringLiteral("KAUBANIMI"), foods.get(), QStringLiteral("ID"),
                      QStringLiteral("NIMI"));
    QVERIFY(w.show());

    w.click(0, "KAUBANIMI");
    // Return opens the editor with the present value, whereas a typed character would start with
    // that character.
    QTest::keyClick(w.grid, Qt::Key_Return);
    auto* combo = qobject_cast<LookupComboBox*>(QApplication::focusWidget());
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QStringLiteral("Piim"));
    QCOMPARE(combo->model()->columnCount(), 3); // the drop-down shows the foodstuff's columns
    // The list runs Kartul, Piim, Sool, so one step down from Piim is Sool with the key 30. In the
    // grid the choice is written by the Enter that follows.
    QTest::keyClick(combo, Qt::Key_Down);
    GridWindow::enter(combo);
    QCOMPARE(lines->value(QStringLiteral("KAUP")).toInt(), 30);
    QCOMPARE(lines->value(QStringLiteral("KAUBANIMI")).toString(), QStringLiteral("Sool"));
    lines->post();
    QCOMPARE(e.db.scalar(QStringLiteral("select kaup from ost_d")).toInt(), 30);
}

// Each row has the text typed, the quantity the dataset must then hold, and the messages expected.
void TestDbGrid::numberEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QStringList>("shown");
    // Comma and full stop are both taken as the decimal mark and give the same 2.5.
    QTest::newRow("decimal comma") << "2,5" << 2.5 << QStringList();
    QTest::newRow("decimal full stop") << "2.5" << 2.5 << QStringList();
    // The quantity stays at the 1.0 it was inserted with, as the text is refused.
    QTest::newRow("no number") << "abc" << 1.0 << QStringList{"„abc“ ei ole arv."};
}

// The cases with a number end after the common checks; the refused text goes on to show that the
// editor keeps it.
void TestDbGrid::numberEditor()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QStringList, shown);
    WidgetEnv e;
    e.db.exec(QStringLiteral("insert into laoseis (asutusid, kaup, kogus, hind) values (1, 12, 1, 3)"));
    // A second row is needed, or Down would have nowhere to go and staying on row 0 would prove
    // nothing.
    e.db.exec(QStringLiteral("insert into laoseis (asutusid, kaup, kogus, hind) values (1, 13, 4, 3)"));
    ErrorRecorder errors;
    auto ds = e.open(QStringLiteral("select * from laoseis order by kaup for update"));
    GridWindow w(ds.get());
    QVERIFY(w.show());

    w.click(0, "KOGUS");
    QWidget* editor = w.type(typed);
    GridWindow::enter(editor);
    QCOMPARE(ds->value(QStringLiteral("KOGUS")).toDouble(), stored);
    QCOMPARE(errors.messages, shown);
    // Holds for every case: a good number is written to the row but not posted, and a bad one
    // leaves the edit open.
    QCOMPARE(ds->state(), DataSetState::Edit);
    if (shown.isEmpty())
        return;
    // Refused: the editor stays open with the text, and the row cannot be left by the keyboard.
    QCOMPARE(w.grid->indexWidget(w.cell(0, "KOGUS")), editor);
    // It is still the same editor with the same text, so the user can correct it in place.
    QCOMPARE(static_cast<QLineEdit*>(editor)->text(), typed);
    // Down tries to write the cell before it leaves the row. The text is refused a second time,
    // which accounts for two messages and for the row staying at 0.
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(ds->currentRow(), 0);
    QCOMPARE(errors.messages.size(), 2);
    QCOMPARE(e.db.scalar(QStringLiteral("select kogus from laoseis where kaup = 12")).toDouble(), 1.0);
}

// Picks a day from the calendar that belongs to the cell's editor and follows it into the table.
void TestDbGrid::dateEditorWithCalendar()
{
    WidgetEnv e;
    e.db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed')"));
    e.db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr) values (1, 1, '2024-03-01', 'A1')"));
    auto ds = e.open(QStringLiteral("select * from ost_m for update"));
    GridWindow w(ds.get());
    QVERIFY(w.show());

    w.click(0, "KUUP");
    // Opens the editor with the stored date in it; typing a character would replace the date.
    QTest::keyClick(w.grid, Qt::Key_Return);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("01.03.2024"));
    // Alt+Down opens the calendar on the date shown; the day picked goes into the editor.
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    // The calendar is created under the editor, so it is looked for among the editor's children.
    auto* calendar = editor->findChild<QCalendarWidget*>();
    QVERIFY(calendar);
    QVERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 1));
    // Stands in for the user picking a day. Only the editor's text changes, and the row gets the
    // date with the Enter below.
    emit calendar->activated(QDate(2024, 3, 2));
    QCOMPARE(editor->text(), QStringLiteral("02.03.2024"));
    GridWindow::enter(editor);
    QCOMPARE(ds->value(QStringLiteral("KUUP")), QVariant(QDate(2024, 3, 2)));
    ds->post();
    QCOMPARE(e.db.scalar(QStringLiteral("select kuup from ost_m")).toDate(), QDate(2024, 3, 2));
}

// Follows Enter along the first line, on to the second, and into a new one after the last. The
// order of cells is KAUP, KAUBANIMI, YHIK, KOGUS, HIND, and YHIK is passed over because it is
// calculated.
void TestDbGrid::lineEntryMovesOnWithEnter()
{
    WidgetEnv e;
    addFoods(e.db);
    for (int food : {12, 20})
        e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (1, ?, 1, 1)"), {food});
    ErrorRecorder errors;
    auto lines = e.open(QStringLiteral("select kaup, (select nimi from kaup where kaup.id=ost_d.kaup) as kaubanimi, "
                                       "kogus, hind from ost_d order by kaup for update"),
                        [](DataSet& d) {
                            // The column is not in the query. It is there to be skipped by Enter
                            // and to be placed among the real ones.
                            d.addCalculatedColumn(QStringLiteral("YHIK"), 10);
                            // Gives the same text for every row, since only the place of the
                            // column matters here.
                            d.calculateField = [](DataSet&, int, const Field&) { return QVariant(QStringLiteral("kg")); };
                        });
    GridWindow w(lines.get());
    w.grid->setLineEntry(true);
    // Only three columns are named. The two left out, KOGUS and HIND, come after them in the order
    // of the query.
    w.grid->setColumnOrder({QStringLiteral("KAUP"), QStringLiteral("KAUBANIMI"), QStringLiteral("YHIK")});
    QVERIFY(w.show());
    QStringList headers;
    for (int c = 0; c < w.grid->model()->columnCount(); ++c)
        headers << w.grid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"KAUP", "KAUBANIMI", "YHIK", "KOGUS", "HIND"}));
    // Names the current cell by its field, so the checks below do not depend on column numbers.
    const auto at = [&] { return w.grid->gridModel()->field(w.grid->currentIndex().column())->name; };
    // Sends Return to whichever widget has the focus, the grid or an editor open in it, because
    // line entry can leave either one. GridWindow::enter needs to be handed the editor.
    const auto enter = [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };

    // Enter goes from cell to cell, past the calculated one, writing what was typed.
    w.click(0, "KAUP");
    enter();
    QCOMPARE(at(), QStringLiteral("KAUBANIMI"));
    enter();
    // From KAUBANIMI straight to KOGUS, past YHIK.
    QCOMPARE(at(), QStringLiteral("KOGUS"));
    w.type(QStringLiteral("3"));
    enter();
    QCOMPARE(at(), QStringLiteral("HIND"));
    // The Enter that moved on to HIND has also written the 3 into the line.
    QCOMPARE(lines->value(QStringLiteral("KOGUS")).toDouble(), 3.0);
    // Past the row's end: the next row from its first cell, the row before saved.
    enter();
    // HIND is the last cell, so Enter went to the next line.
    QCOMPARE(lines->currentRow(), 1);
    QCOMPARE(at(), QStringLiteral("KAUP"));
    QCOMPARE(e.db.scalar(QStringLiteral("select kogus from ost_d where kaup = 12")).toDouble(), 3.0);
    // After the last row a new one; an untouched new one is not followed by another.
    for (int i = 0; i < 4; ++i)
        enter();
    // Four Enters from KAUP of the second line go to KAUBANIMI, KOGUS and HIND and then past the
    // end. There is no third line, so one is inserted.
    QCOMPARE(lines->state(), DataSetState::Insert);
    QCOMPARE(lines->rowCount(), 3);
    QCOMPARE(at(), QStringLiteral("KAUP"));
    for (int i = 0; i < 4; ++i)
        enter();
    // Four more Enters reach the end of the new line with nothing typed. There are still three
    // lines, or holding Enter down would go on adding empty ones.
    QCOMPARE(lines->rowCount(), 3);
    QCOMPARE(lines->state(), DataSetState::Insert);

    // A row inserted anywhere starts on its first cell.
    QTest::keyClick(w.grid, Qt::Key_Escape);
    // Starts from the last column on purpose, to show that the new line does not keep it.
    w.click(0, "HIND");
    QTest::keyClick(w.grid, Qt::Key_Insert);
    QCOMPARE(lines->state(), DataSetState::Insert);
    // The line is inserted at the current row, here row 0, and the grid goes to its first cell.
    QCOMPARE(w.grid->currentIndex().row(), 0);
    QCOMPARE(at(), QStringLiteral("KAUP"));
    QVERIFY(errors.messages.isEmpty());
}

QTEST_MAIN(TestDbGrid)
#include "tst_dbgrid.moc"

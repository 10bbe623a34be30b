// The navigation, update and search bars: which buttons the dataset's state enables, and what
// a click does to the dataset and to text still being typed in a control.

#include "platform/dataset/Abort.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/SearchDialog.h"
#include "platform/widgets/UpdateBar.h"
#include "tests/widgets/WidgetEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using SetUp = std::function<void(DataSet&)>;
// The test tables keep these functions as column values, and addColumn and QFETCH can carry a type
// only once it is known to Qt's meta-type system.
Q_DECLARE_METATYPE(SetUp)

namespace {

// The ids rise while the names fall in the alphabet: by id the rows are Piim, Kartul, Kapsas, by
// name exactly the reverse. A search for "ka" finds two of them and one for "Piim" finds one. The
// tests below count on all of this, so a new row here changes their expected lists.
void addFoods(TestDatabase& db)
{
    // The first element spells out the pair type, and the braced ones after it take theirs from
    // it.
    for (auto [id, name] : {std::pair{12, "Piim"}, {20, "Kartul"}, {30, "Kapsas"}})
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, 'kg')"), {id, name});
}

// The fixed order lets tests speak of rows by number: row 0 is 12 Piim, row 1 is 20 Kartul, row 2
// is 30 Kapsas.
const QString kFoods = QStringLiteral("select * from kaup order by id for update");

// The three bars, a line edit and a grid on one data source, as a register window has them.
class BarWindow {
public:
    // The controls share one source, so an action through one of them is seen by the others. The
    // dataset belongs to the caller and must outlive this object, hence the tests open it first.
    explicit BarWindow(DataSet* ds)
    {
        auto* layout = new QVBoxLayout(&window);
        // The list type is written out because the pointers are of different classes, from which
        // no common element type can be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{navigation, update, search, edit, grid})
            layout->addWidget(w);
        source.setDataSet(ds);
        navigation->setDataSource(&source);
        update->setDataSource(&source);
        search->setDataSource(&source);
        edit->setDataSource(&source);
        edit->setColumn(QStringLiteral("NIMI"));
        grid->setDataSource(&source);
    }

    // Sets no focus, unlike showActive: a test that types puts the focus on the control it wants.
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // Walks the bar's Button enumeration through its meta-object and returns the names of the
    // enabled buttons. They come in the order of the enumeration, not of the screen, so expected
    // lists must be written in that order as well.
    template <typename Bar>
    static QStringList enabled(const Bar& bar)
    {
        const QMetaEnum buttons = QMetaEnum::fromType<typename Bar::Button>();
        QStringList names;
        for (int i = 0; i < buttons.keyCount(); ++i) {
            if (bar.action(typename Bar::Button(buttons.value(i)))->isEnabled())
                names << QString::fromLatin1(buttons.key(i));
        }
        return names;
    }

    // Clicks the real tool button instead of triggering its action, so that whatever a click does
    // to the keyboard focus happens here too. A disabled button swallows the click.
    template <typename Bar>
    static void click(Bar* bar, typename Bar::Button button)
    {
        QTest::mouseClick(bar->widgetForAction(bar->action(button)), Qt::LeftButton);
    }

    // Members are destroyed in reverse order: the window goes first and takes its child controls
    // with it, while the source they point to still exists. The window must also stand before the
    // controls, whose initialisers use it as parent.
    DataSource source;
    QWidget window;
    NavigationBar* navigation = new NavigationBar(&window);
    UpdateBar* update = new UpdateBar(&window);
    SearchBar* search = new SearchBar(&window);
    DbEdit* edit = new DbEdit(&window);
    DbGrid* grid = new DbGrid(&window);
};

// Reads the name of every row by row number, so the current row stays where the test left it.
QStringList names(const DataSet& ds)
{
    QStringList result;
    for (int r = 0; r < ds.rowCount(); ++r)
        result << ds.value(r, ds.fieldIndex(QStringLiteral("NIMI"))).toString();
    return result;
}

} // namespace

// Qt Test runs each private slot as a test, and one ending in _data supplies the rows for its
// namesake. Every test builds its own WidgetEnv and fills it itself, so none relies on what
// another has written.
class TestDataBars : public QObject {
    Q_OBJECT

private slots:
    void updateButtonsFollowTheState_data();
    void updateButtonsFollowTheState();
    void navigationButtonsFollowThePosition_data();
    void navigationButtonsFollowThePosition();
    void barsWriteWhatIsBeingTyped_data();
    void barsWriteWhatIsBeingTyped();
    void afterActionOnlyForDoneActions();
    void searchBarOrdersSearchesAndClears();
};

// A row gives one function to run while the dataset is being opened, one to run when the bars are
// already attached, and the buttons that must then be enabled. Settings such as read-only go into
// the first, changes of state into the second.
void TestDataBars::updateButtonsFollowTheState_data()
{
    QTest::addColumn<SetUp>("beforeOpen");
    QTest::addColumn<SetUp>("afterOpen");
    QTest::addColumn<QStringList>("enabled");

    const SetUp none = [](DataSet&) {};
    QTest::newRow("browsing") << none << none << QStringList{"Edit", "Insert", "Delete", "Refresh"};
    QTest::newRow("editing") << none << SetUp([](DataSet& d) { d.edit(); })
                             << QStringList{"Insert", "Delete", "Post", "Cancel", "Refresh"};
    // Delete is off as well as Edit: the new row is not stored yet, and Cancel is the way to be
    // rid of it.
    QTest::newRow("inserting") << none << SetUp([](DataSet& d) { d.insert(); })
                               << QStringList{"Insert", "Post", "Cancel", "Refresh"};
    // With two-step delete on, deleteRow only marks the row. It then waits for Post or Cancel,
    // just like an edited one, and offers neither Edit nor a second Delete.
    QTest::newRow("marked for deletion") << SetUp([](DataSet& d) { d.setTwoStepDelete(true); })
                                         << SetUp([](DataSet& d) { d.deleteRow(); })
                                         << QStringList{"Insert", "Post", "Cancel", "Refresh"};
    // None of the three names has an X in it, so the search leaves no current row to edit or
    // delete, while a new one can still be inserted.
    QTest::newRow("no rows") << none
                             << SetUp([](DataSet& d) { d.setSearchCriteria({{QStringLiteral("NIMI"), QStringLiteral("X")}}); })
                             << QStringList{"Insert", "Refresh"};
    // Barring inserts and deletes leaves Edit on. The read-only case below takes that away too and
    // leaves Refresh alone.
    QTest::newRow("inserts and deletes barred")
        << SetUp([](DataSet& d) {
               d.setInsertAllowed(false);
               d.setDeleteAllowed(false);
           })
        << none << QStringList{"Edit", "Refresh"};
    QTest::newRow("read-only") << SetUp([](DataSet& d) { d.setReadOnly(true); }) << none << QStringList{"Refresh"};
    // On a closed dataset even Refresh is off.
    QTest::newRow("closed") << none << SetUp([](DataSet& d) { d.close(); }) << QStringList();
}

void TestDataBars::updateButtonsFollowTheState()
{
    QFETCH(SetUp, beforeOpen);
    QFETCH(SetUp, afterOpen);
    QFETCH(QStringList, enabled);
    WidgetEnv e;
    addFoods(e.db);
    auto ds = e.open(kFoods, beforeOpen);
    BarWindow w(ds.get());
    // Runs after the bars are attached, so they have to react to the change and not merely read
    // the state when they are connected.
    afterOpen(*ds);
    QCOMPARE(BarWindow::enabled(*w.update), enabled);
}

// Each row moves in the three foods, or narrows them, and lists the buttons that can still lead
// somewhere.
void TestDataBars::navigationButtonsFollowThePosition_data()
{
    QTest::addColumn<SetUp>("move");
    QTest::addColumn<QStringList>("enabled");

    QTest::newRow("first row") << SetUp([](DataSet& d) { d.first(); }) << QStringList{"Next", "Last"};
    QTest::newRow("middle row") << SetUp([](DataSet& d) { d.moveTo(1); })
                                << QStringList{"First", "Prior", "Next", "Last"};
    // The dataset is taken to row 2 and then told to go further. Next and Last must go off once
    // there is nothing beyond.
    QTest::newRow("past the last row") << SetUp([](DataSet& d) {
        d.last();
        d.next();
    }) << QStringList{"First", "Prior"};
    // One step back from row 2 is row 1, which has a neighbour on both sides, so all four buttons
    // are on again.
    QTest::newRow("back from the last row") << SetUp([](DataSet& d) {
        d.last();
        d.prior();
    }) << QStringList{"First", "Prior", "Next", "Last"};
    // Only one name matches, so the row is first and last at once and no button has a target.
    QTest::newRow("one row") << SetUp([](DataSet& d) { d.setSearchCriteria({{QStringLiteral("NIMI"), QStringLiteral("Piim")}}); })
                             << QStringList();
    QTest::newRow("closed") << SetUp([](DataSet& d) { d.close(); }) << QStringList();
}

void TestDataBars::navigationButtonsFollowThePosition()
{
    QFETCH(SetUp, move);
    QFETCH(QStringList, enabled);
    WidgetEnv e;
    addFoods(e.db);
    auto ds = e.open(kFoods);
    BarWindow w(ds.get());
    // Moves only now, with the bar attached, so that the bar must follow the dataset.
    move(*ds);
    QCOMPARE(BarWindow::enabled(*w.navigation), enabled);
}

// The buttons take no focus, so the text typed into the focused control is still there when a
// button is clicked: post and move write it, cancel drops it.
void TestDataBars::barsWriteWhatIsBeingTyped_data()
{
    // The same steps run twice, once through the line edit and once through the grid's in-place
    // editor, because both hold text that the dataset does not have yet.
    QTest::addColumn<bool>("inGrid");
    QTest::newRow("line edit") << false;
    QTest::newRow("grid editor") << true;
}

// Changes row 0 three times and ends each change with a different button: Post stores Kohupiim,
// Cancel drops Lehmapiim, and Next stores Lehmapiim on its way to row 1. The steps build on each
// other, so their order matters.
void TestDataBars::barsWriteWhatIsBeingTyped()
{
    QFETCH(bool, inGrid);
    WidgetEnv e;
    addFoods(e.db);
    ErrorRecorder errors;
    auto ds = e.open(kFoods);
    BarWindow w(ds.get());
    QVERIFY(w.show());
    // Asks the table itself, not the dataset, so that a value merely held in the edited row does
    // not pass for a stored one.
    const auto stored = [&](int id) {
        return e.db.scalar(QStringLiteral("select nimi from kaup where id = ?"), {id}).toString();
    };
    // Types into the line edit, or into a grid editor opened on the name column.
    const auto type = [&](const QString& text) -> QWidget* {
        if (!inGrid) {
            w.edit->setFocus();
            // Without the selection the keys would be added to the name already there.
            w.edit->selectAll();
            QTest::keyClicks(w.edit, text);
            return w.edit;
        }
        w.grid->setFocus();
        // Column 1 of the query is the name; the row is the dataset's own, so the grid does not
        // move it.
        w.grid->setCurrentIndex(w.grid->gridModel()->index(ds->currentRow(), 1));
        // The first key goes to the grid and opens the editor, which takes the focus. The rest
        // must go to that editor: for "Kohupiim" the grid gets "K" and the editor "ohupiim".
        QTest::keyClicks(w.grid, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        QTest::keyClicks(editor, text.mid(1));
        return editor;
    };

    QWidget* typing = type(QStringLiteral("Kohupiim"));
    // Typing alone has started the edit, before anything is written to the row.
    QCOMPARE(ds->state(), DataSetState::Edit);
    BarWindow::click(w.update, UpdateBar::Post);
    // The focus stays where it was (the grid takes it back from its closed editor).
    QVERIFY(QApplication::focusWidget() == (inGrid ? static_cast<QWidget*>(w.grid) : typing));
    QCOMPARE(stored(12), QStringLiteral("Kohupiim"));
    QCOMPARE(ds->state(), DataSetState::Browse);

    type(QStringLiteral("Lehmapiim"));
    BarWindow::click(w.update, UpdateBar::Cancel);
    QCOMPARE(ds->state(), DataSetState::Browse);
    // Cancel goes back to what the last Post stored, not to the Piim the test began with.
    QCOMPARE(ds->value(QStringLiteral("NIMI")).toString(), QStringLiteral("Kohupiim"));
    // The line edit is checked in the grid case too, since it shows the same field of the same
    // row.
    QCOMPARE(w.edit->text(), QStringLiteral("Kohupiim"));

    type(QStringLiteral("Lehmapiim"));
    // Next has to write the typed text and post the row before it moves, or the change to row 0
    // would be lost.
    BarWindow::click(w.navigation, NavigationBar::Next);
    QCOMPARE(ds->currentRow(), 1);
    QCOMPARE(stored(12), QStringLiteral("Lehmapiim"));
    QCOMPARE(w.edit->text(), QStringLiteral("Kartul"));
    QVERIFY(errors.messages.isEmpty());
}

// Clicks Insert once and Post twice, with the first Post refused by the dataset's beforePost, and
// expects afterAction for the two clicks that succeeded.
void TestDataBars::afterActionOnlyForDoneActions()
{
    WidgetEnv e;
    addFoods(e.db);
    auto ds = e.open(kFoods);
    // The rule holds this flag by reference, so the test can lift the refusal between two clicks
    // on the same button.
    bool refuse = true;
    ds->beforePost = [&](DataSet&) {
        if (refuse)
            throw Abort();
    };
    BarWindow w(ds.get());
    // Edit and Refresh are left out here, and the end of the test checks that they are hidden.
    w.update->setButtons(UpdateBar::Insert | UpdateBar::Delete | UpdateBar::Post | UpdateBar::Cancel);
    QVERIFY(w.show());
    QSignalSpy actions(w.update, &UpdateBar::afterAction);

    BarWindow::click(w.update, UpdateBar::Insert);
    QCOMPARE(ds->state(), DataSetState::Insert);
    // The new row gets its key directly, since typing is not what this test is about.
    ds->setValue(QStringLiteral("ID"), 40);
    BarWindow::click(w.update, UpdateBar::Post); // refused by the rule
    QCOMPARE(ds->state(), DataSetState::Insert);
    refuse = false;
    BarWindow::click(w.update, UpdateBar::Post);
    QCOMPARE(ds->state(), DataSetState::Browse);
    QCOMPARE(e.db.scalar(QStringLiteral("select count(*) from kaup where id = 40")).toInt(), 1);

    // The spy keeps the signal's arguments as variants. They are turned back into buttons here so
    // that order and number can be compared at once: three clicks, two entries.
    QList<UpdateBar::Button> done;
    for (const auto& args : std::as_const(actions))
        done << args.at(0).value<UpdateBar::Button>();
    QCOMPARE(done, (QList<UpdateBar::Button>{UpdateBar::Insert, UpdateBar::Post}));

    // isVisible is true only inside a window that is itself shown, so these checks depend on the
    // show above.
    for (auto button : {UpdateBar::Edit, UpdateBar::Refresh})
        QVERIFY(!w.update->widgetForAction(w.update->action(button))->isVisible());
    for (auto button : {UpdateBar::Insert, UpdateBar::Delete, UpdateBar::Post, UpdateBar::Cancel})
        QVERIFY(w.update->widgetForAction(w.update->action(button))->isVisible());
    // A button that took the focus would pull it out of the control being typed in. The search
    // covers the whole window, not just the update bar.
    for (QToolButton* b : w.window.findChildren<QToolButton*>())
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
}

// Goes through ordering by the menu, then searching by the dialog, then clearing. The search part
// expects the rows in the query's own order, so the ordering must be put back first.
void TestDataBars::searchBarOrdersSearchesAndClears()
{
    WidgetEnv e;
    addFoods(e.db);
    // The order menu lists columns by label, and the test picks the entry by this text.
    auto ds = e.open(kFoods, [](DataSet& d) { d.columnSettings(QStringLiteral("NIMI")).label = QStringLiteral("Nimi"); });
    BarWindow w(ds.get());
    QVERIFY(w.show());
    // Finds a menu entry by its exact text and triggers it. A missing entry fails with the text
    // looked for, before the end iterator could be dereferenced.
    const auto choose = [&](const QString& text) {
        const auto actions = w.search->orderMenu()->actions();
        const auto it = std::find_if(actions.begin(), actions.end(), [&](QAction* a) { return a->text() == text; });
        QVERIFY2(it != actions.end(), qPrintable(text));
        (*it)->trigger();
    };

    choose(QStringLiteral("Nimi"));
    QCOMPARE(names(*ds), (QStringList{"Kapsas", "Kartul", "Piim"}));
    // This entry turns the direction round and leaves the column chosen before it in force.
    choose(QStringLiteral("Kahanevalt"));
    QCOMPARE(names(*ds), (QStringList{"Piim", "Kartul", "Kapsas"}));
    choose(QStringLiteral("Päringu järjestus"));
    QCOMPARE(names(*ds), (QStringList{"Piim", "Kartul", "Kapsas"}));
    // By id the foods stand in the same order as by falling name, so the list of names alone would
    // not show that the ordering is gone. The empty order column does.
    QCOMPARE(ds->orderColumn(), QString());

    QVERIFY(!w.search->action(SearchBar::Clear)->isEnabled());
    BarWindow::click(w.search, SearchBar::Search);
    SearchDialog* dialog = w.search->searchDialog();
    QVERIFY(dialog && dialog->isVisible());
    // The column is given in small letters here and in capitals further down, and both find the
    // same editor. The text "ka" matches Kartul and Kapsas whatever the case of the first letter.
    QTest::keyClicks(dialog->editor(QStringLiteral("nimi")), QStringLiteral("ka"));
    dialog->accept();
    QCOMPARE(names(*ds), (QStringList{"Kartul", "Kapsas"}));
    QVERIFY(w.search->action(SearchBar::Clear)->isEnabled());

    BarWindow::click(w.search, SearchBar::Search); // the dialog shows the criteria in force
    QCOMPARE(w.search->searchDialog()->editor(QStringLiteral("NIMI"))->text(), QStringLiteral("ka"));
    // Closing the dialog without accepting leaves the search as it was, with its two rows.
    w.search->searchDialog()->reject();
    QCOMPARE(names(*ds).size(), 2);

    // Clear brings back all three rows and, with no criteria left, turns itself off.
    BarWindow::click(w.search, SearchBar::Clear);
    QCOMPARE(names(*ds).size(), 3);
    QVERIFY(!w.search->action(SearchBar::Clear)->isEnabled());
}

QTEST_MAIN(TestDataBars)
#include "tst_databars.moc"

// The single data-aware controls: what they show of the current row, what they write, and the
// state colours of datasets with the colour scheme on.

#include "platform/widgets/DbCheckBox.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbLabel.h"
#include "platform/widgets/DbLookupCombo.h"
#include "tests/widgets/WidgetEnv.h"

#include <QApplication>
#include <QAction>
#include <QCalendarWidget>
#include <QTest>
#include <QVBoxLayout>

using SetUp = std::function<void(DataSet&)>;
// Needed for the functions in the action column of the colour table.
Q_DECLARE_METATYPE(SetUp)

namespace {

// Two purchase documents, the second without a date.
void addDocuments(TestDatabase& db)
{
    // Both documents name this row in asutusid, so it goes in before them.
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed')"));
    // Document 1 has every field the controls show: a number in small letters, a supplier, an
    // amount and a zero flag.
    db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) "
                           "values (1, 1, '2024-03-01', 'a1', 'Piimatööstus', 0, 12.5)"));
    // Document 2 is its counterpart: the flag is one, and date, supplier and amount are null.
    // Moving to it shows how a control presents an empty field.
    db.exec(QStringLiteral("insert into ost_m (id, asutusid, nr, laojaak) values (2, 1, 'b2', 1)"));
}

// Row 0 is document 1 and row 1 is document 2; the tests move between them with next().
const QString kDocuments = QStringLiteral("select * from ost_m order by id for update");

// One control on one dataset in an active window.
template <typename Control>
class ControlWindow {
public:
    // The window becomes the parent of the control and deletes it, so the caller passes a new one
    // and does not free it. The dataset stays the caller's and must outlive the window.
    ControlWindow(DataSet* ds, Control* control, const QString& column)
        : control(control)
    {
        control->setParent(&window);
        (new QVBoxLayout(&window))->addWidget(control);
        source.setDataSet(ds);
        control->setDataSource(&source);
        // The lookup combo works on two columns and gets them through setLookup, so the column
        // argument is not used for it and the test passes an empty one.
        if constexpr (!std::is_same_v<Control, DbLookupCombo>)
            control->setColumn(column);
    }

    // The control gets the focus as well, which matters for what it shows: an amount is in the
    // column's format only while the focus is elsewhere.
    bool show() { return showActive(window, control); }

    // Declared before the window, and so destroyed after it, when the control that points to it is
    // gone.
    DataSource source;
    QWidget window;
    Control* control;
};

// The background colour in the palette the widget really uses, with whatever it has set or
// inherited.
QColor base(const QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

} // namespace

// The controls are driven with real keys and clicks, and each test tells three places apart: the
// text in the control, the value in the dataset's row, and what the table holds after a post.
// Every test fills its own WidgetEnv.
class TestDbControls : public QObject {
    Q_OBJECT

private slots:
    void stateColours_data();
    void stateColours();
    void editTypesAndWritesText();
    void editRefusesWhatIsNoNumber();
    void checkBoxStoresOneAndZero();
    void dateEditWritesAndShowsNoDateAsBlank();
    void lookupComboWritesKeyAndName();
    void labelFollowsTheCurrentRow();
};

// Each row names the column of the line edit, what to do to the dataset and the colour expected
// afterwards.
void TestDbControls::stateColours_data()
{
    QTest::addColumn<bool>("scheme");
    QTest::addColumn<QString>("column");
    QTest::addColumn<SetUp>("action");
    QTest::addColumn<QColor>("colour"); // invalid: the normal colour

    const SetUp none = [](DataSet&) {};
    QTest::newRow("browsing") << true << "NR" << none << QColor();
    QTest::newRow("editing") << true << "NR" << SetUp([](DataSet& d) { d.edit(); }) << QColor(Qt::yellow);
    QTest::newRow("inserting") << true << "NR" << SetUp([](DataSet& d) { d.insert(); }) << QColor(0x00, 0xFF, 0x00);
    QTest::newRow("marked for deletion") << true << "NR" << SetUp([](DataSet& d) {
        // Has to come before the delete, so that the row is only marked and remains there to be
        // coloured.
        d.setTwoStepDelete(true);
        d.deleteRow();
    }) << QColor(Qt::red);
    // The colour must also go away again when the row is given up, not just appear.
    QTest::newRow("back to browsing") << true << "NR" << SetUp([](DataSet& d) {
        d.edit();
        d.cancel();
    }) << QColor();
    // Grey belongs to the column and shows without any editing.
    QTest::newRow("read-only column") << true << "SUMMA" << none << QColor(0xC0, 0xC0, 0xC0);
    // With the scheme off an edited row keeps the normal colour, even though the state changes all
    // the same.
    QTest::newRow("no colour scheme") << false << "NR" << SetUp([](DataSet& d) { d.edit(); }) << QColor();
}

// Puts three kinds of control on one dataset and checks that a single change of state colours them
// all. The windows are not shown, because palettes can be read without that.
void TestDbControls::stateColours()
{
    QFETCH(bool, scheme);
    QFETCH(QString, column);
    QFETCH(SetUp, action);
    QFETCH(QColor, colour);
    WidgetEnv e;
    addDocuments(e.db);
    auto ds = e.open(kDocuments, [&](DataSet& d) {
        d.setColorScheme(scheme);
        // Set for every case, but felt only where the line edit is put on this column.
        d.columnSettings(QStringLiteral("SUMMA")).readOnly = true;
    });
    ControlWindow edit(ds.get(), new DbEdit, column);
    ControlWindow date(ds.get(), new DbDateEdit, QStringLiteral("KUUP"));
    ControlWindow check(ds.get(), new DbCheckBox(QStringLiteral("Algsaldo")), QStringLiteral("LAOJAAK"));
    // Asked of the application and not of the control, which may already be coloured: the
    // read-only one is grey from the start. The other two controls are compared with the same
    // colour.
    const QColor normal = QApplication::palette(edit.control).color(QPalette::Base);
    // The controls are attached by now, so they have to notice the change themselves.
    action(*ds);
    QCOMPARE(base(edit.control), colour.isValid() ? colour : normal);
    if (column != QStringLiteral("SUMMA")) { // the others are not read-only
        QCOMPARE(base(date.control), colour.isValid() ? colour : normal);
        QCOMPARE(base(check.control), colour.isValid() ? colour : normal);
    }
}

// Follows typed text through its stages: it stays in the control until Return or loss of focus
// writes it to the row, and the row reaches the table with post.
void TestDbControls::editTypesAndWritesText()
{
    WidgetEnv e;
    addDocuments(e.db);
    auto ds = e.open(kDocuments, [](DataSet& d) { d.columnSettings(QStringLiteral("NR")).upperCase = true; });
    ControlWindow w(ds.get(), new DbEdit, QStringLiteral("NR"));
    QVERIFY(w.show());
    DbEdit* edit = w.control;

    QCOMPARE(edit->text(), QStringLiteral("a1"));
    ds->next();
    QCOMPARE(edit->text(), QStringLiteral("b2"));

    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("c3"));
    // The column's upper-case setting works on the text while it is typed, not only when it is
    // written.
    QCOMPARE(edit->text(), QStringLiteral("C3"));
    QCOMPARE(ds->state(), DataSetState::Edit); // typing starts the edit
    // The row still has the old value although it is in editing: the typed text is held by the
    // control alone.
    QCOMPARE(ds->value(QStringLiteral("NR")).toString(), QStringLiteral("b2"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(ds->value(QStringLiteral("NR")).toString(), QStringLiteral("C3"));

    // Added to the "C3" just written, so there are now two things to undo: the typing and the
    // changed row.
    QTest::keyClicks(edit, QStringLiteral("x"));
    QTest::keyClick(edit, Qt::Key_Escape); // drops the typing
    QCOMPARE(edit->text(), QStringLiteral("C3"));
    QCOMPARE(ds->state(), DataSetState::Edit);
    QTest::keyClick(edit, Qt::Key_Escape); // and then the row
    QCOMPARE(ds->state(), DataSetState::Browse);
    // Cancelling the row brings back the stored "b2", not the "C3" written earlier in the same
    // edit.
    QCOMPARE(edit->text(), QStringLiteral("b2"));

    // Nothing is selected, so the 9 is added to "b2". The upper-case setting then applies to the
    // whole text, which is why "B29" is expected.
    QTest::keyClicks(edit, QStringLiteral("9"));
    edit->clearFocus(); // leaving the edit writes it
    QCOMPARE(ds->value(QStringLiteral("NR")).toString(), QStringLiteral("B29"));
    ds->post();
    QCOMPARE(e.db.scalar(QStringLiteral("select nr from ost_m where id = 2")).toString(), QStringLiteral("B29"));
}

void TestDbControls::editRefusesWhatIsNoNumber()
{
    WidgetEnv e;
    addDocuments(e.db);
    ErrorRecorder errors;
    // The format gives two decimals, and the decimal mark shown is a comma: 12.5 becomes "12,50".
    auto ds = e.open(kDocuments, [](DataSet& d) { d.columnSettings(QStringLiteral("SUMMA")).format = QStringLiteral("0.00"); });
    ControlWindow w(ds.get(), new DbEdit, QStringLiteral("SUMMA"));
    QCOMPARE(w.control->text(), QStringLiteral("12,50")); // by the column's format while not focused
    QVERIFY(w.show());
    // The focus brings up the plain value for editing, without the format's trailing zero.
    QCOMPARE(w.control->text(), QStringLiteral("12,5"));

    w.control->selectAll();
    // Letters can be typed freely; the text is judged only when Return tries to write it.
    QTest::keyClicks(w.control, QStringLiteral("abc"));
    QTest::keyClick(w.control, Qt::Key_Return);
    QCOMPARE(errors.messages, QStringList{"„abc“ ei ole arv."});
    QCOMPARE(w.control->text(), QStringLiteral("abc")); // left for correcting
    // The refused text has not touched the row's value, though the row stays in editing because of
    // the typing.
    QCOMPARE(ds->value(QStringLiteral("SUMMA")).toDouble(), 12.5);
    QCOMPARE(ds->state(), DataSetState::Edit);

    w.control->selectAll();
    QTest::keyClicks(w.control, QStringLiteral("7,25"));
    QTest::keyClick(w.control, Qt::Key_Return);
    QCOMPARE(ds->value(QStringLiteral("SUMMA")).toDouble(), 7.25);
    // The corrected amount is written without another message, so the one from "abc" is still the
    // only one.
    QCOMPARE(errors.messages.size(), 1);
}

void TestDbControls::checkBoxStoresOneAndZero()
{
    WidgetEnv e;
    addDocuments(e.db);
    auto ds = e.open(kDocuments);
    ControlWindow w(ds.get(), new DbCheckBox(QStringLiteral("Laojääk")), QStringLiteral("LAOJAAK"));
    QVERIFY(w.show());
    // Reads document 1 by its key, whichever row the dataset is on.
    const auto stored = [&] { return e.db.scalar(QStringLiteral("select laojaak from ost_m where id = 1")).toInt(); };

    QVERIFY(!w.control->isChecked());
    QTest::mouseClick(w.control, Qt::LeftButton);
    // A click writes to the row at once, as the whole number 1. There is no typed text that would
    // have to wait for Return.
    QCOMPARE(ds->value(QStringLiteral("LAOJAAK")), QVariant(1));
    ds->post();
    QCOMPARE(stored(), 1);
    // The row was posted a moment ago, so this click starts a new edit by itself.
    QTest::mouseClick(w.control, Qt::LeftButton);
    ds->post();
    QCOMPARE(stored(), 0);

    ds->next();
    QVERIFY(w.control->isChecked());
    // Neither "a1" nor "b2" matches, which leaves the dataset open but without rows.
    ds->setSearchCriteria({{QStringLiteral("NR"), QStringLiteral("zz")}});
    QVERIFY(!w.control->isEnabled()); // no row to check
}

// Enters one date by typing and one from the calendar, then moves to the document without a date.
void TestDbControls::dateEditWritesAndShowsNoDateAsBlank()
{
    WidgetEnv e;
    addDocuments(e.db);
    auto ds = e.open(kDocuments);
    ControlWindow w(ds.get(), new DbDateEdit, QStringLiteral("KUUP"));
    QVERIFY(w.show());
    DbDateEdit* edit = w.control;

    // The action is looked up by its object name and used further down, so its presence is checked
    // first.
    QVERIFY(edit->findChild<QAction*>(QStringLiteral("kelvoCalendarButton")));
    QCOMPARE(edit->text(), QStringLiteral("01.03.2024"));
    // Selects the old date, so that the typed one replaces it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // A short form is enough: the day comes first and the two-digit year 24 is read as 2024.
    QTest::keyClicks(edit, QStringLiteral("2.3.24"));
    QCOMPARE(ds->state(), DataSetState::Edit);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(ds->value(QStringLiteral("KUUP")), QVariant(QDate(2024, 3, 2)));
    // The calendar's day is written as a typed one.
    edit->findChild<QAction*>(QStringLiteral("kelvoCalendarButton"))->trigger();
    auto* calendar = edit->findChild<QCalendarWidget*>(QStringLiteral("kelvoCalendar"));
    QVERIFY(calendar);
    QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 2));
    // Stands in for the user picking a day. It changes only the text of the edit, and Return is
    // still needed to write it.
    emit calendar->activated(QDate(2024, 3, 9));
    QCOMPARE(edit->text(), QStringLiteral("09.03.2024"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(ds->value(QStringLiteral("KUUP")), QVariant(QDate(2024, 3, 9)));
    // Leaving the row posts it, so the picked date is in the table without a call to post.
    ds->next();
    QCOMPARE(e.db.scalar(QStringLiteral("select kuup from ost_m where id = 1")).toDate(), QDate(2024, 3, 9));
    // Trimmed, so that a text made up of spaces counts as blank too.
    QVERIFY(edit->text().trimmed().isEmpty());
    QCOMPARE(ds->state(), DataSetState::Browse); // showing "no date" writes nothing
}

// The line holds the key of a food, while the combo shows its name. Choosing another food must
// change both fields of the row.
void TestDbControls::lookupComboWritesKeyAndName()
{
    WidgetEnv e;
    for (auto [id, name] : {std::pair{12, "Piim"}, {20, "Kartul"}, {30, "Sool"}})
        e.db.exec(QStringLiteral("insert into kaup (id, nimi) values (?, ?)"), {id, name});
    e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus) values (1, 12, 2)"));
    e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus) values (1, 20, 5)"));
    // KAUBANIMI comes from a subselect and is not a column of ost_d. The combo sets it along with
    // the key, so that the name in the row agrees with the new key before the line is read again.
    auto lines = e.open(QStringLiteral("select master, kaup, (select nimi from kaup where kaup.id=ost_d.kaup) as kaubanimi, "
                                       "kogus from ost_d order by kaup for update"));
    // The order by name is the order of the drop-down list. This dataset is declared before the
    // window, so it outlives the combo that reads from it.
    auto foods = e.open(QStringLiteral("select id, nimi from kaup order by nimi"), [](DataSet& d) { d.setReadOnly(true); });
    auto* combo = new DbLookupCombo;
    // First the key and name columns of the line, then the dataset to choose from with its own key
    // and name. This is done before the combo is given its data source.
    combo->setLookup(QStringLiteral("KAUP"), QStringLiteral("KAUBANIMI"), foods.get(), QStringLiteral("ID"),
                     QStringLiteral("NIMI"));
    ControlWindow w(lines.get(), combo, {});
    QVERIFY(w.show());

    QCOMPARE(combo->currentText(), QStringLiteral("Piim"));
    lines->next();
    QCOMPARE(combo->currentText(), QStringLiteral("Kartul"));
    // One step down from Kartul is Piim, and a step writes to the line at once, without Return.
    QTest::keyClick(combo, Qt::Key_Down); // Kartul, Piim, Sool
    QCOMPARE(lines->value(QStringLiteral("KAUP")).toInt(), 12);
    QCOMPARE(lines->value(QStringLiteral("KAUBANIMI")).toString(), QStringLiteral("Piim"));
    lines->post();
    // The second line changed from 20 to 12, so both lines now have food 12.
    QCOMPARE(e.db.scalar(QStringLiteral("select count(*) from ost_d where kaup = 12")).toInt(), 2);
}

void TestDbControls::labelFollowsTheCurrentRow()
{
    WidgetEnv e;
    addDocuments(e.db);
    auto ds = e.open(kDocuments, [](DataSet& d) { d.columnSettings(QStringLiteral("SUMMA")).format = QStringLiteral("0.00"); });
    ControlWindow name(ds.get(), new DbLabel, QStringLiteral("FIRMA"));
    ControlWindow total(ds.get(), new DbLabel, QStringLiteral("SUMMA"));
    QCOMPARE(name.control->text(), QStringLiteral("Piimatööstus"));
    QCOMPARE(total.control->text(), QStringLiteral("12,50"));
    // The label shows a changed value straight away, before the row is posted.
    ds->setValue(QStringLiteral("FIRMA"), QStringLiteral("Meierei"));
    QCOMPARE(name.control->text(), QStringLiteral("Meierei"));
    ds->next();
    // Document 2 has no supplier, and a null is shown as empty text.
    QCOMPARE(name.control->text(), QString());
    ds->close();
    // Closing the dataset must leave labels blank too, with no row to read from.
    QCOMPARE(total.control->text(), QString());
}

QTEST_MAIN(TestDbControls)
#include "tst_dbcontrols.moc"

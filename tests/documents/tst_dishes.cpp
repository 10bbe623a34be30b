// "Väljaminekud": the dish of each meal typed on the sheet, kept however the field is left,
// refused in words, read-only in a closed month; inside the main window on the offscreen platform.

#include "app/LogoMain.h"
#include "app/Windows.h"
#include "data/Selection.h"
#include "data/database.h"
#include "documents/Myyk.h"
#include "platform/dataset/DataSource.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/NavigationBar.h"
#include "tests/fixtures/AppEnv.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

const QString kLunch = QStringLiteral("Kõrvitsasupp, šokolaadipuding – žele");

// Institution 1 in March 2024 with the meals of its pattern; sheet 50 on the 4th without dish
// names, sheet 51 on the 5th with a line of milk.
struct App : AppEnv {
    explicit App(const QString& meals = QStringLiteral("HLO"))
    {
        if (!modul.checkSchema())
            qFatal("the schema steps failed");
        db.exec(QStringLiteral("set generator gen_myyk to 1000"));
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', ?, 'ETKNR')"),
                {meals});
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (12, 'Piim', 'l')"));
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (50, 1, '2024-03-04')"));
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (51, 1, '2024-03-05')"));
        db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) "
                               "values (51, 12, 1, 0, 0, 0)"));
        confirmSelection(modul, 1, QStringLiteral("Lasteaed"), 3, 2024);
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }

    // The window on the sheet's data page.
    TFMyyk* openOn(int sheet)
    {
        auto* w = open<TFMyyk>(ChildKind::Myyk);
        if (!w || !modul.QMyykM.locate(QStringLiteral("ID"), sheet))
            return nullptr;
        w->Grid->setFocus();
        QTest::keyClick(w->Grid, Qt::Key_Return);
        return w;
    }
    bool closeWindow()
    {
        QMdiSubWindow* sub = window.mdiArea()->subWindowList().value(0);
        const bool closed = sub && sub->close();
        settle();
        return closed;
    }
    QVariant dish(int sheet, int meal)
    {
        const auto rows
            = db.rows(QStringLiteral("select nimi from myyk_roog where master = ? and sook = ?"), {sheet, meal + 1});
        return rows.empty() ? QVariant() : rows[0][0];
    }
    int count(const QString& sql) { return db.scalar(sql).toInt(); }
};

void key(int k, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
    QCoreApplication::processEvents();
}

// Types like a keyboard into the field, a character a key, letters outside ASCII (õ, š, an emoji)
// too.
void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    for (const uint c : text.toUcs4()) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        const auto k = Qt::Key(character.toUpper().at(0).unicode());
        QTest::sendKeyEvent(QTest::Press, edit, k, character, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, k, character, Qt::NoModifier);
    }
}

QString shown(const TFMyyk* w)
{
    QString meals;
    for (int m = 0; m < nutrition::kMeals; ++m)
        meals += w->Roog[size_t(m)]->isVisible() ? QStringLiteral("HLOÕ").at(m) : u'-';
    return meals;
}

} // namespace

class TestDishes : public QObject {
    Q_OBJECT

private slots:
    void typedNamesAreKept_data();
    void typedNamesAreKept();
    void newSheetGetsItsNames_data();
    void newSheetGetsItsNames();
    void refusedNames_data();
    void refusedNames();
    void closedMonthShowsThemReadOnly();
    void servedMealsShown_data();
    void servedMealsShown();
};

enum class Leave { Tab, Enter, OtherSheet, ListPage, Save, CloseWindow };

void TestDishes::typedNamesAreKept_data()
{
    QTest::addColumn<int>("leave");
    QTest::newRow("Tab") << int(Leave::Tab);
    QTest::newRow("Enter") << int(Leave::Enter);
    QTest::newRow("next sheet by the bar") << int(Leave::OtherSheet);
    QTest::newRow("list page") << int(Leave::ListPage);
    QTest::newRow("Ctrl+S") << int(Leave::Save);
    QTest::newRow("window closed") << int(Leave::CloseWindow);
}

// However the field is left, what was typed is the sheet's, with its Estonian letters; closed and
// opened again, the window shows it.
void TestDishes::typedNamesAreKept()
{
    QFETCH(int, leave);
    App a;
    QVERIFY(a.ready());
    TFMyyk* w = a.openOn(50);
    QVERIFY(w);
    QCOMPARE(w->Pages->currentWidget(), w->TabSheet2);
    QCOMPARE(w->RoogLabel[1]->text(), QStringLiteral("&Lõunasöök:"));
    type(w->Roog[0], QStringLiteral("Kaerahelbepuder moosiga"));
    QCOMPARE(a.modul.QMyykM.state(), DataSetState::Edit); // a typed name is a change of the sheet
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->Roog[1]);
    QCOMPARE(a.dish(50, 0).toString(), QStringLiteral("Kaerahelbepuder moosiga"));
    QCOMPARE(a.modul.QMyykM.state(), DataSetState::Browse);

    type(w->Roog[1], kLunch);
    switch (Leave(leave)) {
    case Leave::Tab:
        key(Qt::Key_Tab);
        break;
    case Leave::Enter:
        key(Qt::Key_Return);
        break;
    case Leave::OtherSheet:
        w->IB_NavigationBar1->action(NavigationBar::Next)->trigger();
        QCOMPARE(a.modul.QMyykM.value(QStringLiteral("ID")).toInt(), 51);
        QCOMPARE(w->Roog[1]->text(), QString()); // the other sheet's, none
        break;
    case Leave::ListPage:
        QTest::mouseClick(w->Pages->tabBar(), Qt::LeftButton, {}, w->Pages->tabBar()->tabRect(0).center());
        QCOMPARE(w->Pages->currentWidget(), w->TabSheet1);
        break;
    case Leave::Save:
        key(Qt::Key_S, Qt::ControlModifier);
        break;
    case Leave::CloseWindow:
        QVERIFY(a.closeWindow());
        break;
    }
    QCoreApplication::processEvents();
    QCOMPARE(a.presenter.errors, QStringList());
    QCOMPARE(a.dish(50, 1).toString(), kLunch);
    QCOMPARE(a.count(QStringLiteral("select count(*) from myyk_roog")), 2); // none for the other sheet
    QVERIFY(a.shownErrors.isEmpty());

    a.closeWindow();
    QCOMPARE(a.presenter.questions, QStringList());
    w = a.openOn(50);
    QVERIFY(w);
    QCOMPARE(w->Roog[0]->text(), QStringLiteral("Kaerahelbepuder moosiga"));
    QCOMPARE(w->Roog[1]->text(), kLunch);
    QCOMPARE(w->Roog[2]->text(), QString());
}

enum class Store { Saved, FirstLine, CloseWindow, Cancelled };

void TestDishes::newSheetGetsItsNames_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("saved") << int(Store::Saved);
    QTest::newRow("its first line typed") << int(Store::FirstLine);
    QTest::newRow("window closed, only names typed") << int(Store::CloseWindow);
    QTest::newRow("cancelled") << int(Store::Cancelled);
}

// Names typed on a sheet not yet stored are stored once the sheet is, whatever stores it; a sheet
// given up takes them along.
void TestDishes::newSheetGetsItsNames()
{
    QFETCH(int, how);
    App a;
    QVERIFY(a.ready());
    auto* w = a.open<TFMyyk>(ChildKind::Myyk);
    QVERIFY(w);
    w->IB_UpdateBar1->action(UpdateBar::Insert)->trigger();
    QCOMPARE(QApplication::focusWidget(), w->Kuup);
    const int sheet = a.modul.QMyykM.value(QStringLiteral("ID")).toInt();
    QCOMPARE(w->Roog[0]->text(), QString());
    type(w->Roog[0], QStringLiteral("Mannapuder"));

    switch (Store(how)) {
    case Store::Saved:
        key(Qt::Key_S, Qt::ControlModifier);
        break;
    case Store::FirstLine: {
        DataSet& lines = *w->QMyykD;
        lines.append();
        lines.setValue(QStringLiteral("KAUP"), 12);
        lines.setValue(QStringLiteral("KOGUS1"), 2);
        lines.post();
        break;
    }
    case Store::CloseWindow:
        QVERIFY(a.closeWindow());
        break;
    case Store::Cancelled:
        key(Qt::Key_Escape);
        key(Qt::Key_Escape);
        QCOMPARE(a.modul.QMyykM.state(), DataSetState::Browse);
        break;
    }
    QCoreApplication::processEvents();
    QCOMPARE(a.presenter.errors, QStringList());
    QVERIFY(a.shownErrors.isEmpty());
    const bool kept = Store(how) != Store::Cancelled;
    QCOMPARE(a.count(QStringLiteral("select count(*) from myyk_m where id = %1 and kuup = '2024-03-01'").arg(sheet)),
             kept ? 1 : 0);
    QCOMPARE(a.dish(sheet, 0), kept ? QVariant(QStringLiteral("Mannapuder")) : QVariant());
    QCOMPARE(a.count(QStringLiteral("select count(*) from myyk_roog")), kept ? 1 : 0);
}

void TestDishes::refusedNames_data()
{
    QTest::addColumn<bool>("newSheet");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: stored
    const QString long121 = QStringLiteral("Pannkoogid").repeated(12) + u'!';
    QTest::newRow("121 characters") << false << long121
                                    << QStringLiteral("Hommikusöök: nimes on 121 märki, lubatud on kuni 120.");
    QTest::newRow("120 characters") << false << long121.left(120) << QString();
    QTest::newRow("a letter the database does not hold")
        << false << QStringLiteral("Borš ėrtiga")
        << QStringLiteral("Hommikusöök: märki „ė“ ei saa andmebaasi salvestada: lubatud on ainult Windows-1252 "
                          "märgistiku märgid.");
    QTest::newRow("an emoji, on a new sheet")
        << true << QStringLiteral("Pannkoogid 🥞")
        << QStringLiteral(
               "Hommikusöök: märki „🥞“ ei saa andmebaasi salvestada: lubatud on ainult Windows-1252 "
               "märgistiku märgid.");
}

// A name the database cannot take is refused in words when the field is left; it stays typed, the
// focus on it, and nothing is stored: of a new sheet not even the sheet.
void TestDishes::refusedNames()
{
    QFETCH(bool, newSheet);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    App a;
    QVERIFY(a.ready());
    TFMyyk* w = nullptr;
    if (newSheet) {
        w = a.open<TFMyyk>(ChildKind::Myyk);
        w->IB_UpdateBar1->action(UpdateBar::Insert)->trigger();
    } else {
        w = a.openOn(50);
    }
    QVERIFY(w);
    const int sheet = a.modul.QMyykM.value(QStringLiteral("ID")).toInt();
    type(w->Roog[0], typed);
    key(newSheet ? Qt::Key_S : Qt::Key_Tab, newSheet ? Qt::ControlModifier : Qt::NoModifier);
    QCoreApplication::processEvents();
    if (refusal.isEmpty()) {
        QCOMPARE(a.presenter.errors, QStringList());
        QCOMPARE(a.dish(sheet, 0).toString(), typed);
        return;
    }
    QCOMPARE(a.presenter.errors, QStringList{refusal});
    QCOMPARE(w->Roog[0]->text(), typed);
    QCOMPARE(QApplication::focusWidget(), w->Roog[0]);
    QCOMPARE(a.count(QStringLiteral("select count(*) from myyk_roog")), 0);
    QCOMPARE(a.count(QStringLiteral("select count(*) from myyk_m")), 2);
    QVERIFY(a.shownErrors.isEmpty());
}

// The names of a closed month's sheet show as they were and cannot be changed.
void TestDishes::closedMonthShowsThemReadOnly()
{
    App a;
    QVERIFY(a.ready());
    a.db.exec(QStringLiteral("insert into myyk_roog (master, sook, nimi) values (51, 2, 'Hernesupp')"));
    a.db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')"));
    TFMyyk* w = a.openOn(51);
    QVERIFY(w);
    QCOMPARE(w->Roog[1]->text(), QStringLiteral("Hernesupp"));
    for (QLineEdit* edit : w->Roog)
        QVERIFY(edit->isReadOnly());
    type(w->Roog[1], QStringLiteral("Kana"));
    key(Qt::Key_Tab);
    QCOMPARE(w->Roog[1]->text(), QStringLiteral("Hernesupp"));
    QVERIFY(a.closeWindow());
    QCOMPARE(a.dish(51, 1).toString(), QStringLiteral("Hernesupp"));
    QCOMPARE(a.count(QStringLiteral("select count(*) from myyk_roog")), 1);
    QCOMPARE(a.presenter.errors, QStringList());
    QVERIFY(a.shownErrors.isEmpty());
}

void TestDishes::servedMealsShown_data()
{
    QTest::addColumn<QString>("meals"); // the institution's pattern
    QTest::addColumn<int>("storedMeal"); // a name the sheet holds; -1 none
    QTest::addColumn<QString>("shown");
    QTest::newRow("breakfast, lunch, snack") << "HLO" << -1 << "HLO-";
    QTest::newRow("all four") << "HLOÕ" << -1 << "HLOÕ";
    QTest::newRow("lunch only") << "L" << -1 << "-L--";
    QTest::newRow("lunch only, a breakfast named") << "L" << 0 << "HL--";
}

// The meals the institution serves, and any the sheet names; a sheet without names stays without.
void TestDishes::servedMealsShown()
{
    QFETCH(QString, meals);
    QFETCH(int, storedMeal);
    QFETCH(QString, shown);
    App a(meals);
    QVERIFY(a.ready());
    if (storedMeal >= 0)
        a.db.exec(QStringLiteral("insert into myyk_roog (master, sook, nimi) values (51, ?, 'Puder')"),
                  {storedMeal + 1});
    TFMyyk* w = a.openOn(51);
    QVERIFY(w);
    QCOMPARE(::shown(w), shown);
    for (int m = 0; m < nutrition::kMeals; ++m)
        QCOMPARE(w->RoogLabel[size_t(m)]->isVisible(), w->Roog[size_t(m)]->isVisible());
    // The lines work as before; nothing is stored for names nobody typed.
    w->QMyykD->first();
    w->QMyykD->setValue(QStringLiteral("KOGUS2"), 3);
    w->QMyykD->post();
    QVERIFY(a.closeWindow());
    QCOMPARE(a.count(QStringLiteral("select count(*) from myyk_d where master = 51 and kogus2 = 3")), 1);
    QCOMPARE(a.count(QStringLiteral("select count(*) from myyk_roog")), storedMeal >= 0 ? 1 : 0);
    QCOMPARE(a.presenter.errors, QStringList());
}

QTEST_MAIN(TestDishes)
#include "tst_dishes.moc"

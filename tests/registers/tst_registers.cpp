// The register windows inside the main window, on the offscreen platform.

#include "app/LogoMain.h"
#include "app/Laoselect.h"
#include "app/Windows.h"
#include "data/Selection.h"
#include "data/database.h"
#include "platform/dataset/DataSource.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/SearchBar.h"
#include "registers/Laod.h"
#include "registers/Lapsed.h"
#include "registers/Toiduained.h"
#include "tests/fixtures/AppEnv.h"
#include "tests/fixtures/CutTexts.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

namespace {

// Adds two institutions with one eater each, so a list filtered by institution has one row and an
// unfiltered one has two. No institution is selected until a test calls select().
struct App : AppEnv {
    App()
    {
        // The generators start at 1000 so that ids drawn during a test cannot collide with the
        // small ids inserted by hand.
        for (const char* gen : {"gen_row", "klient_id"})
            db.exec(QStringLiteral("set generator %1 to 1000").arg(QString::fromLatin1(gen)));
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (2, 'Kool', 'L', 'ETK')"));
        db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp) values (1, 1, 'Mari', 'A')"));
        db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp) values (2, 2, 'Jüri', 'B')"));
    }
    // Confirms the choice directly, without the dialog. The name is a filler that the tests do not
    // look at; the month is March 2024.
    void select(int institution) { confirmSelection(modul, institution, QStringLiteral("x"), 3, 2024); }
};

} // namespace

// Each test builds its own App, with a new main window and database contents, so none depends on
// the windows or settings left by another.
class TestRegisters : public QObject {
    Q_OBJECT

private slots:
    void institutionsWindowOpensOnce();
    void eatersFollowTheSelection();
    void searchBarWhereItBelongs();
    void newEaterBelongsToTheInstitution();
    void closingPostsThePendingRow();
    void refusedRowKeepsTheWindowOpen();
    void reselectionStopsAtARefusedRow();
    void noInstitutionShowsAnEmptyWindow();
    void placementIsStored();
    void placementHoldsOverRestarts();
    void textsAreWholeAtTheDefaultSize();
};

void TestRegisters::institutionsWindowOpensOnce()
{
    App a;
    auto* first = a.open<TFLadu>(ChildKind::Ladu);
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), QStringLiteral("Asutused"));
    // Asking for a window that is already open returns the same object and adds no second
    // subwindow.
    QCOMPARE(a.open<TFLadu>(ChildKind::Ladu), first);
    QCOMPARE(a.windows(), 1);
    QCOMPARE(a.modul.QLadu.rowCount(), 2); // every institution, whatever the selection
    QVERIFY(first->IB_Grid1->model()->rowCount() == 2);
    a.window.mdiArea()->closeAllSubWindows();
    a.settle();
    // Closing the window also closes its dataset; opening it again has to activate the dataset
    // anew.
    QVERIFY(!a.modul.QLadu.isActive());
    auto* again = a.open<TFLadu>(ChildKind::Ladu);
    QVERIFY(again);
    QVERIFY(a.modul.QLadu.isActive());
}

void TestRegisters::eatersFollowTheSelection()
{
    App a;
    a.select(1);
    auto* eaters = a.open<TFLapsed>(ChildKind::Lapsed);
    QCOMPARE(a.modul.QLapsed.rowCount(), 1);
    QCOMPARE(a.modul.QLapsed.value(QStringLiteral("NIMI")).toString(), QStringLiteral("Mari"));
    QVERIFY(eaters);

    // A confirmed selection of another institution closes the window; reopened, it lists B's.
    a.reselect(1);
    QCOMPARE(a.windows(), 0);
    QVERIFY(!a.modul.QLapsed.isActive());
    a.open<TFLapsed>(ChildKind::Lapsed);
    QCOMPARE(a.modul.QLapsed.rowCount(), 1);
    QCOMPARE(a.modul.QLapsed.value(QStringLiteral("NIMI")).toString(), QStringLiteral("Jüri"));
}

void TestRegisters::searchBarWhereItBelongs()
{
    App a;
    a.select(1);
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false whenever
    // a parent window is not shown.
    QVERIFY(a.open<TFLadu>(ChildKind::Ladu)->IB_SearchBar1->isHidden());
    QVERIFY(!a.open<TFLapsed>(ChildKind::Lapsed)->IB_SearchBar1->isHidden());
    QVERIFY(!a.open<TFToiduained>(ChildKind::Toiduained)->IB_SearchBar1->isHidden());
    // The grid shows the labels, not the hidden columns.
    auto* grid = a.open<TFLapsed>(ChildKind::Lapsed)->IB_Grid1;
    QStringList headers;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        headers << grid->model()->headerData(c, Qt::Horizontal).toString();
    QVERIFY(headers.contains(QStringLiteral("Söögikorrad (HLOÕ)")));
    QVERIFY(!headers.contains(QStringLiteral("ASUTUSID")));
    QVERIFY(!headers.contains(QStringLiteral("LIIK")));
}

void TestRegisters::newEaterBelongsToTheInstitution()
{
    App a;
    a.select(2);
    auto* w = a.open<TFLapsed>(ChildKind::Lapsed);
    w->IB_Grid1->setFocus();
    // The key goes through the grid, so this also checks that Insert there starts a new row in the
    // dataset.
    QTest::keyClick(w->IB_Grid1, Qt::Key_Insert);
    QCOMPARE(a.modul.QLapsed.state(), DataSetState::Insert);
    a.modul.QLapsed.setValue(QStringLiteral("NIMI"), QStringLiteral("Uus"));
    a.modul.QLapsed.post();
    // The three fields are joined into one text: institution 2, meals L and days ETK give 2LETK.
    // Only the name was typed, so the rest was filled in from the institution. A field left null
    // would make the whole result null.
    QCOMPARE(a.db.scalar(QStringLiteral("select asutusid || soogid || paevad from laps where nimi = 'Uus'")).toString(),
             QStringLiteral("2LETK"));
}

void TestRegisters::closingPostsThePendingRow()
{
    App a;
    auto* w = a.open<TFToiduained>(ChildKind::Toiduained);
    QVERIFY(w);
    a.modul.QToiduaine.append();
    a.modul.QToiduaine.setValue(QStringLiteral("ID"), 31);
    a.modul.QToiduaine.setValue(QStringLiteral("NIMI"), QStringLiteral("Tatar"));
    // post() is not called before this; the row reaches the database only because closing the
    // window posts it.
    a.window.mdiArea()->subWindowList().first()->close();
    a.settle();
    QCOMPARE(a.windows(), 0);
    QCOMPARE(a.db.scalar(QStringLiteral("select nimi from kaup where id = 31")).toString(), QStringLiteral("Tatar"));
}

void TestRegisters::refusedRowKeepsTheWindowOpen()
{
    App a;
    a.open<TFLadu>(ChildKind::Ladu);
    a.modul.QLadu.first();
    // H is a known meal and X is not, so the error names only X. Setting the value puts the
    // dataset into the Edit state by itself.
    a.modul.QLadu.setValue(QStringLiteral("SOOGID"), QStringLiteral("HX"));
    // close() returns false when the window refuses, and the edited row stays in the dataset to be
    // corrected.
    QVERIFY(!a.window.mdiArea()->subWindowList().first()->close());
    a.settle();
    QCOMPARE(a.windows(), 1);
    QCOMPARE(a.presenter.errors, QStringList{QStringLiteral("Tundmatu toidukord: X")});
    QCOMPARE(a.modul.QLadu.state(), DataSetState::Edit);
    QVERIFY(a.shownErrors.isEmpty()); // the rule spoke; nothing more is shown
}

void TestRegisters::reselectionStopsAtARefusedRow()
{
    App a;
    a.select(1);
    a.open<TFLadu>(ChildKind::Ladu);
    a.open<TFLapsed>(ChildKind::Lapsed);
    a.modul.QLadu.first();
    a.modul.QLadu.setValue(QStringLiteral("PAEVAD"), QStringLiteral("Q"));
    // OK on another institution: the window's rule refuses the row, the dialog stays and is
    // cancelled.
    bool stayed = false;
    // The timer is set before AsutusExecute(), which blocks in the dialog's own event loop; the
    // lambda runs inside that loop. It must end with reject(), or AsutusExecute() would not
    // return.
    QTimer::singleShot(0, [&stayed] {
        auto* d = qobject_cast<TDSelectLadu*>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->Ladu->setCurrentIndex(1);
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        // Visibility is read right after the click on OK and before reject(), since only then does
        // it show that OK left the dialog open.
        stayed = d->isVisible();
        d->reject();
    });
    a.window.AsutusExecute();
    a.settle();
    QVERIFY(stayed);
    QCOMPARE(a.presenter.errors, QStringList{QStringLiteral("Tundmatu nädalapäev: Q")});
    QCOMPARE(a.modul.InstitutionId, 1);
    // The refusal stops everything at once: the institution is unchanged and both windows stay
    // open, the eaters' one included.
    QCOMPARE(a.windows(), 2);
    QCOMPARE(a.modul.QLadu.value(QStringLiteral("PAEVAD")).toString(), QStringLiteral("Q")); // still to mend
    QCOMPARE(a.db.scalar(QStringLiteral("select paevad from asutus where id = 1")).toString(), QStringLiteral("ETKNR"));

    // Mended, the row is saved on the way and the new choice made.
    a.modul.QLadu.setValue(QStringLiteral("PAEVAD"), QStringLiteral("ETK"));
    // The same choice goes through once the row is valid: closing the windows posts ETK, and only
    // then does the institution change to 2.
    a.reselect(1);
    QCOMPARE(a.windows(), 0);
    QCOMPARE(a.db.scalar(QStringLiteral("select paevad from asutus where id = 1")).toString(), QStringLiteral("ETK"));
    QCOMPARE(a.modul.InstitutionId, 2);
}

void TestRegisters::noInstitutionShowsAnEmptyWindow()
{
    App a;
    auto* w = a.open<TFLapsed>(ChildKind::Lapsed);
    QVERIFY(w);
    // The missing institution is reported once, through the presenter, and the window still opens
    // with an empty grid.
    QCOMPARE(a.presenter.errors, QStringList{QStringLiteral("Valige asutus")});
    QVERIFY(a.shownErrors.isEmpty());
    QCOMPARE(a.windows(), 1);
    QCOMPARE(w->IB_Grid1->model()->rowCount(), 0);
    QCOMPARE(a.open<TFLapsed>(ChildKind::Lapsed), w); // it counts as open
}

void TestRegisters::placementIsStored()
{
    App a;
    a.open<TFToiduained>(ChildKind::Toiduained);
    a.window.mdiArea()->subWindowList().first()->close();
    a.settle();
    QFile ini(QStringLiteral("kelvo.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    QVERIFY2(text.contains(QStringLiteral("[TFToiduained]")), qPrintable(text));
    // Writing the window's section must leave the other settings in the file.
    QVERIFY(text.contains(QStringLiteral("[Database]")));
}

// A register destroyed with the main window at the program's end, opened again at the next start,
// round after round: where the user put it.
void TestRegisters::placementHoldsOverRestarts()
{
    App a;
    const QRect placed(40, 30, 652, 476);
    // Only the first round sets the geometry; the later two must get it back from the file.
    // Repeating it also catches a placement that shifts a little with each restart.
    for (int start = 0; start < 3; ++start) {
        a.open<TFLapsed>(ChildKind::Lapsed);
        QMdiSubWindow* sub = a.window.mdiArea()->subWindowList().first();
        if (start == 0)
            sub->setGeometry(placed);
        QCOMPARE(sub->geometry(), placed);
        // Deleting the subwindow sends no close event, so the placement has to be stored on
        // destruction too.
        delete sub; // no close: the program ends
        // The file is read afresh in each round, so the values compared are those written to disk:
        // 40, 30, 652 and 476.
        const IniFile ini(QStringLiteral("kelvo.ini"));
        QCOMPARE(QRect(ini.intValue(u"TFLapsed", u"Left"), ini.intValue(u"TFLapsed", u"Top"),
                       ini.intValue(u"TFLapsed", u"Width"), ini.intValue(u"TFLapsed", u"Height")),
                 placed);
    }
}

void TestRegisters::textsAreWholeAtTheDefaultSize()
{
    App a;
    // The longest group name of the sample data, in capitals as typed.
    a.db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp) values (3, 1, 'Kati', 'MESIMUMMID')"));
    a.select(1);
    const DbGrid* eaters = a.open<TFLapsed>(ChildKind::Lapsed)->IB_Grid1;
    for (const DbGrid* grid : std::initializer_list<const DbGrid*>{
             a.open<TFLadu>(ChildKind::Ladu)->IB_Grid1, eaters, a.open<TFToiduained>(ChildKind::Toiduained)->IB_Grid1})
        QCOMPARE(cutHeadings(grid), QStringList());
    int group = 0;
    // The column is found by its heading because its position may change. The loop ends only on
    // the exact text "Grupp", so a new label in the grid has to be changed here too.
    while (eaters->model()->headerData(group, Qt::Horizontal).toString() != QLatin1String("Grupp"))
        ++group;
    QVERIFY(showsWhole(eaters, group, QStringLiteral("MESIMUMMID")));
    // The columns must be wide enough for their texts and still all fit in the window at its
    // default size; widening one to satisfy the check above can break this one.
    QVERIFY(allColumnsInSight(eaters));
}

QTEST_MAIN(TestRegisters)
#include "tst_registers.moc"

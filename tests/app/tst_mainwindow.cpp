// The application shell on the offscreen platform: message boxes, the selection dialog and the
// main window's child windows.

#include "app/LogoMain.h"
#include "app/Laoselect.h"
#include "app/MessageBoxes.h"
#include "app/Translation.h"
#include "app/Windows.h"
#include "data/Selection.h"
#include "data/database.h"
#include "documents/Ost.h"
#include "platform/widgets/ErrorGuard.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"
#include "tests/fixtures/WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

namespace {

// Shell for the tests that choose an institution. Members are built in the order written and
// destroyed in reverse, so the database and the presenter stand before the data module opens and
// outlive both it and the window. Keep that order when adding a member.
struct Shell {
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    TLogoAppForm window;
    Shell()
    {
        // This body runs after all members are built, so the window's constructor has already
        // finished when DModul starts to point at this module.
        DModul = &modul;
        // The ids 5, 6 and 7 differ from the list positions 0, 1 and 2, so a mix-up of index and
        // id shows. The last two share the name 'Kool' and differ in meals and days, so only the
        // id tells them apart.
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (5, 'Lasteaed Mesipuu', 'HLO', 'ETKNR')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (6, 'Kool', 'L', 'ETK')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (7, 'Kool', 'H', 'R')"));
    }
    // A destructor's body runs before its members are destroyed, so DModul is already null while
    // the window and the module go.
    ~Shell() { DModul = nullptr; }
};

// Institution 1 in March 2024 with its opening balance, its purchases window open on a new
// document dated into April (so that storing it asks) with a line typed and not yet stored.
struct PendingPurchase {
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    TLogoAppForm window;
    // Null when the opened child is not a TFOst, which the test checks first. The fixture does not
    // own it, and it must not be used once the window may have closed.
    TFOst* purchases = nullptr;
    int id = 0;
    PendingPurchase()
    {
        DModul = &modul;
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"));
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (14, 'Leib', 'kg')"));
        // This row is the one ost_m document there before the test acts, so a stored purchase
        // brings the count to 2 and a refused one leaves it at 1.
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak, firma, summa) "
                               "values (50, 1, '2024-03-01', 1, 'Laojääk', 0)"));
        // Chosen before the window opens, so the purchases come up for March 2024, the month that
        // the date typed below falls outside.
        confirmSelection(modul, 1, QStringLiteral("Lasteaed"), 3, 2024);
        registerWindows(window);
        window.show();
        purchases = qobject_cast<TFOst*>(window.openChild(ChildKind::Ost));
        modul.QOstM.insert();
        id = modul.QOstM.value(QStringLiteral("ID")).toInt();
        modul.QOstM.setValue(QStringLiteral("KUUP"), QDate(2024, 4, 2));
        // The header is inserted first and the line appended under it. Neither is posted here, so
        // both data sets are left in the Insert state that a No must preserve.
        modul.QOstD.append();
        modul.QOstD.setValue(QStringLiteral("KAUP"), 14);
        modul.QOstD.setValue(QStringLiteral("KOGUS"), 2);
        modul.QOstD.setValue(QStringLiteral("HIND"), 3.5);
    }
    ~PendingPurchase() { DModul = nullptr; }
    // Counts a table's rows. The name becomes part of the statement because a table name cannot be
    // bound as a value; the callers pass literals.
    int stored(const char* table)
    {
        return db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    }
    // Counts purchase lines whose master has no row in ost_m. It catches a close that stores the
    // line but not its header, which the two plain counts would not tie together.
    int orphans()
    {
        return db
            .scalar(QStringLiteral("select count(*) from ost_d d where not exists "
                                   "(select 1 from ost_m m where m.id = d.master)"))
            .toInt();
    }
};

} // namespace

// Qt Test runs initTestCase first, and a slot ending in _data supplies the rows for the slot of
// the same name. The fixtures are locals, so each row and each test starts from a new database.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void messageBoxAnswers_data();
    void messageBoxAnswers();
    void errorBoxesSpeakEstonian();
    void selectionKeepsItsSizeOnAnError();
    void firstSelectionProposesToday();
    void confirmingSetsTheSelection_data();
    void confirmingSetsTheSelection();
    void laterShowingProposesTheCurrentChoice();
    void cancelChangesNothing();
    void emptyInstitutionListKeepsSelection();
    void typedMonthMustBeAnEntry();
    void oneWindowPerKind();
    void reselectionClosesChildren();
    void exitAsksAsClosingTheWindow_data();
    void exitAsksAsClosingTheWindow();
    void menuHasItsEntries();
};

void TestMainWindow::initTestCase()
{
    // A failure here keeps the other tests from running, as the Estonian captions they compare
    // would be missing.
    QVERIFY(installToolkitTranslation());
}

// The boxes speak Estonian through the toolkit's translation the program ships.
void TestMainWindow::messageBoxAnswers_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("keys"); // E: Enter, X: Esc, C: close box
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    // The ampersand marks the shortcut letter and is part of the button's text, so it belongs in
    // the comparison.
    const QStringList yesNo{"&Jah", "&Ei"};
    const QStringList abortRetry{"Katkesta", "Proovi uuesti"};
    QTest::newRow("Yes/No, Enter") << 0 << "E" << int(mrYes) << "küsimus" << yesNo;
    QTest::newRow("Yes/No, Esc") << 0 << "X" << int(mrNo) << "küsimus" << yesNo;
    // Closing the box gives mrCancel where Esc gives mrNo, although the box has no Cancel button.
    // The two ways out must stay distinct.
    QTest::newRow("Yes/No, close box") << 0 << "C" << int(mrCancel) << "küsimus" << yesNo;
    QTest::newRow("OK/Cancel, Esc") << 1 << "X" << int(mrCancel) << "küsimus" << QStringList{"OK", "Loobu"};
    // The keys are sent in order to the same box: Esc must leave it open, so that the Enter after
    // it gives mrRetry.
    QTest::newRow("Abort/Retry, Esc does nothing, Enter retries") << 2 << "XE" << int(mrRetry) << "küsimus" << abortRetry;
    QTest::newRow("OK, Esc") << 3 << "X" << int(mrOk) << "küsimus" << QStringList{"OK"};
    // A style outside 0 to 3 drops the caller's text for a fixed one and shows the Abort/Retry
    // pair, so Enter gives mrRetry.
    QTest::newRow("unknown style") << 4 << "E" << int(mrRetry) << "Vale MsgBox-i stiil" << abortRetry;
}

// Runs one real message box for each row. MsgBox blocks until the box is answered, so the
// answering callback is armed first; it copies texts and captions while the box exists, and they
// are compared after the call returns.
void TestMainWindow::messageBoxAnswers()
{
    QFETCH(int, style);
    QFETCH(QString, keys);
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    MessageBoxPresenter presenter;
    setMessagePresenter(&presenter);
    QString shown;
    QString title;
    QStringList captions;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        shown = box->text();
        title = box->windowTitle();
        for (QAbstractButton* b : box->buttons())
            captions << b->text();
        // Each letter is one action, carried out from left to right, so "XE" presses Esc and then
        // Enter.
        for (QChar k : keys) {
            if (k == u'E')
                QTest::keyClick(box, Qt::Key_Return);
            else if (k == u'X')
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        }
    });
    const int got = MsgBox(style, QStringLiteral("küsimus"));
    // Taken back before the comparisons: a failing QCOMPARE returns at once, and the presenter is
    // a local that would leave the global pointer dangling.
    setMessagePresenter(nullptr);
    QCOMPARE(got, result);
    QCOMPARE(shown, text);
    QCOMPARE(title, QStringLiteral("Teave"));
    // Both lists are sorted, so the test fixes which buttons there are and not their order, which
    // depends on the platform's layout.
    captions.sort();
    buttons.sort();
    QCOMPARE(captions, buttons);
}

void TestMainWindow::errorBoxesSpeakEstonian()
{
    MessageBoxPresenter presenter;
    QStringList seen;
    // Notes "title:first button" and closes the box with Esc. It is armed anew before each call,
    // since each call blocks on its own box.
    const auto look = [&seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        seen << box->windowTitle() + u':' + box->buttons().value(0)->text();
        QTest::keyClick(box, Qt::Key_Escape);
    };
    whenModal(look);
    presenter.error(QStringLiteral("viga"));
    whenModal(look);
    presenter.standardError(QStringLiteral("viga"));
    // The standard error box keeps the program's name as its title.
    QCOMPARE(seen, (QStringList{"Viga:OK", "Kelvo:OK"}));
}

// An error while the list fills is shown once the dialog stands on the screen at its size.
void TestMainWindow::selectionKeepsItsSizeOnAnError()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("kelvo.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The folder puudub is never created inside the temporary one, so the database cannot be
    // opened and filling the list must fail.
    f.write("[Database]\nPath=" + dir.filePath(QStringLiteral("puudub/kelvo.gdb")).toUtf8() + "\n");
    f.close();
    ScriptedPresenter presenter;
    TDModul modul(ini);
    DModul = &modul;
    TLogoAppForm window;
    TDSelectLadu dialog(&window);
    // Building the module on the bad path may already have reported errors. Only what comes beyond
    // this count belongs to the dialog.
    const qsizetype before = presenter.errors.size() + presenter.standardErrors.size();
    QSize atError;
    bool shownAtError = false;
    // Called at the moment a message is presented, so size and visibility are read then and not
    // after exec has returned, when the dialog is hidden again.
    presenter.onMessage = [&] {
        atError = dialog.size();
        // A widget has no window handle until its native window is created, hence the null check
        // before asking for visibility.
        shownAtError = dialog.windowHandle() && dialog.windowHandle()->isVisible();
    };
    QTimer close;
    // A timer of 0 ms fires on each pass of the event loop. It rejects the dialog once an error
    // has arrived; otherwise exec would not return.
    connect(&close, &QTimer::timeout, &dialog, [&] {
        if (presenter.errors.size() + presenter.standardErrors.size() > before)
            dialog.reject();
    });
    close.start(0);
    dialog.exec();
    DModul = nullptr;
    QVERIFY(presenter.errors.size() + presenter.standardErrors.size() > before);
    QVERIFY(shownAtError);
    QCOMPARE(atError, dialog.sizeHint());
}

void TestMainWindow::firstSelectionProposesToday()
{
    Shell s;
    TDSelectLadu dialog(&s.window);
    // FormShow is called directly, which fills the fields without opening the dialog, so no modal
    // loop has to be answered.
    dialog.FormShow();
    QCOMPARE(dialog.Ladu->count(), 3);
    QCOMPARE(dialog.Ladu->currentText(), QStringLiteral("Lasteaed Mesipuu"));
    QCOMPARE(dialog.Aasta->value(), QDate::currentDate().year());
    // The month list counts from 0 and dates from 1: March is month 3 and index 2.
    QCOMPARE(dialog.Kuu->currentIndex(), QDate::currentDate().month() - 1);
}

void TestMainWindow::confirmingSetsTheSelection_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QDate>("end");
    QTest::newRow("March 2001") << 0 << 3 << 2001 << 5 << "märts 2001" << QDate(2001, 4, 1);
    // The end is the first day of the following month, so December 2001 must roll over into 1
    // January 2002.
    QTest::newRow("December") << 1 << 12 << 2001 << 6 << "detsember 2001" << QDate(2002, 1, 1);
    // Entry 2 has the same name as entry 1. Looking the choice up by name could give id 6; the row
    // demands 7.
    QTest::newRow("same name, other entry") << 2 << 1 << 2100 << 7 << "jaanuar 2100" << QDate(2100, 2, 1);
}

void TestMainWindow::confirmingSetsTheSelection()
{
    QFETCH(int, entry);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(int, id);
    QFETCH(QString, period);
    QFETCH(QDate, end);
    Shell s;
    TDSelectLadu dialog(&s.window);
    dialog.FormShow();
    dialog.Ladu->setCurrentIndex(entry);
    dialog.Kuu->setCurrentIndex(month - 1);
    dialog.Aasta->setValue(year);
    // The click goes through the button's own handler, so the checks below cover the whole path
    // from the fields to the module and the window title.
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(s.modul.InstitutionId, id);
    QCOMPARE(s.modul.Month, month);
    QCOMPARE(s.modul.Year, year);
    QCOMPARE(s.modul.PeriodText, period);
    QCOMPARE(s.modul.monthStart(), QDate(year, month, 1));
    QCOMPARE(s.modul.monthEnd(), end);
    QCOMPARE(s.window.windowTitle(), QStringLiteral("Ruvantel - ") + dialog.Ladu->itemText(entry));
    // The entry number picks the expected pattern here, so both lists must follow the order of the
    // rows inserted in Shell.
    QCOMPARE(s.modul.MealPattern, QStringList({"HLO", "L", "H"})[entry]);
    QCOMPARE(s.modul.DayPattern, QStringList({"ETKNR", "ETK", "R"})[entry]);
}

void TestMainWindow::laterShowingProposesTheCurrentChoice()
{
    Shell s;
    s.modul.InstitutionId = 7;
    s.modul.Month = 2;
    s.modul.Year = 2003;
    TDSelectLadu dialog(&s.window);
    dialog.FormShow();
    // Id 7 must be found by id: its name also fits position 1, but the right position is 2.
    QCOMPARE(dialog.Ladu->currentIndex(), 2);
    QCOMPARE(dialog.Kuu->currentText(), QStringLiteral("veebruar"));
    QCOMPARE(dialog.Aasta->value(), 2003);
}

void TestMainWindow::cancelChangesNothing()
{
    Shell s;
    s.window.setWindowTitle(QStringLiteral("Ruvantel - Kool"));
    s.modul.InstitutionId = 6;
    s.modul.Month = 5;
    s.modul.Year = 2020;
    // Armed before AsutusExecute, which does not return until its modal dialog is closed.
    whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    s.window.AsutusExecute();
    QCOMPARE(s.modul.InstitutionId, 6);
    QCOMPARE(s.modul.Month, 5);
    QCOMPARE(s.window.windowTitle(), QStringLiteral("Ruvantel - Kool"));

    // At start-up a cancelled selection ends the program.
    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // FormShow reports the cancelled choice by returning false, which the caller takes as the sign
    // to stop.
    QVERIFY(!s.window.FormShow());
}

void TestMainWindow::emptyInstitutionListKeepsSelection()
{
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    DModul = &modul;
    TLogoAppForm window;
    TDSelectLadu dialog(&window);
    dialog.FormShow();
    QCOMPARE(dialog.Ladu->count(), 0);
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted)); // the program starts, so institutions can be entered
    // With no entry to take, confirming leaves the module at its initial zeros and the title
    // without a name. One error pointing to "Asutused" tells the user where to go.
    QCOMPARE(modul.InstitutionId, 0);
    QCOMPARE(modul.Year, 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Ruvantel"));
    QCOMPARE(presenter.errors.size(), 1);
    QVERIFY(presenter.errors[0].contains(QStringLiteral("Asutused")));
    DModul = nullptr;
}

void TestMainWindow::typedMonthMustBeAnEntry()
{
    Shell s;
    TDSelectLadu dialog(&s.window);
    dialog.FormShow();
    dialog.Kuu->setEditText(QStringLiteral("märtsike"));
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    // The refused month keeps the dialog from being accepted, and the year still at 0 shows that
    // nothing was written halfway. The same dialog then takes a corrected month.
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(s.modul.Year, 0);
    QCOMPARE(s.presenter.errors, QStringList{QStringLiteral("Valige kuu loendist.")});
    dialog.Kuu->setEditText(QStringLiteral("Märts")); // case is no matter
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    QCOMPARE(s.modul.Month, 3);
}

void TestMainWindow::oneWindowPerKind()
{
    Shell s;
    int made = 0;
    // Stands in for the real window and counts how often one is built, which separates finding an
    // open window again from making a new one.
    s.window.setChildFactory(ChildKind::Ladu, [&](QWidget* parent) {
        ++made;
        return new QWidget(parent);
    });
    QWidget* first = s.window.openChild(ChildKind::Ladu);
    QWidget* second = s.window.openChild(ChildKind::Ladu);
    QCOMPARE(first, second);
    QCOMPARE(made, 1);
    QCOMPARE(s.window.mdiArea()->subWindowList().size(), 1);
    s.window.mdiArea()->subWindowList().first()->close();
    // No event loop runs here, so deferred deletions are delivered by hand. Only then is the
    // closed window gone from child(), and the next opening builds a second one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!s.window.child(ChildKind::Ladu));
    QVERIFY(s.window.openChild(ChildKind::Ladu));
    QCOMPARE(made, 2);

    // A kind without its window yet says so instead of failing.
    QVERIFY(!s.window.openChild(ChildKind::Tasu));
    // The notice arrives through the presenter's questions, not its errors.
    QCOMPARE(s.presenter.questions.size(), 1);
}

void TestMainWindow::reselectionClosesChildren()
{
    Shell s;
    for (ChildKind k : {ChildKind::Ladu, ChildKind::Lapsed})
        s.window.setChildFactory(k, [](QWidget* parent) { return new QWidget(parent); });
    s.window.openChild(ChildKind::Ladu);
    s.window.openChild(ChildKind::Lapsed);
    // It has no parent and is a top-level window, outside the MDI area that the reselection
    // empties.
    QWidget preview; // a report preview is no child window
    preview.show();

    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    s.window.AsutusExecute();
    // A cancelled dialog must leave both children open.
    QCOMPARE(s.window.mdiArea()->subWindowList().size(), 2);

    // Confirming the same institution and month still closes every child window.
    whenModal([](QWidget* w) { QTest::mouseClick(static_cast<TDSelectLadu*>(w)->BitBtn1, Qt::LeftButton); });
    s.window.AsutusExecute();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(s.window.mdiArea()->subWindowList().size(), 0);
    QVERIFY(preview.isVisible());
    QCOMPARE(s.modul.InstitutionId, 5);
}

void TestMainWindow::exitAsksAsClosingTheWindow_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("answer");
    // Three ways with two answers each make six rows, which all have to meet the same
    // expectations.
    for (const char* way : {"Lõpp", "close button", "Asutuse valik"}) {
        QTest::addRow("%s, Yes", way) << QString::fromUtf8(way) << int(mrYes);
        QTest::addRow("%s, No", way) << QString::fromUtf8(way) << int(mrNo);
    }
}

void TestMainWindow::exitAsksAsClosingTheWindow()
{
    QFETCH(QString, way);
    QFETCH(int, answer);
    PendingPurchase p;
    QVERIFY(p.purchases);
    // One answer is scripted, and exactly one question is expected below: no way out may ask
    // twice.
    p.presenter.answers = {answer};
    if (way == QStringLiteral("Lõpp")) {
        p.window.FileExit1->trigger();
    } else if (way == QLatin1String("close button")) {
        // The handle exists because the fixture has already shown the window.
        p.window.windowHandle()->close(); // as the window manager closes it (Alt+F4 too)
    } else {
        whenModal([](QWidget* w) {
            QTest::mouseClick(static_cast<TDSelectLadu*>(w)->BitBtn1, Qt::LeftButton);
            if (w->isVisible()) // a window stayed open: the choice is not made
                static_cast<QDialog*>(w)->reject();
        });
        p.window.AsutusExecute();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(p.presenter.questions.size(), 1);
    QVERIFY2(p.presenter.questions[0].contains(QStringLiteral("Kas salvestada?")),
             qPrintable(p.presenter.questions[0]));
    const bool stored = answer == mrYes;
    // The opening balance counts as one document, so Yes gives 2 documents and 1 line, while No
    // leaves 1 and 0.
    QCOMPARE(p.stored("ost_m"), stored ? 2 : 1);
    QCOMPARE(p.stored("ost_d"), stored ? 1 : 0);
    QCOMPARE(p.orphans(), 0);
    // A No keeps the program, the window and what was typed.
    QCOMPARE(bool(p.window.child(ChildKind::Ost)), !stored);
    // Choosing an institution closes child windows and not the main one, so its visibility says
    // nothing about the answer there.
    if (way != QLatin1String("Asutuse valik"))
        QCOMPARE(p.window.isVisible(), !stored);
    if (!stored) {
        // Both data sets must still be inserting, which shows that the No neither posted nor
        // cancelled the header or its line.
        QCOMPARE(p.modul.QOstM.state(), DataSetState::Insert);
        QCOMPARE(p.modul.QOstD.state(), DataSetState::Insert);
    }
}

void TestMainWindow::menuHasItsEntries()
{
    Shell s;
    QStringList menus;
    for (QAction* a : s.window.menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, (QStringList{"&Tegevused", "&Aruanded", "&Parameetrid", "&Info"}));
    QCOMPARE(s.window.Soojad->statusTip(), QStringLiteral("Sööjate arvu ja toidupäeva maksumuse aruanne"));
    QCOMPARE(s.window.FileExit1->text(), QStringLiteral("&Lõpp"));
    QCOMPARE(s.window.Ladu->property("category").toString(), QStringLiteral("Common"));
    // Before a selection the title is the bare program title; the institution's name is added on
    // confirming.
    QCOMPARE(s.window.windowTitle(), QStringLiteral("Ruvantel"));
}

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

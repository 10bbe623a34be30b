// The food money and payments windows inside the main window, on the offscreen platform.

#include "app/LogoMain.h"
#include "app/Windows.h"
#include "data/Selection.h"
#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "foodmoney/Maksmine.h"
#include "foodmoney/Toiduraha.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/DbLabel.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/UpdateBar.h"
#include "tests/fixtures/AppEnv.h"
#include "tests/fixtures/CutTexts.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"
#include "tests/foodmoney/KindergartenApp.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The expected numbers below rest on this selection: institution 1 and June 2026, a month of 30
// days that starts on a Monday. days() counts an eater's rows without looking at the month, so a
// row stored under a wrong date would be counted too.
struct App : KindergartenApp {
    void select() { confirmSelection(modul, 1, QStringLiteral("Lasteaed"), 6, 2026); }
    int days(int eater) { return db.scalar(QStringLiteral("select count(*) from soogipaevad where lapsid = ?"), {eater}).toInt(); }
};

// Titles in column order, so comparing the list checks the order and the number of columns as well
// as the words.
QStringList headers(const QAbstractItemModel* model)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->headerData(c, Qt::Horizontal).toString();
    return out;
}

} // namespace

// Each test builds its own App and makes its own selection, or leaves it out, so none depends on
// rows or messages left by another.
class TestFoodMoneyWindows : public QObject {
    Q_OBJECT

private slots:
    void eatingDaysWindow();
    void paymentsWindow();
    void noInstitutionSelected();
};

// One long session in which each step builds on the rows of the one before: Mari's days go from 0
// to 22 when generated and to 23 with the one entered by hand, and the later steps rely on that
// count.
void TestFoodMoneyWindows::eatingDaysWindow()
{
    App a;
    a.select();
    auto* w = qobject_cast<TFToiduraha*>(a.window.openChild(ChildKind::Toiduraha));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Toiduraha arvutus"));
    // Asking for the same kind of window again must give back the open one, not a second copy.
    QCOMPARE(a.window.openChild(ChildKind::Toiduraha), w);
    QCOMPARE(w->Pages->currentWidget(), w->TabSheet1);
    QVERIFY(w->IB_UpdateBar1->isHidden());
    QVERIFY(w->IB_SearchBar1->isHidden());
    QCOMPARE(w->IB_Grid1->model()->rowCount(), 2);
    QCOMPARE(headers(w->IB_Grid1->model()),
             (QStringList{"Nimi", "Grupp", "Söögikorrad (HLOÕ)", "Söögipäevad (ETKNRLP)"}));
    QCOMPARE(cutHeadings(w->IB_Grid1), QStringList());
    QVERIFY(allColumnsInSight(w->IB_Grid1));

    w->Pages->setCurrentWidget(w->TabSheet2);
    QCOMPARE(w->GruppText->text(), QStringLiteral("A"));
    QCOMPARE(w->NimiText->text(), QStringLiteral("Mari"));
    QVERIFY(w->NimiText->font().bold());
    QCOMPARE(headers(w->IB_Grid2->model()), (QStringList{"Kuupäev", "H", "L", "O", "Õ"}));
    QCOMPARE(cutHeadings(w->IB_Grid2), QStringList());
    const auto* days = qobject_cast<DbGridModel*>(w->IB_Grid2->model());
    QCOMPARE(days->rowCount(), 0);

    // The selected eater's default days, without a question.
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    // June 2026 has 22 days from Monday to Friday: four full weeks make 20, and the 29th and 30th
    // add two.
    QCOMPARE(a.days(1), 22);
    QCOMPARE(w->IB_Grid2->model()->rowCount(), 22);
    QVERIFY(a.presenter.questions.isEmpty());
    QVERIFY(days->flags(days->index(0, days->column(QStringLiteral("U")))) & Qt::ItemIsUserCheckable);

    // A day entered by hand starts with its flags at 0, shown and stored so.
    w->IB_UpdateBar2->action(UpdateBar::Insert)->trigger();
    QCOMPARE(w->QPaevad->state(), DataSetState::Insert);
    // The row is taken from the dataset's current row, since the inserted row need not be the
    // first or last in the grid.
    const QModelIndex dinner = days->index(w->QPaevad->currentRow(), days->column(QStringLiteral("U")));
    QCOMPARE(dinner.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(w->QPaevad->value(QStringLiteral("U")), QVariant(0));
    // 6 June is a Saturday. The count can only grow to 23 if the date is not among those
    // generated.
    w->QPaevad->setValue(QStringLiteral("KUUP"), QDate(2026, 6, 6));
    for (const char* flag : {"H", "L", "O"})
        w->QPaevad->setValue(QString::fromLatin1(flag), 1);
    // A date of another month would be charged there: refused, with the month named.
    for (const QDate other : {QDate(2026, 7, 6), QDate(2026, 5, 31)}) {
        // 31 May is the day just before the selected month. After each refusal the row is still in
        // Insert state, so the date can be corrected without entering the flags again.
        w->QPaevad->setValue(QStringLiteral("KUUP"), other);
        w->IB_UpdateBar2->action(UpdateBar::Post)->trigger();
        QCOMPARE(a.presenter.errors.last(),
                 QStringLiteral("Kuupäev %1 ei ole valitud kuus (%2). Söögipäeva saab sisestada ainult selle kuu kohta.")
                     .arg(other.toString(QStringLiteral("dd.MM.yyyy")), a.modul.PeriodText));
        QCOMPARE(w->QPaevad->state(), DataSetState::Insert);
    }
    QCOMPARE(a.days(1), 22);
    w->QPaevad->setValue(QStringLiteral("KUUP"), QDate(2026, 6, 6));
    w->IB_UpdateBar2->action(UpdateBar::Post)->trigger();
    QVERIFY(a.shownErrors.isEmpty());
    QCOMPARE(a.days(1), 23);
    // The condition u = 0 does not match a null, so this also proves that the untouched flag was
    // stored as 0 and not left empty.
    QCOMPARE(a.db.scalar(QStringLiteral("select lapsid from soogipaevad where kuup = '2026-06-06' and u = 0")).toInt(), 1);

    // The eaters list checks the patterns as the eaters register does.
    a.modul.QLapsedSel.setValue(QStringLiteral("SOOGID"), QStringLiteral("hx"));
    QCOMPARE(a.modul.QLapsedSel.value(QStringLiteral("SOOGID")).toString(), QStringLiteral("HX"));
    QVERIFY(!guarded([&] { a.modul.QLapsedSel.post(); }));
    QCOMPARE(a.presenter.errors.last(), QStringLiteral("Tundmatu toidukord: X"));
    // Drops the refused pattern, otherwise the row would still be pending when next() moves to
    // another eater further down.
    a.modul.QLapsedSel.cancel();
    QCOMPARE(a.db.scalar(QStringLiteral("select soogid from laps where id = 1")).toString(), QStringLiteral("HL"));
    // The refusals above stay in the list, so the calculation is later judged by whether the list
    // has grown, not by whether it is empty.
    const int errorsBefore = int(a.presenter.errors.size());

    // The days follow the eater.
    a.modul.QLapsedSel.next();
    QCOMPARE(w->NimiText->text(), QStringLiteral("Jüri"));
    QCOMPARE(w->IB_Grid2->model()->rowCount(), 0);

    // Every eater without days gets them; Mari keeps hers.
    QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    // Still 23 with the hand-entered day included: generating again for her would have changed or
    // doubled the rows.
    QCOMPARE(a.days(1), 23);
    QCOMPARE(a.days(2), 14);

    // A day being edited is stored before the calculation counts the days.
    a.modul.QLapsedSel.first();
    QVERIFY(w->QPaevad->locate(QStringLiteral("KUUP"), QDate(2026, 6, 1)));
    // Left unposted on purpose. The flag reaches the database only if the calculation saves the
    // row first, and the count of 1 for 1 June below shows that it did.
    w->QPaevad->setValue(QStringLiteral("O"), 1);
    QTest::mouseClick(w->Calculation, Qt::LeftButton);
    QCOMPARE(a.presenter.questions.last(), QStringLiteral("Kas soovite toiduraha arvutada?"));
    QVERIFY2(a.shownErrors.isEmpty() && a.presenter.errors.size() == errorsBefore, qPrintable(a.presenter.errors.join(u'\n')));
    // One row for each of June's 30 days, and below one fee row for each of the two eaters.
    QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from sook")).toInt(), 30);
    QCOMPARE(a.db.scalar(QStringLiteral("select o from sook where kuup = '2026-06-01'")).toInt(), 1);
    QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from tasu")).toInt(), 2);

    // Closing stores a pending change of a day.
    w->QPaevad->setValue(QStringLiteral("U"), 1);
    a.window.mdiArea()->subWindowList().first()->close();
    a.settle();
    QVERIFY(!a.window.child(ChildKind::Toiduraha));
    QVERIFY(!a.modul.QLapsedSel.isActive());
    QCOMPARE(a.db.scalar(QStringLiteral("select sum(u) from soogipaevad")).toInt(), 1);
}

// Follows one June fee through the grid: which cells can be edited, how a typed amount is read,
// what is stored on Post and which amounts are refused.
void TestFoodMoneyWindows::paymentsWindow()
{
    App a;
    a.select();
    // A fee of 80 and a carried debt of 10 make the 90,00 expected in the KOKKU column. The second
    // row belongs to May and must not be listed.
    a.db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) values (1, '2026-06-01', 80, 0, 20, 10)"));
    a.db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) values (2, '2026-05-01', 50, 0, 20, 0)"));
    auto* w = qobject_cast<TFMaksmine*>(a.window.openChild(ChildKind::Tasu));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Rahade maksmine"));
    auto* model = qobject_cast<DbGridModel*>(w->IB_Grid1->model());
    QCOMPARE(headers(model), (QStringList{"Grupp", "Nimi", "Tasu", "Võlg", "Kokku", "Tasutud"}));
    QCOMPARE(model->rowCount(), 1); // June only
    for (const char* column : {"GRUPP", "NIMI", "TASU", "VOLG", "KOKKU"})
        QVERIFY(!(model->flags(model->index(0, model->column(QString::fromLatin1(column)))) & Qt::ItemIsEditable));
    UpdateBar* bar = w->IB_UpdateBar1;
    // Insert and Delete are shown but disabled, so from this bar the user can change a fee row but
    // neither add nor remove one.
    QVERIFY(bar->action(UpdateBar::Insert)->isVisible() && !bar->action(UpdateBar::Insert)->isEnabled());
    QVERIFY(bar->action(UpdateBar::Delete)->isVisible() && !bar->action(UpdateBar::Delete)->isEnabled());
    QVERIFY(bar->action(UpdateBar::Refresh)->isEnabled());

    QVERIFY(model->setData(model->index(0, model->column(QStringLiteral("TASUTUD"))), QStringLiteral("85,00")));
    // Calls the model directly, past the grid: the refusal must come from setData itself, not only
    // from the missing editable flag.
    QVERIFY(!model->setData(model->index(0, model->column(QStringLiteral("VOLG"))), QStringLiteral("12")));
    bar->action(UpdateBar::Post)->trigger();
    QVERIFY(a.shownErrors.isEmpty());
    QCOMPARE(a.db.rows(QStringLiteral("select tasutud, volg from tasu where lapsid = 1"))[0][0].toDouble(), 85.0);
    // Posting the paid amount must leave the debt in the same row as it was.
    QCOMPARE(a.db.rows(QStringLiteral("select tasutud, volg from tasu where lapsid = 1"))[0][1].toDouble(), 10.0);
    bar->action(UpdateBar::Refresh)->trigger();
    // Money shows its cents; typed money with more decimals, or more than the column holds, is
    // refused in words before it reaches the database.
    QCOMPARE(model->data(model->index(0, model->column(QStringLiteral("KOKKU")))).toString(), QStringLiteral("90,00"));
    QCOMPARE(model->data(model->index(0, model->column(QStringLiteral("TASU")))).toString(), QStringLiteral("80,00"));
    // The first text has three decimals; the other two are 10 to the 18th and 10 to the 16th, one
    // in exponent form and one written out.
    for (const char* typed : {"1,234", "1e18", "10000000000000000"})
        QVERIFY(!model->setData(model->index(0, model->column(QStringLiteral("TASUTUD"))), QString::fromLatin1(typed)));
    // No error had been shown before the loop, so three means exactly one message for each refused
    // text.
    QCOMPARE(a.shownErrors.size(), 3);
    QVERIFY2(a.shownErrors[2].contains(QStringLiteral("on liiga suur")), qPrintable(a.shownErrors[2]));
    // A refusal must not block the cell: a valid amount is accepted right after it, shown with its
    // cents and stored by Post.
    QVERIFY(model->setData(model->index(0, model->column(QStringLiteral("TASUTUD"))), QStringLiteral("1,23")));
    QCOMPARE(model->data(model->index(0, model->column(QStringLiteral("TASUTUD")))).toString(), QStringLiteral("1,23"));
    bar->action(UpdateBar::Post)->trigger();
    QCOMPARE(a.db.scalar(QStringLiteral("select tasutud from tasu where lapsid = 1")).toDouble(), 1.23);
}

// Without select() the window still opens, but reports the missing institution. The calculation
// click adds the same message once more and the generate click adds none, hence exactly two.
void TestFoodMoneyWindows::noInstitutionSelected()
{
    App a;
    auto* w = qobject_cast<TFToiduraha*>(a.window.openChild(ChildKind::Toiduraha));
    QVERIFY(w);
    QCOMPARE(a.presenter.errors, QStringList{QStringLiteral("Valige asutus")});
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton); // no eater to generate for
    QTest::mouseClick(w->Calculation, Qt::LeftButton);
    QCOMPARE(a.presenter.errors, (QStringList{QStringLiteral("Valige asutus"), QStringLiteral("Valige asutus")}));
    // The institution is checked before the user is asked to confirm, so no question appears and
    // nothing is calculated.
    QVERIFY(a.presenter.questions.isEmpty());
    QVERIFY(a.shownErrors.isEmpty());
    QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from sook")).toInt(), 0);
}

QTEST_MAIN(TestFoodMoneyWindows)
#include "tst_foodmoneywindows.moc"

// "Mahakandmine" inside the main window, driven by keyboard and bars on the offscreen platform.

#include "app/LogoMain.h"
#include "app/Windows.h"
#include "data/MonthClosing.h"
#include "data/Selection.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/ErrorGuard.h"
#include "reports/PrintJob.h"
#include "reports/netprev.h"
#include "stock/writeoff/WriteOffWindow.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

namespace {

const QString kNoLines = QStringLiteral("Mahakandmise aktil ei ole ühtegi rida. Sisestage vähemalt üks rida "
                                        "(toiduaine ja kogus) või tühistage akt.");

// Institution 1 in March 2024: 10 l of milk for 25.00 and 4 kg of apples for 6.00 bought on the 4th.
struct App {
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    TLogoAppForm window;
    App()
    {
        DModul = &modul;
        // The write-offs' tables come with the schema steps, as at the program's start.
        if (!modul.checkSchema())
            qFatal("the schema steps failed");
        db.exec(QStringLiteral("set generator gen_maha to 1000"));
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"));
        for (auto [id, name, unit] : {std::tuple{12, "Piim", "l"}, {13, "Õun", "kg"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak, nr) values (60, 1, '2024-03-04', 0, 'O-1')"));
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (60, 12, 10, 25)"));
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (60, 13, 4, 6)"));
        confirmSelection(modul, 1, QStringLiteral("Lasteaed"), 3, 2024);
        registerWindows(window);
        window.show();
        window.activateWindow();
    }
    ~App() { DModul = nullptr; }

    bool ready() { return QTest::qWaitForWindowActive(&window); }
    // A write-off typed earlier: its document and lines (foodstuff, quantity).
    void addWriteOff(int id, QDate day, const std::vector<std::pair<int, double>>& lines)
    {
        db.exec(QStringLiteral("insert into maha_m (id, asutusid, kuup, nr) values (?, 1, ?, ?)"),
                {id, day, QStringLiteral("K-%1").arg(id)});
        for (const auto& [foodstuff, quantity] : lines)
            db.exec(QStringLiteral("insert into maha_d (id, master, kaup, kogus, pohjus) "
                                   "values (gen_id(gen_maha, 1), ?, ?, ?, 'riknenud')"),
                    {id, foodstuff, quantity});
    }
    TFMaha* open()
    {
        auto* w = new TFMaha;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow* sub = window.mdiArea()->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(900, 500);
        sub->show();
        window.mdiArea()->setActiveSubWindow(sub);
        return w;
    }
    void closeAll()
    {
        window.mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int openWindows() { return int(window.mdiArea()->subWindowList().size()); }
    int count(const QString& sql) { return db.scalar(sql).toInt(); }
};

void press(UpdateBar* bar, UpdateBar::Button button)
{
    QVERIFY(bar->action(button)->isEnabled());
    bar->action(button)->trigger();
}

QString column(DbGrid* grid)
{
    return grid->gridModel()->field(grid->currentIndex().column())->displayLabel();
}

int columnOf(DbGrid* grid, const QString& label)
{
    const DbGridModel* m = grid->gridModel();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->field(c)->displayLabel() == label)
            return c;
    return -1;
}

QString cell(DbGrid* grid, int row, const QString& label)
{
    const int c = columnOf(grid, label);
    return c < 0 ? QStringLiteral("<no column %1>").arg(label) : grid->model()->index(row, c).data().toString();
}

bool editable(DbGrid* grid, int row, const QString& label)
{
    return grid->model()->index(row, columnOf(grid, label)).flags().testFlag(Qt::ItemIsEditable);
}

void key(int k, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
    QCoreApplication::processEvents();
}

// Types like a keyboard, letters outside ASCII (õ, –) too, each key to the widget with the focus
// then (the first key to a grid opens the cell's editor).
void type(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        const auto k = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, target, k, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, k, QString(c), Qt::NoModifier);
    }
}

// Types into the grid's current cell (the first key opens its editor) and presses Enter; with
// nothing to type, Enter alone moves on.
void enter(DbGrid* grid, const QString& text = QString())
{
    grid->setFocus();
    if (!text.isEmpty())
        type(text);
    key(Qt::Key_Return);
}

// The line's cells from its code, each with Enter but the last, which is typed and saved with Ctrl+S.
void typeLine(DbGrid* grid, const QStringList& cells)
{
    for (qsizetype i = 0; i + 1 < cells.size(); ++i)
        enter(grid, cells[i]);
    grid->setFocus();
    if (!cells.last().isEmpty())
        type(cells.last());
    key(Qt::Key_S, Qt::ControlModifier);
}

void showLines(TFMaha* w, int document)
{
    w->QMahaM->moveTo(document);
    w->Pages->setCurrentWidget(w->TabSheet2);
}

} // namespace

class TestWriteOffWindow : public QObject {
    Q_OBJECT

private slots:
    void typedWriteOffIsStoredAsShown();
    void refusedLines_data();
    void refusedLines();
    void editedLineIsNotCheckedAgainstItself_data();
    void editedLineIsNotCheckedAgainstItself();
    void anotherDayIsChecked_data();
    void anotherDayIsChecked();
    void closedMonthOpensReadOnly();
    void stocktakingDocumentsAreReadOnly_data();
    void stocktakingDocumentsAreReadOnly();
    void newDocumentWithoutLines_data();
    void newDocumentWithoutLines();
    void documentSavedWithItsFirstLine();
    void lastLineTakesTheDocument_data();
    void lastLineTakesTheDocument();
    void emptiedDocumentAtClose_data();
    void emptiedDocumentAtClose();
    void databaseRefusalInWords_data();
    void databaseRefusalInWords();
};

void TestWriteOffWindow::typedWriteOffIsStoredAsShown()
{
    App a;
    QVERIFY(a.ready());
    TFMaha* w = a.open();
    QCOMPARE(w->windowTitle(), QStringLiteral("Mahakandmine"));
    w->Grid->setFocus();

    key(Qt::Key_Insert);
    QCOMPARE(w->Pages->currentWidget(), w->TabSheet2);
    QCOMPARE(w->QMahaM->state(), DataSetState::Insert);
    QCOMPARE(QApplication::focusWidget(), w->Docnr);
    type(QStringLiteral("M-1"));
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->Kuup);
    type(QStringLiteral("12.03.2024"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Mari Õunapuu"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Jüri Käär"));
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->Komisjon3);
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->IB_Grid1);

    DbGrid* lines = w->IB_Grid1;
    key(Qt::Key_Insert);
    QCOMPARE(w->QMahaD->state(), DataSetState::Insert);
    QCOMPARE(column(lines), QStringLiteral("Kood"));
    QCOMPARE(cell(lines, 0, QStringLiteral("Põhjus")), QStringLiteral("riknenud"));
    enter(lines, QStringLiteral("12"));
    QCOMPARE(cell(lines, 0, QStringLiteral("Toiduaine")), QStringLiteral("Piim"));
    QCOMPARE(cell(lines, 0, QStringLiteral("Ühik")), QStringLiteral("l"));
    enter(lines);
    QCOMPARE(column(lines), QStringLiteral("Kogus"));
    enter(lines, QStringLiteral("2,5"));
    QCOMPARE(column(lines), QStringLiteral("Põhjus"));
    enter(lines, QStringLiteral("aegunud"));
    const QString remark = QStringLiteral("Hapuks läinud – pakend rebenes, Õie märkas");
    enter(lines, remark);
    // Past the last cell the line is saved, with its new document, and the next one starts.
    QCOMPARE(w->QMahaD->rowCount(), 2);
    QCOMPARE(w->QMahaD->state(), DataSetState::Insert);
    QCOMPARE(column(lines), QStringLiteral("Kood"));
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_m where nr = 'M-1'")), 1);

    enter(lines, QStringLiteral("13"));
    enter(lines);
    enter(lines, QStringLiteral("0,33"));
    enter(lines);
    enter(lines);
    QCOMPARE(w->QMahaM->state(), DataSetState::Browse);
    QVERIFY2(a.presenter.errors.isEmpty(), qPrintable(a.presenter.errors.join(u'\n')));
    QVERIFY(a.presenter.standardErrors.isEmpty());

    // What the window shows, the price at the day's average and the value to the cent as the act
    // rounds it: 0,33 kg at 1,50 is 0,495, a hair less in binary.
    const QStringList labels{"Kood", "Toiduaine", "Ühik", "Kogus", "Põhjus", "Märkus", "Hind", "Väärtus"};
    const QList<QStringList> shown{{"12", "Piim", "l", "2,5", "aegunud", remark, "2,5000", "6,25"},
                                   {"13", "Õun", "kg", "0,33", "riknenud", "", "1,5000", "0,50"}};
    for (int row = 0; row < 2; ++row)
        for (qsizetype c = 0; c < labels.size(); ++c)
            QCOMPARE(cell(lines, row, labels[c]), shown[row][c]);

    const auto doc = a.db.rows(QStringLiteral("select id, asutusid, kuup, komisjon1, komisjon2, komisjon3, liik, "
                                              "inventuurid from maha_m"));
    QCOMPARE(int(doc.size()), 1);
    QVERIFY(doc[0][0].toInt() > 1000); // from GEN_MAHA
    QCOMPARE(doc[0][1].toInt(), 1);
    QCOMPARE(doc[0][2].toDate(), QDate(2024, 3, 12));
    QCOMPARE(doc[0][3].toString(), QStringLiteral("Mari Õunapuu"));
    QCOMPARE(doc[0][4].toString(), QStringLiteral("Jüri Käär"));
    QVERIFY(doc[0][5].isNull());
    QCOMPARE(doc[0][6].toInt(), 0);
    QVERIFY(doc[0][7].isNull());
    const auto stored = a.db.rows(
        QStringLiteral("select id, kaup, kogus, pohjus, markus from maha_d where master = ? order by id"), {doc[0][0]});
    QCOMPARE(int(stored.size()), 2);
    QVERIFY(stored[0][0].toInt() > doc[0][0].toInt());
    QCOMPARE(stored[0][1].toInt(), 12);
    QCOMPARE(stored[0][2].toDouble(), 2.5);
    QCOMPARE(stored[0][3].toString(), QStringLiteral("aegunud"));
    QCOMPARE(stored[0][4].toString(), remark);
    QCOMPARE(stored[1][1].toInt(), 13);
    QCOMPARE(stored[1][2].toDouble(), 0.33);
    QCOMPARE(stored[1][3].toString(), QStringLiteral("riknenud"));
    QVERIFY(stored[1][4].isNull());

    // The act of the stored document opens in the preview.
    QVERIFY(w->PrindiAkt->isEnabled());
    w->PrindiAkt->trigger();
    QVERIFY(a.presenter.standardErrors.isEmpty());
    reports::TfrmNetPrev* preview = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<reports::TfrmNetPrev*>(top); p && p->isVisible())
            preview = p;
    QVERIFY(preview);
    const auto* job = preview->findChild<reports::PrintJob*>();
    QVERIFY(job);
    QCOMPARE(job->periodText(), QStringLiteral("Nr M-1, 12.03.2024"));
    preview->close();
    a.closeAll();
    QCOMPARE(a.openWindows(), 0);
}

// A line is refused in words when it is saved, and with it its new document: nothing is stored.
void TestWriteOffWindow::refusedLines_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("otherWriteOff"); // 7 l of milk written off on the 12th already
    QTest::addColumn<QStringList>("typed");  // cell by cell from the code
    QTest::addColumn<QString>("error");      // empty: stored
    const QDate twelfth(2024, 3, 12);
    QTest::newRow("more than bought") << twelfth << false << QStringList{"12", "", "10,5"}
                                      << "Toiduainet 12 Piim on 12.03.2024 laos 10,000 l: 10,500 l ei saa maha kanda.";
    QTest::newRow("all there is") << twelfth << false << QStringList{"12", "", "10"} << "";
    QTest::newRow("before the purchase") << QDate(2024, 3, 3) << false << QStringList{"13", "", "0,5"}
                                         << "Toiduainet 13 Õun on 03.03.2024 laos 0,000 kg: 0,500 kg ei saa maha kanda.";
    QTest::newRow("the day's other write-off")
        << twelfth << true << QStringList{"12", "", "3,5"}
        << "Toiduainet 12 Piim on 12.03.2024 laos 3,000 l: 3,500 l ei saa maha kanda.";
    QTest::newRow("the rest after the other") << twelfth << true << QStringList{"12", "", "3"} << "";
    QTest::newRow("zero") << twelfth << false << QStringList{"12", "", "0"}
                          << "Maha kantav kogus peab olema suurem kui 0 (toiduaine 12 Piim: 0).";
    QTest::newRow("negative") << twelfth << false << QStringList{"12", "", "-1,5"}
                              << "Maha kantav kogus peab olema suurem kui 0 (toiduaine 12 Piim: -1,5).";
    QTest::newRow("no quantity") << twelfth << false << QStringList{"12", "", ""}
                                 << "Mahakandmise real puudub kogus (toiduaine 12 Piim).";
    QTest::newRow("no such foodstuff") << twelfth << false << QStringList{"99", "", "1"}
                                       << "Toiduainet koodiga 99 ei ole. Valige toiduaine loendist.";
}

void TestWriteOffWindow::refusedLines()
{
    QFETCH(QDate, day);
    QFETCH(bool, otherWriteOff);
    QFETCH(QStringList, typed);
    QFETCH(QString, error);
    App a;
    QVERIFY(a.ready());
    if (otherWriteOff)
        a.addWriteOff(70, QDate(2024, 3, 12), {{12, 7}});
    const int before = a.count(QStringLiteral("select count(*) from maha_d"));
    TFMaha* w = a.open();
    press(w->IB_UpdateBar1, UpdateBar::Insert);
    w->QMahaM->setValue(QStringLiteral("KUUP"), day);
    press(w->IB_UpdateBar2, UpdateBar::Insert);
    typeLine(w->IB_Grid1, typed);

    const bool stored = error.isEmpty();
    QCOMPARE(a.presenter.errors, stored ? QStringList() : QStringList{error});
    QVERIFY(a.presenter.standardErrors.isEmpty());
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_d")), before + (stored ? 1 : 0));
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_m where id > 1000")), stored ? 1 : 0);
    QCOMPARE(w->QMahaD->state(), stored ? DataSetState::Browse : DataSetState::Insert);
}

// The line being changed is left out of the stock it is checked against: its old quantity is
// neither on hand twice nor taken out twice. A line that takes no more out is not checked again.
void TestWriteOffWindow::editedLineIsNotCheckedAgainstItself_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("overdrawn"); // another seat has since written off 5 l on the same day
    QTest::addColumn<QString>("error");
    QTest::newRow("more, within the stock") << "Kogus" << "9" << false << "";
    QTest::newRow("all there is") << "Kogus" << "10" << false << "";
    QTest::newRow("less") << "Kogus" << "0,5" << false << "";
    QTest::newRow("more than the stock")
        << "Kogus" << "10,5" << false << "Toiduainet 12 Piim on 12.03.2024 laos 10,000 l: 10,500 l ei saa maha kanda.";
    QTest::newRow("remark, overdrawn since") << "Märkus" << "vt akti" << true << "";
    QTest::newRow("more, overdrawn since")
        << "Kogus" << "8,5" << true << "Toiduainet 12 Piim on 12.03.2024 laos 5,000 l: 8,500 l ei saa maha kanda.";
}

void TestWriteOffWindow::editedLineIsNotCheckedAgainstItself()
{
    QFETCH(QString, label);
    QFETCH(QString, typed);
    QFETCH(bool, overdrawn);
    QFETCH(QString, error);
    App a;
    QVERIFY(a.ready());
    a.addWriteOff(70, QDate(2024, 3, 12), {{12, 8}});
    TFMaha* w = a.open();
    if (overdrawn)
        a.addWriteOff(71, QDate(2024, 3, 12), {{12, 5}});
    showLines(w, 0);
    DbGrid* lines = w->IB_Grid1;
    lines->setCurrentIndex(lines->model()->index(0, columnOf(lines, label)));
    lines->setFocus();
    type(typed);
    press(w->IB_UpdateBar2, UpdateBar::Post);

    QCOMPARE(a.presenter.errors, error.isEmpty() ? QStringList() : QStringList{error});
    const auto stored = a.db.rows(QStringLiteral("select kogus, markus from maha_d where master = 70"));
    QCOMPARE(int(stored.size()), 1);
    const bool quantity = label == QLatin1String("Kogus");
    QCOMPARE(stored[0][0].toDouble(), quantity && error.isEmpty() ? QLocale(QLocale::Estonian).toDouble(typed) : 8.0);
    QCOMPARE(stored[0][1].toString(), quantity ? QString() : typed);
    QCOMPARE(w->QMahaD->state(), error.isEmpty() ? DataSetState::Browse : DataSetState::Edit);
}

// A document moved to another day is checked against that day's stock, foodstuff by foodstuff.
// Document 70 takes 5 l and 3 l of milk on the 12th; another takes 2,5 l on the 20th.
void TestWriteOffWindow::anotherDayIsChecked_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("error");
    QTest::newRow("earlier, after the purchase") << QDate(2024, 3, 5) << "";
    QTest::newRow("before the purchase")
        << QDate(2024, 3, 3) << "Toiduainet 12 Piim on 03.03.2024 laos 0,000 l: 8,000 l ei saa maha kanda.";
    QTest::newRow("after the other write-off")
        << QDate(2024, 3, 25) << "Toiduainet 12 Piim on 25.03.2024 laos 7,500 l: 8,000 l ei saa maha kanda.";
    QTest::newRow("outside the month")
        << QDate(2024, 4, 2)
        << "Kuupäev 02.04.2024 ei ole valitud kuus (märts 2024): mahakandmise kuupäev peab olema valitud kuus.";
}

void TestWriteOffWindow::anotherDayIsChecked()
{
    QFETCH(QDate, day);
    QFETCH(QString, error);
    App a;
    QVERIFY(a.ready());
    a.addWriteOff(70, QDate(2024, 3, 12), {{12, 5}, {12, 3}});
    a.addWriteOff(71, QDate(2024, 3, 20), {{12, 2.5}});
    TFMaha* w = a.open();
    showLines(w, 0);
    QCOMPARE(w->QMahaM->value(QStringLiteral("ID")).toInt(), 70);
    w->QMahaM->setValue(QStringLiteral("KUUP"), day);
    press(w->IB_UpdateBar1, UpdateBar::Post);
    QCOMPARE(a.presenter.errors, error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(a.db.scalar(QStringLiteral("select kuup from maha_m where id = 70")).toDate(),
             error.isEmpty() ? day : QDate(2024, 3, 12));
    if (error.isEmpty()) // the lines show the new day's average
        QCOMPARE(cell(w->IB_Grid1, 0, QStringLiteral("Hind")), QStringLiteral("2,5000"));
}

void TestWriteOffWindow::closedMonthOpensReadOnly()
{
    App a;
    QVERIFY(a.ready());
    a.addWriteOff(70, QDate(2024, 3, 12), {{12, 8}});
    a.db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')"));
    TFMaha* w = a.open();
    QVERIFY(w->QMahaM->isReadOnly());
    QVERIFY(w->QMahaD->isReadOnly());
    QCOMPARE(w->Grid->model()->rowCount(), 1);
    showLines(w, 0);
    for (UpdateBar* bar : {w->IB_UpdateBar1, w->IB_UpdateBar2})
        for (UpdateBar::Button b : {UpdateBar::Insert, UpdateBar::Delete})
            QVERIFY(!bar->action(b)->isEnabled());
    QVERIFY(w->Docnr->isReadOnly());
    QVERIFY(w->Kuup->isReadOnly());
    QVERIFY(!editable(w->IB_Grid1, 0, QStringLiteral("Kogus")));
    // Everything of a closed month still prints.
    QVERIFY(w->PrindiAkt->isEnabled());

    DbGrid* lines = w->IB_Grid1;
    lines->setCurrentIndex(lines->model()->index(0, columnOf(lines, QStringLiteral("Kogus"))));
    enter(lines, QStringLiteral("5"));
    QCOMPARE(w->QMahaD->state(), DataSetState::Browse);
    try {
        w->QMahaD->setValue(QStringLiteral("KOGUS"), 5);
        QFAIL("a line of a closed month was changed");
    } catch (const fb::Error& e) {
        QCOMPARE(e.message(), monthclose::closedText(QDate(2024, 3, 1)));
    }
    QCOMPARE(a.db.scalar(QStringLiteral("select kogus from maha_d")).toDouble(), 8.0);
}

// A stocktaking's shortages and surplus are shown, marked as its own, and cannot be changed here;
// a document typed here beside them can.
void TestWriteOffWindow::stocktakingDocumentsAreReadOnly_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("printable");
    QTest::newRow("shortages") << 0 << "Inventuur 15.03.2024" << true;
    QTest::newRow("surplus") << 1 << "Inventuur 15.03.2024, ülejääk" << false;
}

void TestWriteOffWindow::stocktakingDocumentsAreReadOnly()
{
    QFETCH(int, row);
    QFETCH(QString, source);
    QFETCH(bool, printable);
    App a;
    QVERIFY(a.ready());
    a.db.exec(QStringLiteral("insert into inventuur (id, asutusid, kuup, kinnitatud, kinnitaja) "
                             "values (5, 1, '2024-03-15', '2024-03-15 16:00', 'SYSDBA')"));
    for (auto [id, kind, foodstuff, quantity] : {std::tuple{80, 0, 12, 1.0}, {81, 1, 13, 0.5}}) {
        a.db.exec(QStringLiteral("insert into maha_m (id, asutusid, kuup, nr, liik, inventuurid) "
                                 "values (?, 1, '2024-03-15', 'Inventuur 15.03.2024', ?, 5)"),
                  {id, kind});
        a.db.exec(QStringLiteral("insert into maha_d (id, master, kaup, kogus, pohjus) "
                                 "values (?, ?, ?, ?, 'inventuuri vahe')"),
                  {id + 100, id, foodstuff, quantity});
    }
    a.addWriteOff(82, QDate(2024, 3, 20), {{12, 2}});
    TFMaha* w = a.open();
    QCOMPARE(w->Grid->model()->rowCount(), 3);
    QCOMPARE(cell(w->Grid, row, QStringLiteral("Päritolu")), source);
    QCOMPARE(cell(w->Grid, 2, QStringLiteral("Päritolu")), QString());

    showLines(w, row);
    QCOMPARE(w->IB_Grid1->model()->rowCount(), 1);
    QVERIFY(!w->IB_UpdateBar1->action(UpdateBar::Delete)->isEnabled());
    QVERIFY(!w->IB_UpdateBar2->action(UpdateBar::Insert)->isEnabled());
    QVERIFY(!w->IB_UpdateBar2->action(UpdateBar::Delete)->isEnabled());
    QVERIFY(!editable(w->IB_Grid1, 0, QStringLiteral("Kogus")));
    QVERIFY(w->Docnr->isReadOnly());
    QVERIFY(w->Komisjon1->isReadOnly());
    QCOMPARE(w->Allikas->text(), source + QStringLiteral(": ainult vaatamiseks"));
    QCOMPARE(w->PrindiAkt->isEnabled(), printable);

    // Nor through the data, whatever reaches it.
    const QString before = QStringLiteral("select list(kogus) from maha_d where master between 80 and 81");
    const QVariant stored = a.db.scalar(before);
    QVERIFY(!guarded([&] {
        w->QMahaD->setValue(QStringLiteral("KOGUS"), 0.25);
        w->QMahaD->post();
    }));
    w->QMahaD->cancel();
    QCOMPARE(a.presenter.errors, QStringList{QStringLiteral("See dokument on kirjutatud inventuuriga (%1): seda ei saa "
                                                            "siin muuta ega kustutada.")
                                                 .arg(source)});
    QVERIFY(!guarded([&] { w->QMahaM->deleteRow(); }));
    QVERIFY(a.presenter.questions.isEmpty());
    QCOMPARE(a.db.scalar(before), stored);
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_m")), 3);

    // The document typed here is open to change.
    w->QMahaM->moveTo(2);
    QVERIFY(w->IB_UpdateBar1->action(UpdateBar::Delete)->isEnabled());
    QVERIFY(w->IB_UpdateBar2->action(UpdateBar::Insert)->isEnabled());
    QVERIFY(editable(w->IB_Grid1, 0, QStringLiteral("Kogus")));
    QVERIFY(!w->Docnr->isReadOnly());
    QVERIFY(w->Allikas->text().isEmpty());
    QVERIFY(w->PrindiAkt->isEnabled());
}

// A new document is stored with its first line only. Saving it alone is refused; closing the
// window asks whether to give it up, unless nothing was typed into it.
void TestWriteOffWindow::newDocumentWithoutLines_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("nothing typed") << false << int(mrNo) << true;
    QTest::newRow("given up") << true << int(mrYes) << true;
    QTest::newRow("kept open") << true << int(mrNo) << false;
}

void TestWriteOffWindow::newDocumentWithoutLines()
{
    QFETCH(bool, typed);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    App a;
    QVERIFY(a.ready());
    TFMaha* w = a.open();
    press(w->IB_UpdateBar1, UpdateBar::Insert);
    if (typed) {
        type(QStringLiteral("M-9"));
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(a.presenter.errors, QStringList{kNoLines});
        QCOMPARE(w->QMahaM->state(), DataSetState::Insert);
    }
    a.presenter.answers = {answer};
    a.closeAll();
    QCOMPARE(a.presenter.questions,
             typed ? QStringList{QStringLiteral("Uuel mahakandmise aktil ei ole ühtegi rida. Kas loobuda aktist?")}
                   : QStringList());
    QCOMPARE(a.openWindows(), closed ? 0 : 1);
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_m")), 0);
    QCOMPARE(a.presenter.errors.size(), typed ? 1 : 0);
    if (!closed) // the document is still there to be given its lines
        QCOMPARE(w->QMahaM->value(QStringLiteral("NR")).toString(), QStringLiteral("M-9"));
}

// The document's own save with its first line typed stores both.
void TestWriteOffWindow::documentSavedWithItsFirstLine()
{
    App a;
    QVERIFY(a.ready());
    TFMaha* w = a.open();
    press(w->IB_UpdateBar1, UpdateBar::Insert);
    w->QMahaM->setValue(QStringLiteral("KUUP"), QDate(2024, 3, 12));
    press(w->IB_UpdateBar2, UpdateBar::Insert);
    DbGrid* lines = w->IB_Grid1;
    enter(lines, QStringLiteral("13"));
    enter(lines);
    lines->setFocus();
    type(QStringLiteral("1,25"));
    press(w->IB_UpdateBar1, UpdateBar::Post);
    QVERIFY2(a.presenter.errors.isEmpty(), qPrintable(a.presenter.errors.join(u'\n')));
    QCOMPARE(w->QMahaM->state(), DataSetState::Browse);
    QCOMPARE(w->QMahaD->state(), DataSetState::Browse);
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_m where kuup = '2024-03-12'")), 1);
    QCOMPARE(a.db.scalar(QStringLiteral("select kogus from maha_d where kaup = 13")).toDouble(), 1.25);
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_d")), 1);
}

// Deleting a document's last line offers to delete the document; without it the line stays.
void TestWriteOffWindow::lastLineTakesTheDocument_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(mrYes);
    QTest::newRow("No") << int(mrNo);
}

void TestWriteOffWindow::lastLineTakesTheDocument()
{
    QFETCH(int, answer);
    App a;
    QVERIFY(a.ready());
    a.addWriteOff(70, QDate(2024, 3, 12), {{12, 1}, {13, 1}});
    TFMaha* w = a.open();
    showLines(w, 0);
    // Not the last one: deleted without more ado.
    press(w->IB_UpdateBar2, UpdateBar::Delete);
    press(w->IB_UpdateBar2, UpdateBar::Post);
    QVERIFY(a.presenter.questions.isEmpty());
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_d")), 1);

    a.presenter.answers = {answer};
    press(w->IB_UpdateBar2, UpdateBar::Delete);
    press(w->IB_UpdateBar2, UpdateBar::Post);
    QCOMPARE(a.presenter.questions,
             QStringList{QStringLiteral("See on akti viimane rida: ilma ridadeta akti ei jäeta. Kas kustutada kogu akt?")});
    const bool deleted = answer == mrYes;
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_d")), deleted ? 0 : 1);
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_m")), deleted ? 0 : 1);
    QCOMPARE(w->Grid->model()->rowCount(), deleted ? 0 : 1);
    QCOMPARE(w->QMahaD->state(), DataSetState::Browse);
    QCOMPARE(w->IB_Grid1->model()->rowCount(), deleted ? 0 : 1);
    QVERIFY(a.presenter.errors.isEmpty());
    QVERIFY(a.presenter.standardErrors.isEmpty());
}

// A stored document whose lines went elsewhere is not left so when the window closes.
void TestWriteOffWindow::emptiedDocumentAtClose_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(mrYes);
    QTest::newRow("No") << int(mrNo);
}

void TestWriteOffWindow::emptiedDocumentAtClose()
{
    QFETCH(int, answer);
    App a;
    QVERIFY(a.ready());
    a.addWriteOff(70, QDate(2024, 3, 12), {{12, 1}});
    TFMaha* w = a.open();
    showLines(w, 0);
    a.db.exec(QStringLiteral("delete from maha_d where master = 70"));
    a.presenter.answers = {answer};
    a.closeAll();
    QCOMPARE(a.presenter.questions,
             QStringList{QStringLiteral("Mahakandmise aktil nr K-70 (12.03.2024) ei ole ühtegi rida. Kas kustutada akt?")});
    const bool deleted = answer == mrYes;
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_m")), deleted ? 0 : 1);
    QCOMPARE(a.openWindows(), deleted ? 0 : 1);
    QVERIFY(a.presenter.errors.isEmpty());
    QVERIFY(a.presenter.standardErrors.isEmpty());
}

// What the database refuses reaches the user in the program's words.
void TestWriteOffWindow::databaseRefusalInWords_data()
{
    QTest::addColumn<QString>("meanwhile"); // done by another seat after the window opened
    QTest::addColumn<QString>("error");
    QTest::newRow("month closed") << "insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')"
                                  << monthclose::closedText(QDate(2024, 3, 1));
    QTest::newRow("document deleted") << "delete from maha_m where id = 70"
                                      << "Rida ei saa salvestada: selle mahakandmise akti ei ole enam (teine töökoht "
                                         "võis selle kustutada).";
}

void TestWriteOffWindow::databaseRefusalInWords()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, error);
    App a;
    QVERIFY(a.ready());
    a.addWriteOff(70, QDate(2024, 3, 12), {{12, 1}});
    TFMaha* w = a.open();
    showLines(w, 0);
    a.db.exec(meanwhile);
    press(w->IB_UpdateBar2, UpdateBar::Insert);
    typeLine(w->IB_Grid1, {QStringLiteral("13"), QString(), QStringLiteral("0,5")});
    QCOMPARE(a.presenter.standardErrors, QStringList{errorBoxText(error)});
    QVERIFY(a.presenter.errors.isEmpty());
    QCOMPARE(a.count(QStringLiteral("select count(*) from maha_d where kaup = 13")), 0);
    QCOMPARE(w->QMahaD->state(), DataSetState::Insert);
}

QTEST_MAIN(TestWriteOffWindow)
#include "tst_writeoffwindow.moc"

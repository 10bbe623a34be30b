// The payments window never writes back a paid amount or a debt that changed in the database after
// it read them: not after a bank import or a calculation of this program, not after another seat.

#include "app/LogoMain.h"
#include "billing/BillingWindows.h"
#include "data/ReferenceNumber.h"
#include "data/Selection.h"
#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "foodmoney/Maksmine.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/UpdateBar.h"
#include "tests/fixtures/AppEnv.h"
#include "tests/foodmoney/KindergartenApp.h"

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

// Mari (eater 1) and Jüri (2) of one kindergarten; June 2026 calculated, nothing paid yet.
struct App : KindergartenApp {
    App()
    {
        for (int eater : {1, 2})
            db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) "
                                   "values (?, '2026-06-01', 0, 0, 0, 0)"),
                    {eater});
        confirmSelection(modul, 1, QStringLiteral("Lasteaed"), 6, 2026);
    }

    // The payments window, active, with the keyboard in its grid.
    TFMaksmine* openPayments()
    {
        auto* w = open<TFMaksmine>(ChildKind::Tasu);
        window.activateWindow();
        if (!w || !QTest::qWaitForWindowActive(&window))
            return nullptr;
        w->IB_Grid1->setFocus();
        return w;
    }

    QModelIndex cell(TFMaksmine* w, int row, const char* column)
    {
        auto* model = w->IB_Grid1->gridModel();
        return model->index(row, model->column(QString::fromLatin1(column)));
    }

    // Types into Mari's "Tasutud" as a user does and stays on the row: the row is pending.
    void typePaid(TFMaksmine* w, const QString& text, int row = 0)
    {
        w->IB_Grid1->setCurrentIndex(cell(w, row, "TASUTUD"));
        for (qsizetype i = 0; i < text.size(); ++i) {
            QWidget* target = i == 0 ? static_cast<QWidget*>(w->IB_Grid1) : QApplication::focusWidget();
            const auto key = Qt::Key(text[i].toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, target, key, QString(text[i]), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, key, QString(text[i]), Qt::NoModifier);
        }
    }

    QString shown(TFMaksmine* w, int row, const char* column) { return cell(w, row, column).data().toString(); }

    double stored(const char* column, int eater = 1)
    {
        return db
            .scalar(QStringLiteral("select %1 from tasu where lapsid = ? and kuup = '2026-06-01'")
                        .arg(QLatin1String(column)),
                    {eater})
            .toDouble();
    }

    // A bank statement paying Mari 10.00 by her reference number.
    QString statement()
    {
        const QString path = db.dir() + QStringLiteral("/pank.xml");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the statement");
        f.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02"><BkToCstmrStmt>
<GrpHdr><MsgId>M1</MsgId><CreDtTm>2026-06-30T18:00:00</CreDtTm></GrpHdr>
<Stmt><Id>S1</Id><Acct><Id><IBAN>EE941010220034560017</IBAN></Id><Ccy>EUR</Ccy></Acct>
<Ntry><Amt Ccy="EUR">10.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>
<BookgDt><Dt>2026-06-10</Dt></BookgDt><AcctSvcrRef>P1</AcctSvcrRef>
<NtryDtls><TxDtls><RmtInf><Strd><CdtrRefInf><Ref>%1</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls>
</Ntry></Stmt></BkToCstmrStmt></Document>
)")
                    .arg(billing::eaterReference(1))
                    .toUtf8());
        return path;
    }
};

} // namespace

class TestPayments : public QObject {
    Q_OBJECT

private slots:
    void bankImportSavesThePendingRowFirst();
    void calculationSavesThePendingRowFirst();
    void anotherSeatsChangeIsNotOverwritten();
    void refusedSaveKeepsTheHighlightOnTheRow_data();
    void refusedSaveKeepsTheHighlightOnTheRow();
    void debtIsNotTypedAndEveryColumnShows();
};

// 7.00 typed and pending, then a bank payment of 10.00: the typed amount is saved as closing the
// window saves it, the payment is added to it, and the window shows what is stored.
void TestPayments::bankImportSavesThePendingRowFirst()
{
    App a;
    TFMaksmine* w = a.openPayments();
    QVERIFY(w);
    a.typePaid(w, QStringLiteral("7"));
    QCOMPARE(a.modul.QTasu.state(), DataSetState::Edit);

    billing::BankImportDialog bank(a.modul);
    bank.load(a.statement());
    QVERIFY(bank.storeButton->isEnabled());
    a.presenter.answers = {mrYes};
    QTest::mouseClick(bank.storeButton, Qt::LeftButton);
    QVERIFY2(a.presenter.errors.isEmpty(), qPrintable(a.presenter.errors.join(u'\n')));
    QCOMPARE(a.stored("tasutud"), 17.0);
    QCOMPARE(a.db.scalar(QStringLiteral("select sum(summa) from panga_makse where lapsid = 1")).toDouble(), 10.0);
    QCOMPARE(a.modul.QTasu.state(), DataSetState::Browse);
    QCOMPARE(a.shown(w, 0, "TASUTUD"), QStringLiteral("17,00"));

    // Nothing of the window's is written when it closes.
    QVERIFY(w->parentWidget()->close());
    QCOMPARE(a.stored("tasutud"), 17.0);
    QVERIFY(a.shownErrors.isEmpty());
}

// The debt carried from May is 27,40; the window read 27,45 before the calculation. Saving a
// payment afterwards must keep the calculated debt, and the window must show it.
void TestPayments::calculationSavesThePendingRowFirst()
{
    App a;
    a.db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) "
                             "values (1, '2026-05-01', 27.40, 0, 10, 0)"));
    a.db.exec(QStringLiteral("update tasu set volg = 27.45 where lapsid = 1 and kuup = '2026-06-01'"));
    TFMaksmine* w = a.openPayments();
    QVERIFY(w);
    QCOMPARE(a.shown(w, 0, "VOLG"), QStringLiteral("27,45"));
    a.typePaid(w, QStringLiteral("5"));

    a.presenter.answers = {mrYes};
    QCOMPARE(calculateFoodMoney(a.modul), JobResult::Done);
    QCOMPARE(a.stored("volg"), 27.40);
    QCOMPARE(a.stored("tasutud"), 5.0);
    QCOMPARE(a.shown(w, 0, "VOLG"), QStringLiteral("27,40"));
    QCOMPARE(a.shown(w, 0, "KOKKU"), QStringLiteral("27,40"));

    // A payment typed after the calculation writes only itself.
    a.typePaid(w, QStringLiteral("6"));
    w->IB_UpdateBar1->action(UpdateBar::Post)->trigger();
    QVERIFY(w->parentWidget()->close());
    QCOMPARE(a.stored("volg"), 27.40);
    QCOMPARE(a.stored("tasutud"), 6.0);
    QVERIFY(a.shownErrors.isEmpty());
}

// Another seat adds a bank payment of 10.00 while 7 is typed here: the save is refused in words,
// the stored 10.00 stays and is shown; a payment typed again then is saved over what was shown.
void TestPayments::anotherSeatsChangeIsNotOverwritten()
{
    App a;
    TFMaksmine* w = a.openPayments();
    QVERIFY(w);
    a.db.exec(QStringLiteral("update tasu set tasutud = 10, volg = 2 where lapsid = 1"));
    a.typePaid(w, QStringLiteral("7"));
    w->IB_UpdateBar1->action(UpdateBar::Post)->trigger();
    QCOMPARE(a.shownErrors,
             QStringList{QStringLiteral("Sööja „Mari“ rida on vahepeal mujal muudetud (teisel töökohal, panga "
                                        "väljavõtte importi või arvutusega). Tasutud on nüüd 10,00. Teie sisestatud "
                                        "summat 7,00 ei salvestatud; kui see on õige, sisestage see uuesti.")});
    QCOMPARE(a.stored("tasutud"), 10.0);
    QCOMPARE(a.modul.QTasu.state(), DataSetState::Browse);
    QCOMPARE(a.modul.QTasu.currentRow(), 0);
    QCOMPARE(a.shown(w, 0, "TASUTUD"), QStringLiteral("10,00"));
    QCOMPARE(a.shown(w, 0, "VOLG"), QStringLiteral("2,00"));

    // The user decides: typed again over the value now shown, it is stored.
    a.shownErrors.clear();
    a.typePaid(w, QStringLiteral("17"));
    w->IB_UpdateBar1->action(UpdateBar::Post)->trigger();
    QVERIFY(a.shownErrors.isEmpty());
    QCOMPARE(a.stored("tasutud"), 17.0);
    QCOMPARE(a.stored("volg"), 2.0); // never written by the window

    // A row the other seat has deleted: said so, nothing written.
    a.db.exec(QStringLiteral("delete from tasu where lapsid = 1"));
    a.typePaid(w, QStringLiteral("3"));
    w->IB_UpdateBar1->action(UpdateBar::Post)->trigger();
    QCOMPARE(a.shownErrors, QStringList{QStringLiteral("Sööja „Mari“ rida on vahepeal mujal kustutatud. Teie "
                                                       "sisestatud tasutud summat 3,00 ei salvestatud.")});
    QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from tasu where kuup = '2026-06-01'")).toInt(), 1);
    QCOMPARE(a.modul.QTasu.rowCount(), 1);
}

void TestPayments::refusedSaveKeepsTheHighlightOnTheRow_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("changed elsewhere") << QStringLiteral("update tasu set tasutud = 10 where lapsid = 1");
    QTest::newRow("month closed elsewhere")
        << QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2026-06-01')");
}

// A save refused when the user clicks another row: the message, and the grid's highlight stays
// with the current row (the row marker), where the dataset is.
void TestPayments::refusedSaveKeepsTheHighlightOnTheRow()
{
    QFETCH(QString, meanwhile);
    App a;
    TFMaksmine* w = a.openPayments();
    QVERIFY(w);
    a.db.exec(meanwhile);
    a.typePaid(w, QStringLiteral("7"));
    DbGrid* grid = w->IB_Grid1;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(a.cell(w, 1, "NIMI")).center());
    QCoreApplication::processEvents();
    QCOMPARE(a.shownErrors.size(), 1);
    QCOMPARE(a.modul.QTasu.currentRow(), 0);
    QCOMPARE(grid->currentIndex().row(), 0);
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.front().row(), 0);
    QVERIFY(a.stored("tasutud") != 7.0);
}

void TestPayments::debtIsNotTypedAndEveryColumnShows()
{
    App a;
    TFMaksmine* w = a.openPayments();
    QVERIFY(w);
    DbGridModel* model = w->IB_Grid1->gridModel();
    QVERIFY(!(model->flags(a.cell(w, 0, "VOLG")) & Qt::ItemIsEditable));
    QVERIFY(model->flags(a.cell(w, 0, "TASUTUD")) & Qt::ItemIsEditable);
    QVERIFY(!model->setData(a.cell(w, 0, "VOLG"), QStringLiteral("12")));
    QCOMPARE(a.stored("volg"), 0.0);

    // At the window's first size every column is whole, the last one too.
    DbGrid* grid = w->IB_Grid1;
    const int last = model->columnCount() - 1;
    QCOMPARE(model->headerData(last, Qt::Horizontal).toString(), QStringLiteral("Tasutud"));
    QVERIFY2(grid->columnViewportPosition(last) + grid->columnWidth(last) <= grid->viewport()->width(),
             qPrintable(QStringLiteral("%1 + %2 > %3")
                            .arg(grid->columnViewportPosition(last))
                            .arg(grid->columnWidth(last))
                            .arg(grid->viewport()->width())));
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
}

QTEST_MAIN(TestPayments)
#include "tst_payments.moc"

// Closed months: every kind of change to a closed month refused, by the data layer, the month
// jobs and the database itself, and allowed again once the month is reopened; the reconciliation
// that closing needs; the record of closings; kelvo-admin's commands.

#include "app/LogoMain.h"
#include "platform/dataset/SqlScript.h"
#include <QFile>
#include "app/MonthClosingDialog.h"
#include "app/Windows.h"
#include "billing/BankImport.h"
#include "billing/Camt.h"
#include "billing/Statements.h"
#include "data/MonthClosing.h"
#include "data/ReferenceNumber.h"
#include "data/Selection.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "foodmoney/EatingDays.h"
#include "platform/dataset/Abort.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/ErrorGuard.h"
#include "reports/PrintJob.h"
#include "reports/ReportRunner.h"
#include "platform/report/PageModel.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Days are stored with their date, a month by its first day, so this one value stands for March
// 2024 in the calls to monthclose. It has to be defined before kMarchClosed, which is built from
// it during static initialisation in the order of definition.
const QDate kMarch(2024, 3, 1);
const QString kMarchClosed = monthclose::closedText(kMarch);

// March 2024 of a kindergarten, calculated, with April's opening balance computed from it:
//   purchases 101 (04.03: milk 10 for 20.00, bread 5 for 15.00), outgoings 201 (05.03),
//   two eaters eating on 05.03 and 06.03, one payment; an April purchase 103 (03.04).
struct Month {
    // Has to stay above `db`: members are initialised in the order they are declared, and the
    // reference is bound to *own. With a shared database it stays null, and the destructor then
    // leaves that database alone.
    std::unique_ptr<TestDatabase> own;
    TestDatabase& db;
    ScriptedPresenter presenter;
    TDModul modul;

    // On a database of its own, or on one that outlives it.
    explicit Month(TestDatabase* shared = nullptr)
        : own(shared ? nullptr : std::make_unique<TestDatabase>())
        , db(shared ? *shared : *own)
    {
        // DModul points at this fixture's module for as long as the fixture lives, and the
        // destructor sets it back to null. Two Months alive at once would overwrite each other's
        // pointer.
        DModul = &modul;
        // A QVERIFY here would leave the constructor and let the test go on with half a fixture,
        // so a failed preparation ends the whole run instead.
        if (!modul.checkSchema())
            qFatal("the schema steps failed");
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HL', 'ETKNR')"));
        db.exec(QStringLiteral("insert into asutus_pank (asutusid, iban) values (1, 'EE382200221020145685')"));
        for (auto [id, name] : {std::pair{1, "Mari"}, {2, "Jüri"}})
            db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad, liik) "
                                   "values (?, 1, ?, 'A', 'HL', 'ETKNR', 0)"),
                    {id, QString::fromUtf8(name)});
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (12, 'Piim', 'l')"));
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (13, 'Leib', 'kg')"));
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak, firma) values (101, 1, '2024-03-04', 0, 'Tarnija')"));
        // `hind` is the price of the whole line, not of one unit: milk costs 20 / 10 = 2.00 a
        // litre, bread 15 / 5 = 3.00 a kilo. The amounts expected further down all rest on this.
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (101, 12, 10, 20)"));
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (101, 13, 5, 15)"));
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (201, 1, '2024-03-05')"));
        // `kogus1` is what breakfast used and `kogus2` what lunch used. Breakfast takes 2 milk =
        // 4.00, for two eaters 2.00 each; lunch takes 1 milk and 1 bread = 2.00 + 3.00 = 5.00, or
        // 2.50 each. A full day therefore costs 4.50, and 7 milk (14.00) and 4 bread (12.00) are
        // left at the end of March.
        db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) values (201, 12, 2, 1, 0, 0)"));
        db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) values (201, 13, 0, 1, 0, 0)"));
        // Two days for two eaters, breakfast and lunch: each eater has 2 eating days and 4
        // portions. Nothing is taken from stock on 06.03, so that day adds to the days but not to
        // the fee, which stays at 4.50.
        for (const char* day : {"2024-03-05", "2024-03-06"})
            for (int eater : {1, 2})
                db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, 1, 1, 0, 0)"),
                        {eater, QDate::fromString(QString::fromLatin1(day), Qt::ISODate)});
        // An open month's document beside the closed one: tests move it into March, or change it
        // to show that April is still open.
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak, firma) values (103, 1, '2024-04-03', 0, 'Tarnija')"));
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (103, 12, 1, 2)"));
        // The bank payments that the tests insert in SQL name this import, number 1000, as theirs.
        db.exec(QStringLiteral("insert into panga_import (id, asutusid, kuup, aeg, loetud, tagasi) "
                               "values (1000, 1, '2024-03-01', current_timestamp, 0, 0)"));
        // The rows above carry ids chosen by hand, so the generators are moved past them and
        // documents added by the program don't collide with 101, 103 or 201.
        for (const char* gen : {"gen_ost", "gen_myyk"})
            db.exec(QStringLiteral("set generator %1 to 1000").arg(QString::fromLatin1(gen)));

        // The steps from here on depend on their order. The calculation works on the selected
        // month and writes the `tasu` rows; the payment is an update of one of those rows, so
        // before the calculation it would change nothing. April is opened after March's purchases
        // and outgoings are in, because its opening balance is taken from what they leave.
        select(3);
        if (calculateFoodMoney(modul) != JobResult::Done)
            qFatal("the calculation failed: %s", qPrintable(presenter.errors.join(u'\n')));
        db.exec(QStringLiteral("update tasu set tasutud = 3 where lapsid = 1 and kuup = '2024-03-01'"));
        select(4);
        modul.QOstM.open(); // April's opening balance, asked and answered Yes
        modul.QOstM.close();
        select(3);
        // Opening April left its question in the presenter's list. It is dropped so that a test
        // can tell whether a question was asked by its own steps.
        presenter.questions.clear();
    }
    ~Month() { DModul = nullptr; }

    void select(int month) { confirmSelection(modul, 1, QStringLiteral("Lasteaed"), month, 2024); }

    // Closes March through the program's own path, which reconciles first. Callers get just a
    // bool, so the error and the whole reconciliation are printed here; otherwise a failed
    // QVERIFY(m.close()) would not tell which figure differed.
    bool close()
    {
        const monthclose::Outcome out = monthclose::closeMonth(modul, 1, kMarch, QStringLiteral("Aruanne esitatud"));
        if (!out.done)
            qWarning("%s\n%s", qPrintable(out.error), qPrintable(out.reconciliation.text()));
        return out.done;
    }
    bool reopen() { return monthclose::reopenMonth(modul, 1, kMarch, QStringLiteral("Parandus")).done; }

    // Every row of March's data (and of the April document that may be moved into it).
    QString snapshot()
    {
        QStringList out;
        // Each query is ordered, so two snapshots of the same data are the same text whatever
        // order the database stores the rows in. Documents 101 and 103 are picked by id as well as
        // by date, so one moved out of March still shows, with its new date. The register of
        // eaters is left out on purpose of the comparison: a new row in `laps` does not count as a
        // change to the month.
        for (const char* sql :
             {"select id, kuup, firma, laojaak from ost_m where id in (101, 103) or kuup between '2024-03-01' and '2024-03-31' order by id",
              "select master, kaup, kogus, hind from ost_d where master in (101, 103) order by master, kaup, kogus",
              "select id, kuup from myyk_m order by id",
              "select master, kaup, kogus1, kogus2 from myyk_d order by master, kaup",
              "select lapsid, kuup, h, l, o, u from soogipaevad order by lapsid, kuup",
              "select lapsid, kuup, tasu, tasutud, paevi, volg from tasu order by lapsid, kuup",
              "select kuup, hind1, hind2, h, l from sook where kuup < '2024-04-01' order by kuup",
              "select konto, viide, lapsid, summa from panga_makse order by viide"})
            for (const auto& row : db.rows(QString::fromLatin1(sql))) {
                // A null turns into an empty cell here, so a snapshot does not tell a null from an
                // empty text.
                QStringList cells;
                for (const QVariant& v : row)
                    cells << v.toString();
                out << cells.join(u'|');
            }
        return out.join(u'\n');
    }
};

// One way of changing March. `run` signals a refusal by throwing fb::Error or Abort, or by an
// error shown through the presenter; refusal() turns these into one text. It is run twice on the
// same Month, once closed and once reopened, so it has to work again after a refused first
// attempt.
struct Change {
    const char* name;
    std::function<void(Month&)> run;
};

// Goes past the datasets and their rules, so a refusal met here comes from the database itself.
void sql(Month& m, const char* statement)
{
    m.db.exec(QString::fromLatin1(statement));
}

// As a window posts: the row changes, then it is saved.
void editRow(DataSet& ds, const char* column, const QVariant& value)
{
    ds.setValue(QString::fromLatin1(column), value);
    ds.post();
}

// Opens the purchases of the selected month and leaves document 101 as the current row. When it is
// not listed the exception is a type refusal() does not catch, so a broken fixture cannot pass for
// a refused change.
DataSet& purchases(Month& m)
{
    m.modul.QOstM.open();
    if (!m.modul.QOstM.locate(QStringLiteral("ID"), 101))
        throw std::runtime_error("document 101 is not listed");
    return m.modul.QOstM;
}

// Each kind of change to March, written by another connection straight in SQL, as another seat
// or an older program version would.
const Change kSqlChanges[] = {
    {"purchase document added", [](Month& m) { sql(m, "insert into ost_m (id, asutusid, kuup, laojaak, firma) values (150, 1, '2024-03-20', 0, 'X')"); }},
    {"purchase document changed", [](Month& m) { sql(m, "update ost_m set firma = 'Y' where id = 101"); }},
    {"purchase document moved out", [](Month& m) { sql(m, "update ost_m set kuup = '2024-04-02' where id = 101"); }},
    {"purchase document moved in", [](Month& m) { sql(m, "update ost_m set kuup = '2024-03-28' where id = 103"); }},
    // A document goes after its lines, as the program deletes it.
    {"purchase document deleted", [](Month& m) {
         // In the closed month this first statement already throws and the second is not reached;
         // once the month is open both run.
         sql(m, "delete from ost_d where master = 101");
         sql(m, "delete from ost_m where id = 101");
     }},
    {"purchase line added", [](Month& m) { sql(m, "insert into ost_d (master, kaup, kogus, hind) values (101, 13, 1, 2)"); }},
    {"purchase line changed", [](Month& m) { sql(m, "update ost_d set kogus = 11 where master = 101 and kaup = 12"); }},
    {"purchase line deleted", [](Month& m) { sql(m, "delete from ost_d where master = 101 and kaup = 13"); }},
    {"outgoing document added", [](Month& m) { sql(m, "insert into myyk_m (id, asutusid, kuup) values (250, 1, '2024-03-21')"); }},
    {"outgoing document changed", [](Month& m) { sql(m, "update myyk_m set kuup = '2024-03-07' where id = 201"); }},
    {"outgoing document deleted", [](Month& m) {
         sql(m, "delete from myyk_d where master = 201");
         sql(m, "delete from myyk_m where id = 201");
     }},
    {"outgoing line added", [](Month& m) { sql(m, "insert into myyk_d (master, kaup, kogus1) values (201, 12, 1)"); }},
    {"outgoing line changed", [](Month& m) { sql(m, "update myyk_d set kogus2 = 3 where master = 201 and kaup = 12"); }},
    {"outgoing line deleted", [](Month& m) { sql(m, "delete from myyk_d where master = 201 and kaup = 13"); }},
    {"eating day added", [](Month& m) { sql(m, "insert into soogipaevad (lapsid, kuup, h, l, o, u) values (1, '2024-03-07', 1, 0, 0, 0)"); }},
    {"eating day changed", [](Month& m) { sql(m, "update soogipaevad set o = 1 where lapsid = 1 and kuup = '2024-03-05'"); }},
    {"eating day deleted", [](Month& m) { sql(m, "delete from soogipaevad where lapsid = 2 and kuup = '2024-03-06'"); }},
    {"fee changed", [](Month& m) { sql(m, "update tasu set tasu = 1 where lapsid = 1 and kuup = '2024-03-01'"); }},
    {"fee deleted", [](Month& m) { sql(m, "delete from tasu where lapsid = 2 and kuup = '2024-03-01'"); }},
    {"payment entered", [](Month& m) { sql(m, "update tasu set tasutud = 10 where lapsid = 1 and kuup = '2024-03-01'"); }},
    {"day cost changed", [](Month& m) { sql(m, "update sook set hind1 = 9 where asutusid = 1 and kuup = '2024-03-05'"); }},
    {"bank payment recorded", [](Month& m) {
         sql(m, "insert into panga_makse (konto, viide, importid, lapsid, kuup, summa, viitenr) "
                "values ('EE382200221020145685', 'E9', 1000, 1, '2024-03-01', 5, '1')");
     }},
};

// The same through the program: its datasets, its month jobs.
const Change kProgramChanges[] = {
    {"purchase document edited", [](Month& m) { editRow(purchases(m), "FIRMA", QStringLiteral("Y")); }},
    {"purchase document added", [](Month& m) {
         // purchases() returns QOstM itself, so the insert and the post below act on one dataset.
         // The refusal may come from either of them; refusal() takes both alike.
         purchases(m).insert();
         m.modul.QOstM.post();
     }},
    {"purchase document deleted", [](Month& m) { purchases(m).deleteRow(); }},
    {"purchase line edited", [](Month& m) {
         // Called for its effect: document 101 becomes the current row, so that the lines opened
         // next are that document's.
         purchases(m);
         m.modul.QOstD.open();
         editRow(m.modul.QOstD, "KOGUS", 11.0);
     }},
    {"outgoing document edited", [](Month& m) {
         m.modul.QMyykM.open();
         editRow(m.modul.QMyykM, "KUUP", QDate(2024, 3, 7));
     }},
    {"payment entered", [](Month& m) {
         m.modul.QTasu.open();
         // A failed QVERIFY leaves just this lambda, not the test function. The test is still
         // marked as failed, while refusal() goes on as if the change had been made.
         QVERIFY(m.modul.QTasu.locate(QStringLiteral("LAPSID"), 2));
         editRow(m.modul.QTasu, "TASUTUD", 12.5);
     }},
    {"eating day edited", [](Month& m) {
         // The source is declared before the EatingDays that is given it, so it is destroyed after
         // it.
         DataSource eaters;
         eaters.setDataSet(&m.modul.QLapsedSel);
         EatingDays days(m.modul, eaters);
         days.QPaevad.open();
         editRow(days.QPaevad, "O", 1);
     }},
    {"an April document dated into March", [](Month& m) {
         // The purchases list follows the selected month, so document 103 can be found only with
         // April selected. April stays selected afterwards, which the test has to undo before its
         // second half.
         m.select(4);
         m.modul.QOstM.open();
         QVERIFY(m.modul.QOstM.locate(QStringLiteral("ID"), 103));
         editRow(m.modul.QOstM, "KUUP", QDate(2024, 3, 28));
     }},
    {"calculation", [](Month& m) {
         // A job reports by its result, not by an exception. Throwing Abort makes a result other
         // than Done count as a refusal even if the job showed no error; without it such a run
         // would pass as allowed.
         if (calculateFoodMoney(m.modul) != JobResult::Done)
             throw Abort();
     }},
    {"eating days generated", [](Month& m) {
         // This eater is new, with no eating days yet, which gives the generation something to
         // write. The row itself is accepted while March is closed and is still there on the
         // second run, so a plain insert would then fail on the duplicate id; `matching (id)`
         // makes it an update.
         m.db.exec(QStringLiteral("update or insert into laps (id, asutusid, nimi, soogid, paevad, liik) "
                                  "values (3, 1, 'Uus', 'L', 'E', 0) matching (id)"));
         DataSource eaters;
         eaters.setDataSet(&m.modul.QLapsedSel);
         EatingDays days(m.modul, eaters);
         const JobResult result = days.generateForAllNew();
         // Both datasets are closed before the result is looked at, because the throw below would
         // skip it and refusal() tidies up other datasets than these.
         days.QPaevad.close();
         m.modul.QLapsedSel.close();
         if (result != JobResult::Done)
             throw Abort();
     }},
    {"bank import", [](Month& m) {
         // A booked payment of 5.00 euros dated 20.03, to the account the fixture gave institution
         // 1 and with the reference number of eater 1. The amount is given twice, as text and as
         // 500 cents, and the two have to agree.
         billing::BankPayment p;
         p.entryRef = QStringLiteral("E1");
         p.account = QStringLiteral("EE382200221020145685");
         p.status = QStringLiteral("BOOK");
         p.credit = true;
         p.currency = QStringLiteral("EUR");
         p.amountText = QStringLiteral("5.00");
         p.cents = 500;
         p.booked = QDate(2024, 3, 20);
         p.reference = billing::eaterReference(1);
         billing::storePayments(m.modul, {QStringLiteral("camt.053"), {p}, {p.account}});
     }},
};

// What refused the change, in the words the user is shown; empty when nothing did.
QString refusal(Month& m, const Change& change)
{
    // The presenter keeps its errors for the life of the fixture, so the second run still finds
    // the first run's refusal in the list. Comparing with this count tells new errors from old:
    // with one error before and one after, nothing was refused.
    const qsizetype shown = m.presenter.errors.size();
    QString text;
    try {
        change.run(m);
    } catch (const fb::Error& e) {
        text = worklock::errorText(e);
    } catch (const Abort&) {
        // An Abort with no message shown gives the word "Abort" rather than an empty text, since
        // empty means the change was allowed.
        text = m.presenter.errors.size() > shown ? m.presenter.errors.last() : QStringLiteral("Abort");
    }
    // For a change that showed an error and returned normally.
    if (text.isEmpty() && m.presenter.errors.size() > shown)
        text = m.presenter.errors.last();
    // A refused post leaves its dataset in edit state with the typed values. They are given up and
    // the datasets closed, the lines before their documents, so that the next run starts from what
    // the database holds.
    for (DataSet* ds : {&m.modul.QOstD, &m.modul.QOstM, &m.modul.QMyykM, &m.modul.QTasu}) {
        if (ds->isEditing())
            ds->cancel();
        ds->close();
    }
    return text;
}

// The words a statement was refused in, as the user is shown them; empty when it was not.
QString refusedWith(TestDatabase& db, const QString& statement)
{
    // Nothing but a database error counts as a refusal; any other exception goes on to the test.
    try {
        db.exec(statement);
    } catch (const fb::Error& e) {
        return worklock::errorText(e);
    }
    return QString();
}

// Statements in one transaction of their own; the first refusal's words, the transaction given up.
QString refusedTogether(TestDatabase& db, const QStringList& statements)
{
    // One transaction for the whole list, because a USER_TRANSACTION context variable lasts no
    // longer than its transaction: a reason set by one statement has to be there for the next. A
    // refusal rolls back the earlier statements too, so a `delete from suletud_kuu` before it
    // leaves the month closed.
    fb::Transaction t(db.attachment());
    try {
        for (const QString& statement : statements)
            db.attachment().executeImmediate(t, statement);
    } catch (const fb::Error& e) {
        t.rollback();
        return worklock::errorText(e);
    }
    // Outside the try block: an error raised by the commit itself is not turned into words but
    // fails the test.
    t.commit();
    return QString();
}

const QString kLogRefused
    = QStringLiteral("Kuu sulgemise ajaloo kirjutab andmebaas ise: selle ridu ei saa lisada, muuta ega kustutada.");
const QString kRecordsRefused
    = QStringLiteral("Suletud kuu arve salvestab andmebaas kuu sulgemisel ise: neid ei saa muuta.");

// Institution 1 and 03.2024 are fixed in the text because the closed month is what the message
// names, not where the eater comes from or goes to. Eater 3, moved from institution 2 into 1, is
// refused in the same words.
QString moveRefused(int eater)
{
    return QStringLiteral("Sööjat %1 ei saa teise asutusse viia: tal on andmeid asutuse 1 suletud kuus 03.2024.")
        .arg(eater);
}

} // namespace

// Each test builds its own fixture or database, so they can run alone and in any order. A slot
// ending in _data fills the table of the slot with the same name, which Qt then runs once for each
// row.
class TestMonthClosing : public QObject {
    Q_OBJECT

private slots:
    void changesRefusedInAClosedMonth_data();
    void changesRefusedInAClosedMonth();
    void otherMonthsAndRegistersStayOpen();
    void anotherSeatClosesMeanwhile();
    void reconciliation_data();
    void reconciliation();
    void closingNeedsTheReconciliation();
    void closingsAreRecorded();
    void eaterMovesKeepTheMonthClosed_data();
    void eaterMovesKeepTheMonthClosed();
    void changedClosedMonthNamed_data();
    void changedClosedMonthNamed();
    void reopeningDropsTheRecord();
    void logWrittenByTheDatabaseOnly();
    void closedBeforeTheRecords();
    void openingBalanceNotOffered();
    void adminCommands();
    void closedFromTheMenu();
};

void TestMonthClosing::changesRefusedInAClosedMonth_data()
{
    // A row holds the array and the position in it, since QFETCH needs types the meta-object
    // system knows and Change is not one of them. The prefix in the row names keeps them apart:
    // "payment entered", for one, is in both arrays.
    QTest::addColumn<int>("kind"); // 0 SQL, 1 the program
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kSqlChanges)); ++i)
        QTest::newRow(qPrintable(QStringLiteral("sql: %1").arg(QString::fromLatin1(kSqlChanges[i].name)))) << 0 << i;
    for (int i = 0; i < int(std::size(kProgramChanges)); ++i)
        QTest::newRow(qPrintable(QStringLiteral("program: %1").arg(QString::fromLatin1(kProgramChanges[i].name))))
            << 1 << i;
}

void TestMonthClosing::changesRefusedInAClosedMonth()
{
    QFETCH(int, kind);
    QFETCH(int, index);
    const Change& change = kind == 0 ? kSqlChanges[index] : kProgramChanges[index];
    // A new fixture for each row, so one change can't hide or cause the refusal of another.
    Month m;
    QVERIFY(m.close());
    const QString before = m.snapshot();

    // Both halves are needed: the words show that the closing was the reason, the snapshot that
    // nothing was written before the refusal.
    QCOMPARE(refusal(m, change), kMarchClosed);
    QCOMPARE(m.snapshot(), before);

    // A change may have left April selected, and the jobs and datasets of the second run work on
    // the selected month.
    m.select(3);
    QVERIFY(m.reopen());
    // The same change once more, now expected to go through. This shows that the first refusal
    // came from the closing and not from a statement that could not have worked anyway. For
    // "purchase line changed" the milk line reads 10 in the first snapshot and 11 in the last.
    const QString allowed = refusal(m, change);
    QVERIFY2(allowed.isEmpty(), qPrintable(allowed));
    if (QByteArray(change.name) != "calculation") // the same figures again
        QVERIFY(m.snapshot() != before);
}

void TestMonthClosing::otherMonthsAndRegistersStayOpen()
{
    Month m;
    QVERIFY(m.close());
    // April, the registers and the closed month's reports are as before.
    sql(m, "update ost_d set kogus = 2 where master = 103");
    sql(m, "update kaup set nimi = 'Täispiim' where id = 12");
    sql(m, "update laps set nimi = 'Mari Maasikas' where id = 1");
    m.select(4);
    m.modul.QOstM.open();
    QVERIFY(!m.modul.QOstM.isReadOnly());
    m.modul.QOstM.close();
    // Another institution's March.
    sql(m, "insert into asutus (id, nimi) values (2, 'Kool')");
    sql(m, "insert into ost_m (id, asutusid, kuup, laojaak) values (160, 2, '2024-03-10', 0)");
    // Any day of a month asks about the whole month: 31.03 is closed by the closing recorded under
    // 01.03. The two checks below show that the closing holds for one institution and one month.
    QVERIFY(monthclose::isClosed(m.modul, 1, QDate(2024, 3, 31)));
    QVERIFY(!monthclose::isClosed(m.modul, 2, kMarch));
    QVERIFY(!monthclose::isClosed(m.modul, 1, QDate(2024, 4, 1)));

    // The closed month's reports and statements.
    m.select(3);
    for (reports::ReportKind kind : {reports::ReportKind::Osturaport, reports::ReportKind::MyykRaport,
                                     reports::ReportKind::Laoseis, reports::ReportKind::Soojad,
                                     reports::ReportKind::Tasumine, reports::ReportKind::Koond}) {
        // Set by the callback alone, so a report that never reaches its preview fails the check
        // below, just as one without pages does. The callback also closes the preview.
        bool shown = false;
        QVERIFY(reports::runReport(m.modul, kind, [&](reports::PrintJob& job) {
            shown = !job.document()->pages.empty();
            job.closePreview();
        }));
        QVERIFY2(shown, qPrintable(reports::actionName(kind)));
    }
    QVERIFY(!billing::makeStatements(m.modul).pages.empty());
    QVERIFY2(m.presenter.errors.isEmpty(), qPrintable(m.presenter.errors.join(u'\n')));
}

void TestMonthClosing::anotherSeatClosesMeanwhile()
{
    Month m;
    DataSet& documents = purchases(m);
    DataSet& lines = m.modul.QOstD;
    lines.open();
    // The datasets were opened while March was open, so they are not read-only and will accept
    // typing. That lets the two later barriers be reached: the database's refusal for a line, and
    // the document's own check before it writes.
    QVERIFY(!documents.isReadOnly() && !lines.isReadOnly());
    // Another seat closes March while this one has its documents open.
    m.db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')"));

    // A line is refused by the database, in the program's words.
    lines.setValue(QStringLiteral("KOGUS"), 11.0);
    // The post has to throw; if it returns, QFAIL ends the test. The exception itself carries the
    // same text as the program's own message.
    try {
        lines.post();
        QFAIL("the line was stored in a closed month");
    } catch (const fb::Error& e) {
        QCOMPARE(e.message(), kMarchClosed);
    }
    // The row stays as typed, to be given up.
    QCOMPARE(lines.state(), DataSetState::Edit);
    QCOMPARE(lines.value(QStringLiteral("KOGUS")).toDouble(), 11.0);
    // The line is given up before the document is edited, so the refusal that follows belongs to
    // the document alone.
    lines.cancel();
    // The document's rules say it before writing.
    documents.setValue(QStringLiteral("FIRMA"), QStringLiteral("Y"));
    QVERIFY_THROWS_EXCEPTION(Abort, documents.post());
    // Exactly one message: the document's rule showed it and then threw Abort, whereas the line's
    // refusal came as an exception and left nothing in the presenter.
    QCOMPARE(m.presenter.errors, QStringList{kMarchClosed});
    QCOMPARE(documents.state(), DataSetState::Edit);
    documents.cancel();
    // Read from the database, not from the datasets: the firm is the old one and the quantities
    // still add up to 10 + 5 = 15.
    QCOMPARE(m.db.scalar(QStringLiteral("select firma from ost_m where id = 101")).toString(), QStringLiteral("Tarnija"));
    QCOMPARE(m.db.scalar(QStringLiteral("select sum(kogus) from ost_d where master = 101")).toDouble(), 15.0);
}

void TestMonthClosing::reconciliation_data()
{
    QTest::addColumn<QStringList>("edits"); // SQL run after April's opening balance
    QTest::addColumn<QStringList>("differences");
    QTest::addColumn<QString>("reportLine");

    QTest::newRow("clean month") << QStringList() << QStringList()
                                 << QStringLiteral("Järgmise kuu (aprill 2024) algsaldo võrdub kuu lõpu laoseisuga.");
    // The stock at the end of March is worked out from the lines as they are now: 12 litres for
    // 26.00, 3 used, leaves 9 at 26 / 12 x 9 = 19.50. April's balance still holds the 7 for 14.00
    // written earlier. The fees raise no difference, as they are compared with the stored day
    // prices and not with the purchase.
    QTest::newRow("purchase line edited after the next opening balance")
        << QStringList{QStringLiteral("update ost_d set kogus = 12, hind = 26 where master = 101 and kaup = 12")}
        << QStringList{QStringLiteral("Toiduaine 12 Piim: kuu lõpus 9,000 (19,50), järgmise kuu algsaldos 7,000 (14,00).")}
        << QStringLiteral("Järgmise kuu (aprill 2024) algsaldo erineb kuu lõpu laoseisust: 1 toiduainet.");
    // 05.03 costs 2.00 a breakfast and 2.50 a lunch; nothing was used on 06.03.
    QTest::newRow("eating days changed after the calculation")
        << QStringList{QStringLiteral("update soogipaevad set l = 0 where lapsid = 1 and kuup = '2024-03-05'"),
                       QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (2, '2024-03-07', 1, 0, 0, 0)")}
        << QStringList{QStringLiteral("Sööja 1 Mari: toiduraha 4,50 (2 päeva), söögipäevade järgi 2,00 (2 päeva)."),
                       QStringLiteral("Sööja 2 Jüri: toiduraha 4,50 (2 päeva), söögipäevade järgi 4,50 (3 päeva).")}
        << QStringLiteral("Toiduraha erineb söögipäevadest päeva portsjonihindade järgi: 2 sööjat.");
    // A missing price is not taken as zero. In the case above, 07.03 has its cost row and eater 2
    // comes to 4,50 over 3 days; here the row is gone, so the sum is left unpriced and the message
    // counts the days without a price. Eater 1 did not eat that day and is not named.
    QTest::newRow("eating day on a day without its cost row")
        << QStringList{QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (2, '2024-03-07', 1, 0, 0, 0)"),
                       QStringLiteral("delete from sook where kuup = '2024-03-07'")}
        << QStringList{QStringLiteral("Sööja 2 Jüri: toiduraha 4,50 (2 päeva), söögipäevade järgi hindamata (3 päeva); "
                                      "1 söögipäeval puudub päeva portsjoni hind.")}
        << QStringLiteral("Toiduraha erineb söögipäevadest päeva portsjonihindade järgi: 1 sööjat.");
    // The lines go before their document. An opening balance that has not been made yet is told in
    // the report but is no difference, so it does not stop the closing.
    QTest::newRow("no opening balance next month")
        << QStringList{QStringLiteral("delete from ost_d where master in (select id from ost_m where laojaak = 1)"),
                       QStringLiteral("delete from ost_m where laojaak = 1")}
        << QStringList() << QStringLiteral("Järgmise kuu (aprill 2024) algsaldo on arvutamata.");
    // February buys 4 milk and uses 3, so 1 is left that March never took over. April's balance
    // still agrees, because March's own stock is counted without that litre; the gap shows only
    // against the month before.
    QTest::newRow("no opening balance of its own after a month with stock")
        << QStringList{QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (90, 1, '2024-02-10', 0)"),
                       QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (90, 12, 4, 8)"),
                       QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (91, 1, '2024-02-12')"),
                       QStringLiteral("insert into myyk_d (master, kaup, kogus1) values (91, 12, 3)")}
        << QStringList{QStringLiteral("Kuu märts 2024 algsaldo puudub, kuigi eelmise kuu (veebruar 2024) lõpus oli laos "
                                      "toiduaineid: see laoseis jääb arvestusest välja.")}
        << QStringLiteral("Järgmise kuu (aprill 2024) algsaldo võrdub kuu lõpu laoseisuga.");
    // The counterpart of the case above: 3 for breakfast and 1 for lunch use up all 4 litres, so
    // there was nothing to carry over and a missing opening balance is no difference.
    QTest::newRow("a month before that used up its stock")
        << QStringList{QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (90, 1, '2024-02-10', 0)"),
                       QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (90, 12, 4, 8)"),
                       QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (91, 1, '2024-02-12')"),
                       QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2) values (91, 12, 3, 1)")}
        << QStringList() << QStringLiteral("Järgmise kuu (aprill 2024) algsaldo võrdub kuu lõpu laoseisuga.");
    // Breakfast takes 12 and lunch 1, which is 13 out of 10 litres: -3 at 2.00 each is -6.00. One
    // edit gives two differences, the day the stock fell below zero and the mismatch with April's
    // 7 litres.
    QTest::newRow("stock went below zero")
        << QStringList{QStringLiteral("update myyk_d set kogus1 = 12 where master = 201 and kaup = 12")}
        << QStringList{QStringLiteral("Laoseis läks negatiivseks: toiduaine 12 Piim, 05.03.2024."),
                       QStringLiteral("Toiduaine 12 Piim: kuu lõpus -3,000 (-6,00), järgmise kuu algsaldos 7,000 (14,00).")}
        << QStringLiteral("Järgmise kuu (aprill 2024) algsaldo erineb kuu lõpu laoseisust: 1 toiduainet.");
}

void TestMonthClosing::reconciliation()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, differences);
    QFETCH(QString, reportLine);
    Month m;
    for (const QString& edit : edits)
        m.db.exec(edit);
    const monthclose::Reconciliation r = monthclose::reconcile(m.modul, 1, kMarch);
    // The whole list is compared, in order, so an extra difference fails the row as much as a
    // missing one.
    QCOMPARE(r.differences, differences);
    QVERIFY2(r.report.contains(reportLine), qPrintable(r.text()));
    // The last line of the report sums it up, and its noun follows the count: "1 erinevus", but "2
    // erinevust".
    QCOMPARE(r.report.last(), differences.isEmpty() ? QStringLiteral("Kontroll: erinevusi ei ole.")
                                                    : QStringLiteral("Kontroll: %1 %2.")
                                                          .arg(differences.size())
                                                          .arg(differences.size() == 1 ? "erinevus" : "erinevust"));
}

void TestMonthClosing::closingNeedsTheReconciliation()
{
    Month m;
    // The litres left become 9 against the 7 in April's opening balance, which is the one
    // difference expected below.
    m.db.exec(QStringLiteral("update ost_d set kogus = 12, hind = 26 where master = 101 and kaup = 12"));
    const monthclose::Outcome out = monthclose::closeMonth(m.modul, 1, kMarch, QString());
    QVERIFY(!out.done);
    QCOMPARE(out.error, QStringLiteral("Kuud märts 2024 ei saa sulgeda: kontroll leidis erinevusi."));
    QCOMPARE(out.reconciliation.differences.size(), 1);
    QVERIFY(!monthclose::isClosed(m.modul, 1, kMarch));
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from kuu_logi")).toInt(), 0);
    // The month is still open to mend: April's opening balance computed anew, and then it closes.
    m.db.exec(QStringLiteral("delete from ost_d where master in (select id from ost_m where laojaak = 1)"));
    m.db.exec(QStringLiteral("delete from ost_m where laojaak = 1"));
    m.select(4);
    // Opening April's purchases writes the missing balance again, now from the 12 litres, and the
    // presenter answers the question. After that March and April agree and the closing goes
    // through.
    m.modul.QOstM.open();
    m.modul.QOstM.close();
    QVERIFY(m.close());
    // Closed twice, or reopened while open: said, nothing recorded.
    QCOMPARE(monthclose::closeMonth(m.modul, 1, kMarch, QString()).error, QStringLiteral("Kuu märts 2024 on juba suletud."));
    QVERIFY(m.reopen());
    QCOMPARE(monthclose::reopenMonth(m.modul, 1, kMarch, QStringLiteral("x")).error,
             QStringLiteral("Kuu märts 2024 ei ole suletud."));
    // A reason of spaces counts as none. The month is open at this point and the answer is still
    // about the reason, so the reason is checked before the month's state.
    QCOMPARE(monthclose::reopenMonth(m.modul, 1, kMarch, QStringLiteral(" ")).error,
             QStringLiteral("Kuu avamiseks on vaja põhjust."));
    QCOMPARE(monthclose::closeMonth(m.modul, 1, kMarch, QString(201, u'x')).error,
             QStringLiteral("Põhjus on liiga pikk: 201 märki, lubatud on kuni 200."));
    QCOMPARE(monthclose::closeMonth(m.modul, 7, kMarch, QString()).error, QStringLiteral("Asutust 7 ei ole."));
    // One closing and one reopening; the refused calls added nothing to the record.
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from kuu_logi")).toInt(), 2);
}

void TestMonthClosing::closingsAreRecorded()
{
    Month m;
    QVERIFY(m.close());
    QVERIFY(m.reopen());
    const std::vector<monthclose::Event> events = monthclose::history(m.modul, 1);
    // The newest event comes first: the reopening is at 0 and the closing before it at 1.
    QCOMPARE(events.size(), size_t(2));
    QCOMPARE(events[0].closed, false);
    QCOMPARE(events[0].reason, QStringLiteral("Parandus"));
    QCOMPARE(events[1].closed, true);
    QCOMPARE(events[1].reason, QStringLiteral("Aruanne esitatud"));
    for (const monthclose::Event& e : events) {
        QCOMPARE(e.month, kMarch);
        QCOMPARE(e.user, m.modul.UserName); // embedded, the operating system's user rather than the engine's
        // The clock is read again here, so a margin of ten minutes is allowed in either direction.
        QVERIFY(qAbs(e.when.secsTo(QDateTime::currentDateTime())) < 600);
    }
    QVERIFY(monthclose::history(m.modul, 1, QDate(2024, 4, 1)).empty());
    // The record itself cannot be rewritten, nor a closing moved to another month.
    QVERIFY(m.close());
    for (const char* statement : {"delete from kuu_logi", "update kuu_logi set pohjus = 'x'",
                                  "update suletud_kuu set kuup = '2024-05-01'"}) {
        QVERIFY_THROWS_EXCEPTION(fb::DatabaseError, m.db.exec(QString::fromLatin1(statement)));
    }
    // Closed, reopened, closed again: three events, and the refused statements took none of them
    // away.
    QCOMPARE(monthclose::history(m.modul, 1).size(), size_t(3));
}

void TestMonthClosing::eaterMovesKeepTheMonthClosed_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("eater");
    QTest::newRow("to another institution") << QStringLiteral("update laps set asutusid = 2 where id = 1") << 1;
    QTest::newRow("to no institution") << QStringLiteral("update laps set asutusid = null where id = 1") << 1;
    // Eater 3 ate in March at the school, whose March is open.
    QTest::newRow("into the closed month") << QStringLiteral("update laps set asutusid = 1 where id = 3") << 3;
}

void TestMonthClosing::eaterMovesKeepTheMonthClosed()
{
    QFETCH(QString, move);
    QFETCH(int, eater);
    Month m;
    sql(m, "insert into asutus (id, nimi) values (2, 'Kool')");
    // Eater 3 is entered with an eating day before the closing, while both institutions' March is
    // open; after it, moving this eater into institution 1 would add to a closed month.
    sql(m, "insert into laps (id, asutusid, nimi, liik) values (3, 2, 'Mati', 0)");
    sql(m, "insert into soogipaevad (lapsid, kuup, h, l, o, u) values (3, '2024-03-05', 1, 0, 0, 0)");
    QVERIFY(m.close());
    const QString before = m.snapshot();

    // Moved away and back, the fee is changed in between.
    QCOMPARE(refusedWith(m.db, move), moveRefused(eater));
    // The way round the closing would be to move the eater out, change the payment and move back.
    // The first step failed, so eater 1 still belongs to the closed month and the second is
    // refused too.
    QCOMPARE(
        refusedWith(m.db, QStringLiteral("update tasu set tasutud = 500 where lapsid = 1 and kuup = '2024-03-01'")),
        kMarchClosed);
    // Writing the institution the eater already has is no move and is let through, so saving an
    // eater's row unchanged still works.
    QCOMPARE(refusedWith(m.db, QStringLiteral("update laps set asutusid = 1 where id = 1")), QString());
    QCOMPARE(m.snapshot(), before);
    const monthclose::Reconciliation r = monthclose::reconcile(m.modul, 1, kMarch);
    QVERIFY2(r.holds(), qPrintable(r.text()));

    // Even with the move let through, the month's eaters are those of its closing.
    sql(m, "alter trigger laps_kuu inactive");
    m.db.exec(move);
    sql(m, "alter trigger laps_kuu active");
    for (const char* change : {"update soogipaevad set o = 1 where lapsid = %1 and kuup = '2024-03-05'",
                               "insert into panga_makse (konto, viide, importid, lapsid, kuup, summa, viitenr) "
                               "values ('EE382200221020145685', 'E9', 1000, %1, '2024-03-01', 5, '1')"})
        QCOMPARE(refusedWith(m.db, QString::fromLatin1(change).arg(eater)), kMarchClosed);
}

void TestMonthClosing::changedClosedMonthNamed_data()
{
    QTest::addColumn<QString>("trigger"); // turned off for the change, as a privileged user can
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("named");

    QTest::newRow("payment entered")
        << QStringLiteral("tasu_kuu")
        << QStringList{QStringLiteral("update tasu set tasutud = 500 where lapsid = 1 and kuup = '2024-03-01'")}
        << QStringList{QStringLiteral("Sööja 1 Mari: tasutud sulgemisel 3,00, nüüd 500,00.")};
    // Each recorded figure of the eater is named on its own line, so one deleted row gives four
    // differences. What is gone reads "puudub", not zero.
    QTest::newRow("fee deleted") << QStringLiteral("tasu_kuu")
                                 << QStringList{QStringLiteral("delete from tasu where lapsid = 2")}
                                 << QStringList{QStringLiteral("Sööja 2 Jüri: toiduraha sulgemisel 4,50, nüüd puudub."),
                                                QStringLiteral("Sööja 2 Jüri: päevi sulgemisel 2, nüüd puudub."),
                                                QStringLiteral("Sööja 2 Jüri: tasutud sulgemisel 0,00, nüüd puudub."),
                                                QStringLiteral("Sööja 2 Jüri: võlg sulgemisel 0,00, nüüd puudub.")};
    // The added day has breakfast alone: days go from 2 to 3, portions from 4 to 5.
    QTest::newRow("eating day added")
        << QStringLiteral("soogipaevad_kuu")
        << QStringList{QStringLiteral(
               "insert into soogipaevad (lapsid, kuup, h, l, o, u) values (2, '2024-03-07', 1, 0, 0, 0)")}
        << QStringList{QStringLiteral("Sööja 2 Jüri: söögipäevi sulgemisel 2, nüüd 3."),
                       QStringLiteral("Sööja 2 Jüri: portsjoneid sulgemisel 4, nüüd 5.")};
    // No bank payment was recorded for the eater at closing, and the message says "puudub" rather
    // than 0,00.
    QTest::newRow("bank payment recorded")
        << QStringLiteral("panga_makse_kuu")
        << QStringList{QStringLiteral("insert into panga_makse (konto, viide, importid, lapsid, kuup, summa, viitenr) "
                                      "values ('EE382200221020145685', 'E9', 1000, 1, '2024-03-01', 5, '1')")}
        << QStringList{QStringLiteral("Sööja 1 Mari: pangamakseid sulgemisel puudub, nüüd 5,00.")};
    // Milk 12 for 26.00, 3 used: 9 left at 19.50; bread as it was, 4 left at 12.00.
    QTest::newRow("purchase line changed")
        << QStringLiteral("ost_d_kuu")
        << QStringList{QStringLiteral("update ost_d set kogus = 12, hind = 26 where master = 101 and kaup = 12")}
        << QStringList{QStringLiteral("Laoseisu väärtus kuu lõpus: sulgemisel 26,00, nüüd 31,50.")};
}

void TestMonthClosing::changedClosedMonthNamed()
{
    QFETCH(QString, trigger);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, named);
    Month m;
    QVERIFY(m.close());
    // The trigger is off just for the edits, after the closing has stored its figures. The data
    // then moves away from the record, which is what the reconciliation has to notice.
    m.db.exec(QStringLiteral("alter trigger %1 inactive").arg(trigger));
    for (const QString& edit : edits)
        m.db.exec(edit);
    m.db.exec(QStringLiteral("alter trigger %1 active").arg(trigger));

    const monthclose::Reconciliation r = monthclose::reconcile(m.modul, 1, kMarch);
    // Looked for one by one rather than as the whole list, because an edit can bring other
    // differences as well: the changed milk line also disagrees with April's opening balance. The
    // count in the report below covers the recorded figures alone and must equal the number of
    // lines named here.
    for (const QString& line : named)
        QVERIFY2(r.differences.contains(line), qPrintable(r.text()));
    QVERIFY2(r.report.contains(
                 QStringLiteral("Kuu on suletud: sulgemisel salvestatud arvudest on muutunud %1.").arg(named.size())),
             qPrintable(r.text()));
}

void TestMonthClosing::reopeningDropsTheRecord()
{
    Month m;
    QVERIFY(m.close());
    const monthclose::Reconciliation closed = monthclose::reconcile(m.modul, 1, kMarch);
    QVERIFY2(closed.holds(), qPrintable(closed.text()));
    // The value is that of the stock left: 7 milk at 14.00 and 4 bread at 12.00 make 26.00.
    QVERIFY2(closed.report.contains(QStringLiteral(
                 "Kuu on suletud: sulgemisel salvestatud arvud (2 sööjat, laoseisu väärtus 26,00) on samad.")),
             qPrintable(closed.text()));
    QVERIFY(m.reopen());
    // Both record tables are counted in one figure, which is 0 only if both are empty. A record
    // left behind would make the next closing compare with old figures.
    QCOMPARE(
        m.db.scalar(QStringLiteral("select (select count(*) from kuu_kinni) + (select count(*) from kuu_kinni_laps) "
                                   "from rdb$database"))
            .toInt(),
        0);
    sql(m, "update tasu set tasutud = 500 where lapsid = 1 and kuup = '2024-03-01'");
    QVERIFY(m.close());
    // The second closing stored the payment as it was changed in between, so 500 is now the
    // recorded figure and the reconciliation finds nothing to name.
    QCOMPARE(m.db.scalar(QStringLiteral("select tasutud from kuu_kinni_laps where lapsid = 1")).toDouble(), 500.0);
    QVERIFY(monthclose::reconcile(m.modul, 1, kMarch).holds());
    // Closed by another way than the program's: the eaters are recorded, the stock's value is not.
    QVERIFY(m.reopen());
    // The database records the eaters by itself on this insert, while the stock's value is stored
    // only when the program closes the month. The report then leaves the value out instead of
    // calling it a difference.
    sql(m, "insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')");
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from kuu_kinni_laps")).toInt(), 2);
    const monthclose::Reconciliation r = monthclose::reconcile(m.modul, 1, kMarch);
    QVERIFY2(r.report.contains(QStringLiteral("Kuu on suletud: sulgemisel salvestatud arvud (2 sööjat) on samad.")),
             qPrintable(r.text()));
}

void TestMonthClosing::logWrittenByTheDatabaseOnly()
{
    Month m;
    // %1 takes the month and %2 the kind of event, "S" for a closing and "A" for a reopening. The
    // row is dated back to 2020 so that the last check can tell if one got in.
    const QString forged = QStringLiteral("insert into kuu_logi (id, asutusid, kuup, tegevus, kasutaja, aeg, pohjus) "
                                          "values (99, 1, '%1', '%2', 'keegi', '2020-01-01 10:00', 'x')");
    // Neither an open month's closing nor its reopening, nor any other row.
    QCOMPARE(refusedWith(m.db, forged.arg(QStringLiteral("2024-03-01"), QStringLiteral("S"))), kLogRefused);
    QCOMPARE(refusedWith(m.db, forged.arg(QStringLiteral("2024-03-01"), QStringLiteral("X"))), kLogRefused);
    QVERIFY(m.close());
    QCOMPARE(refusedWith(m.db, forged.arg(QStringLiteral("2024-03-01"), QStringLiteral("S"))), kLogRefused);
    QCOMPARE(refusedWith(m.db, forged.arg(QStringLiteral("2024-03-01"), QStringLiteral("A"))), kLogRefused);
    QCOMPARE(refusedWith(m.db, forged.arg(QStringLiteral("2024-05-01"), QStringLiteral("A"))), kLogRefused);
    QCOMPARE(refusedWith(m.db, QStringLiteral("update kuu_logi set kasutaja = 'keegi'")), kLogRefused);
    QCOMPARE(refusedWith(m.db, QStringLiteral("delete from kuu_logi")), kLogRefused);
    // Nor a second record in the transaction that closes or reopens, whatever its context says.
    const QString reason = QStringLiteral(
        "execute block as declare r integer; begin r = rdb$set_context('USER_TRANSACTION', 'KUU_POHJUS', 'x'); end");
    // A real reopening comes first, in the same transaction, so that the forged row looks as if it
    // belonged to it. The refusal undoes the reopening as well, and March is still closed for the
    // steps that follow.
    QCOMPARE(refusedTogether(m.db, {QStringLiteral("delete from suletud_kuu"), reason,
                                    forged.arg(QStringLiteral("2024-03-01"), QStringLiteral("A"))}),
             kLogRefused);
    QCOMPARE(refusedTogether(m.db, {QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2024-04-01')"),
                                    forged.arg(QStringLiteral("2024-04-01"), QStringLiteral("S"))}),
             kLogRefused);
    // The recorded figures likewise.
    for (const char* statement :
         {"update kuu_kinni_laps set tasutud = 500", "delete from kuu_kinni_laps", "update kuu_kinni set laoseis = 1",
          "delete from kuu_kinni", "insert into kuu_kinni (asutusid, kuup) values (1, '2024-05-01')",
          "insert into kuu_kinni_laps (asutusid, kuup, lapsid, soogipaevi, portsjonid) "
          "values (1, '2024-03-01', 9, 0, 0)"})
        QCOMPARE(refusedWith(m.db, QString::fromLatin1(statement)), kRecordsRefused);

    // A closing and a reopening in plain SQL are recorded all the same, with their user.
    QCOMPARE(refusedTogether(m.db, {reason, QStringLiteral("delete from suletud_kuu")}), QString());
    sql(m, "insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')");
    const QString user = m.db.scalar(QStringLiteral("select current_user from rdb$database")).toString().trimmed();
    // Three rows and no more. The first closing went through the program and names its user, the
    // other two came over the test's connection and name the engine's. The last was given no
    // reason, which is stored as null and shown here as "-".
    QCOMPARE(
        m.db.rows(QStringLiteral("select tegevus, trim(kasutaja), coalesce(pohjus, '-') from kuu_logi order by id")),
        (std::vector<std::vector<QVariant>>{{QStringLiteral("S"), m.modul.UserName, QStringLiteral("Aruanne esitatud")},
                                            {QStringLiteral("A"), user, QStringLiteral("x")},
                                            {QStringLiteral("S"), user, QStringLiteral("-")}}));
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from kuu_logi where aeg < current_timestamp - 1")).toInt(), 0);
}

void TestMonthClosing::openingBalanceNotOffered()
{
    Month m;
    // April: its opening balance removed; closing is refused for it now, an older version closed
    // it all the same.
    m.db.exec(QStringLiteral("delete from ost_d where master in (select id from ost_m where laojaak = 1)"));
    m.db.exec(QStringLiteral("delete from ost_m where laojaak = 1"));
    // Refused because March ended with stock while April now has no opening balance, which the
    // reconciliation counts as a difference.
    QVERIFY(!monthclose::closeMonth(m.modul, 1, QDate(2024, 4, 1), QString()).done);
    m.db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2024-04-01')"));
    m.select(4);
    m.modul.QOstM.open();
    // In an open month the missing balance would be offered at this point. Accepting it would
    // write a document into a closed month, so no question may come, the list is read-only and the
    // count below stays 0.
    QVERIFY(m.presenter.questions.isEmpty());
    QVERIFY(m.modul.QOstM.isReadOnly());
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from ost_m where laojaak = 1")).toInt(), 0);
}

void TestMonthClosing::adminCommands()
{
    // Declared outside the block that fills it: the fixture and its module are gone before the
    // command runs, while the database files stay until the end of the test.
    TestDatabase db;
    { Month prepared(&db); }
    // The embedded engine lets one process at a time have the file.
    db.attachment().detach();
    const QStringList march{QStringLiteral("--institution"), QStringLiteral("1"), QStringLiteral("--month"),
                            QStringLiteral("2024-03")};
    // Puts the command first, then institution and month, then any further options. Each call runs
    // kelvo-admin anew, so what it finds is what is stored in the database.
    const auto admin = [&](const QString& command, const QStringList& more = {}) {
        return runAdmin(db.dir(), QStringList{command} + march + more);
    };
    AdminRun run = admin(QStringLiteral("reconcile"));
    QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(QStringLiteral("Kontroll: erinevusi ei ole.")), qPrintable(run.out));

    run = admin(QStringLiteral("close-month"), {QStringLiteral("--reason"), QStringLiteral("Aruanne esitatud")});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("Kuu on suletud: Lasteaed, märts 2024.")), qPrintable(run.out));
    run = runAdmin(db.dir(), {QStringLiteral("months"), QStringLiteral("--institution"), QStringLiteral("1")});
    const QStringList rows = run.out.split(u'\n');
    // value(0) gives an empty text when no row names the month, so a missing row fails the check
    // instead of reading past the end of the list.
    QVERIFY2(rows.filter(QStringLiteral("2024-03")).value(0).endsWith(QStringLiteral("jah")), qPrintable(run.out));
    QVERIFY2(rows.filter(QStringLiteral("2024-04")).value(0).endsWith(QStringLiteral("ei")), qPrintable(run.out));
    run = admin(QStringLiteral("calculate"));
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(kMarchClosed), qPrintable(run.err));
    // A closed month changed behind the triggers' back is named by its reconciliation.
    db.attachment() = fb::Attachment::attach(db.databasePath());
    for (const char* statement :
         {"alter trigger tasu_kuu inactive", "update tasu set tasutud = 500 where lapsid = 1 and kuup = '2024-03-01'",
          "alter trigger tasu_kuu active"})
        db.exec(QString::fromLatin1(statement));
    db.attachment().detach();
    run = admin(QStringLiteral("reconcile"));
    // A reconciliation that finds differences ends with 1, so a script can tell it from a clean
    // one without reading the output. A reopening with no reason given ends with 2 below.
    QCOMPARE(run.code, 1);
    QVERIFY2(run.out.contains(QStringLiteral("Sööja 1 Mari: tasutud sulgemisel 3,00, nüüd 500,00.")),
             qPrintable(run.out));
    run = admin(QStringLiteral("reopen-month"));
    QCOMPARE(run.code, 2);
    run = admin(QStringLiteral("reopen-month"), {QStringLiteral("--reason"), QStringLiteral("Arve parandus")});
    QVERIFY2(run.code == 0, qPrintable(run.err));

    db.attachment() = fb::Attachment::attach(db.databasePath());
    QCOMPARE(db.rows(QStringLiteral("select tegevus, pohjus from kuu_logi order by id")),
             (std::vector<std::vector<QVariant>>{{QStringLiteral("S"), QStringLiteral("Aruanne esitatud")},
                                                 {QStringLiteral("A"), QStringLiteral("Arve parandus")}}));
    // March is open by now, so the line can be changed without touching a trigger. It brings back
    // the 9 litres against April's 7, and the closing is refused again.
    db.exec(QStringLiteral("update ost_d set kogus = 12, hind = 26 where master = 101 and kaup = 12"));
    db.attachment().detach();
    run = admin(QStringLiteral("reconcile"));
    QCOMPARE(run.code, 1);
    QVERIFY2(run.out.contains(QStringLiteral("Toiduaine 12 Piim: kuu lõpus 9,000")), qPrintable(run.out));
    run = admin(QStringLiteral("close-month"));
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Kuud märts 2024 ei saa sulgeda")), qPrintable(run.err));
}

namespace {

// Runs `act` on the month closing dialog as soon as it is shown.
void onDialog(std::function<void(MonthClosingDialog*)> act)
{
    // Opening the dialog blocks the caller until it is closed, so the action has to be queued
    // beforehand and run from the dialog's own event loop. If the dialog is not the active modal
    // window yet, the action queues itself again.
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<MonthClosingDialog*>(QApplication::activeModalWidget());
        if (!d) {
            onDialog(act);
            return;
        }
        act(d);
        // Ends the dialog whatever the action did, even if a check in it failed; otherwise the
        // call that opened it would not return.
        d->reject();
    });
}

} // namespace

void TestMonthClosing::closedFromTheMenu()
{
    Month m;
    TLogoAppForm window;
    registerWindows(window);
    window.show();
    auto* entry = window.findChild<QAction*>(QStringLiteral("KuuSulgemine"));
    QVERIFY(entry);
    QCOMPARE(entry->text(), QStringLiteral("&Kuu sulgemine"));
    QVERIFY(window.openChild(ChildKind::Ost));

    QString state;
    // Queued before the menu entry is triggered below. The action refers to `state` and `m`, which
    // is sound because trigger() returns only after the dialog is gone.
    onDialog([&](MonthClosingDialog* d) {
        QTest::mouseClick(d->checkButton, Qt::LeftButton);
        // The report is read before the closing, as what the check alone put there; the state
        // label is added after it.
        state = d->report->toPlainText();
        d->reason->setText(QStringLiteral("Aruanne esitatud"));
        QTest::mouseClick(d->closeButton, Qt::LeftButton);
        state += d->state->text();
    });
    entry->trigger();
    QVERIFY2(state.contains(QStringLiteral("Kontroll: erinevusi ei ole.")), qPrintable(state));
    QVERIFY2(state.contains(QStringLiteral("Kuu märts 2024 on suletud.")), qPrintable(state));
    QVERIFY(m.presenter.questions.contains(QStringLiteral(
        "Kas soovite kuu märts 2024 sulgeda? Suletud kuu dokumente, söögipäevi, toiduraha ja makseid ei saa enam muuta.")));
    QVERIFY(monthclose::isClosed(m.modul, 1, kMarch));
    QCOMPARE(monthclose::history(m.modul, 1).front().reason, QStringLiteral("Aruanne esitatud"));
    // The purchases window closed first; opened again, it shows the month as closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.child(ChildKind::Ost));
    QWidget* purchases = window.openChild(ChildKind::Ost);
    QVERIFY(purchases->windowTitle().endsWith(QStringLiteral(" – kuu märts 2024 on suletud")));
    QVERIFY(m.modul.QOstM.isReadOnly());
    // A key that would change a row is told why it does not.
    QStringList shown;
    // The handler writes into the local list above, so it is taken off again below, before that
    // list goes out of scope.
    setErrorHandler([&](const QString& text) { shown << text; });
    auto* grid = purchases->findChild<DbGrid*>();
    QVERIFY(grid);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_X);
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Down); // moving is fine
    setErrorHandler({});
    // Typing a letter and pressing Insert gave one message each, and moving down gave none.
    QCOMPARE(shown, (QStringList{kMarchClosed, kMarchClosed}));

    // Reopening wants its reason.
    onDialog([&](MonthClosingDialog* d) {
        // The dialog now finds the month closed, so closing is not on offer. The first click, with
        // the reason still empty, shows the error checked below and reopens nothing; the second,
        // with a reason, goes through.
        QVERIFY(!d->closeButton->isEnabled());
        QTest::mouseClick(d->reopenButton, Qt::LeftButton);
        d->reason->setText(QStringLiteral("Parandus"));
        QTest::mouseClick(d->reopenButton, Qt::LeftButton);
    });
    entry->trigger();
    QCOMPARE(m.presenter.errors, QStringList{QStringLiteral("Kirjutage kuu avamise põhjus.")});
    QVERIFY(!monthclose::isClosed(m.modul, 1, kMarch));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The title has lost its note about the closed month, and the list can be edited again.
    QCOMPARE(window.openChild(ChildKind::Ost)->windowTitle(), QStringLiteral("Ostud"));
    QVERIFY(!m.modul.QOstM.isReadOnly());
}

// A month closed before closings were recorded gets its record from the step, which can run again
// after an interruption.
void TestMonthClosing::closedBeforeTheRecords()
{
    TestDatabase db;
    {
        // Closed in the usual way, which also writes the record. The block ends the fixture and
        // its module before the record is removed.
        Month m(&db);
        QVERIFY(m.close());
    }
    // The two guards are turned off because they refuse any change to the record. With both tables
    // emptied and the `suletud_kuu` row kept, March is closed but has no figures stored.
    for (const char* statement :
         {"alter trigger kuu_kinni_kaitse inactive", "alter trigger kuu_kinni_laps_kaitse inactive",
          "delete from kuu_kinni_laps", "delete from kuu_kinni"})
        db.exec(QString::fromLatin1(statement));
    // A connection of its own, as an upgrade has: the step's procedures are in use by none.
    db.attachment().detach();
    db.attachment() = fb::Attachment::attach(db.databasePath());
    QFile f(QStringLiteral(":/sql/steps/308_kuu_kinni.sql"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString step = QString::fromUtf8(f.readAll());
    // The second pass meets what the first left behind, and must neither fail nor store the eaters
    // twice: the query below still expects two rows.
    for (int run = 0; run < 2; ++run) {
        fb::Transaction t(db.attachment());
        runScript(t, step);
        // The script may have ended the transaction itself, in which case there is nothing left to
        // commit.
        if (t.isActive())
            t.commit();
    }
    // The eaters' figures are taken from the data as it is now, 3.00 paid by eater 1 and nothing
    // by eater 2. The stock's value stays null.
    QCOMPARE(db.rows(QStringLiteral("select k.lapsid, k.tasutud, m.laoseis from kuu_kinni_laps k "
                                    "join kuu_kinni m on m.asutusid = k.asutusid and m.kuup = k.kuup order by 1")),
             (std::vector<std::vector<QVariant>>{{1, 3.0, QVariant()}, {2, 0.0, QVariant()}}));
    // The guards were turned off above and the test did not turn them on again, so this refusal
    // shows that the step did.
    QCOMPARE(refusedWith(db, QStringLiteral("delete from kuu_kinni")), kRecordsRefused);
    ScriptedPresenter presenter;
    TDModul modul;
    DModul = &modul;
    QVERIFY(modul.checkSchema());
    // With no stock value recorded, the report mentions the two eaters alone, as for a month
    // closed in plain SQL.
    const monthclose::Reconciliation r = monthclose::reconcile(modul, 1, kMarch);
    DModul = nullptr;
    QVERIFY2(r.report.contains(QStringLiteral("Kuu on suletud: sulgemisel salvestatud arvud (2 sööjat) on samad.")),
             qPrintable(r.text()));
}

QTEST_MAIN(TestMonthClosing)
#include "tst_monthclosing.moc"

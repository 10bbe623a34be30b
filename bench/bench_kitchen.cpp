// The kitchen's own speed targets on generated databases: start-up to the selection dialog, the
// fee procedure, the purchases window and the opening balance, the month's calculation with its
// engine floor and scaling, eating day generation, the food money report, and the month jobs
// embedded and over TCP beside their set-based floors.
//
//   bench_kitchen [startup|fee|purchases|calc|generation|report [EATERS...]|admin|month [EATERS...]]...
//                 [--runs N]
//   (all when none is named; QT_QPA_PLATFORM=offscreen without a display). report: the food money
//   report for 2,000 and 3,400 eaters or those given; month: 1,000 and 5,000 eaters or those given,
//   N runs each way (3). The runs over TCP go to a Firebird server started for them
//   (scripts/fbserver-start.sh) or to KELVO_BENCH_SERVER=host/port with ISC_USER and ISC_PASSWORD.
//   Exits 1 when a floor wrote other rows than its job.
//
// Every database has forced writes on, as the users' databases have; a figure with them off
// says so.

#include "bench/BenchDatabase.h"
#include "bench/BenchMemory.h"
#include "bench/BenchServer.h"
#include "bench/BenchTimer.h"
#include "platform/messages/Messages.h"
#include "app/Laoselect.h"
#include "app/LogoMain.h"
#include "app/Windows.h"
#include "app/about.h"
#include "data/DemoData.h"
#include "data/OpeningBalance.h"
#include "data/Schema.h"
#include "data/Selection.h"
#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "foodmoney/EatingDays.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PreviewSurface.h"
#include "reports/ReportRunner.h"
#include "reports/ReportTemplate.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace {

// Shared by all the sections and buffered, so whoever prints something that should appear at once
// has to flush it. weekdays() has a local variable of the same name, which hides this one there.
QTextStream out(stdout);

void line(const QString& what, double ms, const QString& target)
{
    out << QStringLiteral("  %1 %2 ms   (%3)\n").arg(what, -44).arg(ms, 9, 'f', 1).arg(target);
    out.flush();
}

// Every question is answered Yes; errors are printed, since a failed run would time nothing.
class YesPresenter : public MessagePresenter {
public:
    // Set by the constructor so that a section can reach the presenter that main made. There is
    // meant to be one at a time, since the constructor and the destructor also set and clear the
    // program's message presenter.
    static YesPresenter* instance;
    YesPresenter()
    {
        instance = this;
        setMessagePresenter(this);
    }
    ~YesPresenter() override { setMessagePresenter(nullptr); }
    void error(const QString& text) override { qWarning("error box: %s", qPrintable(text)); }
    int ask(int, const QString&) override
    {
        // The count is how benchOpeningBalance shows that the program really asked, and so
        // computed, in each of its rounds.
        ++questions;
        return mrYes;
    }
    int questions = 0;
    void standardError(const QString& text) override { qWarning("error box: %s", qPrintable(text)); }
};

YesPresenter* YesPresenter::instance = nullptr;

// month must be the first day of a month, since the loop runs up to the same day of the next one.
// dayOfWeek() is 1 for Monday, so up to 5 means Monday to Friday. The dates come in ascending
// order, which the even spreading in purchases() and outgoing() relies on.
std::vector<QDate> weekdays(QDate month)
{
    std::vector<QDate> out;
    for (QDate d = month; d < month.addMonths(1); d = d.addDays(1))
        if (d.dayOfWeek() <= 5)
            out.push_back(d);
    return out;
}

const QDate kMarch(2024, 3, 1); // 31 days, 21 of them weekdays
// February stands before the calculated month and supplies what is carried into it: fees, debts
// and stock. April is left without eating days, so that their generation has its whole work to do.
// Several queries below repeat these months as literal dates and have to be changed along with
// them.
const QDate kFebruary(2024, 2, 1);
const QDate kApril(2024, 4, 1);

// A new database made from the real schema script with its kelvo.ini; the data module is made
// once the data is in, and runs the schema upgrade as start-up does.
struct Kitchen {
    // The order of the members matters. path and ini are built from dir, and destruction runs in
    // reverse, so the module and the attachment are gone before dir deletes the folder with the
    // database in it.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kelvo.gdb"));
    QString ini = dir.filePath(QStringLiteral("kelvo.ini"));
    fb::Attachment att;
    std::unique_ptr<TDModul> modul;

    // Forced writes on, as every user's database has them (the engine's default): each commit
    // waits for the disk. Off only where a figure says so.
    explicit Kitchen(bool forcedWrites = true)
    {
        fb::CreateOptions options;
        options.forcedWrites = forcedWrites;
        att = schema::createDatabase(path, options);
        writeIni(ini, path);
        Batch b(att);
        b.run(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"), {});
        b.commit();
    }
    // The body runs before the members are destroyed, so DModul no longer points to the module
    // while that is being taken down.
    ~Kitchen() { DModul = nullptr; }

    // Ends the filling: the functions below that insert data use att, which is detached here, so
    // they have to be called before this one. After it, a section that needs SQL of its own
    // attaches to path again.
    void openModule()
    {
        Batch b(att);
        // The generated rows carry explicit ids that stay far below a million. Moving the
        // generators past them keeps the ids that the program draws later from colliding with
        // those rows.
        for (const char* gen : {"gen_row", "klient_id", "gen_ost", "gen_myyk"})
            b.run(QStringLiteral("set generator %1 to 1000000").arg(QString::fromLatin1(gen)), {});
        b.commit();
        // The schema script ran through this attachment, which would keep the fee procedure in use.
        att.detach();
        modul = std::make_unique<TDModul>(ini);
        DModul = modul.get();
        if (!modul->checkSchema())
            qFatal("the schema upgrade failed");
    }
    void select(QDate month) { confirmSelection(*modul, 1, QStringLiteral("Lasteaed"), month.month(), month.year()); }
    // Leaves the file to another process: the embedded engine lets one process at a time have it.
    void closeModule()
    {
        modul.reset();
        DModul = nullptr;
    }

    // Every twentieth eater of a calculation month is staff.
    void eaters(int n, int groups, bool staff)
    {
        Batch b(att);
        for (int i = 1; i <= n; ++i) {
            // Staff are marked by the group ADM, the value by which the portion queries tell them
            // from children. With 1,000 eaters and staff wanted, ids 20, 40 and so on make 50
            // staff and leave 950 others; eater 21 of 10 groups goes to R01.
            const QString group = staff && i % 20 == 0 ? QStringLiteral("ADM") : QStringLiteral("R%1").arg(i % groups, 2, 10, QChar(u'0'));
            b.run(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad, liik) values (?, 1, ?, ?, 'HLO', 'ETKNR', 0)"),
                  {i, QStringLiteral("Sööja Õunapuu %1").arg(i), group});
        }
        b.commit();
    }
    // Gives every eater from 1 to n, staff included, one row for each weekday: 1,000 eaters in
    // March make 21,000 rows. The eaters' ids have to be the ones that eaters() inserted.
    void eatingDays(int n, QDate month)
    {
        Batch b(att);
        for (int i = 1; i <= n; ++i)
            for (QDate d : weekdays(month))
                b.run(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, 1, 1, 1, 0)"), {i, d});
        b.commit();
    }
    void foods(int n)
    {
        Batch b(att);
        for (int i = 1; i <= n; ++i)
            b.run(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, 'kg')"), {i, QStringLiteral("Toiduaine %1 õäöü").arg(i)});
        b.commit();
    }
    // Lines spread evenly over documents and documents over the weekdays; with `opening` the
    // month starts with an opening balance holding every foodstuff.
    void purchases(QDate month, int firstId, int docs, int lines, int foodCount, bool opening)
    {
        Batch b(att);
        const auto days = weekdays(month);
        // Ids are handed out from firstId upwards, one more than docs when there is an opening
        // balance. Callers that fill several months have to leave room between their ranges.
        int id = firstId;
        if (opening) {
            b.run(QStringLiteral("insert into ost_m (id, asutusid, kuup, firma, laojaak, summa) values (?, 1, ?, 'Laojääk', 1, 0)"), {id, month});
            for (int f = 1; f <= foodCount; ++f)
                b.run(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"), {id, f, 1000.0, 2000.0});
            // The opening balance has taken firstId itself, so the ordinary documents and their
            // lines start at the next id.
            ++id;
        }
        // The index scales d to the number of weekdays and stays below it because d is below docs.
        // With 8 documents and 21 weekdays, document 7 falls on index 7 * 21 / 8 = 18.
        for (int d = 0; d < docs; ++d)
            b.run(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) values (?, 1, ?, ?, 'Hulgiladu', 0, 0)"),
                  {id + d, days[size_t(d) * days.size() / size_t(docs)], QStringLiteral("A-%1").arg(d)});
        for (int i = 0; i < lines; ++i) {
            const double quantity = 20 + i % 7;
            b.run(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"),
                  {id + int(qint64(i) * docs / lines), 1 + i % foodCount, quantity, quantity * (1.5 + (i % 11) * 0.1)});
        }
        b.commit();
    }
    // Menu sheets are spread like the purchases. They live in tables of their own, so the same
    // firstId may be used for both. The step of 7 shares no factor with the 400, 500 or 2,000
    // foodstuffs used here, so the lines reach every foodstuff before one repeats.
    void outgoing(QDate month, int firstId, int docs, int lines, int foodCount)
    {
        Batch b(att);
        const auto days = weekdays(month);
        for (int d = 0; d < docs; ++d)
            b.run(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, 1, ?)"),
                  {firstId + d, days[size_t(d) * days.size() / size_t(docs)]});
        for (int i = 0; i < lines; ++i)
            b.run(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) values (?, ?, ?, ?, ?, 0)"),
                  {firstId + int(qint64(i) * docs / lines), 1 + (i * 7) % foodCount, 0.1 + (i % 3) * 0.05, 0.2, 0.05});
        b.commit();
    }
    // One fee row per eater, dated the first of the month. A calculation is given the month before
    // it, so that there are earlier fees and debts to carry on; the report is given the very month
    // it prints.
    void fees(int n, QDate month)
    {
        Batch b(att);
        for (int i = 1; i <= n; ++i)
            b.run(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) values (?, ?, ?, ?, ?, ?)"),
                  {i, month, 45.5 + i % 13, 40.0, 20 + i % 3, (i % 5) * 3.25});
        b.commit();
    }
    // Costs are written for all calendar days, weekends too. The portions, 950 and 50, are the
    // children and staff that eaters() makes out of 1,000, so this fits that number of eaters
    // only.
    void costRows(QDate month)
    {
        Batch b(att);
        for (QDate d = month; d < month.addMonths(1); d = d.addDays(1))
            b.run(QStringLiteral("insert into sook (asutusid, kuup, hind1, hind2, hind3, hind4, h, l, o, u, ha, la, oa, ua) "
                                 "values (1, ?, 0.45, 1.35, 0.4, 0, 950, 950, 950, 0, 50, 50, 50, 0)"),
                  {d});
        b.commit();
    }
};

// --- 1. Start-up

double startUp(const QString& ini, int* institutions)
{
    QElapsedTimer t;
    t.start();
    // In the order the program makes them.
    auto window = std::make_unique<TLogoAppForm>();
    window->setAboutBox(new TAboutBox(window.get()));
    auto modul = std::make_unique<TDModul>(ini);
    // The global is set before the windows are registered and the schema is checked, as code
    // behind them may reach the module through it.
    DModul = modul.get();
    registerWindows(*window);
    modul->checkSchema();
    double ms = 0;
    {
        // The dialog has a block of its own because it is a stack object with the window as its
        // parent. It must be gone before the window is reset, or the window would try to delete it
        // as a child.
        TDSelectLadu dialog(window.get());
        dialog.show(); // fills itself on its first show
        QCoreApplication::processEvents();
        // The clock is read once the dialog has been shown and its events are handled. Taking
        // everything down again is not part of the returned time.
        ms = t.nsecsElapsed() / 1e6;
        *institutions = dialog.Ladu->count();
        dialog.hide();
    }
    // The window goes before the data module, so that no window is left to use a module that is
    // gone.
    window.reset();
    DModul = nullptr;
    modul.reset();
    return ms;
}

void benchStartUp()
{
    out << "1. Start-up to the filled selection dialog, sample database\n";
    QTemporaryDir dir;
    const QString sample = dir.filePath(QStringLiteral("sample.gdb"));
    {
        // The sample is made once and detached before it is copied, so that the copies are taken
        // from a complete file that nobody holds open.
        fb::Attachment a = schema::createDatabase(sample);
        demo::fill(a, QDate(2024, 3, 10));
        a.detach();
    }
    int institutions = 0;
    double firstEver = 0;
    // The first start of a sample database runs the upgrade; each run gets its own copy.
    const double upgrade = [&] {
        double best = 1e18;
        // Only the first start on a file has the upgrade to do, so a best of five needs five fresh
        // copies. The first round is also kept apart as the cold figure.
        for (int i = 0; i < 5; ++i) {
            const QString db = dir.filePath(QStringLiteral("run%1.gdb").arg(i));
            const QString ini = dir.filePath(QStringLiteral("run%1.ini").arg(i));
            QFile::copy(sample, db);
            writeIni(ini, db);
            const double ms = startUp(ini, &institutions);
            if (i == 0)
                firstEver = ms;
            best = std::min(best, ms);
        }
        return best;
    }();
    // The loop above has already upgraded this copy, so these starts find nothing left to upgrade.
    const QString ini = dir.filePath(QStringLiteral("run0.ini"));
    const double later = bestOf(5, [&] { startUp(ini, &institutions); });
    out << QStringLiteral("  (%1 institutions offered)\n").arg(institutions);
    line(QStringLiteral("first start in the process (engine loads):"), firstEver, QStringLiteral("no target, cold"));
    line(QStringLiteral("start with the schema upgrade:"), upgrade, QStringLiteral("target < 500 ms"));
    line(QStringLiteral("start on an upgraded database:"), later, QStringLiteral("target < 500 ms"));
}

// --- 2. The fee procedure

double runFee(fb::Attachment& a, QDate month)
{
    // The procedure takes the institution, the first day of the month and the first day of the
    // next. A first output other than 0 means that it reported an error, which is printed without
    // stopping the run. The commit is inside the function, so the wait for the disk counts in the
    // time.
    fb::Transaction tra(a);
    fb::Statement st(tra, QStringLiteral("execute procedure crt_tasu_raport(?, ?, ?)"));
    st.setParam(0, 1);
    st.setParam(1, month);
    st.setParam(2, month.addMonths(1));
    st.execute(tra);
    if (st.output(0).toInt() != 0)
        qWarning("the fee procedure reported an error");
    tra.commit();
    return 0;
}

void benchFee()
{
    out << "2. CRT_TASU_RAPORT, 1,000 eaters, 31 days of cost rows, eating days on weekdays\n";
    Kitchen k;
    // The cost rows assume exactly these 1,000 eaters, 50 of them staff. February's fees give the
    // procedure a month before to carry on from.
    k.eaters(1000, 10, true);
    k.eatingDays(1000, kMarch);
    k.costRows(kMarch);
    k.fees(1000, kFebruary);
    k.openModule();
    // The kitchen's own attachment was given up in openModule, so the procedure runs on a new one.
    fb::Attachment a = fb::Attachment::attach(k.path);
    QElapsedTimer t;
    t.start();
    // The first call is timed by itself because it inserts the fee rows, while all later calls
    // find them and update them; a best of several runs would hide that difference.
    runFee(a, kMarch);
    const double first = t.nsecsElapsed() / 1e6;
    const double best = bestOf(3, [&] { runFee(a, kMarch); });
    line(QStringLiteral("first run (inserts the month's rows):"), first, QStringLiteral("target < 1000 ms"));
    line(QStringLiteral("run again (updates them):"), best, QStringLiteral("target < 1000 ms"));
}

// --- 3. The purchases window and the opening balance

// The opening balance writes a line per foodstuff: its time should grow with them, not faster.
double benchOpeningBalance(int foodCount)
{
    double balance = 0;
    {
        Kitchen k;
        k.foods(foodCount);
        // An opening line per foodstuff, 15 purchase lines and 24 outgoing lines per foodstuff in
        // February.
        k.purchases(kFebruary, 1, 150, 15 * foodCount, foodCount, true);
        // For 500 foodstuffs this makes 500 opening, 7,500 purchase and 12,000 outgoing lines, the
        // 20,000 in the heading. All three counts follow foodCount, so 2,000 foodstuffs make
        // 80,000.
        k.outgoing(kFebruary, 1, 40, 24 * foodCount, foodCount);
        k.purchases(kMarch, 1000, 1, 10, foodCount, false);
        k.openModule();
        k.select(kMarch);
        TDModul& m = *k.modul;
        // Takes away the balance that the last round stored, so that opening the dataset has to
        // compute it again. The lines go before their documents, because the subquery finds them
        // through those documents. This runs inside the timed round and so is part of the figure.
        const auto reset = [&] {
            m.QOstM.close();
            for (const char* sql : {"delete from ost_d where master in (select id from ost_m where laojaak = 1 and kuup = '2024-03-01')",
                                    "delete from ost_m where laojaak = 1 and kuup = '2024-03-01'"})
                m.IBConn.attachment().executeImmediate(m.Trans.current(), QString::fromLatin1(sql));
            m.Trans.autoCommit();
        };
        int lines = 0;
        const int asked = YesPresenter::instance->questions;
        balance = bestOf(3, [&] {
            reset();
            m.QOstM.open(); // asks, computes and commits
        });
        {
            // Read through a second attachment, which sees committed rows only, so the count also
            // shows that the balance was really committed.
            fb::Attachment a = fb::Attachment::attach(k.path);
            fb::Transaction tra(a);
            fb::Statement st(tra, QStringLiteral("select count(*) from ost_d join ost_m on master = id where laojaak = 1 and kuup = '2024-03-01'"));
            fb::Cursor c = st.open(tra);
            c.next();
            lines = c.value(0).toInt();
            c.close();
            tra.commit();
        }
        m.QOstM.close();
        out << QStringLiteral("  (%1 opening balance lines written; computed in %2 of 3 runs)\n")
                   .arg(lines)
                   .arg(YesPresenter::instance->questions - asked);
        line(QStringLiteral("opening balance computed and stored:"), balance, QStringLiteral("target < 2000 ms"));
    }
    return balance;
}

void benchPurchases()
{
    out << "3. Purchases window: 200 documents, 4,000 lines\n";
    {
        Kitchen k;
        // The 200 documents are one opening balance and 199 purchases, and the 4,000 lines are its
        // 400 and their 3,600.
        k.foods(400);
        // The first document is the opening balance, so that opening asks nothing.
        k.purchases(kMarch, 1, 199, 4000 - 400, 400, true);
        k.openModule();
        k.select(kMarch);
        TLogoAppForm window;
        registerWindows(window);
        window.resize(1200, 900);
        window.show();
        QCoreApplication::processEvents();
        TDModul& m = *k.modul;
        bool active = false;
        // Windows that delete themselves later go only when their DeferredDelete events are
        // delivered, which processEvents does not do here outside an event loop. Sending them
        // explicitly keeps an old window from living on into the next round.
        const auto close = [&] {
            window.mdiArea()->closeAllSubWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        QElapsedTimer first;
        first.start();
        window.openChild(ChildKind::Ost);
        QCoreApplication::processEvents();
        const double cold = first.nsecsElapsed() / 1e6;
        close();
        const double open = bestOf(5, [&] {
            close();
            window.openChild(ChildKind::Ost);
            QCoreApplication::processEvents();
            // Noted in each round and checked after the timing, since a window that opened without
            // its data would give a good but empty figure.
            active = m.QOstM.isActive() && m.QOstD.isActive();
        });
        if (!active)
            qWarning("the purchases window's datasets are not open");
        const int docs = m.QOstM.rowCount();
        int most = 0, least = 1 << 30;
        // Walks through all the documents and divides the time by their number. The smallest and
        // largest detail counts show what a move reads: 18 or 19 lines for a purchase and 400 for
        // the opening balance when just the current document's lines are held, against 4,000 if
        // all were.
        const double moves = bestOf(3, [&] {
            for (m.QOstM.first(); !m.QOstM.eof(); m.QOstM.next()) {
                most = std::max(most, m.QOstD.rowCount());
                least = std::min(least, m.QOstD.rowCount());
            }
        }) / std::max(1, docs);
        out << QStringLiteral("  (%1 documents listed)\n").arg(docs);
        line(QStringLiteral("first open in the process:"), cold, QStringLiteral("no target, cold"));
        line(QStringLiteral("window opened, datasets open:"), open, QStringLiteral("target < 300 ms"));
        line(QStringLiteral("move to the next document:"), moves,
             QStringLiteral("lines read per move: %1..%2 of 4,000").arg(least).arg(most));
        close();
    }

    out << "   Opening balance from the month before: 500 foodstuffs, 20,000 lines\n";
    const double base = benchOpeningBalance(500);
    out << "   Opening balance from the month before: 2,000 foodstuffs, 80,000 lines\n";
    const double large = benchOpeningBalance(2000);
    // Four times the foodstuffs and lines should take about four times as long. A ratio well above
    // 4 points to work that grows faster than the data. The lower bound on the divisor avoids
    // dividing by zero.
    line(QStringLiteral("2,000 against 500 foodstuffs:"), large, QStringLiteral("%1x, linear is 4x").arg(large / std::max(0.001, base), 0, 'f', 2));
}

// --- 4. The month's calculation

const QString kOstud = QStringLiteral("select kaup,kuup,kogus, hind from ost_d join ost_m on master=id "
                                      "where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2 order by kuup");
// Like the purchases query, this takes kuup1 inclusive and kuup2 exclusive, so the first day of
// the next month serves as the end. Column 0 is the foodstuff and column 2 a quantity in both,
// which lets engineMonth read them with one loop.
const QString kMyygid = QStringLiteral("select kaup,kuup,kogus1,kogus2,kogus3,kogus4 from myyk_d join myyk_m on master=id "
                                       "where asutusid=:asutus and kuup>=:kuup1 and kuup<:kuup2 order by kuup");
// The place marker takes a comparison operator: <> counts the portions of everyone outside the
// group ADM, and = those of the staff in it.
const QString kCount = QStringLiteral("select sum(H) as H,sum(L) as L ,sum(O) as O,sum(U) as U from soogipaevad join laps on lapsid=id "
                                      "where asutusid=:id and grupp%1'ADM' and kuup=:Kuup");

// The engine's floor for the same work: the stock procedure, both cursors read, the portion
// counts of every day, the final stock rows and the month's cost rows written, the fee procedure.
double engineMonth(fb::Attachment& a, QDate month, double* fee)
{
    QElapsedTimer t;
    t.start();
    const QDate next = month.addMonths(1);
    fb::Transaction tra(a);
    {
        // Comes first because it prepares the stock rows that the updates further down look up by
        // foodstuff.
        fb::Statement st(tra, QStringLiteral("execute procedure createlaoseis(?, ?, ?)"));
        st.setParam(0, 1);
        st.setParam(1, month);
        st.setParam(2, next);
        st.execute(tra);
    }
    // The totals are not real stock: kogus of the purchases and kogus1 of the sheets are simply
    // added. What counts is that both cursors are read to the end and that one row per foodstuff
    // is written afterwards.
    std::map<int, std::pair<double, double>> stock;
    for (const QString& sql : {kOstud, kMyygid}) {
        fb::Statement st(tra, sql);
        st.setParam(u"asutus", 1);
        st.setParam(u"kuup1", month);
        st.setParam(u"kuup2", next);
        fb::Cursor c = st.open(tra);
        while (c.next()) {
            auto& s = stock[c.value(0).toInt()];
            s.first += c.value(2).toDouble();
        }
    }
    // These statements are prepared once, outside the loop, and executed again for each day with
    // new parameters, so that preparing them does not weigh on every day.
    fb::Statement children(tra, kCount.arg(QStringLiteral("<>")));
    fb::Statement staff(tra, kCount.arg(QStringLiteral("=")));
    fb::Statement cost(tra, QStringLiteral("insert into sook (asutusid, kuup, hind1, hind2, hind3, hind4, h, l, o, u, ha, la, oa, ua) "
                                           "values (1, ?, 1, 1, 1, 0, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (QDate d = month; d < next; d = d.addDays(1)) {
        std::vector<QVariant> counts;
        for (fb::Statement* st : {&children, &staff}) {
            st->setParam(u"id", 1);
            st->setParam(u"Kuup", d);
            fb::Cursor c = st->open(tra);
            c.next();
            // On a day without eating days the sums are NULL, and toInt() turns that into 0, so
            // weekends get rows with zero portions.
            for (int k = 0; k < 4; ++k)
                counts.push_back(c.value(k).toInt());
            c.close();
        }
        cost.setParam(0, d);
        // The first four counts are the children's and go to h, l, o and u; the next four are the
        // staff's and go to ha, la, oa and ua. Parameter 0 is the date, hence the shift by one.
        for (int k = 0; k < 8; ++k)
            cost.setParam(1 + k, counts[size_t(k)]);
        cost.execute(tra);
    }
    fb::Statement update(tra, QStringLiteral("update laoseis set kogus = ?, hind = ? where asutusid = 1 and kaup = ?"));
    for (const auto& [food, s] : stock) {
        update.setParam(0, s.first);
        update.setParam(1, 1.5);
        update.setParam(2, food);
        update.execute(tra);
    }
    // The fee procedure has a clock of its own within the whole. Its figure is therefore part of
    // the returned time but leaves out the commit, which comes after it.
    QElapsedTimer f;
    f.start();
    fb::Statement proc(tra, QStringLiteral("execute procedure crt_tasu_raport(?, ?, ?)"));
    proc.setParam(0, 1);
    proc.setParam(1, month);
    proc.setParam(2, next);
    proc.execute(tra);
    *fee = f.nsecsElapsed() / 1e6;
    tra.commit();
    return t.nsecsElapsed() / 1e6;
}

// Times in milliseconds. fee is contained in engine, not added to it.
struct MonthFigures {
    double calc = 0;
    double engine = 0;
    double fee = 0;
};

// Purchases come 20 lines to a document, so purchaseLines must be at least 20: 5,000 lines make
// 250 documents. The 84 menu sheets are four for each of March's 21 weekdays whatever the number
// of lines.
MonthFigures calcMonth(int eaters, int purchaseLines, int outgoingLines, int runs)
{
    Kitchen k;
    k.foods(400);
    k.eaters(eaters, 10, true);
    k.eatingDays(eaters, kMarch);
    k.purchases(kMarch, 1, purchaseLines / 20, purchaseLines, 400, false);
    k.outgoing(kMarch, 1, 84, outgoingLines, 400);
    k.fees(eaters, kFebruary);
    k.openModule();
    k.select(kMarch);
    MonthFigures f;
    f.calc = bestOf(runs, [&] {
        if (calculateFoodMoney(*k.modul) != JobResult::Done)
            qWarning("the calculation failed");
    });
    fb::Attachment a = fb::Attachment::attach(k.path);
    {
        // Read before the engine's own runs, since those add cost rows and would change the count.
        // rdb$database holds a single row, so the four subqueries come back as one row.
        fb::Transaction tra(a);
        fb::Statement st(tra, QStringLiteral("select (select count(*) from sook where kuup >= '2024-03-01'), "
                                             "(select sum(paevi) from tasu where kuup = '2024-03-01'), "
                                             "(select count(*) from myyk_d), (select count(*) from ost_d) from rdb$database"));
        fb::Cursor c = st.open(tra);
        c.next();
        out << QStringLiteral("  (%1 eaters, %2 + %3 lines: %4 cost rows, %5 eating days charged; best of %6 %7 ms)\n")
                   .arg(eaters).arg(c.value(3).toInt()).arg(c.value(2).toInt()).arg(c.value(0).toInt()).arg(c.value(1).toInt())
                   .arg(runs).arg(f.calc, 0, 'f', 1);
        c.close();
        tra.commit();
    }
    double fee = 0;
    f.engine = 1e18;
    f.fee = 1e18;
    for (int i = 0; i < runs; ++i) {
        f.engine = std::min(f.engine, engineMonth(a, kMarch, &fee));
        // The least fee is picked separately from the least total, so the two may come from
        // different runs.
        f.fee = std::min(f.fee, fee);
    }
    return f;
}

void benchGeneration()
{
    // April has no eating days yet, so all 1,000 eaters count as new. It is timed just once
    // because the run itself uses up that state: afterwards no eater would be new.
    out << "   Eating days for all new eaters, 1,000 eaters, April\n";
    Kitchen k;
    k.eaters(1000, 10, true);
    k.openModule();
    k.select(kApril);
    DataSource source;
    source.setDataSet(&k.modul->QLapsedSel);
    EatingDays days(*k.modul, source);
    QElapsedTimer t;
    t.start();
    if (days.generateForAllNew() != JobResult::Done)
        qWarning("the generation failed");
    const double generated = t.nsecsElapsed() / 1e6;
    fb::Attachment a = fb::Attachment::attach(k.path);
    fb::Transaction tra(a);
    fb::Statement st(tra, QStringLiteral("select count(*) from soogipaevad where kuup >= '2024-04-01'"));
    fb::Cursor c = st.open(tra);
    c.next();
    out << QStringLiteral("  (%1 eating days written)\n").arg(c.value(0).toInt());
    c.close();
    tra.commit();
    line(QStringLiteral("generation for all new eaters (one run):"), generated, QStringLiteral("target < 2000 ms"));
}

void benchCalculation()
{
    out << "4. Calculation of March: 400 foodstuffs, eating days on every weekday\n";
    const MonthFigures base = calcMonth(1000, 5000, 20000, 3);
    line(QStringLiteral("1,000 eaters, 5,000 + 20,000 lines:"), base.calc, QStringLiteral("target < 3000 ms"));
    line(QStringLiteral("  engine alone, same reads and writes:"), base.engine,
         QStringLiteral("ratio %1x, aim < 2x").arg(base.calc / base.engine, 0, 'f', 2));
    line(QStringLiteral("  of which the fee procedure:"), base.fee, QStringLiteral("part of both"));
    // The fee procedure costs the same on both sides and hides the difference in the rest. With
    // 900 ms against 600 ms and a fee of 400 ms, the whole ratio is 1.5x but the remainder is 500
    // / 200 = 2.5x.
    line(QStringLiteral("  calculation less the fee procedure:"), base.calc - base.fee,
         QStringLiteral("engine less fee %1 ms, ratio %2x")
             .arg(base.engine - base.fee, 0, 'f', 1)
             .arg((base.calc - base.fee) / std::max(0.001, base.engine - base.fee), 0, 'f', 2));
    // Eaters and lines are doubled one at a time, each against the same base, so the two ratios
    // show which of them the calculation is sensitive to.
    const MonthFigures eaters = calcMonth(2000, 5000, 20000, 2);
    line(QStringLiteral("2,000 eaters:"), eaters.calc,
         QStringLiteral("%1x the base, at most about 2x").arg(eaters.calc / base.calc, 0, 'f', 2));
    line(QStringLiteral("  engine alone / of which fee:"), eaters.engine, QStringLiteral("fee %1 ms").arg(eaters.fee, 0, 'f', 1));
    const MonthFigures lines = calcMonth(1000, 10000, 40000, 2);
    line(QStringLiteral("10,000 + 40,000 lines:"), lines.calc,
         QStringLiteral("%1x the base, at most about 2x").arg(lines.calc / base.calc, 0, 'f', 2));
    line(QStringLiteral("  engine alone / of which fee:"), lines.engine, QStringLiteral("fee %1 ms").arg(lines.fee, 0, 'f', 1));

    benchGeneration();
}

// --- 5. The food money report

void benchReport(int eaters)
{
    out << QStringLiteral("5. Food money report, %1 eaters in 20 groups\n").arg(eaters);
    Kitchen k;
    // No staff here, so the eaters fall evenly into R00 to R19: 2,000 of them make 100 in each
    // group. The report prints March's fees, so that is the month filled.
    k.eaters(eaters, 20, false);
    k.fees(eaters, kMarch);
    k.openModule();
    k.select(kMarch);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tasumine.pdf"));
    // Peak memory first, before the timed runs have held their pages.
    resetPeak();
    const double base = peakMb();
    reports::saveReportPdf(*k.modul, reports::ReportKind::Tasumine, pdf);
    const double streamed = peakMb();
    // The peak only grows until it is reset, so without this the second figure could not be told
    // from the first.
    resetPeak();
    {
        reports::ReportRun run(*k.modul, reports::ReportKind::Tasumine);
        // generate() returns the whole document, so all its pages are in memory while the PDF is
        // written. saveReportPdf above is the way that writes them one by one.
        report::savePdf(run.generate(), pdf);
    }
    out << QStringLiteral("  peak memory: %1 MB written page by page (target < 100 MB: %4), %2 MB with the pages held (%3 MB "
                          "before)\n")
               .arg(streamed, 0, 'f', 1)
               .arg(peakMb(), 0, 'f', 1)
               .arg(base, 0, 'f', 1)
               .arg(streamed < 100 ? QStringLiteral("PASS") : QStringLiteral("MISS"));
    std::shared_ptr<const report::Document> document;
    // Laying out and writing are timed together. The last document is kept for the preview below,
    // which therefore spends no time on generating it.
    const double written = bestOf(3, [&] {
        reports::ReportRun run(*k.modul, reports::ReportKind::Tasumine);
        auto doc = std::make_shared<const report::Document>(run.generate());
        report::savePdf(*doc, pdf);
        document = doc;
    });
    out << QStringLiteral("  (%1 pages, PDF %2 kB)\n").arg(document->pageCount()).arg(QFile(pdf).size() / 1024);
    line(QStringLiteral("laid out and written as PDF:"), written, QStringLiteral("target < 2000 ms"));

    report::PreviewSurface surface;
    surface.resize(1000, 1200);
    surface.setDocument(document);
    surface.show();
    QCoreApplication::processEvents();
    double worst = 0, total = 0;
    const int pages = surface.pageCount();
    // Starts at page 2 because page 1 is on the screen already, so there are pages - 1 switches to
    // average. For a report of one page the loop does nothing and both figures stay 0.
    for (int p = 2; p <= pages; ++p) {
        QElapsedTimer t;
        t.start();
        surface.setPageNumber(p);
        surface.repaint(); // painted now, not when the event loop gets to it
        const double ms = t.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        total += ms;
    }
    line(QStringLiteral("preview page switch, average:"), total / std::max(1, pages - 1), QStringLiteral("target < 50 ms"));
    line(QStringLiteral("preview page switch, slowest:"), worst, QStringLiteral("target < 50 ms"));
}

// --- 6. kelvo-admin calculate of a large institution's month, as users run it

// Process start to exit, in milliseconds; a failed run is said and counts as nothing measured.
double adminRun(const QString& dir, const QStringList& args)
{
    QProcess p;
    // The arguments name no database: the program is started in the folder that holds kelvo.ini,
    // so rewriting that file is what changes how it connects.
    p.setWorkingDirectory(dir);
    // Both output channels are joined, so that the warning below can show whatever the program
    // said when it failed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(KELVO_ADMIN), args);
    // Gives up waiting after ten minutes; the default limit of 30 seconds could cut a long run
    // short.
    p.waitForFinished(600000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("kelvo-admin %s failed: %s", qPrintable(args.join(u' ')), p.readAll().constData());
        return 1e18;
    }
    return ms;
}

const QStringList kCalculateMarch = {QStringLiteral("calculate"), QStringLiteral("--institution"), QStringLiteral("1"),
                                     QStringLiteral("--month"), QStringLiteral("2024-03")};

// 1,000 eaters, 400 foodstuffs; February and March each with 8 purchase documents of 25 lines and
// a menu sheet of 150 lines every weekday, eating days every weekday. February is calculated, so
// that March carries its debts.
struct LargeMonth {
    Kitchen k;
    explicit LargeMonth(bool forcedWrites)
        : k(forcedWrites)
    {
        k.foods(400);
        k.eaters(1000, 10, true);
        // February takes ids from 1 and March from 101. A month uses at most 21 of them, one per
        // menu sheet, so the ranges do not meet.
        int id = 1;
        for (QDate month : {kFebruary, kMarch}) {
            const int sheets = int(weekdays(month).size());
            k.eatingDays(1000, month);
            k.purchases(month, id, 8, 8 * 25, 400, false);
            k.outgoing(month, id, sheets, sheets * 150, 400);
            id += 100;
        }
        // Opened and closed at once: this runs the schema upgrade and moves the generators, then
        // frees the file, which the embedded engine of kelvo-admin needs for itself.
        k.openModule();
        k.closeModule();
        adminRun(k.dir.path(), {QStringLiteral("calculate"), QStringLiteral("--institution"), QStringLiteral("1"),
                                QStringLiteral("--month"), QStringLiteral("2024-02")});
    }
    double calculate(int runs) { return bestOf(runs, [&] { adminRun(k.dir.path(), kCalculateMarch); }); }
};

// The database of `month` served over TCP by a Firebird server on the loopback address, when one
// runs and may open the file; an empty text when it can.
QString serveOverLoopback(LargeMonth& month)
{
    const QString path = month.k.path;
    // The server runs as a user of its own.
    QFile::setPermissions(month.k.dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                    | QFileDevice::WriteOther);
    try {
        // A trial connection, made before kelvo.ini is touched. If it fails, the first line of the
        // error is returned as the reason and the database stays set up for embedded use.
        fb::Attachment a = fb::Attachment::attach(QStringLiteral("127.0.0.1:") + path);
        a.detach();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what()).section(u'\n', 0, 0);
    }
    QFile ini(month.k.ini);
    if (!ini.open(QIODevice::WriteOnly))
        qFatal("cannot write kelvo.ini");
    // Opening for writing has emptied the file, so all its settings are written again. From here
    // on kelvo-admin reaches this database through the server.
    ini.write(QStringLiteral("[Database]\nServer=127.0.0.1\nPath=%1\nProtocol=2\n").arg(path).toUtf8());
    return QString();
}

void benchAdminCalculation()
{
    out << "6. kelvo-admin calculate, March of a large institution (1,000 eaters, 400 foodstuffs,\n"
           "   8 purchase documents of 25 lines and a menu sheet of 150 lines every weekday), process start to exit\n";
    LargeMonth on(true);
    LargeMonth off(false);
    // The embedded runs have to come first, since serveOverLoopback rewrites kelvo.ini and sends
    // all later runs over TCP.
    const double embedded = on.calculate(3);
    const double embeddedOff = off.calculate(3);
    line(QStringLiteral("embedded, forced writes on:"), embedded, QStringLiteral("target < 1000 ms"));
    line(QStringLiteral("embedded, forced writes off (for comparison):"), embeddedOff,
         QStringLiteral("on / off %1x, aim <= 1.5x").arg(embedded / embeddedOff, 0, 'f', 2));
    const QString refused = serveOverLoopback(on);
    if (!refused.isEmpty()) {
        out << QStringLiteral("  over TCP on the loopback address: skipped, no server to use (%1)\n").arg(refused);
        return;
    }
    serveOverLoopback(off);
    const double tcp = on.calculate(3);
    const double tcpOff = off.calculate(3);
    line(QStringLiteral("server on 127.0.0.1, forced writes on:"), tcp, QStringLiteral("target < 1500 ms"));
    line(QStringLiteral("server on 127.0.0.1, forced writes off (for comparison):"), tcpOff,
         QStringLiteral("on / off %1x, aim <= 1.5x").arg(tcp / tcpOff, 0, 'f', 2));
}

// --- 7. The month jobs embedded and over TCP, each beside its set-based floor

enum MonthJob { OpeningJob, GenerationJob, CalculationJob, kMonthJobs };
// This array and the ones below are indexed by MonthJob, so their entries have to keep the order
// of the enum.
const std::array<QString, kMonthJobs> kJobNames
    = {QStringLiteral("opening balance"), QStringLiteral("eating day generation"), QStringLiteral("calculation")};
// The floors' SQL (bench/floor): a procedure each, called with the institution, the month's
// first day and the next's.
const std::array<QString, kMonthJobs> kFloorFiles
    = {QStringLiteral("opening_balance"), QStringLiteral("generation"), QStringLiteral("calculation")};
// runJobs selects the same months for its jobs. If they parted, the floors would work on another
// month and their rows would differ.
const std::array<QDate, kMonthJobs> kJobMonths = {kMarch, kApril, kMarch};
// What each job writes, read in a fixed order: the job's rows and the floor's must be the same,
// the journal's rows too (but for their time and who wrote them).
QString journalOf(const char* table)
{
    return QStringLiteral(
               "select tabel, voti, tegevus, asutusid, kuup, ridu, muudatus from logi where tabel = '%1' order by id")
        .arg(QLatin1String(table));
}
// The dates are literals and must follow kJobMonths. Document ids are not compared for the opening
// balance, only used for ordering, and the left join keeps a document without lines in the result.
// Where a query says select *, a new column of that table is compared without any change here.
const std::array<QStringList, kMonthJobs> kWritten = {
    QStringList{QStringLiteral("select m.asutusid, m.kuup, m.nr, m.firma, m.laojaak, m.summa, d.kaup, d.kogus, d.hind "
                               "from ost_m m left join ost_d d on d.master = m.id "
                               "where m.laojaak <> 0 and m.kuup >= '2024-03-01' and m.kuup < '2024-04-01' "
                               "order by m.id, d.kaup, d.kogus, d.hind"),
                journalOf("OST_M"), journalOf("OST_D")},
    QStringList{
        QStringLiteral(
            "select * from soogipaevad where kuup >= '2024-04-01' and kuup < '2024-05-01' order by lapsid, kuup"),
        journalOf("SOOGIPAEVAD")},
    QStringList{
        QStringLiteral("select * from sook where kuup >= '2024-03-01' and kuup < '2024-04-01' order by asutusid, kuup"),
        QStringLiteral("select * from laoseis order by asutusid, kaup"),
        QStringLiteral("select * from tasu where kuup = '2024-03-01' order by lapsid"), journalOf("TASU"),
        journalOf("SOOK"), journalOf("LAOSEIS")}};

// An empty server means the embedded engine, which takes the bare path. Otherwise Firebird's form
// server:path is built, where the server may carry a port, as in host/3051.
QString connectionName(const QString& server, const QString& path)
{
    return server.isEmpty() ? path : server + u':' + path;
}

// 400 foodstuffs and `eaters` eaters, every twentieth of them staff; February and March each with
// 8 purchase documents of 25 lines and a menu sheet of 150 lines every weekday (the large month
// of section 6), eating days on March's weekdays, February's fees. March has no opening balance
// yet and April no eating days: the three jobs have their whole work to do.
void makeMonthDatabase(const QString& file, int eaters)
{
    Kitchen k;
    k.foods(400);
    k.eaters(eaters, 10, true);
    int id = 1;
    for (QDate month : {kFebruary, kMarch}) {
        const int sheets = int(weekdays(month).size());
        k.purchases(month, id, 8, 8 * 25, 400, false);
        k.outgoing(month, id, sheets, sheets * 150, 400);
        id += 100;
    }
    k.eatingDays(eaters, kMarch);
    k.fees(eaters, kFebruary);
    // The upgrade is done here once, so the copies start from the current schema. The module is
    // closed again so that nothing holds the file while it is copied.
    k.openModule();
    k.closeModule();
    if (!QFile::copy(k.path, file))
        qFatal("cannot copy the month's database");
}

using JobTimes = std::array<double, kMonthJobs>;
using JobTrips = std::array<long long, kMonthJobs>;

// Each job's time from the call to its return, its commit included; the round trips of that
// span when a relay is between.
struct Timing {
    // The relay belongs to the caller and may be null; trips then becomes -1, which the table
    // prints as a dash.
    RoundTripRelay* relay = nullptr;
    JobTimes ms{};
    JobTrips trips{};

    // Runs one job and stores its figures under the job's number. run() must do its own commit and
    // return whether it succeeded; a failure ends the whole program, because its time and rows
    // could not be compared with anything.
    template <class F> void measure(int job, F&& run)
    {
        const long long before = relay ? relay->roundTrips() : 0;
        QElapsedTimer t;
        t.start();
        const bool done = run();
        ms[size_t(job)] = t.nsecsElapsed() / 1e6;
        trips[size_t(job)] = relay ? relay->roundTrips() - before : -1;
        if (!done)
            qFatal("%s failed", qPrintable(kJobNames[size_t(job)]));
    }
};

// The jobs through the program's own functions, in a month's order: March's opening balance,
// April's eating days for all new eaters, March's calculation (its opening balance is there).
Timing runJobs(const QString& folder, const QString& server, RoundTripRelay* relay)
{
    const QString ini = folder + QStringLiteral("/kelvo.ini");
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write kelvo.ini");
    file.write(QStringLiteral("[Database]\nServer=%1\nPath=%2/kelvo.gdb\nProtocol=%3\n")
                   .arg(server, folder, server.isEmpty() ? QStringLiteral("0") : QStringLiteral("2"))
                   .toUtf8());
    // Closed explicitly so that the text is on disk before the data module reads the settings.
    file.close();
    TDModul modul(ini);
    DModul = &modul;
    if (!modul.checkSchema())
        qFatal("the schema upgrade failed");
    Timing timing{relay};
    const QString name = QStringLiteral("Lasteaed");
    // The selections are made outside the measured spans, so their statements count neither in the
    // times nor in the round trips.
    confirmSelection(modul, 1, name, kMarch.month(), kMarch.year());
    // Any outcome other than Stored counts as a failure, for then no opening balance was written
    // that the floor's could be compared with.
    timing.measure(OpeningJob, [&] { return computeOpeningBalance(modul).outcome == OpeningBalanceResult::Stored; });
    confirmSelection(modul, 1, name, kApril.month(), kApril.year());
    {
        DataSource source;
        source.setDataSet(&modul.QLapsedSel);
        EatingDays days(modul, source);
        timing.measure(GenerationJob, [&] { return days.generateForAllNew() == JobResult::Done; });
    }
    confirmSelection(modul, 1, name, kMarch.month(), kMarch.year());
    timing.measure(CalculationJob, [&] { return calculateFoodMoney(modul) == JobResult::Done; });
    DModul = nullptr;
    return timing;
}

// These must be the names that the scripts in kFloorFiles create, in the same order.
const std::array<QString, kMonthJobs> kFloorProcedures
    = {QStringLiteral("FLOOR_ALGSALDO"), QStringLiteral("FLOOR_SOOGIPAEVAD"), QStringLiteral("FLOOR_ARVUTUS")};

// The floors on their own copy, in the same order: their procedures made first (as the job's are
// in the schema), then each called and committed.
Timing runFloors(const QString& database, RoundTripRelay* relay)
{
    fb::Attachment a = fb::Attachment::attach(database);
    {
        // The procedures get a transaction of their own, since Firebird carries out such
        // definitions at commit and a later call needs them finished. Each script goes to the
        // engine as a single statement, so a file can hold no more than one.
        fb::Transaction tra(a);
        for (const QString& name : kFloorFiles) {
            QFile f(QStringLiteral(KELVO_SOURCE_DIR "/bench/floor/%1.sql").arg(name));
            if (!f.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(f.fileName()));
            a.executeImmediate(tra, QString::fromUtf8(f.readAll()));
        }
        tra.commit();
    }
    Timing timing{relay};
    for (int job = 0; job < kMonthJobs; ++job) {
        const QDate month = kJobMonths[size_t(job)];
        timing.measure(job, [&] {
            // The transaction begins and the statement is prepared inside the measured span, and
            // the commit ends it, to match what is counted for the jobs.
            fb::Transaction tra(a);
            fb::Statement st(tra, QStringLiteral("execute procedure %1(?, ?, ?)").arg(kFloorProcedures[size_t(job)]));
            st.setParam(0, 1);
            st.setParam(1, month);
            st.setParam(2, month.addMonths(1));
            st.execute(tra);
            // The calculation's floor hands on the fee procedure's error indicator.
            const bool done = st.columns().empty() || st.output(0).toInt() <= 0;
            tra.commit();
            return done;
        });
    }
    return timing;
}

// Reads the whole result into memory, in the order that the query asks for, since the rows are
// later compared by position.
std::vector<std::vector<QVariant>> readRows(fb::Attachment& a, const QString& sql)
{
    fb::Transaction tra(a);
    fb::Statement st(tra, sql);
    fb::Cursor c = st.open(tra);
    std::vector<std::vector<QVariant>> rows;
    while (c.next())
        rows.push_back(c.takeRow());
    tra.commit();
    return rows;
}

QString rowText(const std::vector<QVariant>& row)
{
    QStringList cells;
    // Doubles are printed with 17 significant digits, enough to tell any two different values
    // apart; with fewer, a reported difference could show two equal texts.
    for (const QVariant& v : row)
        cells << (v.isNull()                        ? QStringLiteral("NULL")
                  : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                    : v.toString());
    return cells.join(QStringLiteral(" | "));
}

// The rows the job wrote against the rows its floor wrote: the number compared, or -1 with the
// first difference printed.
qsizetype sameRows(int job, const QString& jobDatabase, const QString& floorDatabase)
{
    fb::Attachment jobs = fb::Attachment::attach(jobDatabase);
    fb::Attachment floors = fb::Attachment::attach(floorDatabase);
    qsizetype compared = 0;
    for (const QString& sql : kWritten[size_t(job)]) {
        const auto mine = readRows(jobs, sql);
        const auto theirs = readRows(floors, sql);
        // Runs to the longer of the two results, so a row missing at the end of either side is a
        // difference too and is printed as (none).
        for (size_t i = 0; i < std::max(mine.size(), theirs.size()); ++i) {
            if (i < mine.size() && i < theirs.size() && mine[i] == theirs[i])
                continue;
            out << QStringLiteral("  FLOOR DIFFERS from the %1 (%2 rows against %3) in: %4\n    row %5, job:   %6\n    "
                                  "row %5, floor: %7\n")
                       .arg(kJobNames[size_t(job)])
                       .arg(mine.size())
                       .arg(theirs.size())
                       .arg(sql)
                       .arg(i + 1)
                       .arg(i < mine.size() ? rowText(mine[i]) : QStringLiteral("(none)"),
                            i < theirs.size() ? rowText(theirs[i]) : QStringLiteral("(none)"));
            out.flush();
            return -1;
        }
        // Reached only when all rows matched, so both sides have the same number and counting one
        // of them is enough.
        compared += qsizetype(mine.size());
    }
    return compared;
}

// Takes its own copy because sorting changes the order. With an even number of values the two in
// the middle are averaged: 1, 2, 3 and 10 give 2.5.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double best(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// The vectors get one time per run, the trips come from the single run through the relay, and rows
// is that of the latest matching run. differs is never cleared, so one bad run marks the job for
// good.
struct JobFigures {
    std::vector<double> embedded, tcp, floorEmbedded, floorTcp;
    long long trips = -1, floorTrips = -1;
    qsizetype rows = 0;
    bool differs = false;
};

// The month's jobs and their floors on copies of one generated database, `runs` times embedded
// and over TCP in turns, then once through the relay for the round trips; every run's rows are
// compared with its floor's. False when a floor wrote other rows than its job.
bool benchMonthJobs(int eaters, int runs, const QString& server)
{
    out << QStringLiteral(
               "7. Month jobs embedded and over TCP, %1 eaters, 400 foodstuffs (large month: 8 purchase documents\n"
               "   of 25 lines, a menu sheet of 150 lines every weekday), forced writes on; best / median of %2 runs\n")
               .arg(eaters)
               .arg(runs);
    out.flush();
    QTemporaryDir dir;
    // The server runs as this user and reaches the folder by the same path.
    const QString pristine = dir.filePath(QStringLiteral("month.gdb"));
    makeMonthDatabase(pristine, eaters);
    std::array<JobFigures, kMonthJobs> figures;
    int copies = 0;
    // Jobs and floors change the database they run on, so each gets a fresh copy of the pristine
    // file in a numbered folder. The copy is called kelvo.gdb because that is the name runJobs
    // writes into kelvo.ini.
    const auto copy = [&] {
        const QString folder = dir.filePath(QStringLiteral("run%1").arg(++copies));
        if (!QDir().mkpath(folder) || !QFile::copy(pristine, folder + QStringLiteral("/kelvo.gdb")))
            qFatal("cannot copy the month's database");
        return folder;
    };
    // One round: the jobs on one copy, the floors on another, then the comparison. An empty
    // `through` means embedded.
    const auto once = [&](const QString& through, RoundTripRelay* relay) {
        const QString jobFolder = copy();
        const QString floorFolder = copy();
        const QString reach = relay ? relay->address() : through;
        const Timing job = runJobs(jobFolder, reach, relay);
        const Timing floor = runFloors(connectionName(reach, floorFolder + QStringLiteral("/kelvo.gdb")), relay);
        for (int j = 0; j < kMonthJobs; ++j) {
            JobFigures& f = figures[size_t(j)];
            // The rows are read over the direct connection even when the jobs went through the
            // relay, whose counts have been taken by then.
            const qsizetype rows = sameRows(j, connectionName(through, jobFolder + QStringLiteral("/kelvo.gdb")),
                                            connectionName(through, floorFolder + QStringLiteral("/kelvo.gdb")));
            if (rows < 0)
                f.differs = true;
            else
                f.rows = rows;
            // The times of the relay's round are not kept, since the detour would lengthen them;
            // that round supplies the trips alone.
            if (relay) {
                f.trips = job.trips[size_t(j)];
                f.floorTrips = floor.trips[size_t(j)];
            } else {
                (through.isEmpty() ? f.embedded : f.tcp).push_back(job.ms[size_t(j)]);
                (through.isEmpty() ? f.floorEmbedded : f.floorTcp).push_back(floor.ms[size_t(j)]);
            }
        }
        // Removed after each round, so the disk never holds more than one pair of copies beside
        // the pristine file.
        QDir(jobFolder).removeRecursively();
        QDir(floorFolder).removeRecursively();
    };
    for (int r = 0; r < runs; ++r) {
        // In turns, each way first every other run: neither always meets the busier machine.
        const QStringList order = server.isEmpty() ? QStringList{QString()}
                                : r % 2 == 0       ? QStringList{QString(), server}
                                                   : QStringList{server, QString()};
        for (const QString& through : order)
            once(through, nullptr);
    }
    if (!server.isEmpty()) {
        RoundTripRelay relay(server);
        once(server, &relay);
    } else {
        out << "  over TCP: skipped, no server to use\n";
    }

    const auto ms = [](double v) { return QStringLiteral("%1").arg(v, 8, 'f', 1); };
    const auto pair = [&](const std::vector<double>& v) {
        return v.empty() ? QStringLiteral("       -/-       ") : ms(best(v)) + u'/' + ms(median(v)).trimmed();
    };
    // 1.5 is the limit for both TCP ratios. An embedded best of 400 ms against 560 ms over TCP
    // gives 1.40x and PASS.
    const auto verdict = [](double ratio) {
        return QStringLiteral("%1x %2")
            .arg(ratio, 0, 'f', 2)
            .arg(ratio <= 1.5 ? QStringLiteral("PASS") : QStringLiteral("MISS"));
    };
    out << "  job                      embedded ms      TCP ms           floor emb. ms    floor TCP ms     round trips "
           "job/floor\n";
    for (int j = 0; j < kMonthJobs; ++j) {
        const JobFigures& f = figures[size_t(j)];
        out << QStringLiteral("  %1 %2 %3 %4 %5 %6 / %7\n")
                   .arg(kJobNames[size_t(j)], -24)
                   .arg(pair(f.embedded), -16)
                   .arg(pair(f.tcp), -16)
                   .arg(pair(f.floorEmbedded), -16)
                   .arg(pair(f.floorTcp), -16)
                   .arg(f.trips < 0 ? QStringLiteral("-") : QString::number(f.trips))
                   .arg(f.floorTrips < 0 ? QStringLiteral("-") : QString::number(f.floorTrips));
    }
    for (int j = 0; j < kMonthJobs; ++j) {
        const JobFigures& f = figures[size_t(j)];
        out << QStringLiteral("  %1 rows: %2;")
                   .arg(kJobNames[size_t(j)], -24)
                   .arg(f.differs ? QStringLiteral("THE FLOOR WROTE OTHERS, see above")
                                  : QStringLiteral("the floor wrote the same %1").arg(f.rows));
        // Without a server there are no TCP times, and best() would return 0 for them, so the two
        // ratios are left out.
        if (!f.tcp.empty())
            out << QStringLiteral(" TCP/embedded %1, TCP/floor over TCP %2 (best; target 1.5x)")
                       .arg(verdict(best(f.tcp) / best(f.embedded)), verdict(best(f.tcp) / best(f.floorTcp)));
        out << QStringLiteral(" embedded/floor %1x\n").arg(best(f.embedded) / best(f.floorEmbedded), 0, 'f', 2);
    }
    out.flush();
    // Missed time targets do not count here: the result is false only if a floor's rows differed.
    return std::none_of(figures.begin(), figures.end(), [](const JobFigures& f) { return f.differs; });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    YesPresenter presenter;
    // A section's name may be followed by numbers: the eaters of its months.
    std::vector<std::pair<QString, std::vector<int>>> sections;
    int runs = 3;
    const QStringList args = app.arguments().mid(1);
    // A positive number belongs to the section named before it, so "month 500 2000 fee" gives
    // month two sizes and fee none. A number with no section before it is taken as a name and
    // reported as unknown later. --runs applies to all sections wherever it stands, and less than
    // 1 becomes 1.
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool number = false;
        const int n = args[i].toInt(&number);
        if (args[i] == u"--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (number && n > 0 && !sections.empty())
            sections.back().second.push_back(n);
        else
            sections.push_back({args[i], {}});
    }
    // generation is not in the default list because calc runs it as its last step.
    if (sections.empty())
        for (const char* s : {"startup", "fee", "purchases", "calc", "report", "admin", "month"})
            sections.push_back({QString::fromLatin1(s), {}});
    std::unique_ptr<BenchServer> server;
    int status = 0;
    for (const auto& [s, counts] : sections) {
        if (s == u"startup")
            benchStartUp();
        else if (s == u"fee")
            benchFee();
        else if (s == u"purchases")
            benchPurchases();
        else if (s == u"calc")
            benchCalculation();
        else if (s == u"generation")
            benchGeneration();
        else if (s == u"admin")
            benchAdminCalculation();
        else if (s == u"report") {
            // A page holds about fifty eaters: 3,400 make over 60 pages.
            for (int eaters : counts.empty() ? std::vector<int>{2000, 3400} : counts)
                benchReport(eaters);
        } else if (s == u"month") {
            // The server is started when the first month section needs it and then shared by later
            // ones, so the other sections run without it. A failure is told once, and
            // benchMonthJobs runs embedded only when it gets an empty address.
            if (!server) {
                server = std::make_unique<BenchServer>();
                if (!server->failure().isEmpty())
                    out << QStringLiteral("  no Firebird server for the runs over TCP: %1\n").arg(server->failure());
            }
            // Numbers given to a section other than report and month are accepted but have no
            // effect, since only these two look at counts.
            for (int eaters : counts.empty() ? std::vector<int>{1000, 5000} : counts)
                if (!benchMonthJobs(eaters, runs, server->address()))
                    status = 1;
        } else {
            out << "unknown section: " << s << "\n";
        }
        out.flush();
    }
    return status;
}

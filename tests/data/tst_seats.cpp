// Several seats on one database: the month jobs and the stock procedure's reports take their lock
// in their own unit of work, a seat that meets another's lock is told so in Estonian, and nothing
// is doubled or mixed. Two seats are two data modules of this process; where the engine must see
// two processes, the second seat is kelvo-admin, which needs a server (KELVO_TEST_SERVER).

#include "data/DemoData.h"
#include "data/OpeningBalance.h"
#include "data/Selection.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "foodmoney/EatingDays.h"
#include "platform/dataset/Abort.h"
#include "reports/PrintJob.h"
#include "reports/ReportRunner.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <iterator>
#include <memory>
#include <utility>

namespace {

const QString kConflict = QStringLiteral("Teine töökoht töötab praegu sama kuu andmetega. Proovige hiljem uuesti.");
const QStringList kMarch = {QStringLiteral("--institution"), QStringLiteral("1"), QStringLiteral("--month"),
                            QStringLiteral("2024-03")};

// The sample kitchen: March 2024 has its purchases and menu sheets but no opening balance yet.
struct Kitchen {
    TestDatabase db;
    Kitchen() { demo::fill(db.attachment(), QDate(2024, 3, 10)); }

    int count(const char* sql) { return db.scalar(QString::fromLatin1(sql)).toInt(); }
    int openingBalances() { return count("select count(*) from ost_m where laojaak = 1 and kuup >= '2024-03-01'"); }
    void setLockTimeout(int seconds)
    {
        // [Database] is the file's only section.
        QFile ini(db.dir() + QStringLiteral("/kelvo.ini"));
        if (!ini.open(QIODevice::Append))
            qFatal("kelvo.ini");
        ini.write(QStringLiteral("LockTimeout=%1\n").arg(seconds).toUtf8());
    }
};

// A seat on the fixture's kelvo.ini with March 2024 of the institution selected.
std::unique_ptr<TDModul> seat(int institution = 1)
{
    auto m = std::make_unique<TDModul>();
    if (!m->checkSchema())
        qFatal("the schema upgrade failed");
    for (const InstitutionEntry& e : readInstitutions(*m))
        if (e.id == institution)
            confirmSelection(*m, e.id, e.name, 3, 2024);
    return m;
}

OpeningBalanceResult openPurchases(TDModul& m)
{
    OpeningBalanceResult r;
    m.QOstM.afterOpen = [&](DataSet&) { r = QOstMAfterOpen(m); };
    m.QOstM.open();
    m.QOstM.close();
    return r;
}

// February, whose stock starts from its opening balance.
bool report(TDModul& m, reports::ReportKind kind)
{
    m.Month = 2;
    const bool made = reports::runReport(m, kind, [](reports::PrintJob& job) { job.closePreview(); });
    m.Month = 3;
    return made;
}

// Each month job as the windows and kelvo-admin run it: true when it stored its work.
struct Job {
    const char* name;
    std::function<QString()> lock;
    std::function<bool(TDModul&)> run;
    const char* writtenRows; // what the job writes, counted
};

const Job kJobs[] = {
    {"opening balance", [] { return worklock::institution(1); },
     [](TDModul& m) { return openPurchases(m).outcome == OpeningBalanceResult::Stored; },
     "select count(*) from ost_m where kuup >= '2024-03-01'"},
    {"eating days", [] { return worklock::institution(1); },
     [](TDModul& m) {
         DataSource eaters;
         eaters.setDataSet(&m.QLapsedSel);
         EatingDays days(m, eaters);
         const JobResult r = days.generateForAllNew();
         days.QPaevad.close();
         m.QLapsedSel.close();
         return r == JobResult::Done;
     },
     "select count(*) from soogipaevad where kuup >= '2024-03-01'"},
    {"calculation", [] { return worklock::institution(1); },
     [](TDModul& m) { return calculateFoodMoney(m) == JobResult::Done; },
     "select count(*) from sook where kuup >= '2024-03-01'"},
    {"stock report, institution busy", [] { return worklock::institution(1); },
     [](TDModul& m) { return report(m, reports::ReportKind::Laoseis); },
     "select count(*) from koond"},
    {"consumption report, procedure busy", [] { return worklock::stockProcedure(); },
     [](TDModul& m) { return report(m, reports::ReportKind::MyykRaport); },
     "select count(*) from koond"},
};

struct Run {
    int code = -1;
    QString out, err;
};

Run finish(QProcess& p)
{
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void startAdmin(QProcess& p, const TestDatabase& db, const QStringList& args)
{
    p.setWorkingDirectory(db.dir());
    p.start(QStringLiteral(KELVO_ADMIN), args);
    if (!p.waitForStarted())
        qFatal("kelvo-admin did not start");
}

Run admin(const TestDatabase& db, const QStringList& args)
{
    QProcess p;
    startAdmin(p, db, args);
    return finish(p);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

#define REQUIRE_SERVER()                                                                                               \
    if (TestDatabase::server().isEmpty())                                                                              \
    QSKIP("two processes on one database need a server (scripts/test-server.sh)")

} // namespace

class TestSeats : public QObject {
    Q_OBJECT

private slots:
    void startUpAddsTheLockTableOnly();
    void jobMeetsAnotherSeatsLock_data();
    void jobMeetsAnotherSeatsLock();
    void secondAnswerFindsTheFirstSeatsOpeningBalance();
    void twoProcessesStoreOneOpeningBalance();
    void reportsPrintOnlyTheirOwnRows();
    void adminEndsOnSigtermWhileWaiting();
    void wrongPasswordSaidInWords();
};

// The start-up step adds the lock table to an upgraded database and touches nothing else.
void TestSeats::startUpAddsTheLockTableOnly()
{
    Kitchen k;
    const auto tables = [&] {
        QStringList out;
        for (const auto& row : k.db.rows(QStringLiteral(
                 "select trim(r.rdb$relation_name), (select list(trim(f.rdb$field_name) || ':' || trim(f.rdb$field_source)) "
                 "from rdb$relation_fields f where f.rdb$relation_name = r.rdb$relation_name) "
                 "from rdb$relations r where r.rdb$system_flag = 0 order by 1")))
            out << row[0].toString() + QStringLiteral(" ") + row[1].toString();
        return out;
    };
    {
        ScriptedPresenter presenter;
        TDModul upgrade;
        QVERIFY(upgrade.checkSchema()); // the version table and the fee procedure
    }
    // As a database of before the seats' locks.
    k.db.exec(QStringLiteral("drop table LUKK"));
    k.db.exec(QStringLiteral("delete from skeem where samm = 303"));
    const QStringList before = tables();
    const int purchases = k.count("select count(*) from ost_d");
    auto s = seat();
    const QStringList after = tables();
    QCOMPARE(after.size(), before.size() + 1);
    for (const QString& t : before)
        QVERIFY2(after.contains(t), qPrintable(t));
    QCOMPARE(k.count("select count(*) from rdb$relations where rdb$relation_name = 'LUKK'"), 1);
    QCOMPARE(k.count("select count(*) from ost_d"), purchases);
    QVERIFY(s->checkSchema()); // found at the next start
    QCOMPARE(tables(), after);
}

void TestSeats::jobMeetsAnotherSeatsLock_data()
{
    QTest::addColumn<int>("job");
    for (size_t i = 0; i < std::size(kJobs); ++i)
        QTest::newRow(kJobs[i].name) << int(i);
}

// While another seat holds the lock, the job waits its bounded time, says so in Estonian with
// the engine's text below, and keeps nothing; once the lock is free it goes through.
void TestSeats::jobMeetsAnotherSeatsLock()
{
    QFETCH(int, job);
    const Job& j = kJobs[job];
    Kitchen k;
    k.setLockTimeout(0);
    ScriptedPresenter presenter;
    auto other = seat();
    auto clerk = seat();
    const int before = k.count(j.writtenRows);
    {
        UnitOfWork held(other->Trans);
        worklock::acquire(*other, {j.lock()});
        QVERIFY(!j.run(*clerk));
        held.rollback();
    }
    QCOMPARE(presenter.errors.size(), 1);
    const QString shown = presenter.errors.front();
    // The engine's code for whoever looks into it, never its English text.
    QVERIFY2(shown.startsWith(kConflict + QStringLiteral(" (Andmebaasi veakood 3355")), qPrintable(shown));
    QVERIFY2(!shown.contains(QLatin1String("lock")), qPrintable(shown));
    QCOMPARE(k.count(j.writtenRows), before);

    QVERIFY(j.run(*clerk));
    QCOMPARE(presenter.errors.size(), 1);
    QVERIFY(k.count(j.writtenRows) > before);
}

// The window's race: both seats see no opening balance and ask; the second seat answers first
// and stores it; the first, answering Yes after that, finds it and is told so. One document.
void TestSeats::secondAnswerFindsTheFirstSeatsOpeningBalance()
{
    struct Racing : ScriptedPresenter {
        std::function<void()> duringFirstQuestion;
        int ask(int style, const QString& text) override
        {
            if (auto f = std::exchange(duringFirstQuestion, {}))
                f();
            return ScriptedPresenter::ask(style, text);
        }
    };
    Kitchen k;
    Racing presenter;
    auto first = seat();
    auto second = seat();
    OpeningBalanceResult secondResult;
    presenter.duringFirstQuestion = [&] { secondResult = openPurchases(*second); };

    const OpeningBalanceResult firstResult = openPurchases(*first);
    QCOMPARE(secondResult.outcome, OpeningBalanceResult::Stored);
    QCOMPARE(firstResult.outcome, OpeningBalanceResult::Present);
    QCOMPARE(k.openingBalances(), 1);
    QVERIFY(presenter.errors.isEmpty());
    QCOMPARE(presenter.questions.last(), QStringLiteral("Teine töökoht on selle kuu algsaldo vahepeal arvutanud."));
    // Both seats' stock starts from the one document.
    QCOMPARE(k.count("select count(*) from ost_d d join ost_m m on d.master = m.id where m.laojaak = 1 "
                     "and m.kuup >= '2024-03-01'"),
             secondResult.lines);
}

void TestSeats::twoProcessesStoreOneOpeningBalance()
{
    REQUIRE_SERVER();
    Kitchen k;
    seat(); // the schema's upgrade, made once as an office's first start makes it
    const QStringList args = QStringList{QStringLiteral("opening-balance")} + kMarch;
    QProcess a, b;
    startAdmin(a, k.db, args);
    startAdmin(b, k.db, args);
    const Run ra = finish(a);
    const Run rb = finish(b);
    QVERIFY2(ra.code == 0, qPrintable(ra.err));
    QVERIFY2(rb.code == 0, qPrintable(rb.err));
    QCOMPARE(k.openingBalances(), 1);
    QCOMPARE(int(ra.out.contains(QStringLiteral("algsaldo on arvutatud"))) +
                 int(rb.out.contains(QStringLiteral("algsaldo on arvutatud"))),
             1);
}

// The consumption reports of both institutions, printed by two processes while this seat runs
// the stock procedure in a loop: each prints exactly what it prints alone, or tells the conflict.
void TestSeats::reportsPrintOnlyTheirOwnRows()
{
    REQUIRE_SERVER();
    Kitchen k;
    const auto reportArgs = [&](int institution, const QString& csv) {
        return QStringList{QStringLiteral("report"), QStringLiteral("myykraport"), QStringLiteral("--institution"),
                           QString::number(institution), QStringLiteral("--month"), QStringLiteral("2024-02"),
                           QStringLiteral("--csv"), csv};
    };
    seat(); // the schema's upgrade
    QByteArray alone[3];
    for (int i : {1, 2}) {
        const QString csv = k.db.dir() + QStringLiteral("/alone%1.csv").arg(i);
        const Run r = admin(k.db, reportArgs(i, csv));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        alone[i] = contents(csv);
    }
    QVERIFY(alone[1] != alone[2]);

    ScriptedPresenter presenter;
    auto loop = seat(2);
    loop->Month = 2;
    QProcess p[3];
    for (int i : {1, 2})
        startAdmin(p[i], k.db, reportArgs(i, k.db.dir() + QStringLiteral("/raced%1.csv").arg(i)));
    int runs = 0;
    for (; runs < 300 && (!p[1].waitForFinished(0) || !p[2].waitForFinished(0)); ++runs) {
        loop->InstitutionId = 1 + runs % 2;
        try {
            reports::ReportRun run(*loop, reports::ReportKind::MyykRaport);
        } catch (const Abort&) {
            // this seat met one of the others: told, and nothing printed
        }
    }
    QVERIFY(runs > 0);
    for (const QString& shown : presenter.errors)
        QVERIFY2(shown.startsWith(kConflict), qPrintable(shown));
    for (int i : {1, 2}) {
        const Run r = finish(p[i]);
        if (r.code == 0)
            QCOMPARE(contents(k.db.dir() + QStringLiteral("/raced%1.csv").arg(i)), alone[i]);
        else
            QVERIFY2(r.err.contains(kConflict), qPrintable(r.err));
    }
}

// kelvo-admin waits for the month's lock; SIGTERM ends it with "Katkestatud", non-zero, and
// nothing of the calculation stored.
void TestSeats::adminEndsOnSigtermWhileWaiting()
{
    REQUIRE_SERVER();
    Kitchen k;
    k.setLockTimeout(300);
    ScriptedPresenter presenter;
    auto other = seat();
    UnitOfWork held(other->Trans);
    worklock::acquire(*other, {worklock::institution(1)});

    QProcess p;
    startAdmin(p, k.db, QStringList{QStringLiteral("calculate")} + kMarch);
    p.setReadChannel(QProcess::StandardError);
    QString err;
    while (!err.contains(QStringLiteral("Ootan")) && p.waitForReadyRead(60000))
        err += QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("Ootan")), qPrintable(err));
    p.terminate();
    const Run r = finish(p);
    QVERIFY2(r.code > 0, qPrintable(err + r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Katkestatud")), qPrintable(r.err));
    held.rollback();
    QCOMPARE(k.count("select count(*) from sook"), 0);
    QCOMPARE(k.count("select count(*) from tasu where kuup >= '2024-03-01'"), 0);
}

// A password the server does not take is told in Estonian, by the program and by kelvo-admin.
void TestSeats::wrongPasswordSaidInWords()
{
    REQUIRE_SERVER();
    Kitchen k;
    const QByteArray password = qgetenv("ISC_PASSWORD");
    const auto restore = qScopeGuard([&] { qputenv("ISC_PASSWORD", password); });
    qputenv("ISC_PASSWORD", password + "x");
    const QString words = QStringLiteral("Vale kasutajanimi või parool (seaded ISC_USER ja ISC_PASSWORD).");
    {
        ScriptedPresenter presenter;
        TDModul modul;
        QCOMPARE(presenter.errors.size(), 1);
        const QString shown = presenter.errors.front();
        QVERIFY2(shown.startsWith(QStringLiteral("Andmebaasiga ")) && shown.contains(words), qPrintable(shown));
        QVERIFY2(!shown.contains(QLatin1String("password")) && !shown.contains(QLatin1String("user name")),
                 qPrintable(shown));
        QVERIFY(!modul.IBConn.isOpen());
    }
    const Run r = admin(k.db, {QStringLiteral("upgrade")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("Andmebaasiga ")) && r.err.contains(words), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QLatin1String("password")), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestSeats)
#include "tst_seats.moc"

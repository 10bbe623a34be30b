// Stocktaking and write-offs on the large month (1,000 eaters; February and March each with 8
// purchase documents of 25 lines and a menu sheet of 150 lines every weekday, eating days on
// March's weekdays, February's fees), made to hold 2,000 foodstuffs: March opens with an opening
// balance of every one of them, and has 300 write-off lines over its weekdays. On it, a count sheet
// of the 2,000 at the end of 28 March made and reopened (target 500 ms each), its counts stored
// and confirmed with 200 shortages and 200 surpluses (target 1 s), and the month's calculation
// with those write-offs and the stocktaking's documents against the same month without them
// (target: at most 1.2x).
//
//   QT_QPA_PLATFORM=offscreen bench_stock [--runs N]
//   (N fresh copies for the count sheet and its confirmation, N calculations each way; 3.)
//   Exits 1 when a target is missed or a step did other work than it should.
//
// Every database has forced writes on, as the users' databases have.

#include "bench/BenchDatabase.h"
#include "bench/BenchLargeMonth.h"
#include "bench/BenchTimer.h"
#include "bench/BenchVerdict.h"
#include "data/Schema.h"
#include "data/Selection.h"
#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/messages/Messages.h"
#include "stock/StockBooks.h"
#include "stock/Stocktake.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kFoods = 2000;
constexpr int kMonthFoods = 400; // the ones the large month's documents move
constexpr int kEaters = 1000;
constexpr int kWriteOffLines = 300;
const QDate kMarch = kLargeMarch;
const QDate kCountDay(2024, 3, 28); // a Thursday: the month's last day of menu sheets comes after it

// Of the count sheet's 2,000 lines, every tenth counted short and every tenth over.
bool isShortage(int food)
{
    return food % 10 == 3;
}
bool isSurplus(int food)
{
    return food % 10 == 7;
}

// The large month with foodstuffs 401..2,000 and March's opening balance of all of them added.
// No write-offs.
void makeMonth(const QString& path, const QString& ini)
{
    LargeMonth m;
    m.foods = kFoods;
    m.moving = kMonthFoods;
    m.eaters = kEaters;
    // March's opening balance holds every foodstuff, so that all 2,000 are on the count sheet.
    m.extra = [](Batch& b) {
        qint64 cents = 0;
        for (int f = 1; f <= kFoods; ++f)
            cents += (100 + f % 50) * (120 + (f % 17) * 15);
        b.run(QStringLiteral(
                  "insert into ost_m (id, asutusid, kuup, firma, laojaak, summa) values (1000, 1, ?, 'Laojääk', 1, ?)"),
              {kMarch, cents / 100.0});
        for (int f = 1; f <= kFoods; ++f) {
            const int quantity = 100 + f % 50;
            b.run(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (1000, ?, ?, ?)"),
                  {f, double(quantity), quantity * (120 + (f % 17) * 15) / 100.0});
        }
    };
    makeLargeMonth(path, ini, m);
}

// A write-off document every weekday of March, the 300 lines spread over them and over the
// foodstuffs (37 is prime to 2,000: no foodstuff twice), well within the stock.
void addWriteOffs(const QString& path)
{
    fb::Attachment att = fb::Attachment::attach(path);
    const auto days = weekdays(kMarch);
    const int docs = int(days.size());
    const QStringList reasons
        = {QStringLiteral("riknenud"), QStringLiteral("aegunud"), QStringLiteral("kahjustatud"), QStringLiteral("muu")};
    Batch b(att);
    for (int d = 0; d < docs; ++d)
        b.run(
            QStringLiteral(
                "insert into maha_m (id, asutusid, kuup, nr, liik, komisjon1) values (?, 1, ?, ?, 0, 'Mari Maasikas')"),
            {1 + d, days[size_t(d)], QStringLiteral("M-%1").arg(d + 1)});
    for (int i = 0; i < kWriteOffLines; ++i)
        b.run(QStringLiteral("insert into maha_d (id, master, kaup, kogus, pohjus) values (?, ?, ?, ?, ?)"),
              {1 + i, 1 + i * docs / kWriteOffLines, 1 + (i * 37) % kFoods, 0.2 + (i % 5) * 0.1,
               reasons[i % reasons.size()]});
    b.run(QStringLiteral("set generator gen_maha to 1000000"), {});
    b.commit();
    att.detach();
}

// A copy of a made database in a folder of its own, with its kelvo.ini.
struct Copy {
    QString path;
    QString ini;
};

Copy copyOf(const QTemporaryDir& dir, const QString& pristine)
{
    static int copies = 0;
    const QString folder = dir.filePath(QStringLiteral("copy%1").arg(++copies));
    Copy c{folder + QStringLiteral("/kelvo.gdb"), folder + QStringLiteral("/kelvo.ini")};
    if (!QDir().mkpath(folder) || !QFile::copy(pristine, c.path))
        qFatal("cannot copy the month's database");
    writeIni(c.ini, c.path);
    return c;
}

// The program's data module on a copy, March selected.
struct Seat {
    explicit Seat(const Copy& c)
        : modul(c.ini)
    {
        DModul = &modul;
        if (!modul.checkSchema())
            qFatal("the schema upgrade failed");
        confirmSelection(modul, 1, QStringLiteral("Lasteaed"), kMarch.month(), kMarch.year());
    }
    ~Seat() { DModul = nullptr; }
    TDModul modul;
};

double sumOf(const QString& path, const QString& sql)
{
    fb::Attachment a = fb::Attachment::attach(path);
    fb::Transaction tra(a);
    fb::Statement st(tra, sql);
    fb::Cursor c = st.open(tra);
    c.next();
    const double v = c.value(0).toDouble();
    c.close();
    tra.commit();
    return v;
}

double gram(double quantity)
{
    return std::round(quantity * 1000) / 1000;
}

struct StocktakeFigures {
    std::vector<double> made, reopened, confirmed;
};

// On a fresh copy: the sheet made, reopened, counted (not timed) and confirmed; the books at the
// day then checked against the count. Returns the copy, confirmed.
Copy stocktakeRun(const QTemporaryDir& dir, const QString& pristine, StocktakeFigures& f)
{
    const Copy copy = copyOf(dir, pristine);
    {
        Seat seat(copy);
        stocktake::Sheet sheet;
        QElapsedTimer t;
        t.start();
        sheet = stocktake::open(seat.modul, 1, kCountDay);
        f.made.push_back(t.nsecsElapsed() / 1e6);
        if (sheet.lines.size() != size_t(kFoods))
            wrong(QStringLiteral("the count sheet has %1 lines, not %2").arg(sheet.lines.size()).arg(kFoods));
        f.reopened.push_back(bestOf(3, [&] { sheet = stocktake::open(seat.modul, 1, kCountDay); }));

        std::vector<std::pair<int, std::optional<double>>> counts;
        std::map<int, double> counted;
        for (const stocktake::Line& l : sheet.lines) {
            double c = gram(l.books);
            if (isShortage(l.foodstuff))
                c = std::max(0.0, gram(c - 0.25 - (l.foodstuff % 4) * 0.1));
            else if (isSurplus(l.foodstuff))
                c = gram(c + 0.4);
            counts.emplace_back(l.foodstuff, c);
            counted[l.foodstuff] = c;
        }
        stocktake::storeCounts(seat.modul, sheet.id, counts);
        t.restart();
        const stocktake::Outcome o = stocktake::confirm(seat.modul, sheet.id);
        f.confirmed.push_back(t.nsecsElapsed() / 1e6);
        if (!o.done)
            wrong(QStringLiteral("the confirmation failed: %1").arg(o.error));
        if (o.totals.shortages != kFoods / 10 || o.totals.surpluses != kFoods / 10 || o.totals.uncounted != 0)
            wrong(QStringLiteral("the confirmation found %1 shortages, %2 surpluses, %3 uncounted")
                      .arg(o.totals.shortages)
                      .arg(o.totals.surpluses)
                      .arg(o.totals.uncounted));

        // Afterwards the books at the day are the count.
        fb::Attachment a = fb::Attachment::attach(copy.path);
        fb::Transaction tra(a);
        int differ = 0;
        size_t held = 0;
        for (const stockbooks::Holding& h : stockbooks::at(tra, 1, kCountDay)) {
            const auto c = counted.find(h.foodstuff);
            ++held;
            if (c == counted.end() || std::abs(h.quantity - c->second) >= stocktake::kTolerance)
                ++differ;
        }
        tra.commit();
        if (differ != 0 || held != counted.size())
            wrong(QStringLiteral("after the confirmation %1 of %2 foodstuffs' books differ from the count")
                      .arg(differ)
                      .arg(held));
    }
    return copy;
}

// The month's calculation on a copy, as bench_kitchen times it: best of `runs`. stockLeft: the
// quantities of the stock rows it left, summed.
double calculation(const Copy& copy, int runs, double* stockLeft)
{
    double ms = 0;
    {
        Seat seat(copy);
        ms = bestOf(runs, [&] {
            if (calculateFoodMoney(seat.modul) != JobResult::Done)
                wrong(QStringLiteral("the calculation failed"));
        });
    }
    *stockLeft = sumOf(copy.path, QStringLiteral("select sum(kogus) from laoseis where asutusid = 1"));
    return ms;
}

double best(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    YesPresenter presenter;
    int runs = 3;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else
            out << "unknown argument: " << args[i] << "\n";
    }

    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.gdb"));
    const QString withWriteOffs = dir.filePath(QStringLiteral("maha.gdb"));
    makeMonth(plain, dir.filePath(QStringLiteral("plain.ini")));
    if (!QFile::copy(plain, withWriteOffs))
        qFatal("cannot copy the month's database");
    addWriteOffs(withWriteOffs);

    out << QStringLiteral("1. Count sheet of %1 foodstuffs at the end of %2, the large month with %3 write-off lines;\n"
                          "   best of %4 fresh copies, forced writes on\n")
               .arg(count(kFoods))
               .arg(kCountDay.toString(QStringLiteral("dd.MM.yyyy")))
               .arg(kWriteOffLines)
               .arg(runs);
    out.flush();
    StocktakeFigures f;
    Copy confirmed;
    try {
        for (int r = 0; r < runs; ++r)
            confirmed = stocktakeRun(dir, withWriteOffs, f);
    } catch (const fb::Error& e) {
        wrong(QStringLiteral("refused: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    line(QStringLiteral("open, the sheet made:"), best(f.made),
         QStringLiteral("target < 500 ms: %1; first %2 ms")
             .arg(verdict(best(f.made) < 500))
             .arg(f.made.front(), 0, 'f', 1));
    line(QStringLiteral("open again, the sheet brought up to date:"), best(f.reopened),
         QStringLiteral("target < 500 ms: %1").arg(verdict(best(f.reopened) < 500)));
    line(QStringLiteral("confirm, %1 shortages + %1 surpluses:").arg(kFoods / 10), best(f.confirmed),
         QStringLiteral("target < 1000 ms: %1; first %2 ms")
             .arg(verdict(best(f.confirmed) < 1000))
             .arg(f.confirmed.front(), 0, 'f', 1));

    const QString movedSql = QStringLiteral("select sum(iif(m.liik = 1, -d.kogus, d.kogus)) from maha_d d "
                                            "join maha_m m on m.id = d.master where m.asutusid = 1");
    const double moved = sumOf(confirmed.path, movedSql);
    const int lines = int(sumOf(confirmed.path, QStringLiteral("select count(*) from maha_d")));
    out << QStringLiteral(
               "2. Calculation of March with %1 write-off and surplus lines (%2 written off, the stocktaking's\n"
               "   %3 + %3) against the same month without them; best of %4 each way\n")
               .arg(lines)
               .arg(kWriteOffLines)
               .arg(kFoods / 10)
               .arg(runs);
    out.flush();
    const Copy without = copyOf(dir, plain);
    double leftWith = 0, leftWithout = 0;
    const double msWithout = calculation(without, runs, &leftWithout);
    const double msWith = calculation(confirmed, runs, &leftWith);
    // The calculation took the write-offs in: its stock rows hold exactly that much less.
    if (std::abs(leftWithout - leftWith - moved) > 1e-6)
        wrong(QStringLiteral("the stock left differs by %1, the write-offs less the surpluses are %2")
                  .arg(leftWithout - leftWith, 0, 'f', 6)
                  .arg(moved, 0, 'f', 6));
    line(QStringLiteral("without write-offs:"), msWithout, QStringLiteral("for comparison"));
    line(QStringLiteral("with them:"), msWith,
         QStringLiteral("%1x, target <= 1.2x: %2")
             .arg(msWith / msWithout, 0, 'f', 2)
             .arg(verdict(msWith <= 1.2 * msWithout)));
    out.flush();
    return benchFailed ? 1 : 0;
}

// Write-offs and stocktaking on small kitchens: the stock they leave at the running average, the
// fees they never touch, the next month's opening balance, the count that the books then equal,
// and the refusals.

#include "data/MonthClosing.h"
#include "data/OpeningBalance.h"
#include "data/Selection.h"
#include "data/database.h"
#include "foodmoney/Calculation.h"
#include "platform/fb/DatabaseError.h"
#include "stock/StockBooks.h"
#include "stock/Stocktake.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <map>

namespace {

bool near(double a, double b, double eps = 1e-9)
{
    return std::abs(a - b) <= eps;
}

struct Kitchen {
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    int document = 0;

    Kitchen()
    {
        DModul = &modul;
        if (!modul.checkSchema())
            qFatal("the schema upgrade failed");
        db.exec(
            QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLOU', 'ETKNRLP')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Kool')"));
        db.exec(QStringLiteral("set generator gen_ost to 1000"));
        db.exec(QStringLiteral("set generator gen_myyk to 1000"));
        for (auto [id, name, unit] : {std::tuple{12, "Piim", "l"}, {13, "Õun", "kg"}, {14, "Leib", "kg"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
    }
    ~Kitchen() { DModul = nullptr; }

    void select(int month, int year, int institution = 1)
    {
        confirmSelection(modul, institution, QStringLiteral("x"), month, year);
    }
    void buy(QDate date, int food, double quantity, double sum)
    {
        const int id = ++document;
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak) values (?, 1, ?, 0)"), {id, date});
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"),
                {id, food, quantity, sum});
    }
    void use(QDate date, int food, double quantity)
    {
        const int id = ++document;
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, 1, ?)"), {id, date});
        db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus2) values (?, ?, ?)"), {id, food, quantity});
    }
    // A write-off document of one line, liik 1 a surplus.
    int writeOff(QDate date, int food, double quantity, int kind = 0)
    {
        const int id = db.scalar(QStringLiteral("select gen_id(gen_maha, 1) from rdb$database")).toInt();
        db.exec(QStringLiteral("insert into maha_m (id, asutusid, kuup, nr, liik) values (?, 1, ?, 'A-1', ?)"),
                {id, date, kind});
        db.exec(QStringLiteral("insert into maha_d (id, master, kaup, kogus, pohjus) "
                               "values (gen_id(gen_maha, 1), ?, ?, ?, 'riknenud')"),
                {id, food, quantity});
        return id;
    }
    // "b3:10:20" bought on the 3rd 10 for 20, "u4:2" used on the 4th, "w5:1" written off on the
    // 5th, "s6:1" a surplus on the 6th, all in March 2024.
    void play(const QString& moves, int food = 12)
    {
        static const QRegularExpression move(QStringLiteral("^([buws])(\\d+):([-\\d.]+)(?::([-\\d.]+))?$"));
        for (const QString& token : moves.split(u' ', Qt::SkipEmptyParts)) {
            const auto m = move.match(token);
            if (!m.hasMatch())
                qFatal("bad move %s", qPrintable(token));
            const QDate day(2024, 3, m.captured(2).toInt());
            const double q = m.captured(3).toDouble();
            switch (m.captured(1).at(0).unicode()) {
            case 'b':
                buy(day, food, q, m.captured(4).toDouble());
                break;
            case 'u':
                use(day, food, q);
                break;
            case 'w':
                writeOff(day, food, q);
                break;
            default:
                writeOff(day, food, q, 1);
            }
        }
    }
    stockbooks::Holding books(QDate day, int food) { return stockbooks::of(modul.Trans.current(), 1, day, food); }
    // Runs the stock procedure for March as the stock report does.
    void stockReport(QDate month = QDate(2024, 3, 1))
    {
        db.exec(QStringLiteral("execute procedure crt_m_raport 1, ?, ?"), {month, month.addMonths(1)});
    }
    double price(QDate day, int meal)
    {
        return db.scalar(QStringLiteral("select hind%1 from sook where asutusid = 1 and kuup = ?").arg(meal + 1), {day})
            .toDouble();
    }
};

} // namespace

class TestStock : public QObject {
    Q_OBJECT

private slots:
    void writeOffLeavesAtTheDaysAverage_data();
    void writeOffLeavesAtTheDaysAverage();
    void writeOffChangesNoFee();
    void nextMonthOpensWithTheStockLeft();
    void confirmedCountIsTheBooks();
    void stocktakeRefusals();
    void secondSeatIsToldWhoConfirmed();
    void countsFromASpreadsheet_data();
    void countsFromASpreadsheet();
};

// books/price: at the end of `day`; written: what the stock procedure found written off (value).
void TestStock::writeOffLeavesAtTheDaysAverage_data()
{
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("day");
    QTest::addColumn<double>("books");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("closing");
    QTest::addColumn<double>("closingPrice");
    QTest::addColumn<double>("writtenValue");

    // 10 at 2 and 10 at 4: 3 a unit; 5 written off at 3.
    QTest::newRow("after two purchases") << "b1:10:20 b2:10:40 w3:5" << 3 << 15.0 << 3.0 << 15.0 << 3.0 << 15.0;
    // The write-off of the day a purchase comes in leaves at the day's average, after it.
    QTest::newRow("same day as a purchase") << "b1:10:20 w2:5 b2:10:40" << 2 << 15.0 << 3.0 << 15.0 << 3.0 << 15.0;
    // Written off at 2 before the second purchase; the later average is (5 × 2 + 40) / 15.
    QTest::newRow("before the second purchase")
        << "b1:10:20 w2:5 b3:10:40" << 2 << 5.0 << 2.0 << 15.0 << 50.0 / 15 << 10.0;
    // A write-off moves the stock as the menu sheet does, and is not consumption.
    QTest::newRow("with a menu sheet") << "b1:10:20 u2:3 w2:2 b4:5:20" << 2 << 5.0 << 2.0 << 10.0 << 3.0 << 4.0;
    // Used before it was bought: the stock stood at 0 price below zero, the purchase prices it.
    QTest::newRow("used before bought") << "u1:2 b2:10:20 w3:1" << 3 << 7.0 << 2.5 << 7.0 << 2.5 << 2.5;
    // A surplus comes in at the average and leaves the average as it was.
    QTest::newRow("surplus") << "b1:10:20 b2:10:40 s3:2" << 3 << 22.0 << 3.0 << 22.0 << 3.0 << -6.0;
}

void TestStock::writeOffLeavesAtTheDaysAverage()
{
    QFETCH(QString, moves);
    QFETCH(int, day);
    QFETCH(double, books);
    QFETCH(double, price);
    QFETCH(double, closing);
    QFETCH(double, closingPrice);
    QFETCH(double, writtenValue);

    Kitchen k;
    k.play(moves);
    const stockbooks::Holding h = k.books(QDate(2024, 3, day), 12);
    QVERIFY2(near(h.quantity, books), qPrintable(QString::number(h.quantity)));
    QVERIFY2(near(h.price, price), qPrintable(QString::number(h.price)));

    // The stock report's procedure walks the same way to the month's end.
    k.stockReport();
    const auto stock = k.db.rows(QStringLiteral("select kogus, hind from laoseis where asutusid = 1 and kaup = 12"));
    QCOMPARE(int(stock.size()), 1);
    QVERIFY2(near(stock[0][0].toDouble(), closing), qPrintable(stock[0][0].toString()));
    QVERIFY2(near(stock[0][1].toDouble(), closingPrice), qPrintable(stock[0][1].toString()));
    const double written = k.db.scalar(QStringLiteral("select coalesce(maha_summa, 0) - coalesce(yle_summa, 0) "
                                                      "from laoseis_maha where asutusid = 1 and kaup = 12"))
                               .toDouble();
    QVERIFY2(near(written, writtenValue), qPrintable(QString::number(written)));
    // The consumption report holds the menu sheets only.
    const double consumed
        = k.db.scalar(QStringLiteral("select coalesce(sum(kogus), 0) from myyk_raport where kaupid = 12")).toDouble();
    const double used = k.db.scalar(QStringLiteral("select coalesce(sum(kogus2), 0) from myyk_d")).toDouble();
    QVERIFY(near(consumed, used));
    // The summary's stock chain holds: what came in less what went out (menu sheets, write-offs
    // less surpluses) is the stock left.
    const auto koond = k.db.rows(QStringLiteral("select algus, sisse, valja, lopp from koond where asutus = 1"));
    QCOMPARE(int(koond.size()), 1);
    QVERIFY(near(koond[0][3].toDouble(), closing * closingPrice, 1e-6));
    const double menuValue
        = k.db.scalar(QStringLiteral("select coalesce(sum(kogus * hind), 0) from myyk_raport")).toDouble();
    QVERIFY(near(koond[0][2].toDouble(), menuValue + writtenValue, 1e-6));
}

// Every eater's fee and every day's portion cost stay as they were when food is written off on
// the days they ate, whatever its amount.
void TestStock::writeOffChangesNoFee()
{
    Kitchen k;
    for (int eater = 1; eater <= 3; ++eater)
        k.db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp) values (?, 1, ?, 'A')"),
                  {eater, QStringLiteral("Sööja %1").arg(eater)});
    for (int d = 4; d <= 8; ++d)
        for (int eater = 1; eater <= 3; ++eater)
            k.db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, 0, 1, 0, 0)"),
                      {eater, QDate(2024, 3, d)});
    k.play(QStringLiteral("b1:10:20 b5:10:40 u4:1.5 u5:2 u6:1 u7:0.5 u8:2"));
    k.play(QStringLiteral("b1:4:10 u4:1 u6:1"), 13);
    k.select(3, 2024);
    QCOMPARE(calculateFoodMoney(k.modul), JobResult::Done);
    const auto feesBefore = k.db.rows(QStringLiteral("select lapsid, tasu, paevi from tasu order by lapsid"));
    const auto costsBefore
        = k.db.rows(QStringLiteral("select kuup, hind1, hind2, hind3, hind4 from sook order by kuup"));
    QVERIFY(!feesBefore.empty());
    QVERIFY(k.price(QDate(2024, 3, 5), 1) > 0);

    // After the month's last purchase of each: one bought later would come in beside less stock
    // and average differently, as it should.
    k.play(QStringLiteral("w5:3 w6:0.5 s7:1 w8:1"));
    k.play(QStringLiteral("w6:1"), 13);
    QCOMPARE(calculateFoodMoney(k.modul), JobResult::Done);
    QVERIFY2(k.presenter.errors.isEmpty(), qPrintable(k.presenter.errors.join(u'\n')));
    QCOMPARE(k.db.rows(QStringLiteral("select lapsid, tasu, paevi from tasu order by lapsid")), feesBefore);
    QCOMPARE(k.db.rows(QStringLiteral("select kuup, hind1, hind2, hind3, hind4 from sook order by kuup")), costsBefore);
    // The calculation's stock walk took the write-offs all the same: 20 − 7 used − 4.5 + 1.
    const auto stock = k.db.rows(QStringLiteral("select kogus from laoseis where asutusid = 1 and kaup = 12"));
    QCOMPARE(int(stock.size()), 1);
    QVERIFY2(near(stock[0][0].toDouble(), 9.5), qPrintable(stock[0][0].toString()));
}

// February ends with what its write-offs and surplus left; March's opening balance is that stock,
// and February's reconciliation holds and names the write-offs.
void TestStock::nextMonthOpensWithTheStockLeft()
{
    Kitchen k;
    const QDate feb(2024, 2, 1);
    k.buy(QDate(2024, 2, 2), 12, 10, 20);
    k.buy(QDate(2024, 2, 9), 12, 10, 40);
    k.use(QDate(2024, 2, 10), 12, 4);
    k.writeOff(QDate(2024, 2, 12), 12, 3.5);
    k.buy(QDate(2024, 2, 2), 13, 5, 7.5);
    k.writeOff(QDate(2024, 2, 28), 13, 5); // all of it
    k.buy(QDate(2024, 2, 3), 14, 2, 3);
    k.writeOff(QDate(2024, 2, 20), 14, 0.25, 1);

    k.select(3, 2024);
    QVERIFY(openingBalanceMissing(k.modul.Trans.current(), 1, QDate(2024, 3, 1)));
    QCOMPARE(computeOpeningBalance(k.modul).outcome, OpeningBalanceResult::Stored);
    std::map<int, std::pair<double, double>> opening;
    for (const auto& r :
         k.db.rows(QStringLiteral("select d.kaup, d.kogus, d.hind from ost_d d join ost_m m on m.id = d.master "
                                  "where m.laojaak = 1 and m.kuup = '2024-03-01'")))
        opening[r[0].toInt()] = {r[1].toDouble(), r[2].toDouble()};
    QVERIFY(near(opening[12].first, 12.5));
    QVERIFY(near(opening[12].second, 12.5 * 3.0, 0.005));
    QVERIFY(!opening.count(13) || near(opening[13].first, 0));
    QVERIFY(near(opening[14].first, 2.25));
    QVERIFY(near(opening[14].second, 2.25 * 1.5, 0.005));

    const monthclose::Reconciliation r = monthclose::reconcile(k.modul, 1, feb);
    QVERIFY2(r.holds(), qPrintable(r.text()));
    QVERIFY2(r.text().contains(QStringLiteral("Maha kantud: 2 toiduainet, väärtus 18,00")), qPrintable(r.text()));
    QVERIFY2(r.text().contains(QStringLiteral("inventuuri ülejääk: 1 toiduainet, väärtus 0,38")), qPrintable(r.text()));
    // A write-off typed afterwards in February is a difference the check finds.
    k.writeOff(QDate(2024, 2, 27), 12, 1);
    QVERIFY(!monthclose::reconcile(k.modul, 1, feb).holds());
}

// A count with a shortage and a surplus, confirmed: the books of the day are the count, the two
// documents hold the differences at the day's average, the value in the stock walk agrees, and
// later documents of the month still move the stock.
void TestStock::confirmedCountIsTheBooks()
{
    Kitchen k;
    k.play(QStringLiteral("b1:10:20 b2:10:40 u3:4"), 12); // 16 at 3
    k.play(QStringLiteral("b1:8:12"), 13); // 8 at 1.5
    k.play(QStringLiteral("b2:1:1 u2:1"), 14); // none left
    k.select(3, 2024);
    const QDate day(2024, 3, 10);

    stocktake::Sheet s = stocktake::open(k.modul, 1, day);
    QCOMPARE(int(s.lines.size()), 3);
    QVERIFY(near(s.lines[0].books, 16) && near(s.lines[0].price, 3));
    QVERIFY(near(s.lines[1].books, 8) && near(s.lines[1].price, 1.5));
    QVERIFY(!s.confirmed);
    stocktake::storeCommittee(k.modul, s.id, {QStringLiteral("Õie Mägi"), QStringLiteral("Jüri Ütt")});
    stocktake::storeCounts(k.modul, s.id, {{12, 15.25}, {13, 8.5}});
    s = stocktake::read(k.modul, s.id);
    QVERIFY(near(s.lines[0].difference(), -0.75) && near(s.lines[0].value(), -2.25));
    QVERIFY(near(s.lines[1].difference(), 0.5) && near(s.lines[1].value(), 0.75));
    const stocktake::Totals t = stocktake::totals(s.lines);
    QCOMPARE(t.shortages, 1);
    QCOMPARE(t.surpluses, 1);
    QCOMPARE(t.uncounted, 1);
    QVERIFY(near(t.shortageValue, 2.25) && near(t.surplusValue, 0.75));

    // A purchase typed on the day after the sheet was opened is in the books it corrects.
    k.buy(day, 12, 1, 3);
    QCOMPARE(stocktake::confirm(k.modul, s.id, true).done, true); // the dry run keeps nothing
    QCOMPARE(k.db.scalar(QStringLiteral("select count(*) from maha_m")).toInt(), 0);
    const stocktake::Outcome out = stocktake::confirm(k.modul, s.id);
    QVERIFY2(out.done, qPrintable(out.error));
    QVERIFY(out.writeOffId > 0 && out.surplusId > 0);
    QCOMPARE(out.totals.shortages, 1);
    QVERIFY(near(out.totals.shortageValue, 1.75 * 3));

    for (const stockbooks::Holding& h : stockbooks::at(k.modul.Trans.current(), 1, day)) {
        const double expected = h.foodstuff == 12 ? 15.25 : h.foodstuff == 13 ? 8.5 : 0.0;
        QVERIFY2(near(h.quantity, expected), qPrintable(QStringLiteral("%1: %2").arg(h.foodstuff).arg(h.quantity)));
    }
    QVERIFY(near(k.books(day, 12).price, 3) && near(k.books(day, 13).price, 1.5));
    const auto documents
        = k.db.rows(QStringLiteral("select m.liik, d.kaup, d.kogus, d.pohjus, m.komisjon1, m.inventuurid "
                                   "from maha_m m join maha_d d on d.master = m.id order by m.liik"));
    QCOMPARE(int(documents.size()), 2);
    QCOMPARE(documents[0][0].toInt(), 0);
    QCOMPARE(documents[0][1].toInt(), 12);
    QVERIFY(near(documents[0][2].toDouble(), 1.75));
    QCOMPARE(documents[0][3].toString(), QStringLiteral("inventuuri vahe"));
    QCOMPARE(documents[0][4].toString(), QStringLiteral("Õie Mägi"));
    QCOMPARE(documents[1][0].toInt(), 1);
    QCOMPARE(documents[1][1].toInt(), 13);
    QVERIFY(near(documents[1][2].toDouble(), 0.5));
    QCOMPARE(documents[1][5].toInt(), s.id);

    // The stock walk values it the same: 16 + 1 − 1.75 at 3, 8 + 0.5 at 1.5.
    k.stockReport();
    const double value
        = k.db.scalar(QStringLiteral("select sum(kogus * hind) from laoseis where asutusid = 1")).toDouble();
    QVERIFY2(near(value, 15.25 * 3 + 8.5 * 1.5, 1e-6), qPrintable(QString::number(value)));
    QVERIFY(near(k.db.scalar(QStringLiteral("select maha_summa from laoseis_maha where kaup = 12")).toDouble(), 5.25));
    QVERIFY(near(k.db.scalar(QStringLiteral("select yle_summa from laoseis_maha where kaup = 13")).toDouble(), 0.75));
    // The stock report's column: written off less the surplus, a foodstuff without either 0.
    DataSet& report = k.modul.IBOLaoseis;
    report.setParam(QStringLiteral("asutus"), 1);
    report.open();
    const std::map<int, double> column{{12, 5.25}, {13, -0.75}, {14, 0}};
    for (const auto& [food, value] : column) {
        QVERIFY(report.locate(QStringLiteral("KAUP"), food));
        QVERIFY2(near(report.value(QStringLiteral("MAHA")).toDouble(), value, 1e-9), qPrintable(QString::number(food)));
    }
    report.close();

    // It stays as confirmed; the books move on with later documents.
    const stocktake::Sheet again = stocktake::open(k.modul, 1, day);
    QVERIFY(again.confirmed);
    QCOMPARE(again.writeOffId, out.writeOffId);
    QCOMPARE(again.surplusId, out.surplusId);
    QVERIFY(!again.confirmedBy.isEmpty());
    QVERIFY_THROWS_EXCEPTION(fb::Error, stocktake::storeCounts(k.modul, s.id, {{12, 1.0}}));
    k.use(QDate(2024, 3, 12), 12, 5);
    QVERIFY(near(k.books(QDate(2024, 3, 12), 12).quantity, 10.25));
    QVERIFY(near(stocktake::read(k.modul, s.id).lines[0].counted.value_or(-1), 15.25));
    QVERIFY(!stocktake::confirm(k.modul, s.id).done);
    // A database trigger keeps it even for a writer that does not ask.
    QVERIFY_THROWS_EXCEPTION(fb::DatabaseError, k.db.exec(QStringLiteral("update inventuur_d set loetud = 1")));
}

void TestStock::stocktakeRefusals()
{
    Kitchen k;
    k.play(QStringLiteral("b1:10:20"));
    k.select(3, 2024);
    const auto refused = [](auto&& f) -> QString {
        try {
            f();
        } catch (const fb::Error& e) {
            return e.message();
        }
        return {};
    };
    // Outside the chosen month.
    QVERIFY(refused([&] {
                stocktake::open(k.modul, 1, QDate(2024, 4, 1));
            }).contains(QStringLiteral("ei ole valitud kuus")));
    QVERIFY(refused([&] { stocktake::open(k.modul, 0, QDate(2024, 3, 1)); }).contains(QStringLiteral("Valige asutus")));
    const stocktake::Sheet s = stocktake::open(k.modul, 1, QDate(2024, 3, 5));
    // A negative count, or one of a foodstuff that does not move this month, refuses all given.
    QVERIFY(refused([&] {
                stocktake::storeCounts(k.modul, s.id, {{12, 3.0}, {12, -1.0}});
            }).contains(QStringLiteral("negatiivne")));
    QVERIFY(refused([&] {
                stocktake::storeCounts(k.modul, s.id, {{12, 3.0}, {13, 1.0}});
            }).contains(QStringLiteral("ei ole sel kuul liikunud")));
    QVERIFY(!stocktake::read(k.modul, s.id).lines[0].counted);
    // Nothing counted: nothing to confirm.
    const stocktake::Outcome empty = stocktake::confirm(k.modul, s.id);
    QVERIFY(!empty.done);
    QVERIFY2(empty.error.contains(QStringLiteral("ei ole ühtegi loetud kogust")), qPrintable(empty.error));
    QVERIFY(refused([&] {
                stocktake::storeCommittee(k.modul, s.id, {QString(61, u'a')});
            }).contains(QStringLiteral("liiga pikk")));

    // A closed month: no new sheet, no confirmation, and the words say which month.
    stocktake::storeCounts(k.modul, s.id, {{12, 9.0}});
    const monthclose::Outcome closing = monthclose::closeMonth(k.modul, 1, QDate(2024, 3, 1), QStringLiteral("proov"));
    QVERIFY2(closing.done, qPrintable(closing.error));
    QVERIFY(refused([&] { stocktake::open(k.modul, 1, QDate(2024, 3, 6)); }).contains(QStringLiteral("märts 2024")));
    const stocktake::Outcome closed = stocktake::confirm(k.modul, s.id);
    QVERIFY(!closed.done);
    QVERIFY2(closed.error.contains(QStringLiteral("märts 2024")), qPrintable(closed.error));
    const stocktake::Outcome bulk = stocktake::countAndConfirm(k.modul, 1, QDate(2024, 3, 5), {{12, 9.0}});
    QVERIFY(!bulk.done && bulk.error.contains(QStringLiteral("märts 2024")));
    QCOMPARE(k.db.scalar(QStringLiteral("select count(*) from maha_m")).toInt(), 0);
    // Its sheet still reads as it was.
    QVERIFY(near(stocktake::open(k.modul, 1, QDate(2024, 3, 5)).lines[0].counted.value_or(0), 9));
}

// Two seats with the same sheet open: the first to confirm writes the documents, the other is
// told who did and writes nothing.
void TestStock::secondSeatIsToldWhoConfirmed()
{
    Kitchen k;
    k.play(QStringLiteral("b1:10:20"));
    k.select(3, 2024);
    TDModul other;
    QVERIFY(other.checkSchema());
    confirmSelection(other, 1, QStringLiteral("x"), 3, 2024);
    other.UserName = QStringLiteral("Mägi");
    const stocktake::Sheet mine = stocktake::open(k.modul, 1, QDate(2024, 3, 5));
    const stocktake::Sheet theirs = stocktake::open(other, 1, QDate(2024, 3, 5));
    QCOMPARE(theirs.id, mine.id); // one sheet a day
    stocktake::storeCounts(k.modul, mine.id, {{12, 9.0}});
    const stocktake::Outcome first = stocktake::confirm(other, theirs.id);
    QVERIFY2(first.done, qPrintable(first.error));
    const stocktake::Outcome second = stocktake::confirm(k.modul, mine.id);
    QVERIFY(!second.done);
    QVERIFY2(second.error.contains(QStringLiteral("kinnitas juba Mägi")), qPrintable(second.error));
    QCOMPARE(k.db.scalar(QStringLiteral("select count(*) from maha_m")).toInt(), 1);
    QVERIFY(near(k.books(QDate(2024, 3, 5), 12).quantity, 9));
}

void TestStock::countsFromASpreadsheet_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("counts"); // "code=quantity …" when accepted
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("plain") << QByteArray("12;1,5\n13;2.25\n") << "12=1.5 13=2.25" << QStringList{};
    QTest::newRow("header, CRLF, BOM, empty cells")
        << QByteArray("\xEF\xBB\xBFKood;Kogus;;\r\n12;1,500;;\r\n\r\n13;0\r\n") << "12=1.5 13=0" << QStringList{};
    QTest::newRow("quoted, thousands") << QByteArray("\"kood\";\"kogus\"\n\"12\";\"1 234,5\"\n") << "12=1234.5"
                                       << QStringList{};
    QTest::newRow("Windows-1252 header") << QByteArray("Toiduaine kood;Loetud \xfc"
                                                       "hikutes\n14;3\n")
                                         << "14=3" << QStringList{};
    QTest::newRow("every fault with its line")
        << QByteArray("12;1\n99;1\n12;2\n13;kaks\n14;-1\n15;1\nx;1\n13\n") << ""
        << QStringList{QStringLiteral("Rida 2: toiduainet koodiga 99 ei ole."),
                       QStringLiteral("Rida 3: toiduaine 12 on juba real 1."),
                       QStringLiteral("Rida 4: kogus „kaks“ ei ole arv."),
                       QStringLiteral("Rida 5: kogus -1 on negatiivne."),
                       QStringLiteral("Rida 6: toiduaine 15 ei ole sel kuul liikunud, seda ei ole loenduslehel."),
                       QStringLiteral("Rida 7: „x“ ei ole toiduaine kood."),
                       QStringLiteral("Rida 8: oodati kaht välja, kood;kogus.")};
    // The program's own count sheet saved as CSV and filled in: its title lines, the columns beside.
    QTest::newRow("the count sheet filled in")
        << QByteArray("\xEF\xBB\xBF;Lasteaed\r\n;Inventuur 31.03.2024\r\n;Kood;Toiduaine;\xC3\x9Chik;Arvel;Loetud\r\n"
                      ";12;Piim;l;8,000;7,5\r\n;13;\xC3\x95un;kg;5,000;\r\n;14;\"Leib; r\xC3\xbcgi\";kg;4,000;4\r\n")
        << "12=7.5 14=4" << QStringList{};
    QTest::newRow("the blind count sheet with a fault")
        << QByteArray(";Kood;Toiduaine;\xC3\x9Chik;Loetud\n;12;Piim;l;1\n;99;Muu;kg;2\n;13;\xC3\x95un;kg;x\n") << ""
        << QStringList{QStringLiteral("Rida 3: toiduainet koodiga 99 ei ole."),
                       QStringLiteral("Rida 4: kogus „x“ ei ole arv.")};
    QTest::newRow("empty quantity is no count")
        << QByteArray("12;\n") << "" << QStringList{QStringLiteral("Rida 1: kogus „“ ei ole arv.")};
}

void TestStock::countsFromASpreadsheet()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, counts);
    QFETCH(QStringList, errors);
    const stocktake::ParsedCounts p = stocktake::parseCounts(content, {12, 13, 14, 15}, {12, 13, 14});
    QCOMPARE(p.errors, errors);
    QStringList got;
    for (const auto& [food, quantity] : p.counts)
        got << QStringLiteral("%1=%2").arg(food).arg(quantity);
    QCOMPARE(got.join(u' '), counts);
}

QTEST_MAIN(TestStock)
#include "tst_stock.moc"

// The opening stock balance, computed from the month before when the month's purchase documents
// open, without the purchases window (as kelvo-admin runs it) and by kelvo-admin itself.

#include "data/Selection.h"
#include "data/database.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/ValueText.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <map>

namespace {

const QString kQuestion = QStringLiteral("Algsaldo puudub! Kas soovite arvutada?");

// Documents written as the windows would store them, one per movement:
//   "P 2024-02-02 12 10 20"    purchase of 10 for a line total of 20
//   "A 2024-02-01 12 4 8"      an opening balance line (document marked LAOJAAK 1)
//   "U 2024-02-03 12 1 2 0 1"  used at breakfast, lunch, snack and dinner
// A foodstuff "-" is none, a quantity or total "-" is empty (NULL); a trailing "@2" puts the
// document in institution 2.
void addMovement(TestDatabase& db, const QString& movement)
{
    static int id = 100;
    ++id;
    QStringList w = movement.split(u' ');
    const int institution = w.last().startsWith(u'@') ? w.takeLast().mid(1).toInt() : 1;
    const QDate date = QDate::fromString(w[1], Qt::ISODate);
    const auto number = [&w](int i) { return w[i] == QLatin1String("-") ? QVariant() : QVariant(w[i].toDouble()); };
    const QVariant food = w[2] == QLatin1String("-") ? QVariant() : QVariant(w[2].toInt());
    if (w[0] == QLatin1String("U")) {
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, ?, ?)"), {id, institution, date});
        db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) values (?, ?, ?, ?, ?, ?)"),
                {id, food, number(3), number(4), number(5), number(6)});
        return;
    }
    db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, laojaak, firma) values (?, ?, ?, ?, 'Tarnija')"),
            {id, institution, date, w[0] == QLatin1String("A") ? 1 : 0});
    db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"),
            {id, food, number(3), number(4)});
}

// A February of many foodstuffs with its own opening balance, bought and used in random order on
// random days: used before bought, bought again after running out, more used than there was,
// purchase lines without a total, meal cells left empty.
QStringList generatedFebruary(quint32 seed, int foodstuffs)
{
    QRandomGenerator random(seed);
    const auto amount = [&random](int upTo, int decimals) {
        const int scale = decimals == 3 ? 1000 : 100;
        return QString::number(double(random.bounded(upTo * scale)) / scale, 'f', decimals);
    };
    QStringList movements;
    for (int f = 0; f < foodstuffs; ++f) {
        const QString code = QString::number(100 + f);
        if (random.bounded(3) == 0)
            movements << QStringLiteral("A 2024-02-01 %1 %2 %3").arg(code, amount(20, 3), amount(60, 2));
        const int count = 1 + int(random.bounded(12));
        for (int i = 0; i < count; ++i) {
            const QString date = QDate(2024, 2, 1 + int(random.bounded(29))).toString(Qt::ISODate);
            if (random.bounded(5) < 2) {
                const QString total = random.bounded(10) == 0 ? QStringLiteral("-") : amount(80, 2);
                movements << QStringLiteral("P %1 %2 %3 %4").arg(date, code, amount(15, 3), total);
            } else {
                QStringList meals;
                for (int k = 0; k < 4; ++k)
                    meals << (random.bounded(4) == 0 ? QStringLiteral("-") : amount(2, 3));
                movements << QStringLiteral("U %1 %2 %3").arg(date, code, meals.join(u' '));
            }
        }
    }
    return movements;
}

// Two institutions, three foodstuffs and a hundred more, and the generators above the rows made here.
void prepare(TestDatabase& db)
{
    db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"));
    db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (2, 'Kool', 'L', 'ETK')"));
    for (auto [id, name, unit] : {std::tuple{12, "Piim", "l"}, {13, "Õun", "kg"}, {14, "Leib", "kg"}})
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
    // The many foodstuffs of the generated months.
    db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) select 100 + r.n, 'Kaup', 'kg' from "
                           "(select first 100 row_number() over () - 1 as n from rdb$types) r"));
    for (const char* gen : {"gen_ost", "gen_myyk"})
        db.exec(QStringLiteral("set generator %1 to 100000").arg(QString::fromLatin1(gen)));
}

int openingBalances(TestDatabase& db)
{
    return db.scalar(QStringLiteral("select count(*) from ost_m where laojaak = 1 and kuup >= '2024-03-01'")).toInt();
}

// The lines of March's opening balance as "code quantity total", by code.
QStringList openingLines(TestDatabase& db)
{
    QStringList out;
    for (const auto& r : db.rows(QStringLiteral("select d.kaup, d.kogus, d.hind from ost_d d join ost_m m on m.id = d.master "
                                                 "where m.laojaak = 1 and m.kuup = '2024-03-01' order by d.kaup")))
        out << QStringLiteral("%1 %2 %3").arg(r[0].toString(), QString::number(r[1].toDouble())).arg(r[2].toDouble(), 0, 'f', 2);
    return out;
}

// The way the opening balance was once written: a line at a time through QOstD, from CLaojaak's
// rows summed foodstuff by foodstuff on the client. The server's procedure is held to it.
void computeRowByRow(TDModul& m)
{
    struct Group {
        QString foodstuff;
        double stock = 0;
        double price = 0;
        void add(bool incoming, double kogus, double hind)
        {
            if (incoming) {
                const double bought = -kogus;
                const double newStock = stock + bought;
                const double value = price * stock + hind;
                price = std::abs(newStock) >= 0.001 ? value / newStock : 0;
                stock = newStock;
            } else {
                stock = stock - kogus;
            }
        }
    };
    m.QOstM.afterOpen = nullptr;
    m.QOstM.open();
    DataSource documents;
    documents.setDataSet(&m.QOstM);
    DataSet& lines = m.QOstD;
    lines.close();
    lines.setMasterLink(&documents, QStringLiteral("MASTER"), QStringLiteral("ID"));
    lines.afterPost = nullptr;
    lines.open();
    UnitOfWork work(m.Trans);
    const QDate thisMonth = m.monthStart();
    DataSet& document = m.QOstM;
    document.insert();
    document.setValue(QStringLiteral("LAOJAAK"), 1);
    document.setValue(QStringLiteral("KUUP"), thisMonth);
    document.setValue(QStringLiteral("FIRMA"), QStringLiteral("Laojääk"));
    double total = 0;
    const auto writeLine = [&](const Group& group) {
        lines.append();
        lines.setValue(QStringLiteral("KAUP"), group.foodstuff);
        lines.setValue(QStringLiteral("KOGUS"), roundToScale(group.stock, 3));
        lines.setValue(QStringLiteral("HIND"), group.stock * group.price);
        lines.post();
        total += lines.value(QStringLiteral("HIND")).toDouble();
    };
    ForwardCursor& rows = m.CLaojaak;
    rows.setParam(QStringLiteral("asutus"), m.InstitutionId);
    rows.setParam(QStringLiteral("KUUP1"), thisMonth.addMonths(-1));
    rows.setParam(QStringLiteral("KUUP2"), thisMonth);
    Group group;
    for (rows.open(); !rows.eof(); rows.next()) {
        const QString code = rows.value(QStringLiteral("KAUP")).toString();
        if (code != group.foodstuff) {
            if (!group.foodstuff.isEmpty())
                writeLine(group);
            group = Group{code};
        }
        group.add(rows.value(QStringLiteral("LIIK")).toInt() == 0, rows.value(QStringLiteral("KOGUS")).toDouble(),
                  rows.value(QStringLiteral("HIND")).toDouble());
    }
    if (!group.foodstuff.isEmpty())
        writeLine(group);
    rows.close();
    document.setValue(QStringLiteral("SUMMA"), total);
    document.post();
    work.commit();
    lines.close();
    lines.setMasterLink(nullptr, QStringLiteral("MASTER"), QStringLiteral("ID"));
}

// Every document of March and after and every line of them, doubles to the last bit.
QStringList marchRows(TestDatabase& db)
{
    const auto text = [](const QVariant& v) {
        if (v.isNull())
            return QStringLiteral("NULL");
        if (v.typeId() == QMetaType::Double)
            return QString::asprintf("%.17g", v.toDouble());
        return v.toString();
    };
    QStringList out;
    const char* queries[]
        = {"select id, asutusid, kuup, nr, firma, laojaak, summa from ost_m where kuup >= '2024-03-01' order by id",
           "select d.master, d.kaup, d.kogus, d.hind from ost_d d join ost_m m on m.id = d.master "
           "where m.kuup >= '2024-03-01' order by d.master, d.kaup"};
    for (const char* sql : queries)
        for (const auto& row : db.rows(QString::fromLatin1(sql))) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << text(v);
            out << cells.join(u' ');
        }
    return out;
}

// March 2024 of the first institution; the month before is February.
struct Module {
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    Module()
    {
        DModul = &modul;
        // As the program's start does: the steps run before another connection uses the stock
        // procedure, which a step replaces.
        modul.checkSchema();
        prepare(db);
        confirmSelection(modul, 1, QStringLiteral("Lasteaed"), 3, 2024);
    }
    ~Module() { DModul = nullptr; }
    void add(const QString& movement) { addMovement(db, movement); }
    int count(const QString& sql) { return db.scalar(sql).toInt(); }
    int openingBalances() { return ::openingBalances(db); }
    QStringList lines() { return openingLines(db); }
};

} // namespace

class TestOpeningBalance : public QObject {
    Q_OBJECT

private slots:
    void computedFromTheMonthBefore_data();
    void computedFromTheMonthBefore();
    void askedOnlyWithoutOne();
    void carriesWhatTheStockProcedureValues_data();
    void carriesWhatTheStockProcedureValues();
    void totalSummedOnceAfterTheLines_data();
    void totalSummedOnceAfterTheLines();
    void serverWritesWhatTheLinesWrote_data();
    void serverWritesWhatTheLinesWrote();
    void databaseErrorLeavesNothing();
    void adminComputesOnce();
};

void TestOpeningBalance::computedFromTheMonthBefore_data()
{
    QTest::addColumn<QStringList>("movements");
    QTest::addColumn<QStringList>("expected"); // "code quantity total", by code
    QTest::addColumn<double>("total");

    QTest::newRow("nothing in the month before")
        << QStringList{"P 2024-01-20 12 5 10", "P 2024-02-10 13 5 5 @2",
                       "U 2024-02-11 13 1 0 0 0 @2"}
        << QStringList() << 0.0;
    QTest::newRow("bought, then used") << QStringList{"P 2024-02-02 12 10 20", "U 2024-02-03 12 0 4 0 0"}
                                       << QStringList{"12 6 12.00"} << 12.0;
    QTest::newRow("two prices average out")
        << QStringList{"P 2024-02-02 12 10 20", "P 2024-02-05 12 10 30", "U 2024-02-08 12 2 3 0 0"}
        << QStringList{"12 15 37.50"} << 37.5;
    QTest::newRow("two alike deliveries both count")
        << QStringList{"P 2024-02-02 12 10 20", "P 2024-02-02 12 10 20", "U 2024-02-03 12 0 4 0 0"}
        << QStringList{"12 16 32.00"} << 32.0;
    QTest::newRow("own opening balance comes first")
        << QStringList{"P 2024-02-01 12 6 18", "A 2024-02-01 12 4 8"} << QStringList{"12 10 26.00"} << 26.0;
    // The 2 used were priced at 0, so the whole 20.00 stays in stock.
    QTest::newRow("used before bought")
        << QStringList{"U 2024-02-01 12 0 2 0 0", "P 2024-02-03 12 10 20"} << QStringList{"12 8 20.00"} << 20.0;
    QTest::newRow("bought again after used up")
        << QStringList{"P 2024-02-02 12 10 20", "U 2024-02-03 12 10 0 0 0", "P 2024-02-05 12 5 15"}
        << QStringList{"12 5 15.00"} << 15.0;
    QTest::newRow("an empty meal quantity counts as 0")
        << QStringList{"P 2024-02-02 12 10 20", "U 2024-02-03 12 3.15 - 0 0", "U 2024-02-04 12 - - - -"}
        << QStringList{"12 6.85 13.70"} << 13.7;
    QTest::newRow("a purchase line without its total")
        << QStringList{"P 2024-02-02 12 10 -", "P 2024-02-04 12 10 30", "U 2024-02-05 12 5 0 0 0"}
        << QStringList{"12 15 22.50"} << 22.5;
    QTest::newRow("used up exactly, over all four meals")
        << QStringList{"P 2024-02-02 12 10 20", "U 2024-02-09 12 4 3 2 1"} << QStringList{"12 0 0.00"} << 0.0;
    // Such a line of quantity 0 is what the opening balance itself writes for a foodstuff used up.
    QTest::newRow("zero line of the month before")
        << QStringList{"A 2024-02-01 12 0 0", "P 2024-02-05 12 10 20", "U 2024-02-06 12 4 0 0 0"}
        << QStringList{"12 6 12.00"} << 12.0;
    QTest::newRow("a line per foodstuff, none without one")
        << QStringList{"P 2024-02-02 14 2 5", "P 2024-02-02 12 10 20", "U 2024-02-03 13 1 0 0 0",
                       "P 2024-02-04 - 3 6"}
        << QStringList{"12 10 20.00", "13 -1 0.00", "14 2 5.00"} << 25.0;
}

void TestOpeningBalance::computedFromTheMonthBefore()
{
    QFETCH(QStringList, movements);
    QFETCH(QStringList, expected);
    QFETCH(double, total);
    Module m;
    for (const QString& movement : movements)
        m.add(movement);
    m.add(QStringLiteral("P 2024-03-04 13 1 1")); // the month's first document is an ordinary one

    m.modul.QOstM.open();
    QCOMPARE(m.presenter.questions, QStringList{kQuestion});
    QCOMPARE(m.presenter.styles, std::vector<int>{0});
    QVERIFY2(m.presenter.errors.isEmpty(), qPrintable(m.presenter.errors.join(u'\n')));
    QCOMPARE(m.lines(), expected);
    const auto doc = m.db.rows(QStringLiteral("select id, kuup, firma, nr, summa, asutusid from ost_m "
                                              "where laojaak = 1 and kuup >= '2024-03-01'"));
    QCOMPARE(int(doc.size()), 1);
    QCOMPARE(doc[0][1].toDate(), QDate(2024, 3, 1));
    QCOMPARE(doc[0][2].toString(), QStringLiteral("Laojääk"));
    QVERIFY(doc[0][3].isNull());
    QCOMPARE(doc[0][4].toDouble(), total);
    QCOMPARE(doc[0][5].toInt(), 1);

    // The list shows it first; the lines went in through a link the job has given back.
    QCOMPARE(m.modul.QOstM.rowCount(), 2);
    m.modul.QOstM.first();
    QCOMPARE(m.modul.QOstM.value(QStringLiteral("ID")), doc[0][0]);
    QCOMPARE(m.modul.QOstM.state(), DataSetState::Browse);
    QVERIFY(!m.modul.QOstD.isActive());
    QVERIFY(!m.modul.QOstD.masterSource());
    QVERIFY(!m.modul.Trans.inUnitOfWork());
}

void TestOpeningBalance::askedOnlyWithoutOne()
{
    Module m;
    m.add(QStringLiteral("P 2024-02-02 12 10 20"));

    // A month without any document is asked about; No leaves it as it is, and it asks again.
    m.presenter.answers = {mrNo};
    m.modul.QOstM.open();
    QCOMPARE(m.presenter.questions, QStringList{kQuestion});
    QCOMPARE(m.modul.QOstM.rowCount(), 0);
    QCOMPARE(m.openingBalances(), 0);
    m.modul.QOstM.close();
    m.presenter.answers = {mrCancel};
    m.modul.QOstM.open();
    QCOMPARE(m.presenter.questions.size(), 2);
    QCOMPARE(m.openingBalances(), 0);
    m.modul.QOstM.close();

    // Once the month has one, opening asks nothing.
    m.modul.QOstM.open();
    QCOMPARE(m.openingBalances(), 1);
    m.modul.QOstM.close();
    m.modul.QOstM.open();
    QCOMPARE(m.presenter.questions.size(), 3);
    QCOMPARE(m.openingBalances(), 1);
    QCOMPARE(m.modul.QOstM.rowCount(), 1);
}

void TestOpeningBalance::carriesWhatTheStockProcedureValues_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {7u, 1234u, 99991u})
        QTest::addRow("seed %u", seed) << seed;
}

// What the stock procedure leaves as February's closing stock is what March opens with, foodstuff
// by foodstuff: the same quantity and the same value to the cent.
void TestOpeningBalance::carriesWhatTheStockProcedureValues()
{
    QFETCH(quint32, seed);
    Module m;
    const QStringList february = generatedFebruary(seed, 60);
    for (const QString& movement : february)
        m.add(movement);
    m.db.exec(QStringLiteral("execute procedure crt_m_raport(1, '2024-02-01', '2024-03-01')"));
    std::map<int, std::pair<double, double>> closing; // foodstuff: quantity, value
    for (const auto& r : m.db.rows(QStringLiteral("select kaup, kogus, hind from laoseis where asutusid = 1")))
        closing[r[0].toInt()] = {r[1].toDouble(), r[1].toDouble() * r[2].toDouble()};
    QVERIFY(closing.size() > 50);

    m.modul.QOstM.open();
    QVERIFY2(m.presenter.errors.isEmpty(), qPrintable(m.presenter.errors.join(u'\n')));
    const auto opening = m.db.rows(QStringLiteral("select d.kaup, d.kogus, d.hind from ost_d d join ost_m m on m.id = d.master "
                                                  "where m.laojaak = 1 and m.kuup = '2024-03-01' order by d.kaup"));
    QCOMPARE(opening.size(), closing.size());
    for (const auto& r : opening) {
        const int food = r[0].toInt();
        QVERIFY2(closing.count(food), qPrintable(QString::number(food)));
        const auto [quantity, value] = closing[food];
        QVERIFY2(std::abs(r[1].toDouble() - quantity) < 0.0005,
                 qPrintable(QStringLiteral("%1: %2 / %3").arg(food).arg(r[1].toDouble()).arg(quantity)));
        QVERIFY2(std::abs(r[2].toDouble() - value) <= 0.005 + 1e-9,
                 qPrintable(QStringLiteral("%1: %2 / %3").arg(food).arg(r[2].toDouble()).arg(value)));
    }
}

void TestOpeningBalance::totalSummedOnceAfterTheLines_data()
{
    carriesWhatTheStockProcedureValues_data();
}

// Summing the stored lines after each line made the job grow with the square of the foodstuffs:
// the lines no longer pass the document's total rule at all, and the total is still the sum of
// the stored lines to the cent, shown once as the rule and the purchases window show it.
void TestOpeningBalance::totalSummedOnceAfterTheLines()
{
    QFETCH(quint32, seed);
    Module m;
    for (const QString& movement : generatedFebruary(seed, 100))
        m.add(movement);
    int summed = 0;
    m.modul.QOstD.afterPost = [&summed, rule = m.modul.QOstD.afterPost](DataSet& ds) {
        ++summed;
        rule(ds);
    };
    QStringList shown;
    QObject::connect(&m.modul, &TDModul::documentTotalChanged, [&](const QString& t) { shown << t; });

    m.modul.QOstM.open();
    QVERIFY2(m.presenter.errors.isEmpty(), qPrintable(m.presenter.errors.join(u'\n')));
    QVERIFY(m.lines().size() > 90);
    QCOMPARE(summed, 0);
    const auto doc = m.db.rows(QStringLiteral("select id, summa from ost_m where laojaak = 1 and kuup = '2024-03-01'"));
    QCOMPARE(int(doc.size()), 1);
    const QString stored = QString::number(doc[0][1].toDouble(), 'f', 2);
    const QVariant lines = m.db.scalar(QStringLiteral("select cast(sum(hind) as numeric(15, 2)) from ost_d where master = ?"),
                                       {doc[0][0]});
    QCOMPARE(stored, QString::number(lines.toDouble(), 'f', 2));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(QString::number(shown[0].toDouble(), 'f', 2), stored);
    // The rule is the lines' own again once the job is over.
    QVERIFY(m.modul.QOstD.afterPost);
}

void TestOpeningBalance::serverWritesWhatTheLinesWrote_data()
{
    QTest::addColumn<QStringList>("movements");
    // Each edge in a foodstuff of its own: a return; a stock brought to 0.0009 (worth nothing)
    // and below 0; quantities on half a gram either way, -0 among them; values on half a cent
    // (2 bought for 2.01, 1 used: 1.005 stays); lines without a foodstuff; the second institution.
    const QStringList edges = {
        "P 2024-02-02 12 10 20",         "P 2024-02-05 12 -2 -4.50",    "U 2024-02-06 12 1 0 0.5 0",
        "U 2024-02-02 13 1 0 0 0",       "P 2024-02-03 13 1.0009 3.10", "P 2024-02-02 14 2 3",
        "U 2024-02-03 14 1 1.5 0 0",     "P 2024-02-02 100 2.0005 4",   "U 2024-02-09 101 0.0004 0 0 0",
        "U 2024-02-09 102 0 0 0 1.0015", "P 2024-02-02 103 2 2.01",     "U 2024-02-04 103 1 0 0 0",
        "A 2024-02-01 104 8 1.01",       "U 2024-02-04 104 0 7 0 0",    "P 2024-02-02 105 3 1",
        "U 2024-02-04 105 2.9995 0 0 0", "P 2024-02-04 - 3 6",          "U 2024-02-04 - 1 0 0 0",
        "P 2024-02-02 106 5 7 @2",       "U 2024-02-03 106 1 0 0 0 @2", "P 2024-01-20 107 5 10",
    };
    QTest::newRow("edges") << edges;
    for (quint32 seed : {7u, 1234u, 99991u})
        QTest::addRow("generated, seed %u", seed) << generatedFebruary(seed, 100) + edges;
    // As before, an empty document is stored: the month is not asked about again.
    QTest::newRow("nothing in the month before")
        << QStringList{"P 2024-01-20 12 5 10", "P 2024-02-10 13 5 5 @2", "U 2024-02-11 13 1 0 0 0 @2"};
}

// The same month computed a line at a time and by the server's procedure: every document and
// line of March the same, to the bit, with the same document number from the generator.
void TestOpeningBalance::serverWritesWhatTheLinesWrote()
{
    QFETCH(QStringList, movements);
    QStringList expected;
    {
        Module before;
        for (const QString& movement : movements)
            before.add(movement);
        computeRowByRow(before.modul);
        expected = marchRows(before.db);
    }
    QVERIFY(!expected.isEmpty());

    Module after;
    for (const QString& movement : movements)
        after.add(movement);
    after.modul.QOstM.open();
    QVERIFY2(after.presenter.errors.isEmpty(), qPrintable(after.presenter.errors.join(u'\n')));
    QCOMPARE(marchRows(after.db), expected);
}

void TestOpeningBalance::databaseErrorLeavesNothing()
{
    Module m;
    for (const char* movement : {"P 2024-02-02 12 10 20", "P 2024-02-02 13 4 4", "P 2024-02-02 14 1 2"})
        m.add(QString::fromLatin1(movement));
    m.add(QStringLiteral("P 2024-03-04 12 1 2"));
    // The second line of the three cannot be written.
    // The fault is switched off through a row, not by dropping the trigger: the module's
    // connection may keep the triggers it has compiled.
    m.db.exec(QStringLiteral("create exception rike 'Laoseisu rida ei saa kirjutada'"));
    m.db.exec(QStringLiteral("create table rike_lipp (n integer)"));
    m.db.exec(QStringLiteral("insert into rike_lipp (n) values (1)"));
    m.db.exec(QStringLiteral("create trigger ost_d_rike for ost_d before insert as begin "
                             "if (new.kaup = 13 and exists (select 1 from rike_lipp)) then exception rike; end"));

    m.modul.QOstM.open();
    QCOMPARE(m.presenter.errors.size(), 1);
    QVERIFY2(m.presenter.errors[0].contains(QStringLiteral("Laoseisu rida ei saa kirjutada")),
             qPrintable(m.presenter.errors[0]));
    QCOMPARE(m.openingBalances(), 0);
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_d where master >= 100000")), 0);
    QCOMPARE(m.count(QStringLiteral("select count(*) from ost_m")), 4);
    // The list shows what is stored, and the data module is ready for another try.
    QCOMPARE(m.modul.QOstM.rowCount(), 1);
    QCOMPARE(m.modul.QOstM.state(), DataSetState::Browse);
    QVERIFY(!m.modul.Trans.inUnitOfWork());
    QVERIFY(!m.modul.QOstD.masterSource());

    m.db.exec(QStringLiteral("delete from rike_lipp"));
    m.modul.QOstM.close();
    m.modul.QOstM.open();
    QVERIFY2(m.presenter.errors.size() == 1, qPrintable(m.presenter.errors.join(u'\n')));
    QCOMPARE(m.lines(), (QStringList{"12 10 20.00", "13 4 4.00", "14 1 2.00"}));
}

void TestOpeningBalance::adminComputesOnce()
{
    TestDatabase db;
    prepare(db);
    addMovement(db, QStringLiteral("P 2024-02-02 12 10 20"));
    addMovement(db, QStringLiteral("U 2024-02-03 12 0 4 0 0"));
    // The embedded engine lets one process at a time have the file.
    db.attachment().detach();
    const auto admin = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(KELVO_ADMIN), args);
        p.waitForFinished(120000);
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                          QString::fromUtf8(p.readAllStandardError())};
    };
    const QStringList march = {QStringLiteral("opening-balance"), QStringLiteral("--institution"), QStringLiteral("1"),
                               QStringLiteral("--month"), QStringLiteral("2024-03")};

    const auto [rc, out, err] = admin(march);
    QVERIFY2(rc == 0, qPrintable(err));
    QVERIFY2(out.contains(QStringLiteral("1 rida, summa 12.00")), qPrintable(out));
    const auto [again, outAgain, errAgain] = admin(march);
    QVERIFY2(again == 0, qPrintable(errAgain));
    QVERIFY2(outAgain.contains(QStringLiteral("juba olemas")), qPrintable(outAgain));
    const auto [noMonth, outNoMonth, errNoMonth] =
        admin({QStringLiteral("opening-balance"), QStringLiteral("--institution"), QStringLiteral("1")});
    QCOMPARE(noMonth, 2);

    db.attachment() = fb::Attachment::attach(db.databasePath());
    QCOMPARE(openingBalances(db), 1);
    QCOMPARE(openingLines(db), QStringList{"12 6 12.00"});
}

QTEST_GUILESS_MAIN(TestOpeningBalance)
#include "tst_openingbalance.moc"

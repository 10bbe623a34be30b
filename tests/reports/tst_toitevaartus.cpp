// "Toiteväärtus": a portion's figures as computed by hand from the foodstuffs' compositions and the
// eaters of the day, a meal without eaters saying why, the days and the average day marked against
// the institution's norm (or "Norm valimata"), the foodstuffs the figures leave out with their
// grams, and kelvo-admin report toitevaartus writing PDF and CSV.

#include "data/database.h"
#include "nutrition/Nutrition.h"
#include "platform/fb/DatabaseError.h"
#include "reports/Toitevaartus.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"
#include "tests/report/ReportTestUtil.h"

#include <QFile>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(std::optional<nutrition::Norm>)

namespace {

const QDate kMarch(2024, 3, 1);
const QDate kMonday(2024, 3, 4);
const QDate kTuesday(2024, 3, 5);

// Oat flakes counted in kg and milk in litres (1030 g a litre), both with a composition; jam
// without one; eggs counted in pieces with a composition but no mass of a piece.
//
// Monday: breakfast 150 g oats and 0,5 l (515 g) milk for two eaters; lunch 1 l (1030 g) milk
// and 300 g jam for three. Tuesday: a breakfast with food but nobody eating it, and lunch 300 g
// oats and 2 eggs for two.
struct Fixture {
    TestDatabase db;
    ScriptedPresenter presenter;
    std::unique_ptr<TDModul> modul;
    int nextSheet = 1;

    Fixture()
    {
        // The schema's steps make the nutrition tables.
        modul = std::make_unique<TDModul>();
        modul->checkSchema();
        DModul = modul.get();
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed Sipsik')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Kool Tõru')"));
        for (const auto& [id, name, unit] : {std::tuple{12, "Kaerahelbed", "kg"}, std::tuple{13, "Piim", "l"},
                                             std::tuple{14, "Moos", "kg"}, std::tuple{15, "Muna", "tk"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
        const QString composition = QStringLiteral(
            "insert into kaup_koostis (kaup, energia_kcal, valk, rasv, kyllastunud, susivesikud, suhkrud, kiudained, "
            "sool, yhiku_mass) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        db.exec(composition, {12, 370.0, 13.0, 7.0, 1.2, 60.0, 1.0, 10.0, 0.02, QVariant()});
        db.exec(composition, {13, 50.0, 3.3, 2.5, 1.6, 4.8, 4.8, 0.0, 0.1, 1030.0});
        db.exec(composition, {15, 140.0, 12.0, 10.0, 3.0, 1.0, 1.0, 0.0, 0.3, QVariant()});
        for (int eater = 1; eater <= 3; ++eater)
            db.exec(QStringLiteral("insert into laps (id, asutusid, nimi) values (?, 1, ?)"),
                    {eater, QStringLiteral("Sööja %1").arg(eater)});
        // Another institution's eater and sheet on the same day count for nothing here.
        db.exec(QStringLiteral("insert into laps (id, asutusid, nimi) values (9, 2, 'Tõru sööja')"));

        eats(1, kMonday, "HL");
        eats(2, kMonday, "HL");
        eats(3, kMonday, "L");
        eats(9, kMonday, "HL");
        eats(1, kTuesday, "L");
        eats(2, kTuesday, "L");
        sheet(1, kMonday, {{12, 0, 0.15}, {13, 0, 0.5}, {13, 1, 1.0}, {14, 1, 0.3}});
        sheet(2, kMonday, {{12, 0, 5.0}});
        sheet(1, kTuesday, {{12, 0, 0.1}, {13, 0, 0.2}, {12, 1, 0.3}, {15, 1, 2}});
    }
    ~Fixture() { DModul = nullptr; }

    void eats(int eater, QDate day, const char* meals)
    {
        const QByteArray m(meals);
        db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, ?, ?, ?, ?)"),
                {eater, day, int(m.contains('H')), int(m.contains('L')), int(m.contains('O')), int(m.contains('U'))});
    }
    struct Use {
        int foodstuff;
        int meal;
        double quantity;
    };
    void sheet(int institution, QDate day, const std::vector<Use>& uses)
    {
        const int id = nextSheet++;
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, ?, ?)"), {id, institution, day});
        for (const Use& u : uses) {
            double q[4] = {};
            q[u.meal] = u.quantity;
            db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) "
                                   "values (?, ?, ?, ?, ?, ?)"),
                    {id, u.foodstuff, q[0], q[1], q[2], q[3]});
        }
    }
    void choose(const std::optional<nutrition::Norm>& norm)
    {
        if (norm)
            nutrition::chooseNorm(*modul, 1, nutrition::storeNorm(*modul, *norm));
    }
    report::Document report() { return reports::TRToitevaartus(*modul, 1, kMarch).generate(); }
    // kelvo-admin opens the file itself: this process lets go of it.
    void detach()
    {
        DModul = nullptr;
        modul.reset();
        db.attachment().detach();
    }
};

nutrition::Range range(std::optional<double> from, std::optional<double> to)
{
    return {from, to};
}

// A norm that one day or the other falls outside of, figure by figure.
nutrition::Norm mixedNorm()
{
    nutrition::Norm n;
    n.name = QStringLiteral("Proovinorm");
    n.day = {{QStringLiteral("energia_kcal"), range(560, 1000)},
             {QStringLiteral("valk"), range(10, 20)},
             {QStringLiteral("rasv"), range(25, 35)},
             {QStringLiteral("kyllastunud"), range({}, 10)},
             {QStringLiteral("susivesikud"), range(45, 60)},
             {QStringLiteral("suhkrud"), range({}, 10)},
             {QStringLiteral("kiudained"), range(10, {})},
             {QStringLiteral("sool"), range({}, 3)}};
    n.mealShare = {range(20, 25), range(25, 35), range({}, {}), range({}, {})};
    return n;
}

// One that holds every day of the month.
nutrition::Norm wideNorm()
{
    nutrition::Norm n;
    n.name = QStringLiteral("Lai");
    for (const QString& indicator : nutrition::indicators())
        n.day[indicator] = range(0, 2000);
    n.mealShare = {range(0, 100), range(0, 100), range(0, 100), range(0, 100)};
    return n;
}

// "row …" / "total …" of every page, in order.
QStringList linesOf(const report::Document& doc, const QString& band)
{
    QStringList out;
    for (const report::Page& page : doc.pages)
        for (const QString& l : reporttest::bandLines(page))
            if (l.startsWith(band + u' ') || l == band)
                out << l;
    return out;
}

QStringList allTexts(const report::Document& doc)
{
    QStringList out;
    for (const report::Page& p : doc.pages)
        for (const report::PageItem& item : p.items)
            if (item.kind == report::PageItem::Kind::Text)
                out << item.text;
    return out;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestToitevaartus : public QObject {
    Q_OBJECT

private slots:
    void portionsByHand();
    void mealWithoutEaters();
    void againstTheNorm_data();
    void againstTheNorm();
    void foodstuffsLeftOut();
    void everythingCounted();
    void emptyMonth();
    void adminSavesPdfAndCsv();
};

// Monday's breakfast, per portion (two eaters):
//   energy  (370·150 + 50·515) / 100 / 2 = (555 + 257,5) / 2 = 406,25 kcal
//   protein (13·150 + 3,3·515) / 100 / 2 = (19,5 + 16,995) / 2 = 18,2475 g
//   fat     (7·150 + 2,5·515) / 100 / 2 = 11,6875; saturated (1,8 + 8,24) / 2 = 5,02
//   carbohydrate (90 + 24,72) / 2 = 57,36; sugars (1,5 + 24,72) / 2 = 13,11
//   fibre 15 / 2 = 7,5; salt (0,03 + 0,515) / 2 = 0,2725
// Lunch (three eaters, the jam counted for nothing): 1030 g milk / 3 = 171,67 kcal, protein
// 11,33, fat 8,583, saturated 5,493, carbohydrate and sugars 16,48, fibre 0, salt 0,3433.
// The day is their sum: 577,92 kcal, of which breakfast 70,3 % and lunch 29,7 %; protein 29,58 g
// is 4·29,58 / 577,92 = 20,5 % of the energy, fat 9·20,27 / 577,92 = 31,6 %, saturated 16,4 %,
// carbohydrate 51,1 %, sugars 20,5 %.
void TestToitevaartus::portionsByHand()
{
    Fixture f;
    const report::Document doc = f.report();
    const QStringList rows = linesOf(doc, QStringLiteral("row"));
    QCOMPARE(rows.value(0), QStringLiteral("row 04.03.2024|Hommikusöök|2|406|18,2|11,7|5,0|57,4|13,1|7,5|0,27|70"));
    QCOMPARE(rows.value(1),
             QStringLiteral("row 04.03.2024|Lõunasöök|3|172|11,3|8,6|5,5|16,5|16,5|0,0|0,34|30|arvestamata: Moos"));
    QCOMPARE(rows.mid(2, 2),
             (QStringList{QStringLiteral("row 04.03.2024|Päev kokku|578|29,6|20,3|10,5|73,8|29,6|7,5|0,62"),
                          QStringLiteral("row 04.03.2024|% energiast|20,5|31,6|16,4|51,1|20,5")}));
    QCOMPARE(linesOf(doc, QStringLiteral("heading")).value(0), QStringLiteral("heading Esmaspäev, 04.03.2024"));
    QCOMPARE(doc.page.paper, QSizeF(297, 210));
    QVERIFY(allTexts(doc).contains(QStringLiteral("Lasteaed Sipsik")));
    QVERIFY(allTexts(doc).contains(QStringLiteral("märts 2024")));
}

void TestToitevaartus::mealWithoutEaters()
{
    Fixture f;
    f.choose(mixedNorm());
    const QStringList rows = linesOf(f.report(), QStringLiteral("row"));
    // No figure, no share of the day, no marker: only the eaters there were and why.
    QCOMPARE(rows.value(4),
             QStringLiteral("row 05.03.2024|Hommikusöök|0|Sel päeval ei olnud sellel söögikorral sööjaid "
                            "(söögipäevad puuduvad): portsjoni toiteväärtust ei saa arvutada."));
    // Tuesday's lunch is the day's whole: 300 g oats and the eggs no mass is known for, for two.
    QCOMPARE(rows.value(5), QStringLiteral("row 05.03.2024|Lõunasöök|2|555|19,5|10,5|1,8|90,0|1,5|15,0|0,03|100|▲|"
                                           "arvestamata: Muna"));
}

void TestToitevaartus::againstTheNorm_data()
{
    QTest::addColumn<std::optional<nutrition::Norm>>("norm");
    QTest::addColumn<QStringList>("totals"); // Monday's, Tuesday's and the average day's two rows
    QTest::addColumn<QStringList>("average"); // rows of the average's part
    QTest::addColumn<QString>("heading");

    // Tuesday is its lunch: 555 kcal, protein 4·19,5 / 555 = 14,1 %, fat 9·10,5 / 555 = 17,0 %,
    // saturated 2,9 %, carbohydrate 64,9 %, sugars 1,1 %.
    // The average day: (577,92 + 555) / 2 = 566,46 kcal; protein (29,58 + 19,5) / 2 = 24,54 g,
    // 17,3 % of the energy; fat 15,39 g, 24,4 %; saturated 6,16 g, 9,8 %; carbohydrate 81,92 g,
    // 57,8 %; sugars 15,55 g, 11,0 %; fibre 11,25 g; salt 0,32 g. Monday's breakfast is all the
    // average day's breakfast: 406,25 / 2 = 203,1 kcal of it (35,9 %).
    const QStringList unmarked{
        QStringLiteral("row 04.03.2024|Päev kokku|578|29,6|20,3|10,5|73,8|29,6|7,5|0,62"),
        QStringLiteral("row 04.03.2024|% energiast|20,5|31,6|16,4|51,1|20,5"),
        QStringLiteral("row 05.03.2024|Päev kokku|555|19,5|10,5|1,8|90,0|1,5|15,0|0,03"),
        QStringLiteral("row 05.03.2024|% energiast|14,1|17,0|2,9|64,9|1,1"),
        QStringLiteral("row Keskmine päev|566|24,5|15,4|6,2|81,9|15,5|11,3|0,32"),
        QStringLiteral("row % energiast|17,3|24,4|9,8|57,8|11,0"),
    };
    const QString breakfast = QStringLiteral("row Hommikusöök|203|9,1|5,8|2,5|28,7|6,6|3,8|0,14|36|");
    QTest::newRow("no norm chosen") << std::optional<nutrition::Norm>() << unmarked
                                    << QStringList{QStringLiteral("row Norm|Norm valimata"),
                                                   breakfast + QStringLiteral("Norm valimata")}
                                    << QStringLiteral("Norm valimata: näitajaid ei ole millegagi võrrelda.");
    QTest::newRow("every day inside")
        << std::optional<nutrition::Norm>(wideNorm()) << unmarked
        << QStringList{QStringLiteral("row Norm|0–2000|0–2000 %|0–2000 %|0–2000 %|0–2000 %|0–2000 %|0–2000|0–2000"),
                       breakfast + QStringLiteral("norm 0–100 %")}
        << QStringLiteral("Norm: Lai. ▲ üle normi, ▼ alla normi.");
    // Monday: protein, saturated and sugars above their shares, fibre below; Tuesday: the
    // energy and the fat below, the carbohydrate above. The average day: fat below, sugars
    // above; its breakfast above its share.
    QTest::newRow("outside on some figures")
        << std::optional<nutrition::Norm>(mixedNorm())
        << QStringList{QStringLiteral("row 04.03.2024|Päev kokku|578|29,6|20,3|10,5|73,8|29,6|7,5|▼|0,62"),
                       QStringLiteral("row 04.03.2024|% energiast|20,5|▲|31,6|16,4|▲|51,1|20,5|▲"),
                       QStringLiteral("row 05.03.2024|Päev kokku|555|▼|19,5|10,5|1,8|90,0|1,5|15,0|0,03"),
                       QStringLiteral("row 05.03.2024|% energiast|14,1|17,0|▼|2,9|64,9|▲|1,1"),
                       QStringLiteral("row Keskmine päev|566|24,5|15,4|6,2|81,9|15,5|11,3|0,32"),
                       QStringLiteral("row % energiast|17,3|24,4|▼|9,8|57,8|11,0|▲")}
        << QStringList{QStringLiteral("row Norm|560–1000|10–20 %|25–35 %|≤ 10 %|45–60 %|≤ 10 %|≥ 10|≤ 3"),
                       breakfast + QStringLiteral("▲|norm 20–25 %")}
        << QStringLiteral("Norm: Proovinorm. ▲ üle normi, ▼ alla normi.");
}

void TestToitevaartus::againstTheNorm()
{
    QFETCH(std::optional<nutrition::Norm>, norm);
    QFETCH(QStringList, totals);
    QFETCH(QStringList, average);
    QFETCH(QString, heading);
    Fixture f;
    f.choose(norm);
    const report::Document doc = f.report();
    QVERIFY(allTexts(doc).contains(heading));
    const QStringList rows = linesOf(doc, QStringLiteral("row"));
    QStringList days;
    for (const QString& line : rows)
        if (line.contains(QStringLiteral("Päev kokku|")) || line.contains(QStringLiteral("Keskmine päev|"))
            || line.contains(QStringLiteral("% energiast|")))
            days << line;
    QCOMPARE(days, totals);
    QVERIFY(linesOf(doc, QStringLiteral("heading"))
                .contains(QStringLiteral("heading Perioodi keskmine päev: 2 päeva, kus oli portsjoneid")));
    for (const QString& line : average)
        QVERIFY2(rows.contains(line), qPrintable(line + u'\n' + rows.join(u'\n')));
    // Without a norm, or with one that every day keeps, nothing is marked.
    if (!norm || norm->name == QLatin1String("Lai"))
        for (const QString& text : allTexts(doc))
            QVERIFY2(text != reports::kAboveNorm && text != reports::kBelowNorm, qPrintable(text));
}

void TestToitevaartus::foodstuffsLeftOut()
{
    Fixture f;
    const report::Document doc = f.report();
    // The list begins a page of its own, under its own captions: the jam's grams over the month;
    // the eggs' grams are not known, so their quantity stands.
    const report::Page& last = doc.pages.back();
    // Counted are 150 + 515 + 1030 g on Monday and 100 + 206 + 300 g on Tuesday (the breakfast no
    // one ate included): 2301 g; the jam is 300 / 2601 = 11,5 % of what is known.
    QCOMPARE(
        reporttest::bodyLines(last),
        (QStringList{QStringLiteral("captions Kood|Toiduaine|Mass|g|Kogus|Põhjus"),
                     QStringLiteral("heading Toiduained, mida näitajad ei arvesta (koostis või ühiku mass puudub)"),
                     QStringLiteral("row 14|Moos|300|0,300|kg|koostis puudub"),
                     QStringLiteral("row 15|Muna|2,000|tk|ühiku mass puudub"),
                     QStringLiteral("row Arvestamata|300|11,5 % kasutatud toiduainete teadaolevast massist, "
                                    "lisaks need, mille massi ei tea"),
                     QStringLiteral("row Arvestatud|2301")}));
}

void TestToitevaartus::everythingCounted()
{
    Fixture f;
    f.db.exec(QStringLiteral("delete from myyk_d where kaup in (14, 15)"));
    const report::Document doc = f.report();
    QCOMPARE(doc.pageCount(), 1);
    QVERIFY(linesOf(doc, QStringLiteral("row"))
                .contains(QStringLiteral("row Kõigi kasutatud toiduainete koostis ja ühiku mass on teada: näitajad "
                                         "arvestavad kõike, mis kasutati.")));
}

void TestToitevaartus::emptyMonth()
{
    Fixture f;
    try {
        reports::TRToitevaartus(*f.modul, 1, QDate(2024, 4, 1));
        QFAIL("printed");
    } catch (const fb::Error& e) {
        QCOMPARE(e.message(), QStringLiteral("Toiteväärtust ei ole millest arvutada: Lasteaed Sipsik, aprill 2024: "
                                             "menüülehtedel ei ole ühtegi söögikorda."));
    }
}

void TestToitevaartus::adminSavesPdfAndCsv()
{
    Fixture f;
    f.choose(mixedNorm());
    f.detach();
    const QString pdf = f.db.dir() + QStringLiteral("/toitevaartus.pdf");
    const QString csv = f.db.dir() + QStringLiteral("/toitevaartus.csv");
    const QStringList base{QStringLiteral("report"), QStringLiteral("toitevaartus"), QStringLiteral("--institution"),
                           QStringLiteral("1"), QStringLiteral("--month")};
    const AdminRun r = runAdmin(f.db.dir(), base + QStringList{"2024-03", "--pdf", pdf, "--csv", csv});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Aruanne „Toiteväärtus“ on salvestatud: ") + pdf));
    QVERIFY(contents(pdf).startsWith("%PDF-"));

    const QStringList lines
        = QString::fromUtf8(contents(csv)).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The figures and the markers each a column of their own.
    QVERIFY2(
        lines.contains(QStringLiteral(";04.03.2024;Hommikusöök;2;;406;;18,2;;11,7;;;5,0;;57,4;;13,1;;7,5;;0,27;70;▲;")),
        qPrintable(lines.join(u'\n')));
    QVERIFY(
        lines.contains(QStringLiteral(";04.03.2024;Päev kokku;;;578;;29,6;;20,3;;;10,5;;73,8;;29,6;;7,5;▼;0,62;;;")));
    QVERIFY(lines.contains(QStringLiteral(";04.03.2024;% energiast;;;;;20,5;▲;31,6;;;16,4;▲;51,1;;20,5;▲;;;;;;")));
    QVERIFY(lines.contains(QStringLiteral(";14;Moos;;;;;300;;0,300;kg;koostis puudub;;;;;;;;;;;;")));

    // A month with no sheet: said in words, no file left.
    const QString none = f.db.dir() + QStringLiteral("/aprill.pdf");
    const AdminRun empty = runAdmin(f.db.dir(), base + QStringList{"2024-04", "--pdf", none});
    QCOMPARE(empty.code, 1);
    QCOMPARE(empty.err, QStringLiteral("Toiteväärtust ei ole millest arvutada: Lasteaed Sipsik, aprill 2024: "
                                       "menüülehtedel ei ole ühtegi söögikorda.\n"));
    QVERIFY(!QFile::exists(none));
}

QTEST_MAIN(TestToitevaartus)
#include "tst_toitevaartus.moc"

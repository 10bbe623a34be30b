// What a day's meals held, from the menu sheets: the allergens of a meal derived from its
// foodstuffs, a portion's nutrition by hand, the compositions refused, the import file's
// refusals, the dishes and the norms.

#include "data/Selection.h"
#include "data/database.h"
#include "nutrition/Nutrition.h"
#include "platform/fb/DatabaseError.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QTest>

#include <cmath>

using namespace nutrition;

namespace {

bool near(double a, double b, double eps = 1e-9)
{
    return std::abs(a - b) <= eps;
}

int bit(int allergen)
{
    return 1 << (allergen - 1);
}

// A kindergarten with rye bread (kg, gluten), milk (l, 1030 g a litre, milk), cod (kg, nothing
// known) and butter (kg, milk; no composition but its allergens).
struct Kitchen {
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    int sheet = 0;

    Kitchen()
    {
        DModul = &modul;
        if (!modul.checkSchema())
            qFatal("the schema upgrade failed");
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"));
        for (auto [id, name, unit] :
             {std::tuple{1, "Rukkileib", "kg"}, {2, "Piim", "l"}, {3, "Tursk", "kg"}, {4, "Või", "kg"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
        db.exec(QStringLiteral("insert into kaup_koostis (kaup, energia_kcal, valk, rasv, kyllastunud, susivesikud, "
                               "suhkrud, kiudained, sool, allergeenid) values (1, 200, 6, 1.5, 0.3, 38, 2, 8, 1.2, ?)"),
                {bit(1)});
        db.exec(QStringLiteral("insert into kaup_koostis (kaup, energia_kj, valk, rasv, kyllastunud, susivesikud, "
                               "suhkrud, kiudained, sool, yhiku_mass, allergeenid) "
                               "values (2, 209.2, 3.3, 2.5, 1.6, 4.8, 4.8, 0, 0.1, 1030, ?)"),
                {bit(7)});
        db.exec(QStringLiteral("insert into kaup_koostis (kaup, allergeenid) values (4, ?)"), {bit(7)});
        for (int eater = 1; eater <= 4; ++eater)
            db.exec(QStringLiteral("insert into laps (id, asutusid, nimi) values (?, 1, ?)"),
                    {eater, QStringLiteral("Sööja %1").arg(eater)});
        db.exec(QStringLiteral("set generator gen_myyk to 100"));
    }
    ~Kitchen() { DModul = nullptr; }

    // A sheet of the day: "food:breakfast,lunch,snack,dinner" each.
    int sheetOf(QDate day, const std::vector<std::pair<int, std::array<double, 4>>>& lines)
    {
        const int id = ++sheet;
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, 1, ?)"), {id, day});
        for (const auto& [food, q] : lines)
            db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) "
                                   "values (?, ?, ?, ?, ?, ?)"),
                    {id, food, q[0], q[1], q[2], q[3]});
        return id;
    }
    void eats(int eater, QDate day, const char* flags)
    {
        std::vector<QVariant> v{eater, day};
        for (int i = 0; i < 4; ++i)
            v.push_back(flags[i] == '1' ? 1 : 0);
        db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, ?, ?, ?, ?)"), v);
    }
    fb::Transaction& t() { return modul.Trans.current(); }
};

const QDate kMonday(2024, 3, 4);

} // namespace

class TestNutrition : public QObject {
    Q_OBJECT

private slots:
    void allergensOfAMealAreTheUnionOfItsFoods();
    void portionByHand();
    void aMealWithoutEatersHasNoPortion();
    void compositionsThatDoNotAddUp_data();
    void compositionsThatDoNotAddUp();
    void importFile_data();
    void importFile();
    void dishesOfASheet();
    void norms();
};

void TestNutrition::allergensOfAMealAreTheUnionOfItsFoods()
{
    Kitchen k;
    // Lunch of two sheets: bread and milk on one, butter and cod on the other; breakfast bread only.
    k.sheetOf(kMonday, {{1, {0.2, 0.5, 0, 0}}, {2, {0, 1, 0, 0}}});
    k.sheetOf(kMonday, {{4, {0, 0.05, 0, 0}}, {3, {0, 0.3, 0, 0}}});
    const std::vector<Meal> m = meals(k.t(), 1, kMonday, kMonday.addDays(7));
    QCOMPARE(int(m.size()), 2);
    QCOMPARE(m[0].meal, 0);
    QCOMPARE(m[0].allergens, bit(1));
    QVERIFY(m[0].unknownAllergens.isEmpty());
    QCOMPARE(m[1].meal, 1);
    QCOMPARE(m[1].allergens, bit(1) | bit(7));
    QCOMPARE(m[1].unknownAllergens, QStringList{QStringLiteral("Tursk")});
    QCOMPARE(allergenNumbers(m[1].allergens), QStringLiteral("1, 7"));
    QCOMPARE(allergenNames(m[1].allergens), QStringLiteral("gluteen, piim"));
    // The other institution's and the next week's sheets are not this week's.
    k.db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Kool')"));
    k.db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (900, 2, ?)"), {kMonday});
    k.db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus3) values (900, 3, 1)"));
    k.sheetOf(kMonday.addDays(7), {{3, {0, 0, 1, 0}}});
    QCOMPARE(int(meals(k.t(), 1, kMonday, kMonday.addDays(7)).size()), 2);
}

// Lunch: 0,5 kg bread and 1,5 l milk for three eaters (the fourth had no lunch).
void TestNutrition::portionByHand()
{
    Kitchen k;
    k.sheetOf(kMonday, {{1, {0, 0.5, 0, 0}}, {2, {0, 1.5, 0, 0}}});
    k.eats(1, kMonday, "0100");
    k.eats(2, kMonday, "1100");
    k.eats(3, kMonday, "0110");
    k.eats(4, kMonday, "1000");
    const std::vector<MealNutrition> n = nutrition::nutrition(k.t(), 1, kMonday, kMonday.addDays(1));
    QCOMPARE(int(n.size()), 1);
    const MealNutrition& lunch = n[0];
    QCOMPARE(lunch.meal.eaters, 3);
    QVERIFY(lunch.missing.empty());
    const double milkGrams = 1.5 * 1030;
    QVERIFY(near(lunch.gramsKnown, 500 + milkGrams));
    QVERIFY(lunch.portion.has_value());
    const Nutrients& p = *lunch.portion;
    // Milk's kcal from its kJ.
    QVERIFY(near(p[EnergyKcal], (5 * 200 + milkGrams / 100 * 209.2 / 4.184) / 3));
    QVERIFY(near(p[EnergyKj], (5 * 200 * 4.184 + milkGrams / 100 * 209.2) / 3));
    QVERIFY(near(p[Protein], (5 * 6 + milkGrams / 100 * 3.3) / 3));
    QVERIFY(near(p[Saturated], (5 * 0.3 + milkGrams / 100 * 1.6) / 3));
    QVERIFY(near(p[Salt], (5 * 1.2 + milkGrams / 100 * 0.1) / 3));
    QVERIFY(near(p[Fibre], 40.0 / 3));
    // The energy shares of a day: protein 4 kcal a gram over the day's kcal.
    QVERIFY(near(indicatorValue(QStringLiteral("valk"), p), 100 * 4 * p[Protein] / p[EnergyKcal]));
    QVERIFY(near(indicatorValue(QStringLiteral("sool"), p), p[Salt]));

    // Milk without its unit mass has no grams: listed as missing, never counted as nothing.
    k.db.exec(QStringLiteral("update kaup_koostis set yhiku_mass = null where kaup = 2"));
    k.sheetOf(kMonday, {{3, {0, 0.25, 0, 0}}});
    const MealNutrition again = nutrition::nutrition(k.t(), 1, kMonday, kMonday.addDays(1)).front();
    QCOMPARE(int(again.missing.size()), 2);
    QCOMPARE(again.missing[0].name, QStringLiteral("Piim"));
    QVERIFY(!again.missing[0].grams);
    QCOMPARE(again.missing[1].name, QStringLiteral("Tursk"));
    QVERIFY(near(again.missing[1].grams.value_or(0), 250));
    QVERIFY(near(again.gramsKnown, 500));
}

void TestNutrition::aMealWithoutEatersHasNoPortion()
{
    Kitchen k;
    k.sheetOf(kMonday, {{1, {0, 0, 0.4, 0}}});
    k.eats(1, kMonday, "1100"); // no snack for anyone
    const MealNutrition n = nutrition::nutrition(k.t(), 1, kMonday, kMonday.addDays(1)).front();
    QCOMPARE(n.meal.meal, 2);
    QCOMPARE(n.meal.eaters, 0);
    QVERIFY(!n.portion);
    QVERIFY(n.noPortion.contains(QStringLiteral("sööjaid")));
    QVERIFY(near(n.whole[EnergyKcal], 4 * 200));
}

void TestNutrition::compositionsThatDoNotAddUp_data()
{
    QTest::addColumn<QString>("values"); // kj kcal protein fat saturated carbohydrate sugars fibre salt mass
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("refusal"); // empty: it adds up

    QTest::newRow("rye bread") << "- 200 6 1.5 0.3 38 2 8 1.2 -"
                               << "kg"
                               << "";
    QTest::newRow("milk with its mass") << "209.2 50 3.3 2.5 1.6 4.8 4.8 0 0.1 1030"
                                        << "l"
                                        << "";
    QTest::newRow("nothing but allergens") << "- - - - - - - - - -"
                                           << "kg"
                                           << "";
    QTest::newRow("over 100 g") << "- 900 30 60 10 20 1 0 0 -"
                                << "kg"
                                << "kokku 110,0 g";
    QTest::newRow("saturated over fat") << "- 130 3 2 3 20 1 0 0 -"
                                        << "kg"
                                        << "Küllastunud rasvhappeid (3,0 g)";
    QTest::newRow("sugars over carbohydrate") << "- 100 0 0 0 20 25 0 0 -"
                                              << "kg"
                                              << "Suhkruid (25,0 g)";
    QTest::newRow("energy far from its parts") << "- 500 6 1.5 0.3 38 2 8 1.2 -"
                                               << "kg"
                                               << "kaugel koostisosade";
    QTest::newRow("kJ and kcal apart") << "500 200 6 1.5 0.3 38 2 8 1.2 -"
                                       << "kg"
                                       << "ei sobi kokku";
    QTest::newRow("a litre without its mass") << "- 50 3.3 2.5 1.6 4.8 4.8 0 0.1 -"
                                              << "l"
                                              << "ühe l mass";
    QTest::newRow("a piece without its mass") << "- 140 12 10 3 1 1 0 0.4 -"
                                              << "tk"
                                              << "ühe tk mass";
}

void TestNutrition::compositionsThatDoNotAddUp()
{
    QFETCH(QString, values);
    QFETCH(QString, unit);
    QFETCH(QString, refusal);
    Composition c;
    const QStringList v = values.split(u' ');
    for (int n = 0; n < NutrientCount; ++n)
        if (v[n] != QLatin1String("-"))
            c.per100g[size_t(n)] = v[n].toDouble();
    if (v[9] != QLatin1String("-"))
        c.unitMass = v[9].toDouble();
    c.allergens = 0;
    const QStringList why = check(c, unit);
    if (refusal.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why.join(u'\n')));
    else
        QVERIFY2(why.size() == 1 && why[0].contains(refusal), qPrintable(why.join(u'\n')));

    // Through the program: refused in the same words, nothing stored.
    Kitchen k;
    k.db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (9, 'Proov', ?)"), {unit});
    c.foodstuff = 9;
    if (refusal.isEmpty()) {
        store(k.modul, c);
        QCOMPARE(composition(k.modul, 9).per100g, c.per100g);
    } else {
        QVERIFY_THROWS_EXCEPTION(fb::Error, store(k.modul, c));
        QCOMPARE(k.db.scalar(QStringLiteral("select count(*) from kaup_koostis where kaup = 9")).toInt(), 0);
    }
}

void TestNutrition::importFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("after"); // "code:kcal:protein:mass:allergens" of 3 after a good import

    QTest::newRow("a subset in another order") << QByteArray("\xEF\xBB\xBF"
                                                             "kood;allergeenid;valk;energia_kcal\r\n3;kala;17,8;82\r\n")
                                               << QStringList{} << "3:82:17.8:-:8";
    QTest::newRow("letters or not, empty cells keep")
        << QByteArray("kood;allergeenid;yhiku_mass;energia_kcal\n2;piim;1030;\n3;Kala, SEESAM;;90\n4;-;;\n")
        << QStringList{} << "3:90:-:-:1032";
    QTest::newRow("a semicolon inside quotes")
        << QByteArray("kood;allergeenid;valk\n3;\"kala; seesam\";\"17,8\"\n") << QStringList{} << "3:-:17.8:-:1032";
    QTest::newRow("Windows-1252") << QByteArray("kood;allergeenid\n3;p\xe4hklid\n") << QStringList{} << "3:-:-:-:128";
    QTest::newRow("every fault with its line")
        << QByteArray("kood;energia_kcal;kyllastunud;rasv;allergeenid\n99;1;;;\n3;abc;;;\n3;1;;;\n1;;5;1;\n"
                      "3;;;;kala,tomat\n")
        << QStringList{QStringLiteral("Rida 2: toiduainet koodiga 99 ei ole."),
                       QStringLiteral("Rida 3: veerus „energia_kcal“ on „abc“, mis ei ole mittenegatiivne arv."),
                       QStringLiteral("Rida 4: toiduaine 3 on juba real 3."),
                       QStringLiteral(
                           "Rida 5 (1 Rukkileib): Küllastunud rasvhappeid (5,0 g) on rohkem kui rasvu (1,0 g)."),
                       QStringLiteral("Rida 6: toiduaine 3 on juba real 3.")}
        << "";
    QTest::newRow("unknown column and allergen")
        << QByteArray("kood;energia;allergeenid\n3;1;tomat\n")
        << QStringList{QStringLiteral("Rida 1: tundmatu veerg „energia“.")} << "";
    QTest::newRow("unknown allergen")
        << QByteArray("kood;allergeenid\n3;kala,tomat\n")
        << QStringList{QStringLiteral("Rida 2: tundmatu allergeen „tomat“ (tuntud: gluteen, koorikloomad, muna, kala, "
                                      "maapähkel, soja, piim, pähklid, seller, sinep, seesam, sulfitid, lupiin, "
                                      "molluskid).")}
        << "";
    QTest::newRow("a litre without its mass")
        << QByteArray("kood;yhiku_mass;energia_kcal\n3;;80\n2;0;50\n")
        << QStringList{QStringLiteral("Rida 3: veerus „yhiku_mass“ on „0“, mis ei ole nullist suurem arv.")} << "";
    QTest::newRow("no code first") << QByteArray("energia_kcal;kood\n80;3\n")
                                   << QStringList{QStringLiteral("Rida 1: esimene veerg peab olema „kood“.")} << "";
}

void TestNutrition::importFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, errors);
    QFETCH(QString, after);
    Kitchen k;
    const auto stored = [&k] {
        return k.db.rows(QStringLiteral("select kaup, energia_kcal, valk, yhiku_mass, allergeenid from kaup_koostis "
                                        "order by kaup"));
    };
    const auto before = stored();
    QCOMPARE(importCsv(k.modul, file, true).errors, errors);
    QCOMPARE(stored(), before); // a dry run keeps nothing
    const ImportOutcome out = importCsv(k.modul, file);
    QCOMPARE(out.errors, errors);
    if (!errors.isEmpty()) {
        QCOMPARE(stored(), before);
        return;
    }
    QVERIFY(out.stored > 0);
    const Composition c = composition(k.modul, 3);
    const auto text = [](const std::optional<double>& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    QCOMPARE(QStringLiteral("3:%1:%2:%3:%4")
                 .arg(text(c.per100g[EnergyKcal]), text(c.per100g[Protein]), text(c.unitMass),
                      c.allergens ? QString::number(*c.allergens) : QStringLiteral("-")),
             after);
    // What a file leaves empty stays: milk's composition is whole after the second row.
    QVERIFY(near(composition(k.modul, 2).per100g[EnergyKj].value_or(0), 209.2));
}

void TestNutrition::dishesOfASheet()
{
    Kitchen k;
    const int sheet = k.sheetOf(kMonday, {{1, {0.1, 0.2, 0, 0}}});
    storeDishes(k.modul, sheet,
                {QStringLiteral("Kaerahelbepuder moosiga"), QStringLiteral("Hernesupp, rukkileib"), {}, {}});
    QCOMPARE(dishes(k.t(), sheet)[1], QStringLiteral("Hernesupp, rukkileib"));
    const Meal lunch = meals(k.t(), 1, kMonday, kMonday.addDays(1))[1];
    QCOMPARE(lunch.dishes, QStringList{QStringLiteral("Hernesupp, rukkileib")});
    // Emptied, it goes; a name too long or one the database cannot hold is refused whole.
    storeDishes(k.modul, sheet, {QStringLiteral("Õunapannkoogid"), {}, {}, {}});
    QCOMPARE(k.db.scalar(QStringLiteral("select count(*) from myyk_roog")).toInt(), 1);
    QVERIFY_THROWS_EXCEPTION(fb::Error, storeDishes(k.modul, sheet, {QString(kDishLength + 1, u'a'), {}, {}, {}}));
    QVERIFY_THROWS_EXCEPTION(fb::Error, storeDishes(k.modul, sheet, {QStringLiteral("Борщ"), {}, {}, {}}));
    QCOMPARE(dishes(k.t(), sheet)[0], QStringLiteral("Õunapannkoogid"));
    // The sheet's deletion takes its dishes.
    k.db.exec(QStringLiteral("delete from myyk_d where master = ?"), {sheet});
    k.db.exec(QStringLiteral("delete from myyk_m where id = ?"), {sheet});
    QCOMPARE(k.db.scalar(QStringLiteral("select count(*) from myyk_roog")).toInt(), 0);
}

void TestNutrition::norms()
{
    Kitchen k;
    Norm n;
    n.name = QStringLiteral("Proovinorm");
    n.day[QStringLiteral("energia_kcal")] = {1000.0, 1400.0};
    n.day[QStringLiteral("sool")] = {std::nullopt, 3.0};
    n.mealShare[1] = {30.0, 35.0};
    const int id = storeNorm(k.modul, n);
    chooseNorm(k.modul, 1, id);
    const std::optional<Norm> chosen = normOf(k.t(), 1);
    QVERIFY(chosen);
    QCOMPARE(chosen->name, n.name);
    QVERIFY(chosen->day.at(QStringLiteral("energia_kcal")).contains(1000));
    QVERIFY(!chosen->day.at(QStringLiteral("energia_kcal")).contains(1401));
    QVERIFY(chosen->day.at(QStringLiteral("sool")).contains(0));
    QVERIFY(chosen->day.at(QStringLiteral("valk")).empty());
    QVERIFY(near(chosen->mealShare[1].to.value_or(0), 35));

    Norm reversed = *chosen;
    reversed.day[QStringLiteral("sool")] = {4.0, 3.0};
    QVERIFY_THROWS_EXCEPTION(fb::Error, storeNorm(k.modul, reversed));
    Norm twin = n;
    QVERIFY_THROWS_EXCEPTION(fb::Error, storeNorm(k.modul, twin)); // the name is taken
    QVERIFY(near(normOf(k.t(), 1)->day.at(QStringLiteral("sool")).to.value_or(0), 3));
    chooseNorm(k.modul, 1, std::nullopt);
    QVERIFY(!normOf(k.t(), 1));
}

QTEST_MAIN(TestNutrition)
#include "tst_nutrition.moc"

// The sample database's foodstuffs and menus: every composition one the program would store, the
// allergens given, the meals named, a lunch of believable energy; and kelvo-admin createdb --demo
// making all of it.

#include "data/DemoData.h"
#include "data/database.h"
#include "nutrition/Nutrition.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/TestDatabase.h"

#include <QTest>

#include <set>

namespace {

const QDate kToday(2024, 3, 15);

// The demo's breads are recipes in the composition table it takes its figures from: they carry
// their allergens only.
const std::set<QString> kWithoutComposition = {QStringLiteral("Rukkileib"), QStringLiteral("Sai")};

} // namespace

class TestDemoData : public QObject {
    Q_OBJECT

private slots:
    void compositionsTheProgramWouldStore();
    void everyMealNamed();
    void lunchOfBelievableEnergy();
    void createdbFillsThemToo();
};

void TestDemoData::compositionsTheProgramWouldStore()
{
    TestDatabase db;
    {
        TDModul modul;
        QVERIFY(modul.checkSchema());
    }
    demo::fill(db.attachment(), kToday);
    fb::Transaction t(db.attachment());
    const std::map<int, nutrition::Composition> stored = nutrition::compositions(t);
    const auto foods = db.rows(QStringLiteral("select id, nimi, yhik from kaup order by id"));
    QVERIFY(foods.size() >= 25);
    for (const auto& f : foods) {
        const int id = f[0].toInt();
        const QString name = f[1].toString().trimmed();
        const QString unit = f[2].toString().trimmed();
        auto it = stored.find(id);
        QVERIFY2(it != stored.end(), qPrintable(name));
        const nutrition::Composition& c = it->second;
        QVERIFY2(c.allergens.has_value(), qPrintable(name));
        QVERIFY2(c.hasEnergy() == (kWithoutComposition.count(name) == 0), qPrintable(name));
        QCOMPARE(nutrition::check(c, unit), QStringList());
        if (nutrition::needsUnitMass(unit) && c.hasEnergy())
            QVERIFY2(c.unitMass && *c.unitMass > 0, qPrintable(name));
    }
    // The allergens a parent looks for on the notice board.
    const auto allergensOf = [&](int id) { return nutrition::allergenNames(*stored.at(id).allergens); };
    QCOMPARE(allergensOf(101), QStringLiteral("piim"));
    QCOMPARE(allergensOf(107), QStringLiteral("muna"));
    QCOMPARE(allergensOf(301), QStringLiteral("gluteen"));
    QCOMPARE(allergensOf(403), QStringLiteral("kala"));
    QCOMPARE(allergensOf(201), QString());
}

void TestDemoData::everyMealNamed()
{
    TestDatabase db;
    {
        TDModul modul;
        QVERIFY(modul.checkSchema());
    }
    demo::fill(db.attachment(), kToday);
    // A meal with quantities on a sheet has its dish; a meal the sheet does not serve has none.
    const auto sheets
        = db.rows(QStringLiteral("select m.id, (select sum(kogus1) from myyk_d d where d.master = m.id), "
                                 "(select sum(kogus2) from myyk_d d where d.master = m.id), (select sum(kogus3) from "
                                 "myyk_d d where d.master = m.id), "
                                 "(select sum(kogus4) from myyk_d d where d.master = m.id) from myyk_m m"));
    QVERIFY(sheets.size() > 40);
    fb::Transaction t(db.attachment());
    std::set<QString> names;
    for (const auto& s : sheets) {
        const std::array<QString, nutrition::kMeals> dishes = nutrition::dishes(t, s[0].toInt());
        for (int meal = 0; meal < nutrition::kMeals; ++meal) {
            const bool served = s[size_t(1 + meal)].toDouble() > 0;
            QVERIFY2(served != dishes[size_t(meal)].isEmpty(), qPrintable(QString::number(s[0].toInt())));
            if (served)
                names.insert(dishes[size_t(meal)]);
        }
    }
    QVERIFY(names.count(QStringLiteral("Kaerahelbepuder võiga, tee")));
    QVERIFY(names.count(QStringLiteral("Hakklihakaste kartulitega, õunamahl")));
}

void TestDemoData::lunchOfBelievableEnergy()
{
    TestDatabase db;
    {
        TDModul modul;
        QVERIFY(modul.checkSchema());
    }
    demo::fill(db.attachment(), kToday);
    // The sample lunches are cooked for every eater of the institution: the whole divided by them
    // is a child's plate. Litres, pieces and packs must have become grams for it to be one.
    fb::Transaction t(db.attachment());
    for (int institution : {1, 2}) {
        const int eaters
            = db.scalar(QStringLiteral("select count(*) from laps where asutusid = ?"), {institution}).toInt();
        QVERIFY(eaters > 0);
        int lunches = 0;
        for (const nutrition::MealNutrition& n :
             nutrition::nutrition(t, institution, QDate(2024, 3, 1), QDate(2024, 3, 8))) {
            for (const nutrition::FoodUse& use : n.missing)
                QVERIFY2(kWithoutComposition.count(use.name), qPrintable(use.name));
            if (n.meal.meal != 1)
                continue;
            ++lunches;
            const double kcal = n.whole[nutrition::EnergyKcal] / eaters;
            QVERIFY2(kcal > 150 && kcal < 800, qPrintable(QString::number(kcal)));
        }
        QCOMPARE(lunches, 5);
    }
}

void TestDemoData::createdbFillsThemToo()
{
    TestDatabase db; // for its directory
    const QString path = db.dir() + QStringLiteral("/naidis.gdb");
    const AdminRun r = runAdmin(db.dir(), {QStringLiteral("createdb"), QStringLiteral("--demo"), path});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    fb::Attachment a = fb::Attachment::attach(TestDatabase::connectionName(path));
    fb::Transaction t(a);
    const auto count = [&](const char* sql) {
        fb::Statement st(t, QString::fromLatin1(sql));
        fb::Cursor c = st.open(t);
        return c.next() ? c.value(0).toInt() : -1;
    };
    QVERIFY(count("select count(*) from kaup") > 0);
    QCOMPARE(count("select count(*) from kaup k where not exists (select 1 from kaup_koostis c where c.kaup = k.id)"),
             0);
    QCOMPARE(count("select count(*) from myyk_m m where not exists (select 1 from myyk_roog r where r.master = m.id)"),
             0);
    // Each institution is held to a norm: the kindergarten to 4–7 years, the school to 7–10.
    QCOMPARE(count("select count(*) from asutus a join asutus_norm n on n.asutusid = a.id "
                   "where n.norm = iif(a.soogid containing 'O', 2, 3)"),
             count("select count(*) from asutus"));
}

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"

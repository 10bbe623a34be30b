// What was served and what it held, on the large month (1,000 eaters, 400 foodstuffs; February and
// March each with 8 purchase documents of 25 lines and a menu sheet of 150 lines every weekday,
// eating days on March's weekdays), every foodstuff given a composition, allergens and, for those
// counted in litres or pieces, the mass of one, and every sheet's breakfast, lunch and snack a
// dish name. On it: the nutrition of March's 63 meals (target 1 s), the meals of one week (target
// 1 s), and the two reports laid out, Toiteväärtus for March and Menüü for that week (target 1 s
// each). The figures are checked against the sheets' quantities summed by the engine.
//
//   QT_QPA_PLATFORM=offscreen bench_nutrition [--runs N]
//   (best of N runs each; 3.) Exits 1 when a target is missed or a step gave other figures than
//   it should.
//
// The database has forced writes on, as the users' databases have.

#include "bench/BenchDatabase.h"
#include "bench/BenchLargeMonth.h"
#include "bench/BenchTimer.h"
#include "bench/BenchVerdict.h"
#include "data/Schema.h"
#include "data/Selection.h"
#include "data/database.h"
#include "nutrition/Nutrition.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/messages/Messages.h"
#include "platform/report/PageModel.h"
#include "reports/Menyy.h"
#include "reports/Toitevaartus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kFoods = 400;
constexpr int kEaters = 1000;
constexpr int kMealsServed = 3; // breakfast, lunch and snack on every sheet
const QDate kMarch = kLargeMarch;
const QDate kWeek(2024, 3, 4); // a Monday: March's second week, all five days in the month

QString pages(int n)
{
    return n == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(n);
}

// Every tenth foodstuff is counted in litres and every tenth in pieces, so that the unit masses
// are used as often as the grams of a kilogram.
QString unitOf(int food)
{
    return food % 10 == 0 ? QStringLiteral("l") : food % 10 == 5 ? QStringLiteral("tk") : QStringLiteral("kg");
}

// A composition that adds up (nutrition::check): milk for the litres, an egg for the pieces, and
// for the rest figures spread over the foodstuffs with the energy made of its parts.
nutrition::Composition compositionOf(int food)
{
    nutrition::Composition c;
    c.foodstuff = food;
    auto set = [&c](nutrition::Nutrient n, double v) { c.per100g[size_t(n)] = v; };
    double protein = 0, fat = 0, saturated = 0, carbohydrate = 0, sugars = 0, fibre = 0, salt = 0;
    if (food % 10 == 0) {
        protein = 3.3, fat = 2.5, saturated = 1.6, carbohydrate = 4.7, sugars = 4.7, salt = 0.1;
        c.unitMass = 1030;
    } else if (food % 10 == 5) {
        protein = 12.5, fat = 9.7, saturated = 2.8, carbohydrate = 0.4, sugars = 0.4, salt = 0.35;
        c.unitMass = 55;
    } else {
        protein = 1 + food % 20;
        fat = food % 13;
        saturated = fat * 0.4;
        carbohydrate = (food * 7) % 60;
        sugars = carbohydrate * 0.2;
        fibre = (food % 5) * 0.8;
        salt = (food % 4) * 0.3;
    }
    const double kcal = 4 * protein + 9 * fat + 4 * carbohydrate + 2 * fibre;
    set(nutrition::EnergyKcal, kcal);
    set(nutrition::EnergyKj, std::round(kcal * 4.184));
    set(nutrition::Protein, protein);
    set(nutrition::Fat, fat);
    set(nutrition::Saturated, saturated);
    set(nutrition::Carbohydrate, carbohydrate);
    set(nutrition::Sugars, sugars);
    set(nutrition::Fibre, fibre);
    set(nutrition::Salt, salt);
    // A third contain none of the fourteen, the others one or two of them.
    c.allergens = food % 3 == 0 ? 0 : (1 << (food % 14)) | (food % 3 == 2 ? 1 << 6 : 0);
    return c;
}

// Kindergarten dishes; the long one is printed over more than one line of the menu.
const QStringList kBreakfasts = {QStringLiteral("Kaerahelbepuder moosiga"), QStringLiteral("Mannapuder piimaga"),
                                 QStringLiteral("Tatrapuder võiga, piim"), QStringLiteral("Riisipiimasupp, leib"),
                                 QStringLiteral("Omlett, juustuvõileib ja kakao")};
const QStringList kLunches
    = {QStringLiteral("Hakklihakaste kartulitega"),
       QStringLiteral("Kanapasta, värske kurgi ja porgandi salat"),
       QStringLiteral("Seljanka hapukoorega, leib"),
       QStringLiteral("Kalapallid kartulipudru, peedisalati ja hapukoorekastmega, rukkileib ja jõhvikajook"),
       QStringLiteral("Köögiviljasupp, leib"),
       QStringLiteral("Ahjukala riisiga"),
       QStringLiteral("Plov, kapsasalat"),
       QStringLiteral("Hernesupp, leib")};
const QStringList kSnacks
    = {QStringLiteral("Kohupiimavaht, õun"), QStringLiteral("Kefiir, saiake"), QStringLiteral("Pannkoogid moosiga"),
       QStringLiteral("Jogurt, banaan"), QStringLiteral("Leib juustuga, tee")};

QString dishOf(int sheet, int meal)
{
    const QStringList& names = meal == 0 ? kBreakfasts : meal == 1 ? kLunches : kSnacks;
    return names[sheet % names.size()];
}

// The large month (without bench_stock's other foodstuffs and opening balance); then the compositions,
// the dish names of every sheet and the institution's norm, which the upgrade's tables hold.
void makeMonth(const QString& path, const QString& ini)
{
    LargeMonth m;
    m.foods = kFoods;
    m.moving = kFoods;
    m.eaters = kEaters;
    m.unit = unitOf;
    const std::vector<int> sheets = makeLargeMonth(path, ini, m);

    fb::Attachment att = fb::Attachment::attach(path);
    Batch b(att);
    for (int f = 1; f <= kFoods; ++f) {
        const nutrition::Composition c = compositionOf(f);
        const QStringList faults = nutrition::check(c, unitOf(f));
        if (!faults.isEmpty())
            wrong(QStringLiteral("foodstuff %1's composition: %2").arg(f).arg(faults.join(u' ')));
        auto v = [&c](nutrition::Nutrient n) { return *c.per100g[size_t(n)]; };
        b.run(QStringLiteral("insert into kaup_koostis (kaup, energia_kj, energia_kcal, valk, rasv, kyllastunud, "
                             "susivesikud, suhkrud, kiudained, sool, yhiku_mass, allergeenid) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {f, v(nutrition::EnergyKj), v(nutrition::EnergyKcal), v(nutrition::Protein), v(nutrition::Fat),
               v(nutrition::Saturated), v(nutrition::Carbohydrate), v(nutrition::Sugars), v(nutrition::Fibre),
               v(nutrition::Salt), c.unitMass ? QVariant(*c.unitMass) : QVariant(), *c.allergens});
    }
    for (int sheet : sheets)
        for (int meal = 0; meal < kMealsServed; ++meal)
            b.run(QStringLiteral("insert into myyk_roog (master, sook, nimi) values (?, ?, ?)"),
                  {sheet, meal + 1, dishOf(sheet, meal)});
    // "Lasteaed 4–7 a", one of the norms the upgrade made.
    b.run(QStringLiteral("insert into asutus_norm (asutusid, norm) values (1, 2)"), {});
    b.commit();
    att.detach();
}

// The energy of March's three meals as the engine sums the sheets' quantities, in kcal.
double engineKcal(const QString& path)
{
    fb::Attachment a = fb::Attachment::attach(path);
    fb::Transaction tra(a);
    fb::Statement st(tra, QStringLiteral("select sum((d.kogus1 + d.kogus2 + d.kogus3) * iif(k.yhik = 'kg', 1000, "
                                         "c.yhiku_mass) * c.energia_kcal / 100) from myyk_d d "
                                         "join myyk_m m on m.id = d.master join kaup k on k.id = d.kaup "
                                         "join kaup_koostis c on c.kaup = d.kaup "
                                         "where m.asutusid = 1 and m.kuup >= ? and m.kuup < ?"));
    st.setParam(0, kMarch);
    st.setParam(1, kMarch.addMonths(1));
    fb::Cursor c = st.open(tra);
    c.next();
    const double v = c.value(0).toDouble();
    c.close();
    tra.commit();
    return v;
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
    const QString path = dir.filePath(QStringLiteral("kelvo.gdb"));
    const QString ini = dir.filePath(QStringLiteral("kelvo.ini"));
    makeMonth(path, ini);
    const double expectedKcal = engineKcal(path);
    const int days = int(weekdays(kMarch).size());

    TDModul modul(ini);
    DModul = &modul;
    if (!modul.checkSchema())
        qFatal("the schema upgrade failed");
    confirmSelection(modul, 1, QStringLiteral("Lasteaed"), kMarch.month(), kMarch.year());
    fb::Transaction& t = modul.Trans.current();

    try {
        out << QStringLiteral("1. Nutrition of March: %1 menu sheets of 150 lines, %2 eaters, %3 foodstuffs with a "
                              "composition;\n   best of %4 runs, forced writes on\n")
                   .arg(days)
                   .arg(count(kEaters))
                   .arg(kFoods)
                   .arg(runs);
        out.flush();
        std::vector<nutrition::MealNutrition> month;
        QElapsedTimer first;
        first.start();
        month = nutrition::nutrition(t, 1, kMarch, kMarch.addMonths(1));
        const double firstMs = first.nsecsElapsed() / 1e6;
        const double monthMs = bestOf(runs, [&] { month = nutrition::nutrition(t, 1, kMarch, kMarch.addMonths(1)); });
        double kcal = 0;
        int portions = 0, missing = 0;
        for (const nutrition::MealNutrition& m : month) {
            kcal += m.whole[nutrition::EnergyKcal];
            portions += m.portion && m.meal.eaters == kEaters ? 1 : 0;
            missing += int(m.missing.size());
        }
        if (month.size() != size_t(days * kMealsServed) || portions != int(month.size()) || missing != 0)
            wrong(QStringLiteral("%1 meals, %2 of them with a portion of %3 eaters, %4 foodstuffs left out")
                      .arg(month.size())
                      .arg(portions)
                      .arg(kEaters)
                      .arg(missing));
        if (expectedKcal <= 0 || std::abs(kcal - expectedKcal) > 1e-6 * expectedKcal)
            wrong(QStringLiteral("the meals hold %1 kcal, the sheets %2")
                      .arg(kcal, 0, 'f', 3)
                      .arg(expectedKcal, 0, 'f', 3));
        line(QStringLiteral("nutrition::nutrition, %1 meals:").arg(month.size()), monthMs,
             QStringLiteral("target < 1000 ms: %1; first %2 ms").arg(verdict(monthMs < 1000)).arg(firstMs, 0, 'f', 1));

        std::vector<nutrition::Meal> week;
        const double weekMs = bestOf(runs, [&] { week = nutrition::meals(t, 1, kWeek, kWeek.addDays(7)); });
        int named = 0, marked = 0;
        for (const nutrition::Meal& m : week) {
            named += m.dishes.size() == 1 && !m.dishes.front().isEmpty() ? 1 : 0;
            marked += m.allergens != 0 && m.unknownAllergens.isEmpty() ? 1 : 0;
        }
        if (week.size() != size_t(5 * kMealsServed) || named != int(week.size()) || marked != int(week.size()))
            wrong(QStringLiteral("the week has %1 meals, %2 named, %3 with their allergens")
                      .arg(week.size())
                      .arg(named)
                      .arg(marked));
        line(QStringLiteral("nutrition::meals, week of %1, %2 meals:")
                 .arg(kWeek.toString(QStringLiteral("dd.MM.")))
                 .arg(week.size()),
             weekMs, QStringLiteral("target < 1000 ms: %1").arg(verdict(weekMs < 1000)));

        out << QStringLiteral("2. The reports read and laid out; best of %1 runs\n").arg(runs);
        out.flush();
        report::Document toitevaartus;
        const double nutritionReportMs = bestOf(runs, [&] {
            reports::TRToitevaartus report(modul, 1, kMarch);
            toitevaartus = report.generate();
        });
        if (toitevaartus.pageCount() < 1)
            wrong(QStringLiteral("Toiteväärtus has no pages"));
        line(QStringLiteral("Toiteväärtus, March, %1:").arg(pages(toitevaartus.pageCount())), nutritionReportMs,
             QStringLiteral("target < 1000 ms: %1").arg(verdict(nutritionReportMs < 1000)));

        std::shared_ptr<const report::Document> menu;
        const double menuMs = bestOf(runs, [&] { menu = reports::weekMenu(modul, 1, kWeek); });
        if (!menu || menu->pageCount() < 1)
            wrong(QStringLiteral("Menüü has no pages"));
        line(QStringLiteral("Menüü, week of %1, %2:")
                 .arg(kWeek.toString(QStringLiteral("dd.MM.")))
                 .arg(pages(menu ? menu->pageCount() : 0)),
             menuMs, QStringLiteral("target < 1000 ms: %1").arg(verdict(menuMs < 1000)));
    } catch (const fb::Error& e) {
        wrong(QStringLiteral("refused: %1").arg(QString::fromUtf8(e.what())));
    }
    DModul = nullptr;
    out.flush();
    return benchFailed ? 1 : 0;
}

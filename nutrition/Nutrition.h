#pragma once
// What the children were served and what it held, from the menu sheets the kitchen keeps: the
// allergens and composition of each foodstuff, the names of the dishes of a sheet's meals, the
// allergens of a day's meal derived from the foodstuffs it used, and the nutrition of one portion
// (the meal's grams over the eaters who had it that day) against an institution's norms.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <vector>

class TDModul;

namespace fb {
class Transaction;
}

namespace nutrition {

// ---- Allergens: the fourteen of the EU food information rules, numbered as printed.

struct Allergen {
    int number = 0; // 1…14
    QString shortName; // "gluteen", as in the import file and the CSV of the menu
    QString name; // "gluteeni sisaldavad teraviljad"
};
const std::vector<Allergen>& allergens();
// A short name in any case, with or without the Estonian letters ("pähklid", "pahklid").
std::optional<int> allergenNumber(const QString& shortName);
// The bits of a set (bit n − 1 for allergen n) as "1, 7" and as "gluteen, piim".
QString allergenNumbers(int mask);
QString allergenNames(int mask);
// "gluteen, piim" (commas or semicolons between); "-" or "puuduvad" is none. Names not known are
// returned as they were written.
struct ParsedAllergens {
    int mask = 0;
    QStringList unknown;
};
ParsedAllergens parseAllergens(const QString& text);

// ---- Composition per 100 g of the edible part

enum Nutrient { EnergyKj, EnergyKcal, Protein, Fat, Saturated, Carbohydrate, Sugars, Fibre, Salt, NutrientCount };
// "energia_kj", … as the import file's header and the table's columns name them.
QString columnName(Nutrient n);
// "Energia, kJ", "Valk, g", …
QString label(Nutrient n);

struct Composition {
    int foodstuff = 0;
    std::array<std::optional<double>, NutrientCount> per100g{};
    std::optional<double> unitMass; // g of one l or tk
    std::optional<int> allergens; // the set; nullopt while not known

    // Whether the figures of a portion can use it: its energy is given (in kJ or kcal).
    bool hasEnergy() const;
    // The value, kJ and kcal each from the other when only one is given; nullopt when not given.
    std::optional<double> value(Nutrient n) const;
};

// The grams of one of the foodstuff's units: kg 1000, g 1, anything else (l, tk) its unit mass;
// nullopt when that is not given.
std::optional<double> gramsPerUnit(const QString& unit, std::optional<double> unitMass);
bool needsUnitMass(const QString& unit);

// Why a composition cannot be stored, a sentence each (empty when it adds up): protein, fat,
// carbohydrate, fibre and salt over 100 g; saturated fat over fat; sugars over carbohydrate; an
// energy far from the sum of its parts (4 kcal a gram of protein and carbohydrate, 9 of fat, 2 of
// fibre) or kJ and kcal that do not match; a foodstuff counted in litres or pieces without the
// mass of one unit.
QStringList check(const Composition& c, const QString& unit);

// Every stored composition, by foodstuff.
std::map<int, Composition> compositions(fb::Transaction& t);
// The foodstuff's; a composition with nothing given when none is stored.
Composition composition(TDModul& modul, int foodstuff);
// Stores it in a unit of work of its own after check() with the foodstuff's unit; a refusal
// throws fb::Error with its sentences. One with nothing given removes the stored one.
void store(TDModul& modul, const Composition& c);

// kelvo-admin foodstuffs --import: a header line "kood;…" with any of the columns after "kood"
// (columnName, "yhiku_mass", "allergeenid") in any order, semicolons, a decimal comma or point,
// UTF-8 or Windows-1252. An empty cell keeps what is stored. Unknown codes, column names and
// allergens, bad numbers, a code twice and compositions that do not add up (check) are listed with
// their line numbers, and then nothing is stored; otherwise all rows are, in one unit of work.
struct ImportOutcome {
    int stored = 0;
    QStringList errors;
};
ImportOutcome importCsv(TDModul& modul, const QByteArray& content, bool dryRun = false);

// ---- The dishes of a menu sheet's meals (0 breakfast, 1 lunch, 2 afternoon snack, 3 dinner)

constexpr int kMeals = 4;
// "Hommikusöök", "Lõunasöök", "Oode", "Õhtusöök"
QString mealName(int meal);
constexpr int kDishLength = 120;
std::array<QString, kMeals> dishes(fb::Transaction& t, int sheetId);
// In a unit of work of its own; an empty name removes the meal's. A name too long or with a
// character the database does not hold is refused in words (fb::Error).
void storeDishes(TDModul& modul, int sheetId, const std::array<QString, kMeals>& names);

// ---- A day's meals as served

struct FoodUse {
    int foodstuff = 0;
    QString name;
    QString unit;
    double quantity = 0; // in the foodstuff's unit, all the day's sheets together
    std::optional<double> grams; // nullopt when its unit has no mass given
};

struct Meal {
    QDate day;
    int meal = 0;
    QStringList dishes; // as typed on the day's sheets, in the sheets' order
    std::vector<FoodUse> foods; // with a quantity above 0, by foodstuff
    int allergens = 0; // of the foods whose allergens are known
    QStringList unknownAllergens; // the foods whose allergens nobody has given, by name
    int eaters = 0; // who had the meal that day (their eating days)
};

// Every meal from `from` up to the day before `to` that has a dish name or a food used, by day
// and meal.
std::vector<Meal> meals(fb::Transaction& t, int institutionId, QDate from, QDate to);

// ---- Nutrition

using Nutrients = std::array<double, NutrientCount>;

struct MealNutrition {
    Meal meal;
    Nutrients whole{}; // all that was used, of the foods with a composition
    std::optional<Nutrients> portion; // whole ÷ eaters; nullopt without eaters
    QString noPortion; // why not, in words
    double gramsKnown = 0; // of the foods with a composition
    std::vector<FoodUse> missing; // used without a composition or without a unit mass
};
std::vector<MealNutrition> nutrition(fb::Transaction& t, int institutionId, QDate from, QDate to);

// ---- Norms

struct Range {
    std::optional<double> from;
    std::optional<double> to;
    bool contains(double v) const;
    bool empty() const { return !from && !to; }
};

// The day's ranges: energia_kcal in kcal, valk, rasv, kyllastunud, susivesikud, suhkrud as a
// share of the day's energy (%), kiudained and sool in g; and each meal's share of the day's
// energy (%).
struct Norm {
    int id = 0;
    QString name;
    std::map<QString, Range> day;
    std::array<Range, kMeals> mealShare{};
};
// The indicators of a norm's day, in order: "energia_kcal", "valk", … "sool".
QStringList indicators();
// A day's value of the indicator from its nutrients: energy in kcal, the energy shares in %, the
// rest in g.
double indicatorValue(const QString& indicator, const Nutrients& day);

std::vector<Norm> norms(fb::Transaction& t);
// The institution's chosen norm; nullopt when none is chosen.
std::optional<Norm> normOf(fb::Transaction& t, int institutionId);
void chooseNorm(TDModul& modul, int institutionId, std::optional<int> normId);
// Stores a norm (a new one when id is 0, its id returned); a range whose lower bound is above its
// upper one, a name empty or used by another, is refused in words.
int storeNorm(TDModul& modul, const Norm& norm);

} // namespace nutrition

#include "nutrition/Nutrition.h"

#include "data/StoredText.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/text/SpreadsheetCsv.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <set>

namespace nutrition {

namespace {

const char* const kColumns[NutrientCount]
    = {"energia_kj", "energia_kcal", "valk", "rasv", "kyllastunud", "susivesikud", "suhkrud", "kiudained", "sool"};
const char* const kLabels[NutrientCount]
    = {"Energia, kJ",    "Energia, kcal", "Valk, g",      "Rasvad, g", "sh küllastunud rasvhapped, g",
       "Süsivesikud, g", "sh suhkrud, g", "Kiudained, g", "Sool, g"};
constexpr double kKjPerKcal = 4.184;

QString plain(QString s)
{
    s = s.trimmed().toLower();
    static const std::pair<QChar, QChar> letters[]
        = {{u'ä', u'a'}, {u'ö', u'o'}, {u'ü', u'u'}, {u'õ', u'o'}, {u'š', u's'}, {u'ž', u'z'}};
    for (const auto& [from, to] : letters)
        s.replace(from, to);
    return s;
}

QString number(double v, int decimals = 1)
{
    return QString::number(v, 'f', decimals).replace(u'.', u',');
}

std::optional<double> optionalDouble(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

QVariant nullable(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// The program's words for a database's refusal, never the engine's.
template <class F> auto inWords(F&& f)
{
    try {
        return f();
    } catch (const fb::Interrupted&) {
        throw;
    } catch (const fb::DatabaseError& e) {
        throw fb::Error(worklock::errorText(e));
    }
}

void writeComposition(fb::Transaction& t, const Composition& c)
{
    bool any = c.unitMass || c.allergens;
    for (const auto& v : c.per100g)
        any = any || v;
    if (!any) {
        fb::Statement drop(t, QStringLiteral("delete from kaup_koostis where kaup = ?"));
        drop.setParam(0, c.foodstuff);
        drop.execute(t);
        return;
    }
    fb::Statement st(t,
                     QStringLiteral("update or insert into kaup_koostis (kaup, energia_kj, energia_kcal, valk, rasv, "
                                    "kyllastunud, susivesikud, suhkrud, kiudained, sool, yhiku_mass, allergeenid) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) matching (kaup)"));
    st.setParam(0, c.foodstuff);
    for (int n = 0; n < NutrientCount; ++n)
        st.setParam(1 + n, nullable(c.per100g[size_t(n)]));
    st.setParam(10, nullable(c.unitMass));
    st.setParam(11, c.allergens ? QVariant(*c.allergens) : QVariant());
    st.execute(t);
}

struct Foodstuff {
    QString name;
    QString unit;
};

std::map<int, Foodstuff> foodstuffs(fb::Transaction& t)
{
    std::map<int, Foodstuff> out;
    fb::Statement st(t, QStringLiteral("select id, nimi, yhik from kaup"));
    for (fb::Cursor c = st.open(t); c.next();)
        out[c.value(0).toInt()] = {c.value(1).toString().trimmed(), c.value(2).toString().trimmed()};
    return out;
}

} // namespace

// ---- Allergens

const std::vector<Allergen>& allergens()
{
    static const std::vector<Allergen> all = {
        {1, QStringLiteral("gluteen"), QStringLiteral("gluteeni sisaldavad teraviljad")},
        {2, QStringLiteral("koorikloomad"), QStringLiteral("koorikloomad")},
        {3, QStringLiteral("muna"), QStringLiteral("munad")},
        {4, QStringLiteral("kala"), QStringLiteral("kala")},
        {5, QStringLiteral("maapähkel"), QStringLiteral("maapähklid")},
        {6, QStringLiteral("soja"), QStringLiteral("sojaoad")},
        {7, QStringLiteral("piim"), QStringLiteral("piim (sh laktoos)")},
        {8, QStringLiteral("pähklid"), QStringLiteral("pähklid")},
        {9, QStringLiteral("seller"), QStringLiteral("seller")},
        {10, QStringLiteral("sinep"), QStringLiteral("sinep")},
        {11, QStringLiteral("seesam"), QStringLiteral("seesamiseemned")},
        {12, QStringLiteral("sulfitid"), QStringLiteral("vääveldioksiid ja sulfitid")},
        {13, QStringLiteral("lupiin"), QStringLiteral("lupiin")},
        {14, QStringLiteral("molluskid"), QStringLiteral("molluskid")},
    };
    return all;
}

std::optional<int> allergenNumber(const QString& shortName)
{
    const QString wanted = plain(shortName);
    for (const Allergen& a : allergens())
        if (plain(a.shortName) == wanted)
            return a.number;
    return std::nullopt;
}

namespace {

QString joined(int mask, bool names)
{
    QStringList out;
    for (const Allergen& a : allergens())
        if (mask & (1 << (a.number - 1)))
            out << (names ? a.shortName : QString::number(a.number));
    return out.join(QStringLiteral(", "));
}

} // namespace

QString allergenNumbers(int mask)
{
    return joined(mask, false);
}

QString allergenNames(int mask)
{
    return joined(mask, true);
}

ParsedAllergens parseAllergens(const QString& text)
{
    ParsedAllergens out;
    const QString t = plain(text);
    if (t == QLatin1String("-") || t == QLatin1String("puuduvad"))
        return out;
    for (QString name : text.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        name = name.trimmed();
        if (name.isEmpty())
            continue;
        if (const std::optional<int> n = allergenNumber(name))
            out.mask |= 1 << (*n - 1);
        else
            out.unknown << name;
    }
    return out;
}

// ---- Composition

QString columnName(Nutrient n)
{
    return QString::fromLatin1(kColumns[n]);
}

QString label(Nutrient n)
{
    return QString::fromUtf8(kLabels[n]);
}

bool Composition::hasEnergy() const
{
    return per100g[EnergyKj] || per100g[EnergyKcal];
}

std::optional<double> Composition::value(Nutrient n) const
{
    if (per100g[size_t(n)])
        return per100g[size_t(n)];
    if (n == EnergyKj && per100g[EnergyKcal])
        return *per100g[EnergyKcal] * kKjPerKcal;
    if (n == EnergyKcal && per100g[EnergyKj])
        return *per100g[EnergyKj] / kKjPerKcal;
    return std::nullopt;
}

bool needsUnitMass(const QString& unit)
{
    const QString u = unit.trimmed().toLower();
    return u != QLatin1String("kg") && u != QLatin1String("g");
}

std::optional<double> gramsPerUnit(const QString& unit, std::optional<double> unitMass)
{
    const QString u = unit.trimmed().toLower();
    if (u == QLatin1String("kg"))
        return 1000.0;
    if (u == QLatin1String("g"))
        return 1.0;
    return unitMass;
}

QStringList check(const Composition& c, const QString& unit)
{
    QStringList out;
    const auto g = [&c](Nutrient n) { return c.per100g[size_t(n)].value_or(0); };
    for (int n = 0; n < NutrientCount; ++n)
        if (c.per100g[size_t(n)] && *c.per100g[size_t(n)] < 0)
            out << QStringLiteral("%1 ei saa olla negatiivne.").arg(label(Nutrient(n)));
    const double parts = g(Protein) + g(Fat) + g(Carbohydrate) + g(Fibre) + g(Salt);
    if (parts > 100.05)
        out << QStringLiteral("Valku, rasvu, süsivesikuid, kiudaineid ja soola on kokku %1 g 100 g kohta: rohkem kui "
                              "100 g.")
                   .arg(number(parts));
    if (c.per100g[Saturated] && c.per100g[Fat] && g(Saturated) > g(Fat) + 0.05)
        out << QStringLiteral("Küllastunud rasvhappeid (%1 g) on rohkem kui rasvu (%2 g).")
                   .arg(number(g(Saturated)), number(g(Fat)));
    else if (c.per100g[Saturated] && !c.per100g[Fat] && g(Saturated) > 0)
        out << QStringLiteral("Küllastunud rasvhapped on antud, rasvad mitte.");
    if (c.per100g[Sugars] && c.per100g[Carbohydrate] && g(Sugars) > g(Carbohydrate) + 0.05)
        out << QStringLiteral("Suhkruid (%1 g) on rohkem kui süsivesikuid (%2 g).")
                   .arg(number(g(Sugars)), number(g(Carbohydrate)));
    else if (c.per100g[Sugars] && !c.per100g[Carbohydrate] && g(Sugars) > 0)
        out << QStringLiteral("Suhkrud on antud, süsivesikud mitte.");
    if (c.per100g[EnergyKj] && c.per100g[EnergyKcal]) {
        const double kcal = *c.per100g[EnergyKcal];
        const double fromKj = *c.per100g[EnergyKj] / kKjPerKcal;
        if (std::abs(kcal - fromKj) > std::max(2.0, 0.03 * std::max(kcal, fromKj)))
            out << QStringLiteral("Energia %1 kJ ja %2 kcal ei sobi kokku (1 kcal = 4,184 kJ).")
                       .arg(number(*c.per100g[EnergyKj], 0), number(kcal, 0));
    }
    // The parts' energy (4 kcal a gram of protein and carbohydrate, 9 of fat, 2 of fibre); alcohol,
    // polyols and organic acids are left out, so only a large difference is refused.
    if (c.hasEnergy() && c.per100g[Protein] && c.per100g[Fat] && c.per100g[Carbohydrate]) {
        const double kcal = *c.value(EnergyKcal);
        const double atwater = 4 * g(Protein) + 9 * g(Fat) + 4 * g(Carbohydrate) + 2 * g(Fibre);
        if (std::abs(kcal - atwater) > std::max(15.0, 0.2 * std::max(kcal, atwater)))
            out << QStringLiteral("Energia %1 kcal on kaugel koostisosade summast %2 kcal (valk ja süsivesikud "
                                  "4 kcal/g, rasvad 9 kcal/g, kiudained 2 kcal/g).")
                       .arg(number(kcal, 0), number(atwater, 0));
    }
    bool given = c.allergens.has_value();
    for (const auto& v : c.per100g)
        given = given || v;
    if (given && needsUnitMass(unit) && !c.unitMass)
        out << QStringLiteral("Toiduaine ühik on „%1“: anna ühe %1 mass grammides (ühiku mass), et kogused "
                              "saaksid grammideks.")
                   .arg(unit.trimmed().isEmpty() ? QStringLiteral("?") : unit.trimmed());
    if (c.unitMass && *c.unitMass <= 0)
        out << QStringLiteral("Ühiku mass peab olema nullist suurem.");
    return out;
}

namespace {

std::map<int, Composition> compositionsWhere(fb::Transaction& t, const QString& where, const QVariantList& params)
{
    std::map<int, Composition> out;
    fb::Statement st(t, QStringLiteral("select kaup, energia_kj, energia_kcal, valk, rasv, kyllastunud, susivesikud, "
                                       "suhkrud, kiudained, sool, yhiku_mass, allergeenid from kaup_koostis")
                            + where);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params[i]);
    for (fb::Cursor c = st.open(t); c.next();) {
        Composition k;
        k.foodstuff = c.value(0).toInt();
        for (int n = 0; n < NutrientCount; ++n)
            k.per100g[size_t(n)] = optionalDouble(c.value(1 + n));
        k.unitMass = optionalDouble(c.value(10));
        if (!c.value(11).isNull())
            k.allergens = c.value(11).toInt();
        out[k.foodstuff] = k;
    }
    return out;
}

} // namespace

std::map<int, Composition> compositions(fb::Transaction& t)
{
    return compositionsWhere(t, QString(), {});
}

Composition composition(TDModul& modul, int foodstuff)
{
    return inWords([&] {
        std::map<int, Composition> one
            = compositionsWhere(modul.Trans.current(), QStringLiteral(" where kaup = ?"), {foodstuff});
        if (one.empty()) {
            Composition none;
            none.foodstuff = foodstuff;
            return none;
        }
        return one.begin()->second;
    });
}

void store(TDModul& modul, const Composition& c)
{
    inWords([&] {
        UnitOfWork work(modul.Trans);
        fb::Transaction& t = modul.Trans.current();
        fb::Statement unit(t, QStringLiteral("select yhik from kaup where id = ?"));
        unit.setParam(0, c.foodstuff);
        fb::Cursor u = unit.open(t);
        if (!u.next())
            throw fb::Error(QStringLiteral("Toiduainet koodiga %1 ei ole.").arg(c.foodstuff));
        const QStringList refused = check(c, u.value(0).toString());
        u.close();
        if (!refused.isEmpty())
            throw fb::Error(refused.join(u' '));
        modul.Trans.noteWrite();
        writeComposition(t, c);
        work.commit();
    });
}

ImportOutcome importCsv(TDModul& modul, const QByteArray& content, bool dryRun)
{
    ImportOutcome out;
    const QStringList lines = decodeSpreadsheetCsv(content).split(u'\n');
    enum Column { Code = -1, UnitMass = NutrientCount, Allergens = NutrientCount + 1, Unknown = -2 };
    std::vector<int> columns;
    int headerLine = 0;
    std::vector<std::pair<int, QStringList>> rows;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        QStringList fields = csvFields(line);
        for (QString& f : fields)
            f = f.trimmed();
        if (headerLine == 0) {
            headerLine = i + 1;
            for (int k = 0; k < fields.size(); ++k) {
                const QString name = plain(fields[k]);
                int col = Unknown;
                if (name == QLatin1String("kood"))
                    col = Code;
                else if (name == QLatin1String("yhiku_mass"))
                    col = UnitMass;
                else if (name == QLatin1String("allergeenid"))
                    col = Allergens;
                else
                    for (int n = 0; n < NutrientCount; ++n)
                        if (name == QLatin1String(kColumns[n]))
                            col = n;
                if (col == Unknown && !name.isEmpty())
                    out.errors << QStringLiteral("Rida %1: tundmatu veerg „%2“.")
                                      .arg(headerLine)
                                      .arg(storedtext::shortened(fields[k]));
                else if (col != Unknown && std::find(columns.begin(), columns.end(), col) != columns.end())
                    out.errors << QStringLiteral("Rida %1: veerg „%2“ on kaks korda.").arg(headerLine).arg(fields[k]);
                columns.push_back(col);
            }
            if (columns.empty() || columns.front() != Code)
                out.errors << QStringLiteral("Rida %1: esimene veerg peab olema „kood“.").arg(headerLine);
            continue;
        }
        rows.push_back({i + 1, fields});
    }
    if (headerLine == 0)
        out.errors << QStringLiteral("Failis ei ole päiserida (kood;…).");
    if (!out.errors.isEmpty())
        return out;

    return inWords([&] {
        UnitOfWork work(modul.Trans);
        fb::Transaction& t = modul.Trans.current();
        const std::map<int, Foodstuff> known = foodstuffs(t);
        std::map<int, Composition> stored = compositions(t);
        QHash<int, int> seenOn;
        std::vector<Composition> changed;
        for (const auto& [lineNo, fields] : rows) {
            const QString codeText = fields.value(0);
            bool isCode = false;
            const int code = codeText.toInt(&isCode);
            if (!isCode || code <= 0) {
                out.errors << QStringLiteral("Rida %1: „%2“ ei ole toiduaine kood.")
                                  .arg(lineNo)
                                  .arg(storedtext::shortened(codeText));
                continue;
            }
            if (!known.count(code)) {
                out.errors << QStringLiteral("Rida %1: toiduainet koodiga %2 ei ole.").arg(lineNo).arg(code);
                continue;
            }
            if (seenOn.contains(code)) {
                out.errors << QStringLiteral("Rida %1: toiduaine %2 on juba real %3.")
                                  .arg(lineNo)
                                  .arg(code)
                                  .arg(seenOn.value(code));
                continue;
            }
            seenOn.insert(code, lineNo);
            if (fields.size() > int(columns.size())) {
                bool extra = false;
                for (int k = int(columns.size()); k < fields.size(); ++k)
                    extra = extra || !fields[k].isEmpty();
                if (extra) {
                    out.errors << QStringLiteral("Rida %1: rohkem välju kui päiseridas.").arg(lineNo);
                    continue;
                }
            }
            Composition c = stored.count(code) ? stored[code] : Composition{};
            c.foodstuff = code;
            bool fine = true;
            for (int k = 1; k < int(columns.size()) && k < fields.size(); ++k) {
                const QString cell = fields[k];
                if (cell.isEmpty() || columns[size_t(k)] == Unknown)
                    continue;
                const int col = columns[size_t(k)];
                if (col == Allergens) {
                    const ParsedAllergens a = parseAllergens(cell);
                    if (!a.unknown.isEmpty()) {
                        out.errors << QStringLiteral("Rida %1: tundmatu allergeen „%2“ (tuntud: %3).")
                                          .arg(lineNo)
                                          .arg(a.unknown.join(QStringLiteral("“, „")), allergenNames(0x3FFF));
                        fine = false;
                    } else {
                        c.allergens = a.mask;
                    }
                    continue;
                }
                const std::optional<double> v = csvNumber(cell);
                if (!v || *v < 0 || (col == UnitMass && *v <= 0)) {
                    out.errors << QStringLiteral("Rida %1: veerus „%2“ on „%3“, mis ei ole %4 arv.")
                                      .arg(lineNo)
                                      .arg(col == UnitMass ? QStringLiteral("yhiku_mass") : columnName(Nutrient(col)),
                                           storedtext::shortened(cell),
                                           col == UnitMass ? QStringLiteral("nullist suurem")
                                                           : QStringLiteral("mittenegatiivne"));
                    fine = false;
                    continue;
                }
                if (col == UnitMass)
                    c.unitMass = v;
                else
                    c.per100g[size_t(col)] = v;
            }
            if (!fine)
                continue;
            const Foodstuff& f = known.at(code);
            for (const QString& why : check(c, f.unit))
                out.errors << QStringLiteral("Rida %1 (%2 %3): %4").arg(lineNo).arg(code).arg(f.name, why);
            changed.push_back(c);
        }
        if (!out.errors.isEmpty())
            return out;
        modul.Trans.noteWrite();
        for (const Composition& c : changed)
            writeComposition(t, c);
        out.stored = int(changed.size());
        if (dryRun)
            work.rollback();
        else
            work.commit();
        return out;
    });
}

// ---- Dishes

QString mealName(int meal)
{
    static const char* const names[kMeals] = {"Hommikusöök", "Lõunasöök", "Oode", "Õhtusöök"};
    return meal >= 0 && meal < kMeals ? QString::fromUtf8(names[meal]) : QString();
}

std::array<QString, kMeals> dishes(fb::Transaction& t, int sheetId)
{
    std::array<QString, kMeals> out;
    fb::Statement st(t, QStringLiteral("select sook, nimi from myyk_roog where master = ?"));
    st.setParam(0, sheetId);
    for (fb::Cursor c = st.open(t); c.next();) {
        const int meal = c.value(0).toInt() - 1;
        if (meal >= 0 && meal < kMeals)
            out[size_t(meal)] = c.value(1).toString();
    }
    return out;
}

void storeDishes(TDModul& modul, int sheetId, const std::array<QString, kMeals>& names)
{
    for (int m = 0; m < kMeals; ++m)
        if (!storedtext::fits(names[size_t(m)].trimmed(), kDishLength))
            throw fb::Error(QStringLiteral("%1: „%2“ on pikem kui %3 märki või sisaldab märki, mida andmebaas ei "
                                           "talleta.")
                                .arg(mealName(m), storedtext::shortened(names[size_t(m)].trimmed()))
                                .arg(kDishLength));
    inWords([&] {
        UnitOfWork work(modul.Trans);
        fb::Transaction& t = modul.Trans.current();
        const std::array<QString, kMeals> before = dishes(t, sheetId);
        modul.Trans.noteWrite();
        fb::Statement put;
        fb::Statement drop;
        for (int m = 0; m < kMeals; ++m) {
            const QString name = names[size_t(m)].trimmed();
            if (name == before[size_t(m)])
                continue;
            if (name.isEmpty()) {
                if (!drop.isPrepared())
                    drop = fb::Statement(t, QStringLiteral("delete from myyk_roog where master = ? and sook = ?"));
                drop.setParam(0, sheetId);
                drop.setParam(1, m + 1);
                drop.execute(t);
            } else {
                if (!put.isPrepared())
                    put = fb::Statement(t, QStringLiteral("update or insert into myyk_roog (master, sook, nimi) "
                                                          "values (?, ?, ?) matching (master, sook)"));
                put.setParam(0, sheetId);
                put.setParam(1, m + 1);
                put.setParam(2, name);
                put.execute(t);
            }
        }
        work.commit();
    });
}

// ---- Meals

namespace {

std::vector<Meal> mealsWith(fb::Transaction& t, int institutionId, QDate from, QDate to,
                            const std::map<int, Composition>& comp)
{
    std::map<std::pair<QDate, int>, Meal> byMeal;
    const auto mealOf = [&byMeal](QDate day, int meal) -> Meal& {
        Meal& m = byMeal[{day, meal}];
        m.day = day;
        m.meal = meal;
        return m;
    };
    {
        fb::Statement st(
            t, QStringLiteral("select m.kuup, r.sook, r.nimi from myyk_m m join myyk_roog r on r.master = m.id "
                              "where m.asutusid = ? and m.kuup >= ? and m.kuup < ? "
                              "order by m.kuup, r.sook, m.id"));
        st.setParam(0, institutionId);
        st.setParam(1, from);
        st.setParam(2, to);
        for (fb::Cursor c = st.open(t); c.next();) {
            const QString name = c.value(2).toString().trimmed();
            Meal& m = mealOf(c.value(0).toDate(), c.value(1).toInt() - 1);
            if (!name.isEmpty() && !m.dishes.contains(name))
                m.dishes << name;
        }
    }
    {
        fb::Statement st(
            t, QStringLiteral(
                   "select m.kuup, d.kaup, k.nimi, k.yhik, sum(coalesce(d.kogus1, 0e0)), sum(coalesce(d.kogus2, 0e0)), "
                   "sum(coalesce(d.kogus3, 0e0)), sum(coalesce(d.kogus4, 0e0)) "
                   "from myyk_m m join myyk_d d on d.master = m.id join kaup k on k.id = d.kaup "
                   "where m.asutusid = ? and m.kuup >= ? and m.kuup < ? "
                   "group by m.kuup, d.kaup, k.nimi, k.yhik order by m.kuup, d.kaup"));
        st.setParam(0, institutionId);
        st.setParam(1, from);
        st.setParam(2, to);
        for (fb::Cursor c = st.open(t); c.next();) {
            const QDate day = c.value(0).toDate();
            const int foodstuff = c.value(1).toInt();
            auto it = comp.find(foodstuff);
            const Composition* k = it == comp.end() ? nullptr : &it->second;
            for (int meal = 0; meal < kMeals; ++meal) {
                const double q = c.value(4 + meal).toDouble();
                if (q <= 0)
                    continue;
                FoodUse use;
                use.foodstuff = foodstuff;
                use.name = c.value(2).toString().trimmed();
                use.unit = c.value(3).toString().trimmed();
                use.quantity = q;
                if (const std::optional<double> g = gramsPerUnit(use.unit, k ? k->unitMass : std::nullopt))
                    use.grams = q * *g;
                Meal& m = mealOf(day, meal);
                if (k && k->allergens)
                    m.allergens |= *k->allergens;
                else
                    m.unknownAllergens << use.name;
                m.foods.push_back(std::move(use));
            }
        }
    }
    {
        fb::Statement st(t, QStringLiteral("select s.kuup, sum(s.h), sum(s.l), sum(s.o), sum(s.u) "
                                           "from soogipaevad s join laps l on l.id = s.lapsid "
                                           "where l.asutusid = ? and s.kuup >= ? and s.kuup < ? group by s.kuup"));
        st.setParam(0, institutionId);
        st.setParam(1, from);
        st.setParam(2, to);
        for (fb::Cursor c = st.open(t); c.next();) {
            const QDate day = c.value(0).toDate();
            for (int meal = 0; meal < kMeals; ++meal) {
                auto it = byMeal.find({day, meal});
                if (it != byMeal.end())
                    it->second.eaters = c.value(1 + meal).toInt();
            }
        }
    }
    std::vector<Meal> out;
    out.reserve(byMeal.size());
    for (auto& [key, m] : byMeal)
        out.push_back(std::move(m));
    return out;
}

} // namespace

std::vector<Meal> meals(fb::Transaction& t, int institutionId, QDate from, QDate to)
{
    return mealsWith(t, institutionId, from, to, compositions(t));
}

std::vector<MealNutrition> nutrition(fb::Transaction& t, int institutionId, QDate from, QDate to)
{
    const std::map<int, Composition> comp = compositions(t);
    std::vector<MealNutrition> out;
    for (Meal& m : mealsWith(t, institutionId, from, to, comp)) {
        MealNutrition n;
        for (const FoodUse& use : m.foods) {
            auto it = comp.find(use.foodstuff);
            if (it == comp.end() || !it->second.hasEnergy() || !use.grams) {
                n.missing.push_back(use);
                continue;
            }
            n.gramsKnown += *use.grams;
            for (int k = 0; k < NutrientCount; ++k)
                n.whole[size_t(k)] += it->second.value(Nutrient(k)).value_or(0) * *use.grams / 100.0;
        }
        if (m.eaters > 0) {
            Nutrients p{};
            for (int k = 0; k < NutrientCount; ++k)
                p[size_t(k)] = n.whole[size_t(k)] / m.eaters;
            n.portion = p;
        } else {
            n.noPortion = QStringLiteral("Sel päeval ei olnud sellel söögikorral sööjaid (söögipäevad puuduvad): "
                                         "portsjoni toiteväärtust ei saa arvutada.");
        }
        n.meal = std::move(m);
        out.push_back(std::move(n));
    }
    return out;
}

// ---- Norms

bool Range::contains(double v) const
{
    return (!from || v >= *from - 1e-9) && (!to || v <= *to + 1e-9);
}

QStringList indicators()
{
    return {QStringLiteral("energia_kcal"), QStringLiteral("valk"),        QStringLiteral("rasv"),
            QStringLiteral("kyllastunud"),  QStringLiteral("susivesikud"), QStringLiteral("suhkrud"),
            QStringLiteral("kiudained"),    QStringLiteral("sool")};
}

double indicatorValue(const QString& indicator, const Nutrients& day)
{
    const double kcal = day[EnergyKcal];
    const auto share = [kcal](double grams, double perGram) { return kcal > 0 ? 100.0 * grams * perGram / kcal : 0.0; };
    if (indicator == QLatin1String("energia_kcal"))
        return kcal;
    if (indicator == QLatin1String("valk"))
        return share(day[Protein], 4);
    if (indicator == QLatin1String("rasv"))
        return share(day[Fat], 9);
    if (indicator == QLatin1String("kyllastunud"))
        return share(day[Saturated], 9);
    if (indicator == QLatin1String("susivesikud"))
        return share(day[Carbohydrate], 4);
    if (indicator == QLatin1String("suhkrud"))
        return share(day[Sugars], 4);
    if (indicator == QLatin1String("kiudained"))
        return day[Fibre];
    if (indicator == QLatin1String("sool"))
        return day[Salt];
    return 0;
}

std::vector<Norm> norms(fb::Transaction& t)
{
    std::map<int, Norm> byId;
    {
        fb::Statement st(t, QStringLiteral("select id, nimi from norm"));
        for (fb::Cursor c = st.open(t); c.next();)
            byId[c.value(0).toInt()] = Norm{c.value(0).toInt(), c.value(1).toString().trimmed(), {}, {}};
    }
    {
        fb::Statement st(t, QStringLiteral("select norm, naitaja, alates, kuni from norm_naitaja"));
        for (fb::Cursor c = st.open(t); c.next();)
            if (auto it = byId.find(c.value(0).toInt()); it != byId.end())
                it->second.day[c.value(1).toString().trimmed()]
                    = {optionalDouble(c.value(2)), optionalDouble(c.value(3))};
    }
    fb::Statement st(t, QStringLiteral("select norm, sook, alates, kuni from norm_sook"));
    for (fb::Cursor c = st.open(t); c.next();) {
        const int meal = c.value(1).toInt() - 1;
        if (auto it = byId.find(c.value(0).toInt()); it != byId.end() && meal >= 0 && meal < kMeals)
            it->second.mealShare[size_t(meal)] = {optionalDouble(c.value(2)), optionalDouble(c.value(3))};
    }
    std::vector<Norm> out;
    for (auto& [id, n] : byId)
        out.push_back(std::move(n));
    return out;
}

std::optional<Norm> normOf(fb::Transaction& t, int institutionId)
{
    fb::Statement st(t, QStringLiteral("select norm from asutus_norm where asutusid = ?"));
    st.setParam(0, institutionId);
    fb::Cursor c = st.open(t);
    if (!c.next())
        return std::nullopt;
    const int id = c.value(0).toInt();
    c.close();
    for (Norm& n : norms(t))
        if (n.id == id)
            return std::move(n);
    return std::nullopt;
}

void chooseNorm(TDModul& modul, int institutionId, std::optional<int> normId)
{
    inWords([&] {
        UnitOfWork work(modul.Trans);
        modul.Trans.noteWrite();
        fb::Transaction& t = modul.Trans.current();
        if (normId) {
            fb::Statement st(t, QStringLiteral("update or insert into asutus_norm (asutusid, norm) values (?, ?) "
                                               "matching (asutusid)"));
            st.setParam(0, institutionId);
            st.setParam(1, *normId);
            st.execute(t);
        } else {
            fb::Statement st(t, QStringLiteral("delete from asutus_norm where asutusid = ?"));
            st.setParam(0, institutionId);
            st.execute(t);
        }
        work.commit();
    });
}

int storeNorm(TDModul& modul, const Norm& norm)
{
    const QString name = norm.name.trimmed();
    if (name.isEmpty())
        throw fb::Error(QStringLiteral("Normil peab olema nimi."));
    if (!storedtext::fits(name, 60))
        throw fb::Error(QStringLiteral("Normi nimi „%1“ on pikem kui 60 märki või sisaldab märki, mida andmebaas ei "
                                       "talleta.")
                            .arg(storedtext::shortened(name)));
    const auto reversed = [](const Range& r) { return r.from && r.to && *r.from > *r.to; };
    const QStringList known = indicators();
    for (const auto& [indicator, range] : norm.day) {
        if (!known.contains(indicator))
            throw fb::Error(QStringLiteral("Tundmatu näitaja „%1“.").arg(indicator));
        if (reversed(range) || (range.from && *range.from < 0) || (range.to && *range.to < 0))
            throw fb::Error(QStringLiteral("Näitaja „%1“ vahemik %2–%3 ei sobi: alumine piir on ülemisest suurem või "
                                           "negatiivne.")
                                .arg(indicator, number(range.from.value_or(0)), number(range.to.value_or(0))));
    }
    for (int m = 0; m < kMeals; ++m) {
        const Range& r = norm.mealShare[size_t(m)];
        if (reversed(r) || (r.from && *r.from < 0) || (r.to && *r.to > 100))
            throw fb::Error(QStringLiteral("%1: osa päeva energiast %2–%3% ei sobi.")
                                .arg(mealName(m), number(r.from.value_or(0)), number(r.to.value_or(0))));
    }
    return inWords([&] {
        UnitOfWork work(modul.Trans);
        modul.Trans.noteWrite();
        fb::Transaction& t = modul.Trans.current();
        {
            fb::Statement same(t, QStringLiteral("select count(*) from norm where nimi = ? and id <> ?"));
            same.setParam(0, name);
            same.setParam(1, norm.id);
            fb::Cursor c = same.open(t);
            if (c.next() && c.value(0).toInt() > 0)
                throw fb::Error(QStringLiteral("Norm nimega „%1“ on juba olemas.").arg(name));
        }
        int id = norm.id;
        if (id == 0) {
            fb::Statement gen(t, QStringLiteral("select gen_id(gen_norm, 1) from rdb$database"));
            fb::Cursor c = gen.open(t);
            c.next();
            id = c.value(0).toInt();
            c.close();
            fb::Statement ins(t, QStringLiteral("insert into norm (id, nimi) values (?, ?)"));
            ins.setParam(0, id);
            ins.setParam(1, name);
            ins.execute(t);
        } else {
            fb::Statement upd(t, QStringLiteral("update norm set nimi = ? where id = ?"));
            upd.setParam(0, name);
            upd.setParam(1, id);
            upd.execute(t);
            if (upd.rowsAffected() == 0)
                throw fb::Error(QStringLiteral("Normi %1 ei ole enam (teine töökoht võis selle kustutada).").arg(id));
        }
        fb::Statement day(t, QStringLiteral("update or insert into norm_naitaja (norm, naitaja, alates, kuni) "
                                            "values (?, ?, ?, ?) matching (norm, naitaja)"));
        for (const QString& indicator : known) {
            const auto it = norm.day.find(indicator);
            const Range r = it == norm.day.end() ? Range{} : it->second;
            day.setParam(0, id);
            day.setParam(1, indicator);
            day.setParam(2, nullable(r.from));
            day.setParam(3, nullable(r.to));
            day.execute(t);
        }
        fb::Statement meal(t, QStringLiteral("update or insert into norm_sook (norm, sook, alates, kuni) "
                                             "values (?, ?, ?, ?) matching (norm, sook)"));
        for (int m = 0; m < kMeals; ++m) {
            meal.setParam(0, id);
            meal.setParam(1, m + 1);
            meal.setParam(2, nullable(norm.mealShare[size_t(m)].from));
            meal.setParam(3, nullable(norm.mealShare[size_t(m)].to));
            meal.execute(t);
        }
        work.commit();
        return id;
    });
}

} // namespace nutrition

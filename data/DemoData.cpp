#include "data/DemoData.h"

#include "platform/fb/Statement.h"

#include <QRandomGenerator>

#include <array>

#include <cmath>
#include <iterator>
#include <map>
#include <vector>

namespace demo {
namespace {

struct Food {
    int code;
    const char* name;
    const char* unit;
    double price; // per unit, euros
};

// clang-format off
const Food kFoods[] = {
    {101, "Piim 2,5%", "l", 0.89},       {102, "Keefir", "l", 1.15},          {103, "Või", "kg", 8.90},
    {104, "Juust", "kg", 7.40},          {105, "Kohupiim", "kg", 4.20},       {106, "Hapukoor", "kg", 2.60},
    {107, "Munad", "tk", 0.21},          {201, "Kartul", "kg", 0.55},         {202, "Porgand", "kg", 0.62},
    {203, "Valge kapsas", "kg", 0.58},   {204, "Sibul", "kg", 0.70},          {205, "Punapeet", "kg", 0.66},
    {206, "Kurk", "kg", 2.10},           {207, "Tomat", "kg", 2.80},          {208, "Õunad", "kg", 1.35},
    {209, "Banaanid", "kg", 1.49},       {301, "Rukkileib", "kg", 2.30},      {302, "Sai", "kg", 1.95},
    {303, "Kaerahelbed", "kg", 1.10},    {304, "Tatar", "kg", 1.80},          {305, "Riis", "kg", 1.60},
    {306, "Makaronid", "kg", 1.25},      {307, "Nisujahu", "kg", 0.85},       {308, "Suhkur", "kg", 1.05},
    {309, "Sool", "kg", 0.45},           {401, "Sea-veise hakkliha", "kg", 6.90},
    {402, "Kanafilee", "kg", 7.80},      {403, "Heik (külmutatud)", "kg", 6.20},
    {404, "Viinerid", "kg", 5.40},       {501, "Maasikamoos", "kg", 3.90},    {502, "Õunamahl", "l", 1.30},
    {503, "Must tee", "pk", 1.75},       {504, "Kakaopulber", "kg", 9.50},
};
// clang-format on

// Composition per 100 g of the edible part, from the Finnish food composition database Fineli
// (THL, open data; its food number after each line): energy as given there, salt from sodium
// (2,5 g of salt a gram of sodium, as labels count it). The mass of one unit is Fineli's where it
// gives one (a medium egg without its shell 55 g, juice 100 g a decilitre); milk and kefir 1030 g a
// litre. Fineli's milks are 1,5 and 3,5 % fat: the 2,5 % milk is the mean of the two. Breads are
// recipes there, not foods, and nobody has typed theirs here: they keep only their allergens, as a
// kitchen's register does until the packet's label is copied.
struct Nutrients {
    int code;
    double kj, kcal, protein, fat, saturated, carbohydrate, sugars, fibre, salt;
    double unitMass; // g of one l or tk; 0 for kg
    int allergens; // a bit each, allergen n at bit n - 1
};

// The allergens as the EU food information rules number them.
constexpr int kGluten = 1 << 0, kEgg = 1 << 2, kFish = 1 << 3, kMilk = 1 << 6;

// clang-format off
const Nutrients kCompositions[] = {
    {101, 228, 54, 3, 2.5, 1.64, 4.8, 4.8, 0, 0.11, 1030, kMilk},           // 684, 689
    {102, 214, 51, 2.81, 2.5, 1.74, 3.5, 3.5, 0, 0.12, 1030, kMilk},        // 616 (fermented, 2,5 %)
    {103, 3042, 727, 1.19, 81.3, 52.78, 0.8, 0.8, 0, 1.48, 0, kMilk},      // 500
    {104, 1425, 341, 26.5, 25.7, 15.72, 0, 0, 0, 1.28, 0, kMilk},          // 643 (Edam type)
    {105, 248, 59, 9.81, 0.4, 0.13, 3, 3, 0, 0.25, 0, kMilk},              // 622
    {106, 554, 132, 2.63, 12, 8.4, 3.2, 3.2, 0, 0.1, 0, kMilk},            // 615
    {107, 561, 134, 12.61, 9.24, 2.41, 0.3, 0.3, 0, 0.28, 55, kEgg},      // 858
    {201, 315, 75, 1.88, 0.11, 0.03, 15.5, 0.6, 1, 0, 0, 0},               // 205
    {202, 137, 33, 0.63, 0.2, 0.03, 5.56, 5.36, 2.55, 0.06, 0, 0},         // 300
    {203, 131, 31, 1.2, 0.1, 0.02, 4.97, 4.82, 2.5, 0.01, 0, 0},           // 320
    {204, 123, 29, 1.25, 0.1, 0.02, 4.8, 4.8, 1.7, 0.01, 0, 0},            // 335
    {205, 186, 44, 1.4, 0.1, 0.04, 8, 7.85, 2.5, 0.04, 0, 0},              // 305
    {206, 47, 11, 0.65, 0.1, 0.02, 1.4, 1.4, 0.7, 0.01, 0, 0},             // 346
    {207, 95, 23, 0.55, 0.3, 0.04, 3.45, 3.35, 1.4, 0.01, 0, 0},           // 352
    {208, 170, 41, 0.19, 0.1, 0.02, 8.31, 8.21, 1.8, 0, 0, 0},             // 11060
    {209, 366, 88, 1.2, 0.4, 0.05, 18.3, 13.5, 1.8, 0.01, 0, 0},           // 11049
    {303, 1599, 382, 13.6, 7.24, 1.26, 59.99, 1.19, 10, 0, 0, kGluten},   // 153
    {304, 1369, 327, 13, 2, 0.3, 60.45, 0.45, 5.8, 0.01, 0, 0},            // 161
    {305, 1433, 342, 6.06, 0.7, 0.07, 75.6, 0.4, 2.3, 0.01, 0, 0},         // 156
    {306, 1411, 337, 12, 1.4, 0.18, 66.4, 0.5, 3.35, 0.01, 0, kGluten},   // 121
    {307, 1541, 368, 11.6, 1.56, 0.2, 74, 1.2, 3.5, 0, 0, kGluten},       // 110
    {308, 1698, 406, 0, 0, 0, 99.9, 99.9, 0, 0, 0, 0},                     // 1
    {309, 11, 3, 0.63, 0, 0, 0, 0, 0, 96.75, 0, 0},                        // 30
    {401, 1112, 266, 17.6, 21.96, 9.13, 0, 0, 0, 0.12, 0, 0},              // 711
    {402, 456, 109, 22.44, 2.01, 0.6, 0, 0, 0, 0.09, 0, 0},                // 11565
    {403, 301, 72, 16.63, 0.5, 0.09, 0, 0, 0, 0.34, 0, kFish},             // 33171
    {404, 976, 233, 11.31, 18.23, 7.09, 1.16, 1.16, 0.01, 1.96, 0, 0},     // 30317
    {501, 947, 226, 0.56, 0.16, 0.01, 53.78, 53.46, 0.95, 0, 0, 0},        // 11012
    {502, 209, 50, 0.16, 0.5, 0.07, 10.7, 10.7, 0, 0.01, 1000, 0},         // 433
    {504, 1548, 370, 18.5, 21.7, 10.05, 11, 0, 30.4, 0.14, 0, 0},          // 20
};
// clang-format on

// Tea counted in packs: the figures are those of the brewed drink (Fineli 901), which is what the
// children get; a 100 g pack brews about 10 l at 2 g a cup of 2 dl.
const Nutrients kTea = {503, 1, 0, 0.06, 0, 0, 0, 0, 0, 0, 10000, 0};

// The breads: their allergens only.
const std::pair<int, int> kAllergensOnly[] = {{301, kGluten}, {302, kGluten}};

// What one portion of a meal uses, per foodstuff code.
using Portion = std::vector<std::pair<int, double>>;

// A meal as the menu sheet names it, and what one portion of it uses.
struct Dish {
    const char* name;
    Portion portion;
};

const std::vector<Dish> kBreakfasts = {
    {"Kaerahelbepuder võiga, tee",
     {{303, 0.040}, {101, 0.150}, {103, 0.005}, {308, 0.005}, {309, 0.001}, {503, 0.002}}},
    {"Riisipiimapuder moosiga, sai", {{305, 0.035}, {101, 0.150}, {103, 0.005}, {501, 0.010}, {302, 0.030}}},
    {"Keedetud muna, juustuvõileib, kakao",
     {{107, 1.0}, {302, 0.040}, {103, 0.008}, {104, 0.015}, {504, 0.004}, {101, 0.120}}},
    {"Tatrapuder piimaga, leib", {{304, 0.040}, {101, 0.150}, {103, 0.006}, {308, 0.004}, {301, 0.030}}},
};
const std::vector<Dish> kLunches = {
    {"Hakklihakaste kartulitega, õunamahl",
     {{201, 0.150}, {401, 0.070}, {202, 0.030}, {204, 0.010}, {106, 0.010}, {301, 0.030}, {502, 0.150}}},
    {"Makaronid kanalihaga, tomati-kurgisalat", {{306, 0.060}, {402, 0.070}, {207, 0.030}, {206, 0.030}, {301, 0.030}}},
    {"Praetud kala kartulitega, peedisalat hapukoorega",
     {{201, 0.160}, {403, 0.080}, {205, 0.040}, {106, 0.015}, {301, 0.030}, {307, 0.005}}},
    {"Viinerid riisiga, kapsa-porgandisalat, õunamahl",
     {{305, 0.055}, {404, 0.060}, {203, 0.060}, {202, 0.020}, {301, 0.030}, {502, 0.150}}},
    {"Hautatud kapsas hakklihaga, kartulid",
     {{201, 0.120}, {203, 0.080}, {401, 0.050}, {204, 0.010}, {106, 0.010}, {301, 0.030}}},
};
const std::vector<Dish> kSnacks = {
    {"Keefir, sai, õun", {{102, 0.150}, {302, 0.030}, {208, 0.100}}},
    {"Kohupiimakreem moosiga, banaan", {{105, 0.060}, {106, 0.020}, {501, 0.015}, {209, 0.080}}},
    {"Piim, võileib, õun", {{101, 0.150}, {302, 0.040}, {103, 0.004}, {208, 0.080}}},
};

struct Institution {
    const char* name;
    const char* meals;
    const char* days;
    std::vector<const char*> groups;
    std::vector<const char*> children;
    std::vector<const char*> staff;
    int id = 0;
    int eaters = 0; // for the menu quantities
};

double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}
double round3(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

class Filler {
public:
    Filler(fb::Attachment& attachment, QDate today)
        : m_tra(attachment)
        , m_today(today)
        , m_rng(20240901u)
    {
    }

    void run()
    {
        std::vector<Institution> institutions = {
            {"Lasteaed Päikesekiir",
             "HLO",
             "ETKNR",
             {"MESIMUMMID", "PÄIKESED", "SIILID"},
             {"Mia Õunapuu", "Rasmus Käär",  "Sofia Lõhmus", "Oskar Šmidt",  "Lenna Pärn",     "Karl Tõnisson",
              "Eliise Sööt", "Robin Žukov",  "Emma Kütt",    "Mattias Jõgi", "Marta Ärm",      "Hugo Ööbik",
              "Laura Müür",  "Kevin Kuusk",  "Grete Vällik", "Artur Rüütel", "Hanna Šumakova", "Jakob Mänd",
              "Liisa Põder", "Sander Žilin", "Anette Kõiv"},
             {"Tiina Männik", "Ülle Raudsepp", "Kärt Õispuu"}},
            {"Männiku Põhikool",
             "HL",
             "ETKNR",
             {"1A", "2B", "3C"},
             {"Kristjan Kõrge", "Maria Värk",     "Joosep Lääts",    "Helena Tšernova", "Oliver Mäeots",
              "Kertu Sõrmus",   "Markus Žigadlo", "Brigitte Pütsep", "Henri Ilves",     "Getter Ääremaa",
              "Tõnis Vähi",     "Diana Šults",    "Mihkel Õun",      "Saskia Küünal",   "Rainer Hõbe",
              "Keiti Ülem",     "Andreas Pöder",  "Triin Mölder",    "Siim Tänav",      "Kairi Lõoke"},
             {"Malle Koppel", "Jaan Õismaa"}},
        };
        // The composition and dish tables come with the schema's steps: a database made from the
        // base schema alone (the previous version's) gets them at its first start, empty.
        m_nutrition = hasTable("KAUP_KOOSTIS") && hasTable("MYYK_ROOG") && hasTable("ASUTUS_NORM");
        insertFoods();
        for (Institution& inst : institutions) {
            insertInstitution(inst);
            const QDate current(m_today.year(), m_today.month(), 1);
            const QDate previous = current.addMonths(-1);
            // The current month has no opening balance yet, so its deliveries alone must cover it.
            std::map<int, double> previousStock, currentStock;
            month(inst, previous, true, previousStock);
            month(inst, current, false, currentStock);
        }
        m_tra.commit();
    }

private:
    fb::Statement& prepared(const char* sql)
    {
        auto it = m_statements.find(sql);
        if (it == m_statements.end())
            it = m_statements.emplace(sql, fb::Statement(m_tra, QString::fromUtf8(sql))).first;
        return it->second;
    }

    QVariant exec(const char* sql, const std::vector<QVariant>& params)
    {
        fb::Statement& st = prepared(sql);
        for (size_t i = 0; i < params.size(); ++i)
            st.setParam(int(i), params[i]);
        st.execute(m_tra);
        return st.columns().empty() ? QVariant() : st.output(0);
    }

    bool hasTable(const char* name)
    {
        fb::Statement st(m_tra, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = ?"));
        st.setParam(0, QString::fromLatin1(name));
        fb::Cursor c = st.open(m_tra);
        return c.next() && c.value(0).toInt() > 0;
    }

    void insertFoods()
    {
        for (const Food& f : kFoods)
            exec("insert into kaup (id, nimi, yhik) values (?, ?, ?)",
                 {f.code, QString::fromUtf8(f.name), QString::fromUtf8(f.unit)});
        if (!m_nutrition)
            return;
        const char* sql = "insert into kaup_koostis (kaup, energia_kj, energia_kcal, valk, rasv, kyllastunud, "
                          "susivesikud, suhkrud, kiudained, sool, yhiku_mass, allergeenid) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        std::vector<Nutrients> all(std::begin(kCompositions), std::end(kCompositions));
        all.push_back(kTea);
        for (const Nutrients& c : all)
            exec(sql, {c.code, c.kj, c.kcal, c.protein, c.fat, c.saturated, c.carbohydrate, c.sugars, c.fibre, c.salt,
                       c.unitMass > 0 ? QVariant(c.unitMass) : QVariant(), c.allergens});
        for (auto [code, allergens] : kAllergensOnly)
            exec("insert into kaup_koostis (kaup, allergeenid) values (?, ?)", {code, allergens});
    }

    void insertInstitution(Institution& inst)
    {
        inst.id = exec("insert into asutus (id, nimi, soogid, paevad) values (gen_id(gen_row, 1), ?, ?, ?) "
                       "returning id",
                       {QString::fromUtf8(inst.name), QString::fromUtf8(inst.meals), QString::fromUtf8(inst.days)})
                      .toInt();
        // The kindergarten is held to the norm of 4–7 years, the school to that of 7–10 (the step's
        // defaults 2 and 3), so that the nutrition report has its ranges.
        if (m_nutrition)
            exec("insert into asutus_norm (asutusid, norm) select ?, id from norm where id = ?",
                 {inst.id, QString::fromUtf8(inst.meals).contains(u'O') ? 2 : 3});
        const char* sql = "insert into laps (id, asutusid, nimi, grupp, soogid, paevad) "
                          "values (gen_id(klient_id, 1), ?, ?, ?, ?, ?)";
        const QString meals = QString::fromUtf8(inst.meals);
        const QString days = QString::fromUtf8(inst.days);
        for (size_t i = 0; i < inst.children.size(); ++i) {
            // A few children keep their own habits: no afternoon snack, or three days a week.
            QString m = meals;
            QString d = days;
            if (i % 7 == 3)
                m = QStringLiteral("HL");
            if (i % 9 == 5)
                d = QStringLiteral("ETK");
            exec(sql, {inst.id, QString::fromUtf8(inst.children[i]),
                       QString::fromUtf8(inst.groups[i % inst.groups.size()]), m, d});
        }
        for (const char* name : inst.staff)
            exec(sql, {inst.id, QString::fromUtf8(name), QStringLiteral("ADM"), QStringLiteral("L"), days});
        inst.eaters = int(inst.children.size() + inst.staff.size());
    }

    static bool eatsOn(const Institution& inst, QDate day)
    {
        static const QString letters = QStringLiteral("PETKNRL"); // Sunday first
        return QString::fromUtf8(inst.days).contains(letters[day.dayOfWeek() % 7]);
    }

    // One month: an optional opening balance, a delivery on the first kitchen day of every week
    // that covers the week, and a menu sheet for every kitchen day.
    void month(const Institution& inst, QDate first, bool withOpeningBalance, std::map<int, double>& stock)
    {
        const QDate end = first.addMonths(1);
        const QString meals = QString::fromUtf8(inst.meals);
        const bool breakfast = meals.contains(u'H');
        const bool snack = meals.contains(u'O');

        // Plan the menus first, so that each delivery can be sized to its week.
        struct Day {
            QDate date;
            std::map<int, double> use[4];
            const char* dish[4];
        };
        std::vector<Day> days;
        for (QDate d = first; d < end; d = d.addDays(1)) {
            if (!eatsOn(inst, d))
                continue;
            Day day{d, {}, {}};
            const int n = inst.eaters;
            auto add = [&](int meal, const Dish& dish, int portions) {
                day.dish[meal] = dish.name;
                for (auto [code, qty] : dish.portion)
                    day.use[meal][code] += qty * portions;
            };
            if (breakfast)
                add(0, kBreakfasts[m_rng.bounded(int(kBreakfasts.size()))], n - 3);
            add(1, kLunches[m_rng.bounded(int(kLunches.size()))], n);
            if (snack)
                add(2, kSnacks[m_rng.bounded(int(kSnacks.size()))], n - 4);
            days.push_back(std::move(day));
        }

        if (withOpeningBalance) {
            std::vector<std::pair<int, double>> lines;
            for (int code : {103, 104, 301, 303, 305, 306, 307, 308, 309, 503, 504})
                lines.push_back({code, round3(2.0 + m_rng.bounded(60) / 10.0)});
            purchase(inst, first, QString(), QStringLiteral("Laojääk"), true, lines, stock);
        }

        static const char* suppliers[]
            = {"Piimandus OÜ", "Talu Köögiviljad OÜ", "Leivatööstus AS", "Lihakombinaat AS", "Hulgiladu Õnn OÜ"};
        int docNo = 100 * first.month() + 1;
        for (size_t i = 0; i < days.size(); ++i) {
            const bool weekStart = i == 0 || days[i].date.weekNumber() != days[i - 1].date.weekNumber();
            if (weekStart) {
                std::map<int, double> need;
                for (size_t j = i; j < days.size() && days[j].date.weekNumber() == days[i].date.weekNumber(); ++j)
                    for (const auto& meal : days[j].use)
                        for (auto [code, qty] : meal)
                            need[code] += qty;
                // One document per supplier, split by the first digit of the code.
                std::map<int, std::vector<std::pair<int, double>>> bySupplier;
                for (auto [code, qty] : need) {
                    const double have = stock[code];
                    const double order = std::ceil((qty * 1.15 - have) * 10.0) / 10.0;
                    if (order > 0)
                        bySupplier[code / 100 - 1].push_back({code, round3(order)});
                }
                for (auto& [s, lines] : bySupplier)
                    purchase(inst, days[i].date, QStringLiteral("A-%1").arg(docNo++),
                             QString::fromUtf8(suppliers[s % 5]), false, lines, stock);
            }
            menuSheet(inst, days[i].date, days[i].use, days[i].dish, stock);
        }
    }

    void purchase(const Institution& inst, QDate date, const QString& nr, const QString& supplier, bool opening,
                  const std::vector<std::pair<int, double>>& lines, std::map<int, double>& stock)
    {
        const int id = exec("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) "
                            "values (gen_id(gen_ost, 1), ?, ?, ?, ?, ?, 0) returning id",
                            {inst.id, date, nr.isEmpty() ? QVariant() : QVariant(nr), supplier, opening ? 1 : 0})
                           .toInt();
        qint64 totalCents = 0;
        for (auto [code, qty] : lines) {
            const Food& f = food(code);
            // Prices move a little from delivery to delivery.
            const double unit = f.price * (0.95 + m_rng.bounded(11) / 100.0);
            const qint64 cents = qint64(std::llround(round2(qty * unit) * 100));
            exec("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)",
                 {id, code, qty, QVariant::fromValue(fb::Numeric{cents, 2})});
            totalCents += cents;
            stock[code] += qty;
        }
        exec("update ost_m set summa = ? where id = ?", {QVariant::fromValue(fb::Numeric{totalCents, 2}), id});
    }

    void menuSheet(const Institution& inst, QDate date, const std::map<int, double> (&use)[4],
                   const char* const (&dishes)[4], std::map<int, double>& stock)
    {
        const int id = exec("insert into myyk_m (id, asutusid, kuup) values (gen_id(gen_myyk, 1), ?, ?) returning id",
                            {inst.id, date})
                           .toInt();
        std::map<int, std::array<double, 4>> lines;
        for (int meal = 0; meal < 4; ++meal)
            for (auto [code, qty] : use[meal])
                lines[code][meal] += round3(qty);
        for (auto& [code, q] : lines) {
            exec("insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) values (?, ?, ?, ?, ?, ?)",
                 {id, code, q[0], q[1], q[2], q[3]});
            stock[code] -= q[0] + q[1] + q[2] + q[3];
        }
        if (!m_nutrition)
            return;
        for (int meal = 0; meal < 4; ++meal)
            if (dishes[meal])
                exec("insert into myyk_roog (master, sook, nimi) values (?, ?, ?)",
                     {id, meal + 1, QString::fromUtf8(dishes[meal])});
    }

    static const Food& food(int code)
    {
        for (const Food& f : kFoods)
            if (f.code == code)
                return f;
        return kFoods[0];
    }

    fb::Transaction m_tra;
    QDate m_today;
    QRandomGenerator m_rng;
    bool m_nutrition = false;
    std::map<const char*, fb::Statement> m_statements;
};

} // namespace

void fill(fb::Attachment& attachment, QDate today)
{
    Filler(attachment, today).run();
}

} // namespace demo

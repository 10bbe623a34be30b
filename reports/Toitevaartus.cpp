#include "reports/Toitevaartus.h"

#include "data/MonthClosing.h"
#include "data/Selection.h"
#include "data/database.h"
#include "nutrition/Nutrition.h"
#include "platform/fb/DatabaseError.h"
#include "platform/report/RecordSource.h"
#include "platform/report/ValueFormat.h"

#include <QHash>
#include <QVariantList>

#include <map>

using namespace report;
using nutrition::Nutrient;
using nutrition::Nutrients;

namespace reports {

namespace {

// The table's cells, in mm from the printable area's left edge (272 mm on A4 landscape). There are
// no rules between them: the list of foodstuffs at the end lays its own columns over the same width.
constexpr double kBounds[] = {0, 18, 42, 54, 73, 92, 111, 130, 149, 168, 187, 206, 226, 272};
constexpr int kShareCell = 11;

double boundary(int i)
{
    return kBounds[i];
}

// A figure of a portion: its nutrient, its cell and how it prints.
struct Figure {
    const char* slot;
    Nutrient nutrient;
    int cell;
    const char* mask;
    const char* caption;
    const char* unit;
};
const Figure kFigures[] = {
    {"KCAL", nutrition::EnergyKcal, 3, "0", "Energia", "kcal"},
    {"VALK", nutrition::Protein, 4, "0.0", "Valk", "g"},
    {"RASV", nutrition::Fat, 5, "0.0", "Rasvad", "g"},
    {"KYLL", nutrition::Saturated, 6, "0.0", "Küllastunud", "rasvh., g"},
    {"SUSI", nutrition::Carbohydrate, 7, "0.0", "Süsivesikud", "g"},
    {"SUHK", nutrition::Sugars, 8, "0.0", "sh suhkrud", "g"},
    {"KIUD", nutrition::Fibre, 9, "0.0", "Kiudained", "g"},
    {"SOOL", nutrition::Salt, 10, "0.00", "Sool", "g"},
};

// Where a norm's indicator stands: the energy and the grams on the day's first line, the shares
// of the energy under the grams they are made of.
struct Place {
    const char* indicator;
    const char* slot;
    bool share;
};
const Place kPlaces[] = {
    {"energia_kcal", "KCAL", false}, {"valk", "VALK", true},        {"rasv", "RASV", true},
    {"kyllastunud", "KYLL", true},   {"susivesikud", "SUSI", true}, {"suhkrud", "SUHK", true},
    {"kiudained", "KIUD", false},    {"sool", "SOOL", false},
};
constexpr const char* kShareMask = "0.0";
constexpr const char* kMealShareMask = "0";

const Figure& figureOf(const QString& slot)
{
    for (const Figure& f : kFigures)
        if (slot == QLatin1String(f.slot))
            return f;
    return kFigures[0];
}

// A place on a line of a band: the column named like it holds the value.
struct Slot {
    QString name;
    double x;
    double width;
    Align align;
    const char* mask;
    Element::Fit fit;
};

Slot figureSlot(const Figure& f)
{
    // A figure ends short of its cell's edge: its marker stands there.
    const double from = boundary(f.cell) + 1;
    return {QString::fromLatin1(f.slot), from, boundary(f.cell + 1) - 4 - from, Align::Right, f.mask,
            Element::Fit::Whole};
}

// A marker stands in the last millimetres of its figure's cell.
Slot markerSlot(const QString& figure, int cell)
{
    return {QStringLiteral("M_") + figure, boundary(cell + 1) - 3.6, 3.3, Align::Left, "", Element::Fit::Whole};
}

const Slot kDay{QStringLiteral("DAY"), 1, 16, Align::Left, "", Element::Fit::Whole};
const Slot kMeal{QStringLiteral("MEAL"), 19, 22, Align::Left, "", Element::Fit::Shortened};
const Slot kLabel{QStringLiteral("LABEL"), 19, 34, Align::Left, "", Element::Fit::Whole};
const Slot kEaters{QStringLiteral("EATERS"), 43, 10, Align::Right, "0", Element::Fit::Whole};
const Slot kShare{QStringLiteral("SHARE"),
                  boundary(kShareCell) + 1,
                  boundary(kShareCell + 1) - 4 - boundary(kShareCell) - 1,
                  Align::Right,
                  kMealShareMask,
                  Element::Fit::Whole};
const Slot kNote{QStringLiteral("NOTE"), boundary(12) + 1, boundary(13) - boundary(12) - 2, Align::Left, "",
                 Element::Fit::Shortened};
// Words where the figures would be: why a portion has none, that no norm is chosen.
const Slot kText{QStringLiteral("TEXT"), boundary(3) + 1, boundary(12) - boundary(3) - 2, Align::Left, "",
                 Element::Fit::Shortened};
const Slot kHead{QStringLiteral("HEAD"), 1, 205, Align::Left, "", Element::Fit::Shortened};
const Slot kLine{QStringLiteral("LINE"), 1, 260, Align::Left, "", Element::Fit::Shortened};
// The foodstuffs the figures leave out.
const Slot kName{QStringLiteral("NAME"), 19, 54, Align::Left, "", Element::Fit::Shortened};
const Slot kGrams{QStringLiteral("GRAMS"), boundary(4) + 1, 14, Align::Right, "0", Element::Fit::Whole};
const Slot kQuantity{QStringLiteral("QTY"), boundary(5) + 1, 14, Align::Right, "0.000", Element::Fit::Whole};
const Slot kUnit{QStringLiteral("UNIT"), boundary(6) - 3.6, 5.5, Align::Left, "", Element::Fit::Whole};
const Slot kWhy{QStringLiteral("WHY"), 115, 110, Align::Left, "", Element::Fit::Shortened};

using Row = QHash<QString, QVariant>;

// The figure as printed, so that a marker never stands beside a printed figure inside the range.
double printed(double value, const char* mask)
{
    return formatValue(value, QString::fromLatin1(mask)).replace(u',', u'.').toDouble();
}

QString markOf(const nutrition::Range& range, double value)
{
    if (range.from && value < *range.from - 1e-9)
        return kBelowNorm;
    if (range.to && value > *range.to + 1e-9)
        return kAboveNorm;
    return {};
}

QString boundText(double v)
{
    return formatValue(v, QString());
}

// "10–20", "≥ 25", "≤ 5"; empty without bounds.
QString rangeText(const nutrition::Range& r, const QString& unit = QString())
{
    QString text;
    if (r.from && r.to)
        text = boundText(*r.from) + QStringLiteral("–") + boundText(*r.to);
    else if (r.from)
        text = QStringLiteral("≥ ") + boundText(*r.from);
    else if (r.to)
        text = QStringLiteral("≤ ") + boundText(*r.to);
    return text.isEmpty() || unit.isEmpty() ? text : text + u' ' + unit;
}

struct Day {
    QDate day;
    std::vector<const nutrition::MealNutrition*> meals;
    Nutrients whole{}; // the sum of the day's portions
    int portions = 0;
};

// A used foodstuff the figures could not count, over the month.
struct Missing {
    QString name;
    QString unit;
    double quantity = 0;
    std::optional<double> grams;
    QStringList why;
};

// The rows of the table: a day's or the average day's figures against the norm.
class Builder {
public:
    explicit Builder(const std::optional<nutrition::Norm>& norm)
        : m_norm(norm)
    {
    }

    // The figures of a portion into a row's slots; prefix "B_" prints them bold.
    void figures(Row& row, const Nutrients& n, const QString& prefix = QString()) const
    {
        for (const Figure& f : kFigures)
            row[prefix + QLatin1String(f.slot)] = n[size_t(f.nutrient)];
    }

    // A day's two rows against the norm: the energy and the grams, then the shares of the
    // energy under the grams they are made of; a marker beside each figure outside its range.
    std::vector<Row> dayRows(const QVariant& day, const QString& label, const Nutrients& whole) const
    {
        Row grams{{QStringLiteral("B_DAY"), day}, {QStringLiteral("B_LABEL"), label}};
        figures(grams, whole, QStringLiteral("B_"));
        // Without energy there are no shares of it.
        const bool energy = whole[nutrition::EnergyKcal] > 0;
        Row shares{{QStringLiteral("B_DAY"), day}, {QStringLiteral("B_LABEL"), QStringLiteral("% energiast")}};
        for (const Place& p : kPlaces) {
            if (p.share && !energy)
                continue;
            const QString indicator = QString::fromLatin1(p.indicator);
            const QString slot = QString::fromLatin1(p.slot);
            const double value = nutrition::indicatorValue(indicator, whole);
            Row& row = p.share ? shares : grams;
            if (p.share)
                row[QStringLiteral("B_") + slot] = value;
            if (!m_norm)
                continue;
            const auto range = m_norm->day.find(indicator);
            if (range != m_norm->day.end())
                row[QStringLiteral("M_") + slot]
                    = markOf(range->second, printed(value, p.share ? kShareMask : figureOf(slot).mask));
        }
        return energy ? std::vector<Row>{grams, shares} : std::vector<Row>{grams};
    }

    QString mealShareMark(int meal, double share) const
    {
        return m_norm ? markOf(m_norm->mealShare[size_t(meal)], printed(share, kMealShareMask)) : QString();
    }

private:
    const std::optional<nutrition::Norm>& m_norm;
};

QString dayHeading(QDate day)
{
    static const char* const names[]
        = {"Esmaspäev", "Teisipäev", "Kolmapäev", "Neljapäev", "Reede", "Laupäev", "Pühapäev"};
    return QStringLiteral("%1, %2").arg(QString::fromUtf8(names[day.dayOfWeek() - 1]),
                                        day.toString(QStringLiteral("dd.MM.yyyy")));
}

QStringList unique(QStringList names)
{
    names.removeDuplicates();
    return names;
}

QString institutionName(TDModul& modul, int institutionId)
{
    for (const InstitutionEntry& e : readInstitutions(modul, false))
        if (e.id == institutionId)
            return e.name;
    return QString::number(institutionId);
}

} // namespace

TRToitevaartus::TRToitevaartus(TDModul& modul, int institutionId, QDate month, QObject* owner)
    : ReportTemplate(QStringLiteral("Toiteväärtus"), QStringLiteral("Arial"), owner)
{
    const QDate first(month.year(), month.month(), 1);
    fb::Transaction& t = modul.Trans.current();
    const std::vector<nutrition::MealNutrition> meals
        = nutrition::nutrition(t, institutionId, first, first.addMonths(1));
    InstitutionName = institutionName(modul, institutionId);
    PeriodText = monthclose::monthText(first);
    if (meals.empty())
        throw fb::Error(QStringLiteral("Toiteväärtust ei ole millest arvutada: %1, %2: menüülehtedel ei ole ühtegi "
                                       "söögikorda.")
                            .arg(InstitutionName, PeriodText));
    const std::optional<nutrition::Norm> norm = nutrition::normOf(t, institutionId);
    const std::map<int, nutrition::Composition> compositions = nutrition::compositions(t);
    const Builder build(norm);

    std::vector<Day> days;
    std::map<int, Missing> missing;
    double gramsKnown = 0;
    for (const nutrition::MealNutrition& m : meals) {
        if (days.empty() || days.back().day != m.meal.day)
            days.push_back(Day{m.meal.day, {}, {}, 0});
        Day& d = days.back();
        d.meals.push_back(&m);
        if (m.portion) {
            ++d.portions;
            for (size_t k = 0; k < d.whole.size(); ++k)
                d.whole[k] += (*m.portion)[k];
        }
        gramsKnown += m.gramsKnown;
        for (const nutrition::FoodUse& use : m.missing) {
            auto [it, added] = missing.try_emplace(use.foodstuff);
            Missing& out = it->second;
            if (added) {
                out.name = use.name;
                out.unit = use.unit;
                const auto c = compositions.find(use.foodstuff);
                if (c == compositions.end())
                    out.why << QStringLiteral("koostis puudub");
                else if (!c->second.hasEnergy())
                    out.why << QStringLiteral("energia puudub");
                if (!use.grams)
                    out.why << QStringLiteral("ühiku mass puudub");
            }
            out.quantity += use.quantity;
            if (use.grams)
                out.grams = out.grams.value_or(0) + *use.grams;
        }
    }

    // The month's average day: the days that had a portion, each meal's part of it.
    int counted = 0;
    Nutrients average{};
    std::array<Nutrients, nutrition::kMeals> mealAverage{};
    std::array<bool, nutrition::kMeals> mealServed{};
    for (const Day& d : days) {
        if (d.portions == 0)
            continue;
        ++counted;
        for (size_t k = 0; k < average.size(); ++k)
            average[k] += d.whole[k];
        for (const nutrition::MealNutrition* m : d.meals) {
            if (!m->portion)
                continue;
            mealServed[size_t(m->meal.meal)] = true;
            for (size_t k = 0; k < average.size(); ++k)
                mealAverage[size_t(m->meal.meal)][k] += (*m->portion)[k];
        }
    }
    for (size_t k = 0; counted > 0 && k < average.size(); ++k) {
        average[k] /= counted;
        for (Nutrients& m : mealAverage)
            m[k] /= counted;
    }

    // ---- The rows

    Row tableCaptions{{QStringLiteral("H1_DAY"), QStringLiteral("Kuupäev")},
                      {QStringLiteral("H1_MEAL"), QStringLiteral("Söögikord")},
                      {QStringLiteral("H1_EATERS"), QStringLiteral("Sööjaid")},
                      {QStringLiteral("H1_SHARE"), QStringLiteral("Osa päeva")},
                      {QStringLiteral("H2_SHARE"), QStringLiteral("energiast, %")},
                      {QStringLiteral("H1_NOTE"), QStringLiteral("Märkus")}};
    for (const Figure& f : kFigures) {
        tableCaptions[QStringLiteral("H1_") + QLatin1String(f.slot)] = QString::fromUtf8(f.caption);
        tableCaptions[QStringLiteral("H2_") + QLatin1String(f.slot)] = QString::fromUtf8(f.unit);
    }
    const Row listCaptions{
        {QStringLiteral("H1_DAY"), QStringLiteral("Kood")},   {QStringLiteral("H1_NAME"), QStringLiteral("Toiduaine")},
        {QStringLiteral("H1_GRAMS"), QStringLiteral("Mass")}, {QStringLiteral("H2_GRAMS"), QStringLiteral("g")},
        {QStringLiteral("H1_QTY"), QStringLiteral("Kogus")},  {QStringLiteral("H1_WHY"), QStringLiteral("Põhjus")}};
    std::vector<Row> rows;
    // Each part is a group under its heading; the captions are those of the page's part.
    const auto add = [&rows](Row row, const Row& captions, int section, const QString& key, const QString& heading) {
        row.insert(captions);
        row[QStringLiteral("SECTION")] = section;
        row[QStringLiteral("KEY")] = key;
        row[kHead.name] = heading;
        rows.push_back(std::move(row));
    };

    // Every meal of every day, then the day's whole.
    for (const Day& d : days) {
        const QString key = d.day.toString(Qt::ISODate);
        const QString heading = dayHeading(d.day);
        const double dayKcal = d.whole[nutrition::EnergyKcal];
        for (const nutrition::MealNutrition* m : d.meals) {
            Row row{
                {kDay.name, d.day}, {kMeal.name, nutrition::mealName(m->meal.meal)}, {kEaters.name, m->meal.eaters}};
            if (m->portion) {
                build.figures(row, *m->portion);
                if (dayKcal > 0) {
                    const double share = 100.0 * (*m->portion)[nutrition::EnergyKcal] / dayKcal;
                    row[kShare.name] = share;
                    row[QStringLiteral("M_SHARE")] = build.mealShareMark(m->meal.meal, share);
                }
            } else {
                row[kText.name] = m->noPortion;
            }
            QStringList left;
            for (const nutrition::FoodUse& use : m->missing)
                left << use.name;
            if (!left.isEmpty())
                row[kNote.name] = QStringLiteral("arvestamata: ") + unique(left).join(QStringLiteral(", "));
            add(std::move(row), tableCaptions, 1, key, heading);
        }
        if (d.portions > 0) {
            for (Row& row : build.dayRows(d.day, QStringLiteral("Päev kokku"), d.whole))
                add(std::move(row), tableCaptions, 1, key, heading);
        } else {
            add(Row{{QStringLiteral("B_DAY"), d.day},
                    {QStringLiteral("B_LABEL"), QStringLiteral("Päev kokku")},
                    {kText.name, QStringLiteral("Ühelgi söögikorral ei olnud sööjaid: päeva toiteväärtust ei ole.")}},
                tableCaptions, 1, key, heading);
        }
    }

    // The average day against the norm: its ranges, each meal's part, then the day's two rows.
    {
        const QString key = QStringLiteral("keskmine");
        const QString heading
            = counted > 0 ? QStringLiteral("Perioodi keskmine päev: %1 päeva, kus oli portsjoneid").arg(counted)
                          : QStringLiteral("Perioodi keskmine päev: ühelgi päeval ei olnud portsjoneid");
        Row ranges{{kMeal.name, QStringLiteral("Norm")}};
        if (!norm) {
            ranges[kText.name] = QStringLiteral("Norm valimata");
        } else {
            for (const Place& p : kPlaces) {
                const auto range = norm->day.find(QString::fromLatin1(p.indicator));
                if (range != norm->day.end())
                    ranges[QString::fromLatin1(p.slot)]
                        = rangeText(range->second, p.share ? QStringLiteral("%") : QString());
            }
        }
        add(std::move(ranges), tableCaptions, 1, key, heading);

        const double averageKcal = average[nutrition::EnergyKcal];
        for (int meal = 0; meal < nutrition::kMeals; ++meal) {
            const QString normText = norm ? rangeText(norm->mealShare[size_t(meal)], QStringLiteral("%")) : QString();
            if (!mealServed[size_t(meal)] && normText.isEmpty())
                continue;
            Row row{{kMeal.name, nutrition::mealName(meal)}};
            if (mealServed[size_t(meal)]) {
                build.figures(row, mealAverage[size_t(meal)]);
                if (averageKcal > 0) {
                    const double share = 100.0 * mealAverage[size_t(meal)][nutrition::EnergyKcal] / averageKcal;
                    row[kShare.name] = share;
                    row[QStringLiteral("M_SHARE")] = build.mealShareMark(meal, share);
                }
            }
            row[kNote.name] = !norm                ? QStringLiteral("Norm valimata")
                              : normText.isEmpty() ? QString()
                                                   : QStringLiteral("norm ") + normText;
            add(std::move(row), tableCaptions, 1, key, heading);
        }
        if (counted > 0)
            for (Row& row : build.dayRows(QVariant(), QStringLiteral("Keskmine päev"), average))
                add(std::move(row), tableCaptions, 1, key, heading);
        if (missing.empty())
            add(Row{{kLine.name, QStringLiteral("Kõigi kasutatud toiduainete koostis ja ühiku mass on teada: näitajad "
                                                "arvestavad kõike, mis kasutati.")}},
                tableCaptions, 1, key, heading);
    }

    // The foodstuffs left out, on a page of their own, with what they weigh over the month.
    if (!missing.empty()) {
        const QString key = QStringLiteral("arvestamata");
        const QString heading = QStringLiteral("Toiduained, mida näitajad ei arvesta (koostis või ühiku mass puudub)");
        double gramsMissing = 0;
        bool unknownGrams = false;
        for (const auto& [id, m] : missing) {
            Row row{{kDay.name, id},
                    {kName.name, m.name},
                    {kQuantity.name, m.quantity},
                    {kUnit.name, m.unit},
                    {kWhy.name, m.why.join(QStringLiteral(", "))}};
            if (m.grams)
                row[kGrams.name] = *m.grams;
            add(std::move(row), listCaptions, 2, key, heading);
            gramsMissing += m.grams.value_or(0);
            unknownGrams = unknownGrams || !m.grams;
        }
        Row left{{QStringLiteral("B_LABEL"), QStringLiteral("Arvestamata")}, {QStringLiteral("B_GRAMS"), gramsMissing}};
        if (gramsKnown + gramsMissing > 0)
            left[kWhy.name]
                = QStringLiteral("%1 % kasutatud toiduainete teadaolevast massist%2")
                      .arg(formatValue(100.0 * gramsMissing / (gramsKnown + gramsMissing), QStringLiteral("0.0")),
                           unknownGrams ? QStringLiteral(", lisaks need, mille massi ei tea") : QString());
        add(std::move(left), listCaptions, 2, key, heading);
        add(Row{{QStringLiteral("B_LABEL"), QStringLiteral("Arvestatud")}, {QStringLiteral("B_GRAMS"), gramsKnown}},
            listCaptions, 2, key, heading);
    }

    // ---- The bands

    QReport.page.paper = QSizeF(297, 210);
    QReport.page.margins = QMarginsF(15, 12, 10, 10);
    QReport.font.pointSize = 8;
    QStringList columns{QStringLiteral("SECTION"), QStringLiteral("KEY")};
    const auto put = [&columns](Band& band, double y, const QString& prefix, const Slot& s) -> Element& {
        const QString column = prefix + s.name;
        if (!columns.contains(column))
            columns << column;
        Element& e = s.align == Align::Right ? band.valueEndingAt(s.x + s.width, y, column, s.width)
                                             : band.value(s.x, y, column, s.width);
        e.withMask(QString::fromLatin1(s.mask));
        e.fit = s.fit;
        return e;
    };

    Band& title = QReport.titleBand(18);
    fillHeader(
        title, Office | Institution, [this](QString& text) { text = PeriodText; },
        [this](QString& text) { text = InstitutionName; });
    title.text(0, 13.5,
               norm ? QStringLiteral("Norm: %1. %2 üle normi, %3 alla normi.").arg(norm->name, kAboveNorm, kBelowNorm)
                    : QStringLiteral("Norm valimata: näitajaid ei ole millegagi võrrelda."));

    // The captions of the part the page shows: the table of the days, or the list at the end.
    Band& head = QReport.columnHeader(8.4);
    head.name = QStringLiteral("captions");
    head.ruleTop();
    head.ruleBottom();
    std::vector<Slot> captioned{kDay, kMeal, kEaters, kName, kGrams, kQuantity, kWhy};
    for (const Figure& f : kFigures)
        captioned.push_back(figureSlot(f));
    captioned.push_back(kShare);
    captioned.push_back(kNote);
    for (const Slot& s : captioned) {
        Slot caption = s;
        caption.fit = Element::Fit::Whole;
        put(head, 0.7, QStringLiteral("H1_"), caption);
        put(head, 4.2, QStringLiteral("H2_"), caption);
    }

    // A new part starts a page: the list at the end has captions of its own.
    Group& section = QReport.addGroup(QStringLiteral("SECTION"));
    section.newPage = true;
    Group& part = QReport.addGroup(QStringLiteral("KEY"));
    Band& heading = part.header(6);
    heading.name = QStringLiteral("heading");
    heading.ruleTop();
    put(heading, 1.4, QString(), kHead).bold().size(9);

    // In reading order, so that a row's texts come as they stand on the paper. The totals print
    // bold from columns of their own.
    Band& row = QReport.detail(4.2);
    row.name = QStringLiteral("row");
    const double y = 0.3;
    put(row, y, QString(), kDay);
    put(row, y, QStringLiteral("B_"), kDay).bold();
    put(row, y, QString(), kMeal);
    put(row, y, QStringLiteral("B_"), kLabel).bold();
    for (const Slot& s : {kEaters, kText, kLine, kName})
        put(row, y, QString(), s);
    for (const Figure& f : kFigures) {
        put(row, y, QString(), figureSlot(f));
        put(row, y, QStringLiteral("B_"), figureSlot(f)).bold();
        put(row, y, QString(), markerSlot(QString::fromLatin1(f.slot), f.cell)).bold();
    }
    put(row, y, QString(), kGrams);
    put(row, y, QStringLiteral("B_"), kGrams).bold();
    for (const Slot& s : {kQuantity, kUnit, kWhy, kShare})
        put(row, y, QString(), s);
    put(row, y, QString(), markerSlot(kShare.name, kShareCell)).bold();
    put(row, y, QString(), kNote);

    m_rows = std::make_unique<MemoryRecordSource>(columns);
    for (const Row& r : rows) {
        QVariantList values;
        values.reserve(columns.size());
        for (const QString& c : columns)
            values << r.value(c);
        m_rows->addRow(values);
    }
    QReport.setSource(m_rows.get());
}

TRToitevaartus::~TRToitevaartus() = default;

} // namespace reports

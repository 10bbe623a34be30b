#include "reports/Menyy.h"

#include "data/Selection.h"
#include "data/database.h"
#include "nutrition/Nutrition.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/report/CsvExport.h"
#include "platform/report/Layout.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportError.h"
#include "platform/messages/Messages.h"
#include "reports/PrintJob.h"
#include "reports/WeekDialog.h"
#include "reports/netprev.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <map>
#include <set>

using namespace report;

namespace reports {

// The week as the kitchen's sheets give it: its days in order, each with its meals in order.
struct WeekData {
    QString institution;
    QDate monday;
    QString weekText;
    struct Meal {
        int meal = 0;
        bool onSheet = false; // a dish name or a food used
        QStringList dishes;
        bool anyFood = false;
        int allergens = 0;
        QStringList unknown;
    };
    struct Day {
        QDate day;
        std::vector<Meal> meals; // none: no menu for the day
    };
    std::vector<Day> days;
};

namespace {

const QString kDayLetters = QStringLiteral("ETKNRLP"); // Monday first

// A4 across, 277 mm to print on; the column rules from its left edge.
const std::vector<double> kRules{38, 70, 200};
const std::vector<double> kTableRules{22, 45, 72, 210};
constexpr double kTitle = 22;
constexpr double kCaptions = 7;
constexpr double kLine = 4.5; // one line of the 10-point type
constexpr double kPad = 1; // above and below a meal's lines
constexpr double kTextY = 0.05;
constexpr size_t kLegendRows = 5;

struct Institution {
    QString name;
    QString days;
    std::array<bool, nutrition::kMeals> serves{};
};

Institution readInstitution(fb::Transaction& t, int id)
{
    fb::Statement st(t, QStringLiteral("select nimi, soogid, paevad from asutus where id = ?"));
    st.setParam(0, id);
    fb::Cursor c = st.open(t);
    if (!c.next())
        throw fb::Error(QStringLiteral("Asutust %1 ei ole.").arg(id));
    Institution i;
    i.name = c.value(0).toString().trimmed();
    // Dinner's letter is "Õ"; its column is U, and the letter U is taken for it as well.
    static const QString meals = QStringLiteral("HLOÕ");
    for (QChar ch : c.value(1).toString().toUpper()) {
        const qsizetype m = ch == u'U' ? 3 : meals.indexOf(ch);
        if (m >= 0)
            i.serves[size_t(m)] = true;
    }
    i.days = c.value(2).toString();
    return i;
}

QDate mondayOf(QDate day)
{
    return day.addDays(1 - day.dayOfWeek());
}

QString dayName(QDate day)
{
    static const char* const names[]
        = {"Esmaspäev", "Teisipäev", "Kolmapäev", "Neljapäev", "Reede", "Laupäev", "Pühapäev"};
    return QString::fromUtf8(names[day.dayOfWeek() - 1]);
}

WeekData readWeek(TDModul& modul, int institutionId, QDate monday)
{
    fb::Transaction& t = modul.Trans.current();
    const Institution inst = readInstitution(t, institutionId);
    WeekData week;
    week.institution = inst.name;
    week.monday = monday;

    std::map<QDate, std::map<int, nutrition::Meal>> byDay;
    for (nutrition::Meal& m : nutrition::meals(t, institutionId, monday, monday.addDays(7)))
        byDay[m.day][m.meal] = std::move(m);

    // The institution's days, and a day of another that has a meal on a sheet all the same.
    const std::vector<QDate> ownDays = institutionDays(inst.days, monday);
    std::set<QDate> days(ownDays.begin(), ownDays.end());
    for (const auto& [d, meals] : byDay)
        days.insert(d);

    for (QDate d : days) {
        WeekData::Day day{d, {}};
        const bool ownDay = std::find(ownDays.begin(), ownDays.end(), d) != ownDays.end();
        if (const auto found = byDay.find(d); found != byDay.end()) {
            for (int k = 0; k < nutrition::kMeals; ++k) {
                const auto m = found->second.find(k);
                if (m == found->second.end() && !(ownDay && inst.serves[size_t(k)]))
                    continue;
                WeekData::Meal line;
                line.meal = k;
                if (m != found->second.end()) {
                    line.onSheet = true;
                    line.dishes = m->second.dishes;
                    line.anyFood = !m->second.foods.empty();
                    line.allergens = m->second.allergens;
                    line.unknown = m->second.unknownAllergens;
                    line.unknown.removeDuplicates();
                }
                day.meals.push_back(std::move(line));
            }
        }
        week.days.push_back(std::move(day));
    }
    week.weekText = weekText(monday, std::vector<QDate>(days.begin(), days.end()));
    return week;
}

QString dishText(const WeekData::Meal& m)
{
    if (!m.onSheet)
        return QStringLiteral("menüü puudub");
    // A sheet of before the dish names keeps its foods.
    if (m.dishes.isEmpty())
        return QStringLiteral("nimi puudub");
    return m.dishes.join(QStringLiteral(", "));
}

// Never an empty cell for a meal that was served: an empty one would read as "none".
QString allergenText(const WeekData::Meal& m, bool shortNames)
{
    if (!m.onSheet)
        return {};
    if (!m.anyFood)
        return QStringLiteral("allergeenid teadmata: menüülehel pole toiduaineid");
    QStringList parts;
    if (m.allergens != 0)
        parts << (shortNames ? nutrition::allergenNames(m.allergens) : nutrition::allergenNumbers(m.allergens));
    if (!m.unknown.isEmpty())
        parts << QStringLiteral("allergeenid teadmata: ") + m.unknown.join(QStringLiteral(", "));
    return parts.isEmpty() ? QStringLiteral("puuduvad") : parts.join(QStringLiteral("; "));
}

// The text in lines no wider than `room`, broken between words; a word too wide for a line of
// its own is broken where it must be. The engine prints a line as it is: this is where a long
// name becomes several rather than a shortened one.
QStringList wrapped(const TextWidth& width, const Font& font, const QString& text, double room)
{
    if (text.isEmpty())
        return {};
    if (!width)
        return {text};
    const auto fits = [&](const QString& s) { return width(font, s) <= room; };
    QStringList lines;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (fits(longer)) {
            line = longer;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        line = word;
        while (!fits(line)) {
            qsizetype n = 1;
            while (n + 1 < line.size() && fits(line.left(n + 1)))
                ++n;
            lines << line.left(n);
            line = line.mid(n);
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

const QStringList kPaperColumns{QStringLiteral("LEHT"),       QStringLiteral("PAEV"),      QStringLiteral("KORD"),
                                QStringLiteral("PAEVTEKST"),  QStringLiteral("SOOGIKORD"), QStringLiteral("TOIT"),
                                QStringLiteral("ALLERGEENID")};
const QStringList kTableColumns{QStringLiteral("KUUPAEV"), QStringLiteral("PAEV"), QStringLiteral("SOOGIKORD"),
                                QStringLiteral("TOIT"), QStringLiteral("ALLERGEENID")};

} // namespace

std::vector<QDate> institutionDays(const QString& dayPattern, QDate monday)
{
    const QString letters = dayPattern.toUpper();
    std::vector<QDate> out;
    for (int i = 0; i < 7; ++i)
        if (letters.contains(kDayLetters[i]))
            out.push_back(monday.addDays(i));
    if (out.empty())
        for (int i = 0; i < 5; ++i)
            out.push_back(monday.addDays(i));
    return out;
}

std::vector<QDate> weeksOfMonth(const QString& dayPattern, QDate month)
{
    const QDate first(month.year(), month.month(), 1);
    const QDate end = first.addMonths(1);
    std::vector<QDate> out;
    for (QDate monday = mondayOf(first); monday < end; monday = monday.addDays(7)) {
        const std::vector<QDate> days = institutionDays(dayPattern, monday);
        if (std::any_of(days.begin(), days.end(), [&](QDate d) { return d >= first && d < end; }))
            out.push_back(monday);
    }
    return out;
}

QString weekText(QDate monday, const std::vector<QDate>& days)
{
    const QDate from = days.empty() ? monday : days.front();
    const QDate to = days.empty() ? monday.addDays(4) : days.back();
    const QString last = to.toString(QStringLiteral("dd.MM.yyyy"));
    QString range = last;
    if (from != to)
        range = from.toString(from.year() == to.year() ? QStringLiteral("dd.MM.") : QStringLiteral("dd.MM.yyyy"))
                + QChar(0x2013) + last;
    return QStringLiteral("Nädal %1: %2").arg(monday.weekNumber()).arg(range);
}

std::optional<QDate> mondayOfWeek(const QString& text)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-[Ww]([0-9]{1,2})")));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int week = m.captured(2).toInt();
    if (year < kFirstYear || year > kLastYear || week < 1)
        return std::nullopt;
    // Week 1 is the one with the year's first Thursday, so the one with 4 January.
    const QDate monday = mondayOf(QDate(year, 1, 4)).addDays(7 * (week - 1));
    int weekYear = 0;
    if (monday.weekNumber(&weekYear) != week || weekYear != year)
        return std::nullopt;
    return monday;
}

QDate defaultWeek(TDModul& modul, int institutionId, QDate month, QDate today)
{
    fb::Transaction& t = modul.Trans.current();
    const Institution inst = readInstitution(t, institutionId);
    const QDate first(month.year(), month.month(), 1);
    const std::vector<QDate> weeks = weeksOfMonth(inst.days, first);
    if (std::find(weeks.begin(), weeks.end(), mondayOf(today)) != weeks.end())
        return mondayOf(today);
    fb::Statement st(t, QStringLiteral("select min(kuup) from myyk_m where asutusid = ? and kuup >= ? and kuup < ?"));
    st.setParam(0, institutionId);
    st.setParam(1, first);
    st.setParam(2, first.addMonths(1));
    fb::Cursor c = st.open(t);
    if (c.next() && c.value(0).isValid())
        return mondayOf(c.value(0).toDate());
    return weeks.empty() ? mondayOf(first) : weeks.front();
}

TRMenyy::TRMenyy(TDModul& modul, int institutionId, QDate monday, Form form, QObject* owner)
    : TRMenyy(readWeek(modul, institutionId, mondayOf(monday)), form, owner)
{
}

TRMenyy::TRMenyy(const WeekData& week, Form form, QObject* owner)
    : ReportTemplate(QStringLiteral("Menüü"), QStringLiteral("Arial"), owner)
{
    InstitutionName = week.institution;
    int weekYear = 0;
    const int number = week.monday.weekNumber(&weekYear);
    // The saved PDF is offered as "Menüü nädal 2024-W10".
    PeriodText = QStringLiteral("nädal %1-W%2").arg(weekYear).arg(number, 2, 10, QChar(u'0'));

    QReport.page.paper = QSizeF(297, 210);
    QReport.page.margins = QMarginsF(10, 10, 10, 10);
    QReport.font.pointSize = 10;

    Band& title = QReport.titleBand(kTitle);
    title.name = QStringLiteral("title");
    title.text(0, 0, QReport.reportTitle).center().size(16).bold();
    title.text(0, 8.5, week.institution).center().size(12);
    title.text(0, 14.5, week.weekText).center().size(11);

    if (form == Form::Paper)
        buildPaper(week);
    else
        buildTable(week);
    QReport.setSource(m_rows.get());
}

TRMenyy::~TRMenyy() = default;

void TRMenyy::buildPaper(const WeekData& week)
{
    m_rows = std::make_unique<MemoryRecordSource>(kPaperColumns);
    const double right = QReport.page.printableWidth();
    const auto columnFrom = [](size_t c) { return c == 0 ? 0.0 : kRules[c - 1]; };
    const auto columnTo = [right](size_t c) { return c < kRules.size() ? kRules[c] : right; };
    // A text's box: 1 mm in from the rules; its lines are made to fit it at the report's size,
    // with a little to spare so that no device sets a line against the rule.
    const auto room = [&](size_t c) { return columnTo(c) - columnFrom(c) - 2 - 0.5; };

    const TextWidth width = fontTextWidth();
    const Font plain = QReport.font;
    Font bold = plain;
    bold.bold = true;

    // Where the pages end, worked out as the engine places the bands, so that a meal's lines
    // stay on one page and a day carried over names itself again at the top.
    const double top = QReport.page.margins.top();
    const double bottom = QReport.page.printableBottom();
    int page = 1;
    double pageStart = top + kTitle + kCaptions;
    double y = pageStart;
    int key = 0;
    for (const WeekData::Day& day : week.days) {
        const QStringList dayCell
            = wrapped(width, bold, dayName(day.day) + u' ' + day.day.toString(QStringLiteral("dd.MM.")), room(0));
        std::vector<std::array<QStringList, 3>> meals;
        if (day.meals.empty())
            meals.push_back(
                {QStringList(), wrapped(width, plain, QStringLiteral("menüü puudub"), room(2)), QStringList()});
        for (const WeekData::Meal& m : day.meals)
            meals.push_back({wrapped(width, plain, nutrition::mealName(m.meal), room(1)),
                             wrapped(width, plain, dishText(m), room(2)),
                             wrapped(width, plain, allergenText(m, false), room(3))});
        bool firstOfDay = true;
        for (const auto& cells : meals) {
            const auto needed = [&](bool withDay) {
                qsizetype lines = withDay ? dayCell.size() : 1;
                for (const QStringList& c : cells)
                    lines = std::max(lines, c.size());
                return std::pair{int(lines), 2 * kPad + double(lines) * kLine};
            };
            bool withDay = firstOfDay;
            std::pair<int, double> size = needed(withDay);
            if (y + size.second > bottom + 1e-6 && y > pageStart + 1e-6) {
                ++page;
                pageStart = y = top + kCaptions;
                withDay = true;
                size = needed(withDay);
            }
            const auto [lines, height] = size;
            for (int i = 0; i < lines; ++i)
                m_rows->addRow({page, day.day, key, withDay ? dayCell.value(i) : QString(), cells[0].value(i),
                                cells[1].value(i), cells[2].value(i)});
            y += height;
            ++key;
            firstOfDay = false;
        }
    }

    ruledColumnHeader(
        kCaptions, kRules,
        {QStringLiteral("Päev"), QStringLiteral("Söögikord"), QStringLiteral("Toit"), QStringLiteral("Allergeenid")});

    Group& sheet = QReport.addGroup(QStringLiteral("LEHT"));
    sheet.newPage = true;
    Group& days = QReport.addGroup(QStringLiteral("PAEV"));
    Band& dayEnd = days.footer(0);
    dayEnd.name = QStringLiteral("dayEnd");
    dayEnd.hline(0).thickness(0.4);
    Group& meal = QReport.addGroup(QStringLiteral("KORD"));
    Band& mealTop = meal.header(kPad);
    mealTop.name = QStringLiteral("mealTop");
    columnRules(mealTop, kRules);
    Band& mealEnd = meal.footer(kPad);
    mealEnd.name = QStringLiteral("mealEnd");
    columnRules(mealEnd, kRules);
    mealEnd.ruleBottom();

    Band& line = QReport.detail(kLine);
    line.name = QStringLiteral("line");
    columnRules(line, kRules);
    const QStringList values{QStringLiteral("PAEVTEKST"), QStringLiteral("SOOGIKORD"), QStringLiteral("TOIT"),
                             QStringLiteral("ALLERGEENID")};
    for (size_t c = 0; c < 4; ++c) {
        Element& e
            = line.value(columnFrom(c) + 1, kTextY, values[qsizetype(c)], columnTo(c) - columnFrom(c) - 2).whole();
        if (c == 0)
            e.bold();
    }

    // Every number with its name, in columns of five.
    const std::vector<nutrition::Allergen>& all = nutrition::allergens();
    const double columnWidth = right / 3;
    Band& legend = QReport.summary(9 + kLegendRows * 4.2);
    legend.name = QStringLiteral("legend");
    legend.text(0, 3, QStringLiteral("Allergeenid:")).bold();
    for (size_t i = 0; i < all.size(); ++i) {
        const double x = double(i / kLegendRows) * columnWidth;
        const double y0 = 8 + double(i % kLegendRows) * 4.2;
        legend.text(x, y0, QStringLiteral("%1 – %2").arg(all[i].number).arg(all[i].name), columnWidth - 2).size(9);
    }
}

void TRMenyy::buildTable(const WeekData& week)
{
    m_rows = std::make_unique<MemoryRecordSource>(kTableColumns);
    for (const WeekData::Day& day : week.days) {
        const QString date = day.day.toString(QStringLiteral("dd.MM.yyyy"));
        if (day.meals.empty())
            m_rows->addRow({date, dayName(day.day), QString(), QStringLiteral("menüü puudub"), QString()});
        for (const WeekData::Meal& m : day.meals)
            m_rows->addRow({date, dayName(day.day), nutrition::mealName(m.meal), dishText(m), allergenText(m, true)});
    }
    ruledColumnHeader(kCaptions, kTableRules,
                      {QStringLiteral("Kuupäev"), QStringLiteral("Päev"), QStringLiteral("Söögikord"),
                       QStringLiteral("Toit"), QStringLiteral("Allergeenid")});
    Band& row = QReport.detail(kLine);
    row.name = QStringLiteral("line");
    columnRules(row, kTableRules);
    row.ruleBottom();
    const double right = QReport.page.printableWidth();
    for (qsizetype c = 0; c < kTableColumns.size(); ++c) {
        const double from = c == 0 ? 0 : kTableRules[size_t(c - 1)];
        const double to = size_t(c) < kTableRules.size() ? kTableRules[size_t(c)] : right;
        row.value(from + 1, kTextY, kTableColumns[c], to - from - 2).whole();
    }
}

std::shared_ptr<const Document> weekMenu(TDModul& modul, int institutionId, QDate monday)
{
    return std::make_shared<const Document>(TRMenyy(modul, institutionId, monday).generate());
}

namespace {

Document tableOf(const WeekData& week)
{
    // Laid out without measuring: nothing is fitted, every text stays whole on its row.
    LayoutOptions options;
    options.textWidth = {};
    return TRMenyy(week, TRMenyy::Form::Table).generate(options);
}

} // namespace

Document weekMenuTable(TDModul& modul, int institutionId, QDate monday)
{
    return tableOf(readWeek(modul, institutionId, mondayOf(monday)));
}

void saveWeekMenu(TDModul& modul, int institutionId, QDate monday, const QString& pdfFile, const QString& csvFile)
{
    const WeekData week = readWeek(modul, institutionId, mondayOf(monday));
    if (!pdfFile.isEmpty())
        savePdf(TRMenyy(week, TRMenyy::Form::Paper).generate(), pdfFile);
    if (!csvFile.isEmpty())
        saveCsv(tableOf(week), csvFile);
}

void showWeekMenu(QWidget* parent, TDModul& modul)
{
    if (modul.InstitutionId <= 0)
        throw fb::Error(QStringLiteral("Valige asutus"));
    const QDate month = modul.monthStart();
    const Institution inst = readInstitution(modul.Trans.current(), modul.InstitutionId);
    std::vector<QDate> mondays = weeksOfMonth(inst.days, month);
    const QDate chosen = defaultWeek(modul, modul.InstitutionId, month);
    if (std::find(mondays.begin(), mondays.end(), chosen) == mondays.end()) {
        mondays.push_back(chosen);
        std::sort(mondays.begin(), mondays.end());
    }
    std::vector<TDNadal::Week> weeks;
    for (QDate m : mondays)
        weeks.push_back({m, weekText(m, institutionDays(inst.days, m))});
    TDNadal dialog(QStringLiteral("Menüü"), weeks, chosen, parent);
    const int answer = dialog.exec();
    if (answer == TDNadal::SaveCsv) {
        int weekYear = 0;
        const int number = dialog.monday().weekNumber(&weekYear);
        const QString file = askSaveFileName(
            parent, QStringLiteral("Menüü salvestamine CSV-failina"),
            inDocuments(QStringLiteral("Menüü nädal %1-W%2.csv").arg(weekYear).arg(number, 2, 10, QChar(u'0'))),
            QStringLiteral("CSV-failid (*.csv)"), QStringLiteral("csv"));
        if (file.isEmpty())
            return;
        try {
            saveWeekMenu(modul, modul.InstitutionId, dialog.monday(), QString(), file);
        } catch (const report::ReportError& e) {
            ErrorBoxText(e.message());
        }
        return;
    }
    if (answer != QDialog::Accepted)
        return;

    const TRMenyy menu(modul, modul.InstitutionId, dialog.monday());
    // The job lives as long as its window.
    auto* job = new PrintJob(std::make_shared<const Document>(menu.generate()), menu.PeriodText);
    job->setParent(showPreview(parent, *job));
}

} // namespace reports

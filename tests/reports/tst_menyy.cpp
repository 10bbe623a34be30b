// "Menüü": a week's meals with their dishes and the allergens derived from the foodstuffs used,
// printed whole however long a name; its CSV rows with dates and short names; a week across the
// month's edge; the week the dialog offers; and kelvo-admin report menyy.

#include "data/Selection.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/report/CsvExport.h"
#include "platform/report/PreviewSurface.h"
#include "platform/report/TextFit.h"
#include "reports/Menyy.h"
#include "reports/PrintJob.h"
#include "reports/WeekDialog.h"
#include "reports/netprev.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"
#include "tests/report/ReportTestUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <set>

namespace {

const QDate kWeek10(2024, 3, 4);
const QDate kWeek9(2024, 2, 26);

// Long enough to need several lines of the dish column: a name of 120 characters with spaces, and
// one of 120 without any.
const QString kLongDish = QStringLiteral("Ahjus küpsetatud kanafilee koorese seene-porrukastmega, keedetud "
                                         "täisterariisi, aurutatud brokoli ja porgandisalatiga");
const QString kOtherLongDish = QStringLiteral("Köögiviljapüreesupp röstitud kõrvitsaseemnetega, kodune "
                                              "täisteraleib võiga ning jogurtikreem värskete marjadega");
const QString kLongWord = QString(120, u'x').replace(0, 5, QStringLiteral("Kaera"));

enum Food { Kaerahelbed = 1, Piim, Moos, Sink, Munad, Kala };

struct Fixture {
    TestDatabase db;
    ScriptedPresenter presenter;
    std::unique_ptr<TDModul> modul;
    int nextSheet = 1;

    Fixture()
    {
        modul = std::make_unique<TDModul>();
        modul->checkSchema();
        DModul = modul.get();
        db.exec(QStringLiteral(
            "insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed Sipsik', 'HLO', 'ETKNR')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (2, 'Kool Tõru', 'L', 'ETKNR')"));
        // Allergens given for all but ham: cereal (gluten), milk, jam (none), eggs, fish.
        for (const auto& [id, name, unit, allergens] :
             {std::tuple{Kaerahelbed, "Kaerahelbed", "kg", QVariant(1)}, std::tuple{Piim, "Piim", "l", QVariant(64)},
              std::tuple{Moos, "Moos", "kg", QVariant(0)}, std::tuple{Sink, "Sink", "kg", QVariant()},
              std::tuple{Munad, "Munad", "tk", QVariant(4)}, std::tuple{Kala, "Kala", "kg", QVariant(8)}}) {
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {int(id), QString::fromUtf8(name), QString::fromUtf8(unit)});
            if (allergens.isValid())
                db.exec(QStringLiteral("insert into kaup_koostis (kaup, allergeenid) values (?, ?)"),
                        {int(id), allergens});
        }
    }
    ~Fixture() { DModul = nullptr; }

    // A sheet of the day: per meal (0…3) its dish name (empty: none) and the foods used.
    int sheet(int institution, QDate day, const std::map<int, QString>& dishes,
              const std::vector<std::tuple<int, int, double>>& uses)
    {
        const int id = nextSheet++;
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (?, ?, ?)"), {id, institution, day});
        for (const auto& [meal, name] : dishes)
            db.exec(QStringLiteral("insert into myyk_roog (master, sook, nimi) values (?, ?, ?)"),
                    {id, meal + 1, name});
        for (const auto& [meal, food, quantity] : uses) {
            QVariantList q{0.0, 0.0, 0.0, 0.0};
            q[meal] = quantity;
            db.exec(QStringLiteral(
                        "insert into myyk_d (master, kaup, kogus1, kogus2, kogus3, kogus4) values (?, ?, ?, ?, ?, ?)"),
                    {id, food, q[0], q[1], q[2], q[3]});
        }
        return id;
    }

    // Week 10 of 2024 at Sipsik, which serves breakfast, lunch and the snack on weekdays.
    void fillWeek10()
    {
        sheet(1, QDate(2024, 3, 4),
              {{0, QStringLiteral("Kaerahelbepuder moosiga")},
               {1, QStringLiteral("Hernesupp singiga")},
               {2, QStringLiteral("Kissell")}},
              {{0, Kaerahelbed, 0.5}, {0, Piim, 2}, {0, Moos, 0.3}, {1, Piim, 0.2}, {1, Sink, 1}, {2, Moos, 0.4}});
        // Tuesday has no sheet. Wednesday's lunch comes from two sheets; no snack.
        sheet(1, QDate(2024, 3, 6), {{0, kLongWord}, {1, kLongDish}}, {{0, Piim, 1}, {1, Munad, 30}});
        sheet(1, QDate(2024, 3, 6), {{1, QStringLiteral("Rukkileib")}}, {{1, Kaerahelbed, 0.1}});
        // A dish typed before its foods; a meal used without its name.
        sheet(1, QDate(2024, 3, 7), {{0, QStringLiteral("Mannapuder")}}, {});
        sheet(1, QDate(2024, 3, 8), {}, {{1, Piim, 1}});
        // Saturday is no day of Sipsik's, but a sheet has it.
        sheet(1, QDate(2024, 3, 9), {{2, QStringLiteral("Pannkoogid")}}, {{2, Munad, 10}});
        // Another institution's and another week's meals stay out.
        sheet(2, QDate(2024, 3, 5), {{1, QStringLiteral("Kalasupp")}}, {{1, Kala, 2}});
        sheet(1, QDate(2024, 3, 11), {{1, QStringLiteral("Kalasupp")}}, {{1, Kala, 2}});
    }

    // kelvo-admin opens the file itself: this process lets go of it.
    void detach()
    {
        DModul = nullptr;
        modul.reset();
        db.attachment().detach();
    }
};

// One printed meal: its cells, line by line, as the page shows them, and the pages it stands on.
struct PrintedMeal {
    QStringList day, meal, dish, allergens;
    std::set<int> pages;
};

// The dish column of a printed page, in mm from the paper's left edge.
constexpr double kDishLeft = 10 + 70;
constexpr double kDishRight = 10 + 200;

std::vector<PrintedMeal> printedMeals(const report::Document& doc)
{
    const std::vector<double> bounds{10, 10 + 38, 10 + 70, 10 + 200, 10 + 277};
    std::vector<PrintedMeal> out;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const report::Page& page = doc.pages[size_t(p)];
        for (int b = 0; b < int(page.bands.size()); ++b) {
            const QString& name = page.bands[size_t(b)].name;
            if (name == QLatin1String("mealTop"))
                out.emplace_back();
            if (name == QLatin1String("mealTop") || name == QLatin1String("mealEnd"))
                out.back().pages.insert(p);
            if (name != QLatin1String("line"))
                continue;
            std::array<QString, 4> cells;
            for (const report::PageItem& item : page.items)
                if (item.band == b && item.kind == report::PageItem::Kind::Text)
                    for (size_t c = 0; c < 4; ++c)
                        if (item.rect.left() >= bounds[c] && item.rect.left() < bounds[c + 1])
                            cells[c] = item.text;
            PrintedMeal& m = out.back();
            m.pages.insert(p);
            QStringList* lists[] = {&m.day, &m.meal, &m.dish, &m.allergens};
            for (size_t c = 0; c < 4; ++c)
                if (!cells[c].isEmpty())
                    *lists[c] << cells[c];
        }
    }
    return out;
}

// "Esmaspäev 04.03.|Hommikusöök|Kaerahelbepuder moosiga|1, 7": each cell's lines joined by spaces.
QString mealLine(const PrintedMeal& m)
{
    return QStringList{m.day.join(u' '), m.meal.join(u' '), m.dish.join(u' '), m.allergens.join(u' ')}.join(u'|');
}

QStringList csvLines(const report::Document& doc)
{
    return QString::fromUtf8(report::csvText(doc))
        .remove(QChar(0xFEFF))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QStringList titleTexts(const report::Document& doc)
{
    const report::Page& first = doc.pages.at(0);
    return first.texts(first.bandsOf(report::BandKind::Title).at(0));
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMenyy : public QObject {
    Q_OBJECT

private slots:
    void weekOnPaper();
    void longNamesPrintWhole();
    void mealsStayOnTheirPage();
    void csvRows();
    void weekAcrossMonths();
    void defaultWeek_data();
    void defaultWeek();
    void isoWeeks_data();
    void isoWeeks();
    void dialogAndPreview();
    void dialogSavesCsv();
    void adminSavesPdfAndCsv();
    void adminRefuses_data();
    void adminRefuses();
};

void TestMenyy::weekOnPaper()
{
    Fixture f;
    f.fillWeek10();
    const auto doc = reports::weekMenu(*f.modul, 1, kWeek10);
    QCOMPARE(doc->page.paper, QSizeF(297, 210));
    QCOMPARE(titleTexts(*doc), (QStringList{QStringLiteral("Menüü"), QStringLiteral("Lasteaed Sipsik"),
                                            QStringLiteral("Nädal 10: 04.03.–09.03.2024")}));

    QStringList meals;
    for (const PrintedMeal& m : printedMeals(*doc))
        if (!m.dish.join(u' ').contains(QStringLiteral("xxxxx"))
            && !m.dish.join(u' ').contains(QStringLiteral("Ahjus")))
            meals << mealLine(m);
    const QStringList expected{
        // Two foodstuffs' allergens together; jam has none and adds none.
        QStringLiteral("Esmaspäev 04.03.|Hommikusöök|Kaerahelbepuder moosiga|1, 7"),
        // Ham's allergens nobody has given: said so next to milk's.
        QStringLiteral("|Lõunasöök|Hernesupp singiga|7; allergeenid teadmata: Sink"),
        QStringLiteral("|Oode|Kissell|puuduvad"),
        QStringLiteral("Teisipäev 05.03.||menüü puudub|"),
        QStringLiteral("|Oode|menüü puudub|"),
        QStringLiteral("Neljapäev 07.03.|Hommikusöök|Mannapuder|allergeenid teadmata: menüülehel pole toiduaineid"),
        QStringLiteral("|Lõunasöök|menüü puudub|"),
        QStringLiteral("|Oode|menüü puudub|"),
        QStringLiteral("Reede 08.03.|Hommikusöök|menüü puudub|"),
        QStringLiteral("|Lõunasöök|nimi puudub|7"),
        QStringLiteral("|Oode|menüü puudub|"),
        QStringLiteral("Laupäev 09.03.|Oode|Pannkoogid|3"),
    };
    QCOMPARE(meals, expected);

    // The legend: every number with its name.
    const report::Page& last = doc->pages.back();
    QStringList legend;
    for (const QString& l : reporttest::bandLines(last))
        if (l.startsWith(QLatin1String("legend ")))
            legend << l;
    QCOMPARE(legend.size(), 1);
    QVERIFY(legend[0].startsWith(
        QStringLiteral("legend Allergeenid:|1 – gluteeni sisaldavad teraviljad|2 – koorikloomad|")));
    QVERIFY(legend[0].endsWith(QStringLiteral("|14 – molluskid")));
}

void TestMenyy::longNamesPrintWhole()
{
    Fixture f;
    f.fillWeek10();
    const auto doc = reports::weekMenu(*f.modul, 1, kWeek10);
    const std::vector<PrintedMeal> meals = printedMeals(*doc);
    const auto wednesday = std::find_if(meals.begin(), meals.end(), [](const PrintedMeal& m) {
        return m.day.join(u' ') == QStringLiteral("Kolmapäev 06.03.");
    });
    QVERIFY(wednesday != meals.end() && wednesday + 2 < meals.end());
    // The long word broken where it must be; the two sheets' lunches in one cell over lines,
    // their allergens together.
    QVERIFY(wednesday->dish.size() > 1);
    QCOMPARE(wednesday->dish.join(QString()), kLongWord);
    QCOMPARE(wednesday->allergens, QStringList{QStringLiteral("7")});
    const PrintedMeal& lunch = *(wednesday + 1);
    QVERIFY(lunch.dish.size() > 1);
    QCOMPARE(lunch.dish.join(u' '), kLongDish + QStringLiteral(", Rukkileib"));
    QCOMPARE(lunch.allergens, QStringList{QStringLiteral("1, 3")});
    QCOMPARE(mealLine(*(wednesday + 2)), QStringLiteral("|Oode|menüü puudub|"));

    // Nothing shortened, shrunk or grown past its column's rule anywhere on the page.
    const report::TextWidth width = report::fontTextWidth();
    QVERIFY(width);
    for (const report::Page& page : doc->pages)
        for (const report::PageItem& item : page.items) {
            if (item.kind != report::PageItem::Kind::Text
                || page.bands[size_t(item.band)].name != QLatin1String("line"))
                continue;
            QVERIFY2(!item.text.contains(QChar(0x2026)), qPrintable(item.text));
            QCOMPARE(item.font.pointSize, 10.0);
            QVERIFY2(width(item.font, item.text) <= item.rect.width(), qPrintable(item.text));
            if (item.rect.left() >= kDishLeft && item.rect.left() < kDishRight)
                QVERIFY2(item.rect.right() < kDishRight, qPrintable(item.text));
        }
}

// A week of long names over several pages: no meal is split between two, and a day that goes on
// overleaf names itself again.
void TestMenyy::mealsStayOnTheirPage()
{
    Fixture f;
    for (int d = 0; d < 5; ++d)
        for (int copy = 0; copy < 2; ++copy)
            f.sheet(1, QDate(2024, 3, 11 + d),
                    {{0, copy ? kOtherLongDish : kLongDish},
                     {1, copy ? kOtherLongDish : kLongDish},
                     {2, copy ? kOtherLongDish : kLongDish}},
                    {{0, Piim, 1}, {1, Piim, 1}, {2, Piim, 1}});
    const auto doc = reports::weekMenu(*f.modul, 1, QDate(2024, 3, 11));
    QVERIFY(doc->pageCount() >= 2);
    const std::vector<PrintedMeal> meals = printedMeals(*doc);
    QCOMPARE(int(meals.size()), 15);
    int previousPage = 0;
    for (const PrintedMeal& m : meals) {
        QCOMPARE(int(m.pages.size()), 1);
        QCOMPARE(m.dish.join(u' '), kLongDish + QStringLiteral(", ") + kOtherLongDish);
        const int page = *m.pages.begin();
        if (page != previousPage)
            QVERIFY2(!m.day.isEmpty(), qPrintable(mealLine(m)));
        previousPage = page;
    }
    // Every page ends above the bottom margin.
    for (const report::Page& page : doc->pages)
        for (const report::PlacedBand& b : page.bands)
            QVERIFY(b.top + b.height <= 200 + 1e-6);
}

void TestMenyy::csvRows()
{
    Fixture f;
    f.fillWeek10();
    const QStringList lines = csvLines(reports::weekMenuTable(*f.modul, 1, kWeek10));
    const QStringList expected{
        QStringLiteral(";Kuupäev;Päev;Söögikord;Toit;Allergeenid"),
        QStringLiteral(";04.03.2024;Esmaspäev;Hommikusöök;Kaerahelbepuder moosiga;gluteen, piim"),
        QStringLiteral(";04.03.2024;Esmaspäev;Lõunasöök;Hernesupp singiga;\"piim; allergeenid teadmata: Sink\""),
        QStringLiteral(";04.03.2024;Esmaspäev;Oode;Kissell;puuduvad"),
        QStringLiteral(";05.03.2024;Teisipäev;;menüü puudub;"),
        QStringLiteral(";06.03.2024;Kolmapäev;Hommikusöök;%1;piim").arg(kLongWord),
        QStringLiteral(";06.03.2024;Kolmapäev;Lõunasöök;%1, Rukkileib;gluteen, muna").arg(kLongDish),
        QStringLiteral(";06.03.2024;Kolmapäev;Oode;menüü puudub;"),
        QStringLiteral(
            ";07.03.2024;Neljapäev;Hommikusöök;Mannapuder;allergeenid teadmata: menüülehel pole toiduaineid"),
        QStringLiteral(";07.03.2024;Neljapäev;Lõunasöök;menüü puudub;"),
        QStringLiteral(";07.03.2024;Neljapäev;Oode;menüü puudub;"),
        QStringLiteral(";08.03.2024;Reede;Hommikusöök;menüü puudub;"),
        QStringLiteral(";08.03.2024;Reede;Lõunasöök;nimi puudub;piim"),
        QStringLiteral(";08.03.2024;Reede;Oode;menüü puudub;"),
        QStringLiteral(";09.03.2024;Laupäev;Oode;Pannkoogid;muna"),
    };
    QCOMPARE(lines, expected);
}

// Week 9 runs from February into March: its days are the institution's whatever the month, and
// the weeks of March begin with it.
void TestMenyy::weekAcrossMonths()
{
    Fixture f;
    f.sheet(1, QDate(2024, 2, 29), {{1, QStringLiteral("Kalasupp")}}, {{1, Kala, 2}});
    f.sheet(1, QDate(2024, 3, 1), {{0, QStringLiteral("Riisipuder")}}, {{0, Piim, 2}});
    const auto doc = reports::weekMenu(*f.modul, 1, kWeek9);
    QCOMPARE(titleTexts(*doc).value(2), QStringLiteral("Nädal 9: 26.02.–01.03.2024"));
    QStringList days;
    for (const PrintedMeal& m : printedMeals(*doc))
        if (!m.day.isEmpty())
            days << m.day.join(u' ');
    QCOMPARE(days, (QStringList{QStringLiteral("Esmaspäev 26.02."), QStringLiteral("Teisipäev 27.02."),
                                QStringLiteral("Kolmapäev 28.02."), QStringLiteral("Neljapäev 29.02."),
                                QStringLiteral("Reede 01.03.")}));
    const QStringList lines = csvLines(reports::weekMenuTable(*f.modul, 1, kWeek9));
    QVERIFY(lines.contains(QStringLiteral(";29.02.2024;Neljapäev;Lõunasöök;Kalasupp;kala")));
    QVERIFY(lines.contains(QStringLiteral(";01.03.2024;Reede;Hommikusöök;Riisipuder;piim")));

    QCOMPARE(reports::weeksOfMonth(QStringLiteral("ETKNR"), QDate(2024, 3, 1)),
             (std::vector<QDate>{kWeek9, kWeek10, QDate(2024, 3, 11), QDate(2024, 3, 18), QDate(2024, 3, 25)}));
    // Without Fridays week 9 has no day of March; a year's end crossed prints both years.
    QCOMPARE(reports::weeksOfMonth(QStringLiteral("ETKN"), QDate(2024, 3, 1)).front(), kWeek10);
    QCOMPARE(reports::weekText(QDate(2024, 12, 30), reports::institutionDays(QString(), QDate(2024, 12, 30))),
             QStringLiteral("Nädal 1: 30.12.2024–03.01.2025"));
}

void TestMenyy::defaultWeek_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("week");
    // Kool Tõru's sheets: Tuesday 30 April (week 18, which runs into May) and 8 May (week 19).
    QTest::newRow("the current week, across the month's start")
        << "ETKNR" << QDate(2024, 5, 1) << QDate(2024, 5, 2) << QDate(2024, 4, 29);
    QTest::newRow("the first with a sheet of the month")
        << "ETKNR" << QDate(2024, 5, 1) << QDate(2024, 6, 10) << QDate(2024, 5, 6);
    QTest::newRow("today's week has none of the month's days")
        << "ET" << QDate(2024, 5, 1) << QDate(2024, 4, 30) << QDate(2024, 5, 6);
    QTest::newRow("no sheets: the month's first week")
        << "ETKNR" << QDate(2024, 6, 1) << QDate(2024, 5, 2) << QDate(2024, 6, 3);
}

void TestMenyy::defaultWeek()
{
    QFETCH(QString, days);
    QFETCH(QDate, month);
    QFETCH(QDate, today);
    QFETCH(QDate, week);
    Fixture f;
    f.db.exec(QStringLiteral("update asutus set paevad = ? where id = 2"), {days});
    f.sheet(2, QDate(2024, 4, 30), {{1, QStringLiteral("Kalasupp")}}, {});
    f.sheet(2, QDate(2024, 5, 8), {{1, QStringLiteral("Kalasupp")}}, {});
    QCOMPARE(reports::defaultWeek(*f.modul, 2, month, today), week);
}

void TestMenyy::isoWeeks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("monday");
    QTest::newRow("week 10") << "2024-W10" << kWeek10;
    QTest::newRow("week 1 of a year begun on a Monday") << "2024-w1" << QDate(2024, 1, 1);
    QTest::newRow("week 1 begun in December") << "2025-W01" << QDate(2024, 12, 30);
    QTest::newRow("a year of 53 weeks") << "2020-W53" << QDate(2020, 12, 28);
    QTest::newRow("a year of 52") << "2021-W53" << QDate();
    QTest::newRow("week 0") << "2024-W00" << QDate();
    QTest::newRow("a month") << "2024-10" << QDate();
    QTest::newRow("before the program's years") << "1999-W10" << QDate();
}

void TestMenyy::isoWeeks()
{
    QFETCH(QString, text);
    QFETCH(QDate, monday);
    QCOMPARE(reports::mondayOfWeek(text).value_or(QDate()), monday);
}

// "Aruanded" → "Menüü": the weeks of the selected month, the first with a sheet chosen, and the
// chosen week's preview; cancelling shows nothing.
void TestMenyy::dialogAndPreview()
{
    Fixture f;
    f.fillWeek10();
    f.sheet(1, QDate(2024, 3, 1), {{0, QStringLiteral("Riisipuder")}}, {{0, Piim, 2}});
    confirmSelection(*f.modul, 1, QStringLiteral("Lasteaed Sipsik"), 3, 2024);
    QWidget owner;
    for (const bool confirm : {false, true}) {
        QStringList offered;
        QString shown;
        // As a user does: once the dialog stands there.
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<reports::TDNadal*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(0, answer);
                return;
            }
            shown = dialog->Nadal->currentText();
            for (int i = 0; i < dialog->Nadal->count(); ++i)
                offered << dialog->Nadal->itemText(i);
            dialog->Nadal->setCurrentIndex(1);
            QTest::mouseClick(confirm ? dialog->BitBtn1 : dialog->BitBtn2, Qt::LeftButton);
        };
        QTimer::singleShot(0, answer);
        reports::showWeekMenu(&owner, *f.modul);
        QCOMPARE(shown, QStringLiteral("Nädal 9: 26.02.–01.03.2024"));
        QCOMPARE(
            offered,
            (QStringList{QStringLiteral("Nädal 9: 26.02.–01.03.2024"), QStringLiteral("Nädal 10: 04.03.–08.03.2024"),
                         QStringLiteral("Nädal 11: 11.03.–15.03.2024"), QStringLiteral("Nädal 12: 18.03.–22.03.2024"),
                         QStringLiteral("Nädal 13: 25.03.–29.03.2024")}));
        QPointer<reports::TfrmNetPrev> window;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<reports::TfrmNetPrev*>(w); preview && preview->isVisible())
                window = preview;
        QCOMPARE(bool(window), confirm);
        if (!window)
            continue;
        QCOMPARE(window->windowTitle(), QStringLiteral("Menüü"));
        QPointer<reports::PrintJob> job = window->findChild<reports::PrintJob*>();
        QVERIFY(job);
        QCOMPARE(titleTexts(*job->document()).value(2), QStringLiteral("Nädal 10: 04.03.–09.03.2024"));
        QCOMPARE(job->periodText(), QStringLiteral("nädal 2024-W10"));
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window && !job);
    }
}

// "Salvesta CSV…" in the week's dialog: the week's rows to the file chosen, no preview.
void TestMenyy::dialogSavesCsv()
{
    Fixture f;
    f.fillWeek10();
    confirmSelection(*f.modul, 1, QStringLiteral("Lasteaed Sipsik"), 3, 2024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("menyy.csv"));
    QString proposed;
    std::function<void()> answer = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<reports::TDNadal*>(modal)) {
            dialog->Nadal->setCurrentIndex(1);
            QTest::mouseClick(dialog->Csv, Qt::LeftButton);
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            proposed = files->selectedFiles().value(0);
            files->selectFile(path);
            QMetaObject::invokeMethod(files, "accept");
            return;
        }
        QTimer::singleShot(0, answer);
    };
    QTimer::singleShot(0, answer);
    QWidget owner;
    reports::showWeekMenu(&owner, *f.modul);
    QVERIFY2(proposed.endsWith(QStringLiteral("Menüü nädal 2024-W10.csv")), qPrintable(proposed));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(rows.size() > 1);
    QVERIFY2(rows.value(1).startsWith(QStringLiteral(";04.03.2024;")), qPrintable(rows.value(1)));
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<reports::TfrmNetPrev*>(w) && w->isVisible()));
}

void TestMenyy::adminSavesPdfAndCsv()
{
    Fixture f;
    f.fillWeek10();
    f.detach();
    const QString pdf = f.db.dir() + QStringLiteral("/menyy.pdf");
    const QString csv = f.db.dir() + QStringLiteral("/menyy.csv");
    const AdminRun r = runAdmin(
        f.db.dir(), {"report", "menyy", "--institution", "1", "--week", "2024-W10", "--pdf", pdf, "--csv", csv});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out,
             QStringLiteral("Aruanne „Menüü“ on salvestatud: %1\nAruanne „Menüü“ on salvestatud: %2\n").arg(pdf, csv));
    QVERIFY(contents(pdf).startsWith("%PDF-"));
    const QStringList lines
        = QString::fromUtf8(contents(csv)).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral(";Kuupäev;Päev;Söögikord;Toit;Allergeenid"));
    QCOMPARE(lines.value(1), QStringLiteral(";04.03.2024;Esmaspäev;Hommikusöök;Kaerahelbepuder moosiga;gluteen, piim"));
    QCOMPARE(lines.size(), 15);
}

void TestMenyy::adminRefuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a week the year has not")
        << QStringList{"--week", "2021-W53"}
        << "Nädal „2021-W53“ ei sobi: oodatakse AAAA-Wnn (ISO nädal), aasta 2000–2100.";
    QTest::newRow("a month for a week") << QStringList{"--week", "2024-03"}
                                        << "Nädal „2024-03“ ei sobi: oodatakse AAAA-Wnn (ISO nädal), aasta 2000–2100.";
    QTest::newRow("no week") << QStringList{} << "Võti --week on kohustuslik.";
    QTest::newRow("a month beside it") << QStringList{"--week", "2024-W10", "--month", "2024-03"}
                                       << "Tundmatu võti „--month“.";
}

void TestMenyy::adminRefuses()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    Fixture f;
    f.detach();
    const QString pdf = f.db.dir() + QStringLiteral("/menyy.pdf");
    const AdminRun r = runAdmin(f.db.dir(), QStringList{"report", "menyy", "--institution", "1", "--pdf", pdf} + args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.startsWith(QStringLiteral("kelvo-admin: ") + reason + u'\n'), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(pdf));
}

QTEST_MAIN(TestMenyy)
#include "tst_menyy.moc"

// Eating days generated from the eaters' meal and weekday patterns, for one eater and for all new
// eaters, driven as the food money window and kelvo-admin drive them.

#include "data/Selection.h"
#include "data/database.h"
#include "foodmoney/EatingDays.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QTest>

namespace {

// One soogipaevad row as a test reads it back. The four meal columns are folded into one string,
// so a single comparison with "1001" checks that h and u are set and that l and o are clear.
struct Day {
    QDate date;
    QString flags; // "HLOU" as 1 and 0
};

// Two institutions; eaters are added by each test. The eaters list and the days follow the
// selection as in the window.
struct Month {
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    DataSource eaters;
    // Built from modul and eaters, so both must stay declared above it: members are constructed in
    // declaration order and destroyed in reverse.
    EatingDays days{modul, eaters};

    Month()
    {
        // DModul is a global pointer, so the Month constructed last owns it. Tests that use two
        // Months must finish the jobs of the first before they construct the second.
        DModul = &modul;
        // Moves the generators past the ids the tests write by hand, which go no higher than 190
        // (in everyPattern), so generated values cannot collide with them.
        for (const char* gen : {"gen_row", "klient_id"})
            db.exec(QStringLiteral("set generator %1 to 1000").arg(QString::fromLatin1(gen)));
        // The institutions' own patterns differ from those given to most eaters, which shows whose
        // pattern was used: an eater with "HL" here must get 1100, while the institution's "HLO"
        // would give 1110.
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (1, 'Lasteaed', 'HLO', 'ETKNR')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi, soogid, paevad) values (2, 'Kool', 'L', 'ETK')"));
        eaters.setDataSet(&modul.QLapsedSel);
    }
    ~Month() { DModul = nullptr; }

    void eater(int id, const QString& name, const QString& meals, const QString& weekdays, int institution = 1)
    {
        db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad) values (?, ?, ?, 'A', ?, ?)"),
                {id, institution, name, meals, weekdays});
    }
    // Stores one day directly in the table, bypassing the datasets. The flags must have at least
    // four characters, in the order h, l, o, u; a character other than '1' counts as 0.
    void eats(int eater, QDate date, const char* flags = "1100")
    {
        std::vector<QVariant> v{eater, date};
        for (int i = 0; i < 4; ++i)
            v.push_back(flags[i] == '1' ? 1 : 0);
        db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, ?, ?, ?, ?, ?)"), v);
    }
    // Selects institution and month, with the month counted from 1, and then loads the lists.
    // Tests insert their eaters and days first, so that the opened datasets contain them.
    void open(int institution, int month, int year)
    {
        confirmSelection(modul, institution, QStringLiteral("x"), month, year);
        days.QPaevad.open(); // opens the eaters list, its master
    }
    // Reads the table itself, not the grid's dataset, so it shows what was really written. The
    // range is half-open: kJune to kJune.addMonths(1) includes 30 June and leaves out 1 July. Rows
    // come in date order, which lets tests use front() and back() as first and last day.
    std::vector<Day> stored(int eater, QDate from = QDate(1900, 1, 1), QDate to = QDate(2999, 1, 1))
    {
        std::vector<Day> out;
        for (const auto& r : db.rows(QStringLiteral("select kuup, h, l, o, u from soogipaevad "
                                                    "where lapsid = ? and kuup >= ? and kuup < ? order by kuup"),
                                     {eater, from, to}))
            out.push_back({r[0].toDate(), QStringLiteral("%1%2%3%4").arg(r[1].toInt()).arg(r[2].toInt()).arg(r[3].toInt()).arg(r[4].toInt())});
        return out;
    }
    // Counts the eater's days in all months, so it also reveals changes outside the month a job
    // worked on.
    int count(int eater) { return int(stored(eater).size()); }
};

const QDate kJune(2026, 6, 1); // a Monday; 30 days

// Every meal pattern with every weekday pattern, as eaters of both institutions; every fifth of
// the first institution already has a day in the month. Returns the eaters with days.
std::vector<int> everyPattern(Month& m, QDate month)
{
    // The first two entries are a null and an empty string, so both forms of "no pattern" are
    // covered. The rest mix order, repeats, lower case and letters that match no meal. Ten meal
    // patterns with nine weekday patterns make 90 eaters, with ids 101 to 190.
    const QStringList meals = {QString(), "", "H", "HL", "HLOÕ", "hlo", "ÕHÕ", "HLOU", "LÕ", "Õ"};
    const QStringList weekdays = {QString(), "", "ETKNR", "etknr", "LP", "PETKNRL", "RREX", "EkN", "P"};
    std::vector<int> withDays;
    int id = 100;
    for (const QString& meal : meals)
        for (const QString& weekday : weekdays) {
            ++id;
            // Every seventh id, 13 in all, goes to the second institution. A job run for
            // institution 1 must leave these eaters without days.
            const int institution = id % 7 == 0 ? 2 : 1;
            m.eater(id, QStringLiteral("Sööja %1").arg(id), meal, weekday, institution);
            if (institution == 1 && id % 5 == 0) {
                // The offset is at most 27, so the day falls inside the month even in a 28-day
                // February: eater 110 gets day offset 26, the 27th. Of the 18 ids divisible by 5,
                // the ids 105, 140 and 175 belong to institution 2 and are skipped, leaving 15
                // eaters with days.
                m.eats(id, month.addDays(id % 28), "0011");
                withDays.push_back(id);
            }
        }
    return withDays;
}

// Every stored row as "eater date HLOU".
QStringList allDays(TestDatabase& db)
{
    QStringList out;
    for (const auto& r : db.rows(QStringLiteral("select lapsid, kuup, h, l, o, u from soogipaevad order by lapsid, kuup")))
        out << QStringLiteral("%1 %2 %3%4%5%6")
                   .arg(r[0].toInt())
                   .arg(r[1].toDate().toString(Qt::ISODate))
                   .arg(r[2].toInt())
                   .arg(r[3].toInt())
                   .arg(r[4].toInt())
                   .arg(r[5].toInt());
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it from the slot of the same name ending in
// _data, if there is one. The tests build their own Month, so they share no rows and do not depend
// on running order.
class TestEatingDays : public QObject {
    Q_OBJECT

private slots:
    void defaultDaysFollowThePatterns_data();
    void defaultDaysFollowThePatterns();
    void selectedEaterIsReplacedOnlyAfterYes_data();
    void selectedEaterIsReplacedOnlyAfterYes();
    void selectedEaterOfAnEmptyListDoesNothing();
    void selectedEaterIsOneRun();
    void allNewEatersLeavesEatersWithDaysAlone();
    void allNewEatersRollsBackOnError();
    void allNewEatersDeclinedOrNobody();
    void serverWritesWhatTheDatasetWrote_data();
    void serverWritesWhatTheDatasetWrote();
};

// The values in a row must follow the order and the types of the columns. June 2026 has four full
// weeks plus Monday 29 and Tuesday 30, so Monday to Friday gives 4 * 5 + 2 = 22 rows.
void TestEatingDays::defaultDaysFollowThePatterns_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QString>("weekdays");
    QTest::addColumn<QString>("meals");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");

    QTest::newRow("school week, two meals") << kJune << "ETKNR" << "HL" << 22 << "1100" << kJune << QDate(2026, 6, 30);
    QTest::newRow("Õ is dinner") << kJune << "ETKNR" << "HLOÕ" << 22 << "1111" << kJune << QDate(2026, 6, 30);
    QTest::newRow("U is no meal letter") << kJune << "ETKNR" << "HLOU" << 22 << "1110" << kJune << QDate(2026, 6, 30);
    // R matches the four Fridays and E the five Mondays, which makes 9 rows ending on Monday 29
    // June. The repeated R adds no second row for a Friday, and X matches no weekday.
    QTest::newRow("order, repeats, other letters") << kJune << "RREX" << "ÕHÕ" << 9 << "1001" << kJune << QDate(2026, 6, 29);
    QTest::newRow("no weekdays") << kJune << "" << "HL" << 0 << "" << QDate() << QDate();
    // Weekdays alone decide whether a row exists and meals decide its flags, so an eater without
    // meals still gets 22 rows, all 0000. Without weekdays there are no rows at all.
    QTest::newRow("no meals") << kJune << "ETKNR" << "" << 22 << "0000" << kJune << QDate(2026, 6, 30);
    QTest::newRow("lower-case weekdays") << kJune << "etknr" << "HL" << 0 << "" << QDate() << QDate();
    QTest::newRow("lower-case meals") << kJune << "ETKNR" << "hlo" << 22 << "0000" << kJune << QDate(2026, 6, 30);
    QTest::newRow("Saturday L, Sunday P") << kJune << "LP" << "L" << 8 << "0100" << QDate(2026, 6, 6) << QDate(2026, 6, 28);
    QTest::newRow("leap February") << QDate(2024, 2, 1) << "ETKNRLP" << "H" << 29 << "1000" << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("February") << QDate(2026, 2, 1) << "ETKNRLP" << "H" << 28 << "1000" << QDate(2026, 2, 1) << QDate(2026, 2, 28);
    QTest::newRow("December") << QDate(2025, 12, 1) << "PETKNRL" << "O" << 31 << "0010" << QDate(2025, 12, 1) << QDate(2025, 12, 31);
}

void TestEatingDays::defaultDaysFollowThePatterns()
{
    QFETCH(QDate, month);
    QFETCH(QString, weekdays);
    QFETCH(QString, meals);
    QFETCH(int, rows);
    QFETCH(QString, flags);
    QFETCH(QDate, first);
    QFETCH(QDate, last);

    Month m;
    m.eater(1, QStringLiteral("Mari"), meals, weekdays);
    m.open(1, month.month(), month.year());
    const JobResult generated = m.days.generateForSelected();
    QVERIFY2(m.presenter.errors.isEmpty(), qPrintable(m.presenter.errors.join(u'|')));
    QCOMPARE(generated, JobResult::Done);
    QVERIFY(m.presenter.questions.isEmpty()); // no days yet: nothing to ask

    const std::vector<Day> days = m.stored(1);
    QCOMPARE(int(days.size()), rows);
    QCOMPARE(m.days.QPaevad.rowCount(), rows); // the grid shows them as stored
    // With no rows, front() and back() on the empty vector would be undefined behaviour, and there
    // are no dates or flags to compare.
    if (rows == 0)
        return;
    QCOMPARE(days.front().date, first);
    QCOMPARE(days.back().date, last);
    for (const Day& d : days)
        QCOMPARE(d.flags, flags);
}

void TestEatingDays::selectedEaterIsReplacedOnlyAfterYes_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    // The casts are needed because the column is declared as int, and Qt Test insists that the
    // streamed type matches the column's.
    QTest::newRow("Yes") << int(mrYes) << true;
    QTest::newRow("No") << int(mrNo) << false;
    QTest::newRow("box closed") << int(mrCancel) << false;
}

void TestEatingDays::selectedEaterIsReplacedOnlyAfterYes()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);

    // The stored days surround the month on both sides and include another eater, so a delete that
    // reaches too far in date or in eater changes one of the counts checked below.
    Month m;
    m.eater(1, QStringLiteral("Andres"), QStringLiteral("HL"), QStringLiteral("ETKNR"));
    m.eater(2, QStringLiteral("Berit"), QStringLiteral("HL"), QStringLiteral("ETKNR"));
    m.eats(1, QDate(2026, 5, 29));            // the month before
    m.eats(1, QDate(2026, 6, 6), "1111");    // a Saturday of the month, by hand
    m.eats(1, QDate(2026, 6, 8), "0010");
    m.eats(1, QDate(2026, 7, 1));            // the month after
    m.eats(2, QDate(2026, 6, 8), "0001");    // another eater
    m.open(1, 6, 2026);
    // The job works on the current row of the eaters list, so every later check relies on eater 1
    // being current here.
    QCOMPARE(m.modul.QLapsedSel.value(QStringLiteral("ID")).toInt(), 1);
    m.presenter.answers = {answer};

    QCOMPARE(m.days.generateForSelected(), replaced ? JobResult::Done : JobResult::Declined);
    QCOMPARE(m.presenter.questions, QStringList{QStringLiteral("Kas soovite genereerida vaikimisi söögikorrad?")});
    QCOMPARE(m.presenter.styles, std::vector<int>{0});

    const std::vector<Day> june = m.stored(1, kJune, kJune.addMonths(1));
    if (replaced) {
        QCOMPARE(int(june.size()), 22);
        // Saturday is not in "ETKNR", so a row on 6 June could only be the one entered by hand.
        // Its absence shows that the old days were removed and not merely added to; 8 June must
        // likewise change from 0010 to 1100.
        QVERIFY(std::none_of(june.begin(), june.end(), [](const Day& d) { return d.date == QDate(2026, 6, 6); }));
        QVERIFY(std::all_of(june.begin(), june.end(), [](const Day& d) { return d.flags == QLatin1String("1100"); }));
    } else {
        QCOMPARE(int(june.size()), 2);
        QCOMPARE(june[0].flags, QStringLiteral("1111"));
    }
    // The two extra rows are 29 May and 1 July, the days next to the month that the answer must
    // not affect.
    QCOMPARE(m.count(1), int(june.size()) + 2); // the other months stay
    QCOMPARE(m.count(2), 1);
    QCOMPARE(m.stored(2).front().flags, QStringLiteral("0001"));
    QCOMPARE(m.days.QPaevad.rowCount(), int(june.size()));
}

// One eater's month is rewritten as one run: one journal row counting what went and came, and a
// refusal half-way leaves the month as it was.
void TestEatingDays::selectedEaterIsOneRun()
{
    Month m;
    QVERIFY(m.modul.checkSchema()); // the journal's tables
    m.eater(1, QStringLiteral("Andres"), QStringLiteral("HL"), QStringLiteral("ETKNR"));
    m.eats(1, QDate(2026, 6, 6), "1111");
    m.eats(1, QDate(2026, 6, 8), "0010");
    m.open(1, 6, 2026);
    const auto journalRows = [&] {
        return m.db.rows(QStringLiteral("select tegevus, ridu from logi where tabel = 'SOOGIPAEVAD' order by id"));
    };
    // Taken as a baseline, so journal rows already present for this table do not disturb the
    // comparison.
    const size_t before = journalRows().size();

    m.presenter.answers = {mrYes};
    QCOMPARE(m.days.generateForSelected(), JobResult::Done);
    auto rows = journalRows();
    QCOMPARE(rows.size(), before + 1);
    QCOMPARE(rows.back()[0].toString(), QStringLiteral("T"));
    QCOMPARE(rows.back()[1].toInt(), 2 + 22); // two removed, every weekday of June added

    // The 20th day refused: nothing of the run stays, the earlier days are back.
    m.db.exec(QStringLiteral("create exception e_test 'Proovi keeld'"));
    // Weekdays up to Friday 26 June number 4 * 5 = 20, so 19 earlier dates are acceptable and the
    // refusal strikes inside the run. The trigger is created after the first run, which had to
    // store that same date.
    m.db.exec(QStringLiteral("create trigger soogipaevad_test for soogipaevad before insert as begin "
                             "if (new.kuup = '2026-06-26') then exception e_test; end"));
    m.presenter.answers = {mrYes};
    QCOMPARE(m.days.generateForSelected(), JobResult::Failed);
    QCOMPARE(m.presenter.errors.size(), qsizetype(1));
    QVERIFY2(m.presenter.errors.front().contains(QStringLiteral("Proovi keeld")), qPrintable(m.presenter.errors.front()));
    // The second run replaces the 22 days left by the first. Finding 22 again means that the
    // removal was undone along with the inserts.
    QCOMPARE(int(m.stored(1, kJune, kJune.addMonths(1)).size()), 22);
    QCOMPARE(journalRows().size(), before + 1);
    QCOMPARE(m.days.QPaevad.rowCount(), 22);
}

void TestEatingDays::selectedEaterOfAnEmptyListDoesNothing()
{
    Month m;
    m.eater(1, QStringLiteral("Mari"), QStringLiteral("HL"), QStringLiteral("ETKNR")); // of institution 1
    m.open(2, 6, 2026);
    QVERIFY(m.modul.QLapsedSel.isEmpty());
    // An empty list counts as finished, not as declined: the result is Done, and no question is
    // put to the user.
    QCOMPARE(m.days.generateForSelected(), JobResult::Done);
    QVERIFY(m.presenter.questions.isEmpty());
    QVERIFY(m.presenter.errors.isEmpty());
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from soogipaevad")).toInt(), 0);
}

void TestEatingDays::allNewEatersLeavesEatersWithDaysAlone()
{
    Month m;
    m.eater(1, QStringLiteral("Andres"), QStringLiteral("HL"), QStringLiteral("ETKNR"));
    m.eater(2, QStringLiteral("Berit"), QStringLiteral("HLOÕ"), QStringLiteral("ETK"));
    m.eater(3, QStringLiteral("Cärolin"), QStringLiteral("L"), QStringLiteral("ETKNR"));
    m.eater(9, QStringLiteral("Teise asutuse"), QStringLiteral("L"), QStringLiteral("ETKNR"), 2);
    m.eats(1, QDate(2026, 6, 3), "0100"); // a single day makes an eater not new
    m.eats(3, QDate(2026, 5, 4));         // days of another month do not
    m.open(1, 6, 2026);
    // Leaves the first row on purpose. Otherwise the check at the end, that the list stands on row
    // 0, would hold even if the job never moved it there.
    m.modul.QLapsedSel.last();

    // No answer is scripted, although one question is recorded; the test relies on the presenter's
    // unscripted reply letting the job go on.
    QCOMPARE(m.days.generateForAllNew(), JobResult::Done);
    QCOMPARE(m.presenter.questions,
             QStringList{QStringLiteral("Kas soovite genereerida söögikorrad kõikidele uutele sööjatele?")});
    QVERIFY(m.presenter.errors.isEmpty());

    const std::vector<Day> first = m.stored(1);
    QCOMPARE(int(first.size()), 1);
    QCOMPARE(first[0].flags, QStringLiteral("0100"));
    QCOMPARE(int(m.stored(2, kJune).size()), 14); // Mondays to Wednesdays of June 2026
    QCOMPARE(m.stored(2, kJune).front().flags, QStringLiteral("1111"));
    // Reading from 1 June leaves out the day in May, so the count is 22 and not 23.
    QCOMPARE(int(m.stored(3, kJune).size()), 22);
    QCOMPARE(m.count(9), 0);
    QVERIFY(!m.modul.Trans.inUnitOfWork());
    // Back on the first eater, whose day is shown.
    QCOMPARE(m.modul.QLapsedSel.currentRow(), 0);
    QCOMPARE(m.days.QPaevad.rowCount(), 1);
}

void TestEatingDays::allNewEatersRollsBackOnError()
{
    Month m;
    m.eater(1, QStringLiteral("Andres"), QStringLiteral("HL"), QStringLiteral("ETKNR"));
    m.eater(2, QStringLiteral("Berit"), QStringLiteral("HL"), QStringLiteral("ETKNR"));
    m.eater(3, QStringLiteral("Cärolin"), QStringLiteral("L"), QStringLiteral("ETKNR"));
    m.eats(2, QDate(2026, 6, 3), "0100");
    // The third eater's days cannot be stored: the run fails after the first eater's were.
    m.db.exec(QStringLiteral("update laps set liik = 9 where id = 3"));
    m.db.exec(QStringLiteral("create exception no_days 'Ei saa lisada'"));
    m.db.exec(QStringLiteral("create trigger soogipaevad_refuse for soogipaevad before insert as begin "
                             "if (new.kuup > '2026-06-10' and exists(select 1 from laps where id = new.lapsid and liik = 9)) "
                             "then exception no_days; end"));
    m.open(1, 6, 2026);

    QCOMPARE(m.days.generateForAllNew(), JobResult::Failed);
    QCOMPARE(m.presenter.errors.size(), 1);
    QVERIFY2(m.presenter.errors[0].contains(QStringLiteral("Ei saa lisada")),
             qPrintable(m.presenter.errors[0]));
    // Eater 1 had nothing wrong, yet must end with no days: all eaters of one run are stored
    // together or not at all. Eater 2 keeps the single day that was there before.
    QCOMPARE(m.count(1), 0);
    QCOMPARE(m.count(2), 1);
    QCOMPARE(m.count(3), 0);
    QVERIFY(!m.modul.Trans.inUnitOfWork());
    // Compares the grid with the table for whichever eater is current after the failure, so rows
    // that were rolled back must not remain on show.
    QCOMPARE(m.days.QPaevad.rowCount(), m.count(m.modul.QLapsedSel.value(QStringLiteral("ID")).toInt()));
    QVERIFY(m.days.DPaevad.isEnabled());

    // Afterwards the program works on: the same run without the obstacle stores everything.
    m.db.exec(QStringLiteral("update laps set liik = 0 where id = 3"));
    // Eaters 1 and 3 count as new again because the failed run left them no days, so repeating the
    // job completes both.
    QCOMPARE(m.days.generateForAllNew(), JobResult::Done);
    QCOMPARE(m.count(1), 22);
    QCOMPARE(m.count(3), 22);
}

void TestEatingDays::allNewEatersDeclinedOrNobody()
{
    {
        // The inner block destroys this Month before the next one is built. Its destructor clears
        // DModul, which would otherwise take the pointer away from the second Month.
        Month m;
        m.eater(1, QStringLiteral("Andres"), QStringLiteral("HL"), QStringLiteral("ETKNR"));
        m.open(1, 6, 2026);
        m.presenter.answers = {mrNo};
        QCOMPARE(m.days.generateForAllNew(), JobResult::Declined);
        QCOMPARE(m.count(1), 0);
    }
    Month empty;
    empty.open(2, 6, 2026);
    QCOMPARE(empty.days.generateForAllNew(), JobResult::Done);
    QCOMPARE(empty.db.scalar(QStringLiteral("select count(*) from soogipaevad")).toInt(), 0);
    QVERIFY(empty.presenter.errors.isEmpty());
}

// The way the days were once written, a row at a time through the dataset, from the current
// eater's patterns: weekdays "PETKNRL" from Sunday, dinner "Õ" sets the column U.
void generateRowByRow(Month& m)
{
    const DataSet& eaters = m.modul.QLapsedSel;
    const QString days = eaters.value(QStringLiteral("PAEVAD")).toString();
    const QString meals = eaters.value(QStringLiteral("SOOGID")).toString();
    const auto flag = [&meals](QChar letter) { return meals.contains(letter) ? 1 : 0; };
    DataSet& rows = m.days.QPaevad;
    for (QDate date = m.modul.monthStart(); date < m.modul.monthEnd(); date = date.addDays(1)) {
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, and the remainder turns Sunday into
        // 0. Sunday thus picks P, Monday E and Saturday L. The comparison is case-sensitive, so
        // "EkN" gives Mondays and Thursdays but no Wednesdays.
        if (!days.contains(QStringLiteral("PETKNRL")[date.dayOfWeek() % 7]))
            continue;
        rows.append();
        rows.setValue(QStringLiteral("LAPSID"), eaters.value(QStringLiteral("ID")));
        rows.setValue(QStringLiteral("KUUP"), date);
        rows.setValue(QStringLiteral("H"), flag(u'H'));
        rows.setValue(QStringLiteral("L"), flag(u'L'));
        rows.setValue(QStringLiteral("O"), flag(u'O'));
        // 0xD5 is the code point of Õ. A U in the pattern is never looked at, so "HLOU" gives
        // 1110.
        rows.setValue(QStringLiteral("U"), flag(QChar(0xD5)));
        rows.post();
    }
}

void TestEatingDays::serverWritesWhatTheDatasetWrote_data()
{
    QTest::addColumn<QDate>("month");
    // The months cover all four lengths, 28 to 31 days, and begin on a Monday, a Thursday or a
    // Sunday, so both the month's end and the weekday arithmetic are tried in different positions.
    for (QDate month : {kJune, QDate(2024, 2, 1), QDate(2026, 2, 1), QDate(2025, 12, 1), QDate(2024, 9, 1)})
        QTest::addRow("%s", qPrintable(month.toString(QStringLiteral("yyyy-MM")))) << month;
}

// The jobs have the server write the days; the dataset's way, a row at a time, is what they are
// held to: the same months give the same rows, the days already stored left as they are.
void TestEatingDays::serverWritesWhatTheDatasetWrote()
{
    QFETCH(QDate, month);
    Month before;
    const std::vector<int> withDays = everyPattern(before, month);
    before.open(1, month.month(), month.year());
    DataSet& list = before.modul.QLapsedSel;
    for (list.first(); !list.eof(); list.next())
        if (before.days.QPaevad.isEmpty())
            generateRowByRow(before);
    // One eater's days replaced: deleted, then generated again.
    const int replaced = withDays.front();
    before.db.exec(QStringLiteral("delete from soogipaevad where lapsid = ?"), {replaced});
    // Makes the replaced eater current again, since generateRowByRow takes the patterns from the
    // current row. The loop has no end check: it relies on withDays holding eaters of institution
    // 1 alone, all of whom are in this list.
    for (list.first(); list.value(QStringLiteral("ID")).toInt() != replaced; list.next()) {
    }
    generateRowByRow(before);

    // Constructing this Month points DModul at its module. The work on the first Month is complete
    // by now, and afterwards just its database is read.
    Month after;
    everyPattern(after, month);
    after.open(1, month.month(), month.year());
    after.presenter.answers = {mrYes};
    QCOMPARE(after.days.generateForAllNew(), JobResult::Done);
    DataSet& shown = after.modul.QLapsedSel;
    for (shown.first(); shown.value(QStringLiteral("ID")).toInt() != replaced; shown.next()) {
    }
    after.presenter.answers = {mrYes};
    QCOMPARE(after.days.generateForSelected(), JobResult::Done);
    QVERIFY2(after.presenter.errors.isEmpty(), qPrintable(after.presenter.errors.join(u'\n')));

    const QStringList expected = allDays(before.db);
    // Two empty lists would also compare equal, so this makes sure that the comparison covers a
    // substantial number of rows.
    QVERIFY(expected.size() > 500);
    QCOMPARE(allDays(after.db), expected);
}

// A QCoreApplication is enough, because questions and errors go to the scripted presenter instead
// of to windows. The moc file is included below because the Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(TestEatingDays)
#include "tst_eatingdays.moc"

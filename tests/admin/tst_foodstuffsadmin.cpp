// kelvo-admin foodstuffs --import: compositions typed into a spreadsheet and saved as spreadsheets
// save them, stored as typed; a faulty file named by its lines with nothing stored, not even its
// good rows; the refusals in words.

#include "data/database.h"
#include "nutrition/Nutrition.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/TestDatabase.h"

#include <QFile>
#include <QTest>

namespace {

const char* const kHeader = "kood;energia_kj;energia_kcal;valk;rasv;kyllastunud;susivesikud;suhkrud;kiudained;sool;"
                            "yhiku_mass;allergeenid";

// Milk in litres and eggs in pieces need the mass of a unit; potatoes and bread are in kg. The
// potatoes' composition is stored before every run: a refused file must leave it as it was.
struct Fixture {
    TestDatabase db;

    Fixture()
    {
        {
            // The schema's steps make the composition table.
            TDModul modul;
            modul.checkSchema();
        }
        for (const auto& [id, name, unit] : {std::tuple{12, "Piim", "l"}, std::tuple{14, "Kartul", "kg"},
                                             std::tuple{15, "Munad", "tk"}, std::tuple{16, "Rukkileib", "kg"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
        restore();
        db.attachment().detach(); // kelvo-admin opens the file itself
    }

    void restore()
    {
        db.exec(QStringLiteral("delete from kaup_koostis"));
        db.exec(QStringLiteral("insert into kaup_koostis (kaup, energia_kcal, valk, allergeenid) "
                               "values (14, 77, 2, 0)"));
    }

    // A look at the file between two runs of kelvo-admin.
    template <class F> auto reading(F&& f)
    {
        db.attachment() = fb::Attachment::attach(db.databasePath());
        auto result = f();
        db.attachment().detach();
        return result;
    }

    // Every stored composition, a line each: "kaup;energia_kj;…;yhiku_mass;allergeenid", figures
    // with a decimal comma, an empty field for nothing given.
    QStringList stored()
    {
        return reading([&] {
            QStringList out;
            for (const auto& row : db.rows(QStringLiteral(
                     "select kaup, energia_kj, energia_kcal, valk, rasv, kyllastunud, susivesikud, suhkrud, "
                     "kiudained, sool, yhiku_mass, allergeenid from kaup_koostis order by kaup"))) {
                QStringList fields;
                for (const QVariant& v : row)
                    fields << (v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 10).replace(u'.', u','));
                out << fields.join(u';');
            }
            return out;
        });
    }

    QString write(const QByteArray& content)
    {
        const QString path = db.dir() + QStringLiteral("/koostis.csv");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    AdminRun foodstuffs(const QStringList& args)
    {
        return runAdmin(db.dir(), QStringList{QStringLiteral("foodstuffs")} + args);
    }
    AdminRun import(const QByteArray& content, bool dryRun)
    {
        QStringList args{QStringLiteral("--import"), write(content)};
        if (dryRun)
            args << QStringLiteral("--dry-run");
        return foodstuffs(args);
    }
};

const QString kPotatoes = QStringLiteral("14;;77;2;;;;;;;;0");

} // namespace

class TestFoodstuffsAdmin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void spreadsheetSaves_data();
    void spreadsheetSaves();
    void faultsByLine_data();
    void faultsByLine();
    void refused_data();
    void refused();

private:
    // Every case leaves the file as the fixture made it: they share one database.
    std::unique_ptr<Fixture> m_shared;
};

void TestFoodstuffsAdmin::initTestCase()
{
    m_shared = std::make_unique<Fixture>();
}

void TestFoodstuffsAdmin::cleanupTestCase()
{
    m_shared.reset();
}

void TestFoodstuffsAdmin::spreadsheetSaves_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("after"); // the stored compositions after the real run

    QTest::newRow("every column, decimal comma and point")
        << QByteArray(kHeader) + "\n12;213;51;3,4;2,5;1.6;4,7;4.7;0;0,1;1030;piim\n"
        << 1 << QStringList{"12;213;51;3,4;2,5;1,6;4,7;4,7;0;0,1;1030;64", kPotatoes};
    // An empty cell keeps what is stored; "-" is no allergen at all.
    QTest::newRow("some columns, another order")
        << QByteArray("kood;allergeenid;valk;energia_kcal\n16;gluteen;8,5;230\n14;-;2,5;\n") << 2
        << QStringList{"14;;77;2,5;;;;;;;;0", "16;;230;8,5;;;;;;;;1"};
    QTest::newRow("BOM, CRLF, quoted") << QByteArray(
        "\xEF\xBB\xBF\"kood\";\"energia_kcal\";\"yhiku_mass\";\"allergeenid\"\r\n"
        "\"15\";\"140\";\"60\";\"muna\"\r\n\r\n")
                                       << 1 << QStringList{kPotatoes, "15;;140;;;;;;;;60;4"};
    QTest::newRow("allergens with Estonian letters") << QByteArray("kood;allergeenid\n16;gluteen, pähklid, maapähkel\n")
                                                     << 1 << QStringList{kPotatoes, "16;;;;;;;;;;;145"};
    QTest::newRow("allergens without Estonian letters, in capitals")
        << QByteArray("kood;allergeenid\n16;GLUTEEN, pahklid,Maapahkel\n") << 1
        << QStringList{kPotatoes, "16;;;;;;;;;;;145"};
    QTest::newRow("Windows-1252") << QByteArray("kood;valk;allergeenid\r\n16;8,5;gluteen, p\xE4hklid, seesam\r\n") << 1
                                  << QStringList{kPotatoes, "16;;;8,5;;;;;;;;1153"};
    QTest::newRow("only the header") << QByteArray(kHeader) + "\r\n" << 0 << QStringList{kPotatoes};
}

void TestFoodstuffsAdmin::spreadsheetSaves()
{
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    QFETCH(QStringList, after);
    Fixture& f = *m_shared;

    const AdminRun dry = f.import(content, true);
    QVERIFY2(dry.code == 0, qPrintable(dry.err));
    QCOMPARE(dry.err, QString());
    QCOMPARE(dry.out,
             QStringLiteral("Salvestataks toiduaineid: %1.\nProovikäivitus: midagi ei salvestatud.\n").arg(count));
    QCOMPARE(f.stored(), QStringList{kPotatoes});

    const AdminRun r = f.import(content, false);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("Salvestatud toiduaineid: %1.\n").arg(count));
    QCOMPARE(f.stored(), after);
    f.reading([&] {
        f.restore();
        return 0;
    });
}

void TestFoodstuffsAdmin::faultsByLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("errors");
    // Each file has good rows too, the potatoes among them: none of them is stored.
    QTest::newRow("unknown code") << QByteArray("kood;valk\n16;8,5\n99;1\n14;3\n")
                                  << QStringList{"Rida 3: toiduainet koodiga 99 ei ole."};
    QTest::newRow("unknown column") << QByteArray("kood;valk;vitamiin_c\n16;8,5;1\n")
                                    << QStringList{"Rida 1: tundmatu veerg „vitamiin_c“."};
    QTest::newRow("unknown allergen") << QByteArray("kood;allergeenid\n14;-\n16;gluteen, pähkel\n")
                                      << QStringList{QStringLiteral("Rida 3: tundmatu allergeen „pähkel“ (tuntud: %1).")
                                                         .arg(nutrition::allergenNames((1 << 14) - 1))};
    QTest::newRow("not a number") << QByteArray("kood;valk;rasv\r\n14;3;0,1\r\n16;8,5;kaks\r\n")
                                  << QStringList{"Rida 3: veerus „rasv“ on „kaks“, mis ei ole mittenegatiivne arv."};
    QTest::newRow("a code twice") << QByteArray("kood;valk\n16;8,5\n14;3\n\n16;9\n")
                                  << QStringList{"Rida 5: toiduaine 16 on juba real 2."};
    QTest::newRow("saturated over fat")
        << QByteArray("kood;rasv;kyllastunud\n14;0,1;0\n16;1,5;2\n")
        << QStringList{"Rida 3 (16 Rukkileib): Küllastunud rasvhappeid (2,0 g) on rohkem kui rasvu (1,5 g)."};
    QTest::newRow("litres without the mass of one")
        << QByteArray("kood;energia_kcal;valk\n14;80;3\n12;51;3,4\n")
        << QStringList{"Rida 3 (12 Piim): Toiduaine ühik on „l“: anna ühe l mass grammides (ühiku mass), et kogused "
                       "saaksid grammideks."};
    QTest::newRow("every fault, each on its line")
        << QByteArray("kood;valk;rasv;kyllastunud;yhiku_mass\n14;3;0,1;0;\n\n99;1;1;1;\n16;x;1;1;\n15;1;1;1;-60\n"
                      "16;1;1;1;\n")
        << QStringList{"Rida 4: toiduainet koodiga 99 ei ole.",
                       "Rida 5: veerus „valk“ on „x“, mis ei ole mittenegatiivne arv.",
                       "Rida 6: veerus „yhiku_mass“ on „-60“, mis ei ole nullist suurem arv.",
                       "Rida 7: toiduaine 16 on juba real 5."};
    QTest::newRow("no header") << QByteArray("\r\n\r\n") << QStringList{"Failis ei ole päiserida (kood;…)."};
}

void TestFoodstuffsAdmin::faultsByLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, errors);
    // The real run as well as the dry run: a faulty file stores nothing either way.
    for (bool dryRun : {false, true}) {
        const AdminRun r = m_shared->import(content, dryRun);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, errors.join(u'\n')
                            + QStringLiteral("\nFailis on vigu (%1): midagi ei salvestatud.\n").arg(errors.size()));
        QCOMPARE(m_shared->stored(), QStringList{kPotatoes});
    }
}

void TestFoodstuffsAdmin::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error"); // the first line on stderr
    QTest::newRow("missing file") << QStringList{"--import", "puudub.csv"} << 1 << "Faili puudub.csv ei ole.";
    QTest::newRow("a folder") << QStringList{"--import", "."} << 1 << "Faili . ei saa lugeda.";
    QTest::newRow("no file given") << QStringList{"--dry-run"} << 2 << "kelvo-admin: Võti --import on kohustuslik.";
    QTest::newRow("a word too many") << QStringList{"--import", "koostis.csv", "koostis.csv"} << 2
                                     << "kelvo-admin: Liigne argument „koostis.csv“.";
}

void TestFoodstuffsAdmin::refused()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, error);
    m_shared->write(QByteArray(kHeader) + "\n16;;230;8,5;;;;;;;;gluteen\n");
    const AdminRun r = m_shared->foodstuffs(args);
    QCOMPARE(r.code, code);
    QCOMPARE(r.err.section(u'\n', 0, 0), error);
    QCOMPARE(r.out, QString());
    QCOMPARE(m_shared->stored(), QStringList{kPotatoes});
}

QTEST_GUILESS_MAIN(TestFoodstuffsAdmin)
#include "tst_foodstuffsadmin.moc"

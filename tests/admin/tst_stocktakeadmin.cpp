// kelvo-admin stocktake: a count typed into a spreadsheet and saved as the spreadsheet saves it,
// its faults named by their lines with nothing stored, the refusals in words, the dry run keeping
// nothing, and a real run leaving the books of the day equal to the count.

#include "data/MonthClosing.h"
#include "data/database.h"
#include "platform/fb/Transaction.h"
#include "stock/StockBooks.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/TestDatabase.h"

#include <QFile>
#include <QTest>

#include <map>

namespace {

const QDate kDay(2024, 3, 15);

// On the 15th of March the books hold 8 l of milk at 1,20 (10 bought, 2 used on the 4th), 20 kg
// of potatoes at 0,50 and 2 kg of salt at 0,50; peas are a foodstuff never bought.
struct Fixture {
    TestDatabase db;

    Fixture()
    {
        {
            // The schema's steps make the stocktaking tables.
            TDModul modul;
            modul.checkSchema();
        }
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed Sipsik')"));
        for (const auto& [id, name, unit] : {std::tuple{12, "Piim", "l"}, std::tuple{14, "Kartul", "kg"},
                                             std::tuple{15, "Sool", "kg"}, std::tuple{16, "Hernes", "kg"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
        const struct {
            int foodstuff;
            double quantity, sum;
        } purchases[] = {{12, 10, 12.00}, {14, 20, 10.00}, {15, 2, 1.00}};
        int id = 1;
        for (const auto& p : purchases) {
            db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) "
                                   "values (?, 1, '2024-03-01', 'A-1', 'Hulgi OÜ', 0, ?)"),
                    {id, p.sum});
            db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"),
                    {id, p.foodstuff, p.quantity, p.sum});
            ++id;
        }
        db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (1, 1, '2024-03-04')"));
        db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus2) values (1, 12, 2)"));
        db.attachment().detach(); // kelvo-admin opens the file itself
    }

    // A look at the file between two runs of kelvo-admin.
    template <class F> auto reading(F&& f)
    {
        db.attachment() = fb::Attachment::attach(db.databasePath());
        auto result = f();
        db.attachment().detach();
        return result;
    }
    int count(const QString& sql)
    {
        return reading([&] { return db.scalar(sql).toInt(); });
    }
    // Whatever a refused or dry run might have left.
    int stored()
    {
        return count(
            QStringLiteral("select (select count(*) from inventuur) + (select count(*) from inventuur_d) "
                           "+ (select count(*) from maha_m) + (select count(*) from maha_d) from rdb$database"));
    }

    QString write(const QByteArray& content)
    {
        const QString path = db.dir() + QStringLiteral("/loendus.csv");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    AdminRun stocktake(const QStringList& args)
    {
        return runAdmin(db.dir(), QStringList{QStringLiteral("stocktake")} + args);
    }
    AdminRun count(const QByteArray& content, bool dryRun)
    {
        QStringList args{"--institution", "1", "--date", "2024-03-15", "--counts", write(content)};
        if (dryRun)
            args << QStringLiteral("--dry-run");
        return stocktake(args);
    }
};

const QString kSummary = QStringLiteral("Inventuur 15.03.2024, Lasteaed Sipsik: loetud toiduaineid 2.\n"
                                        "Puudujääke 1, väärtus 0,60 EUR; ülejääke 1, väärtus 0,15 EUR.\n"
                                        "Loendamata toiduaineid 1: nende kogus jääb nii, nagu see on arvel.\n");

} // namespace

class TestStocktakeAdmin : public QObject {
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
    void confirmsTheCount();

private:
    // The dry runs and refusals keep nothing: they share one database, and each one checks so.
    std::unique_ptr<Fixture> m_shared;
};

void TestStocktakeAdmin::initTestCase()
{
    m_shared = std::make_unique<Fixture>();
}

void TestStocktakeAdmin::cleanupTestCase()
{
    m_shared.reset();
}

void TestStocktakeAdmin::spreadsheetSaves_data()
{
    QTest::addColumn<QByteArray>("content");
    // Milk 7,5 l (half a litre short), potatoes 20,3 kg (0,3 kg over); salt not counted.
    QTest::newRow("plain") << QByteArray("12;7,5\n14;20,3\n");
    QTest::newRow("header, CRLF") << QByteArray("Kood;Kogus\r\n12;7,5\r\n14;20,3\r\n");
    QTest::newRow("decimal point") << QByteArray("12;7.5\n14;20.3\n");
    // Without a header the mark stands before the first code.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + "12;7,5\n14;20,3\n";
    QTest::newRow("UTF-8 header") << QByteArray("Kood;Loetud kogus (\xC3\xBChik)\n12;7,5\n14;20,3\n");
    QTest::newRow("Windows-1252") << QByteArray("Kood;Loetud kogus (\xFChik)\r\n12;7,5\r\n14;20,3\r\n");
    QTest::newRow("quoted, empty cells beside") << QByteArray("\"12\";\"7,5\";;\r\n14;20.3;\r\n\r\n");
}

void TestStocktakeAdmin::spreadsheetSaves()
{
    QFETCH(QByteArray, content);
    const AdminRun r = m_shared->count(content, true);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, kSummary + QStringLiteral("Proovikäivitus: midagi ei salvestatud.\n"));
    QCOMPARE(m_shared->stored(), 0);
}

void TestStocktakeAdmin::faultsByLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("unknown code") << QByteArray("12;7,5\n99;1\n")
                                  << QStringList{"Rida 2: toiduainet koodiga 99 ei ole."};
    QTest::newRow("a code twice") << QByteArray("Kood;Kogus\n12;7,5\n14;1\n12;8\n")
                                  << QStringList{"Rida 4: toiduaine 12 on juba real 2."};
    QTest::newRow("not a number") << QByteArray("12;seitse\r\n14;20,3\r\n")
                                  << QStringList{"Rida 1: kogus „seitse“ ei ole arv."};
    QTest::newRow("not a number, Windows-1252")
        << QByteArray("12;k\xFCmme\r\n") << QStringList{"Rida 1: kogus „kümme“ ei ole arv."};
    QTest::newRow("negative") << QByteArray("12;7,5\n14;-1\n") << QStringList{"Rida 2: kogus -1 on negatiivne."};
    QTest::newRow("never bought") << QByteArray(
        "16;1\n") << QStringList{"Rida 1: toiduaine 16 ei ole sel kuul liikunud, seda ei ole loenduslehel."};
    QTest::newRow("every fault, each on its line")
        << QByteArray("Kood;Kogus\n12;7,5\n99;1\n14;x\n\n15;-0,5\n")
        << QStringList{"Rida 3: toiduainet koodiga 99 ei ole.", "Rida 4: kogus „x“ ei ole arv.",
                       "Rida 6: kogus -0,5 on negatiivne."};
}

void TestStocktakeAdmin::faultsByLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, errors);
    // The real run as well as the dry run: a faulty file stores nothing either way.
    for (bool dryRun : {false, true}) {
        const AdminRun r = m_shared->count(content, dryRun);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err,
                 errors.join(u'\n')
                     + QStringLiteral("\nLoendusfailis on vigu (%1): midagi ei salvestatud.\n").arg(errors.size()));
        QCOMPARE(m_shared->stored(), 0);
    }
}

void TestStocktakeAdmin::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error"); // the first line on stderr
    const QString file = QStringLiteral("COUNTS");
    QTest::newRow("unknown institution") << QStringList{"--institution", "5", "--date", "2024-03-15", "--counts", file}
                                         << 1 << "Asutust 5 ei ole.";
    QTest::newRow("missing file") << QStringList{"--institution", "1", "--date", "2024-03-15", "--counts", "puudub.csv"}
                                  << 1 << "Faili puudub.csv ei ole.";
    QTest::newRow("closed month") << QStringList{"--institution", "1", "--date", "2024-03-15", "--counts", file} << 1
                                  << monthclose::closedText(QDate(2024, 3, 1));
    QTest::newRow("nothing counted") << QStringList{"--institution", "1", "--date", "2024-03-15", "--counts", "EMPTY"}
                                     << 1
                                     << "Inventuuris 15.03.2024 ei ole ühtegi loetud kogust: kinnitada ei ole midagi.";
    QTest::newRow("no such day") << QStringList{"--institution", "1", "--date", "2024-02-30", "--counts", file} << 2
                                 << "kelvo-admin: Kuupäev „2024-02-30“ ei sobi: oodatakse AAAA-KK-PP, aasta 2000–2100.";
    QTest::newRow("no file given") << QStringList{"--institution", "1", "--date", "2024-03-15"} << 2
                                   << "kelvo-admin: Võti --counts on kohustuslik.";
}

void TestStocktakeAdmin::refused()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, error);
    Fixture& f = *m_shared;
    const bool closed = QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("closed month");
    if (closed)
        f.reading([&] {
            f.db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')"));
            return 0;
        });
    args.replaceInStrings(QStringLiteral("COUNTS"), f.write("12;7,5\n"));
    args.replaceInStrings(QStringLiteral("EMPTY"), f.write("Kood;Kogus\r\n"));
    const AdminRun r = f.stocktake(args);
    if (closed)
        f.reading([&] {
            f.db.exec(QStringLiteral("delete from suletud_kuu"));
            return 0;
        });
    QCOMPARE(r.code, code);
    QCOMPARE(r.err.section(u'\n', 0, 0), error);
    QCOMPARE(r.out, QString());
    QCOMPARE(f.stored(), 0);
}

void TestStocktakeAdmin::confirmsTheCount()
{
    Fixture f;
    const AdminRun r = f.count("Kood;Kogus\r\n12;7,5\r\n14;20,3\r\n", false);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const int writeOff = f.count(QStringLiteral("select id from maha_m where liik = 0 and inventuurid is not null"));
    const int surplus = f.count(QStringLiteral("select id from maha_m where liik = 1 and inventuurid is not null"));
    QVERIFY(writeOff > 0 && surplus > 0);
    QCOMPARE(r.out, kSummary
                        + QStringLiteral(
                              "Inventuur on kinnitatud; kirjutati mahakandmine (dokument %1), ülejääk (dokument %2).\n")
                              .arg(writeOff)
                              .arg(surplus));

    // The books of the day are the count; the salt not counted keeps its books.
    const std::map<int, double> expected{{12, 7.5}, {14, 20.3}, {15, 2}};
    const auto books = [&] {
        return f.reading([&] {
            fb::Transaction t(f.db.attachment());
            std::map<int, double> out;
            for (const stockbooks::Holding& h : stockbooks::at(t, 1, kDay))
                out[h.foodstuff] = h.quantity;
            return out;
        });
    };
    std::map<int, double> after = books();
    QCOMPARE(after.size(), expected.size());
    for (const auto& [foodstuff, quantity] : expected)
        QVERIFY2(std::abs(after[foodstuff] - quantity) < 1e-9, qPrintable(QString::number(foodstuff)));

    // Counted once: the same file again is refused and the books stay.
    const AdminRun again = f.count("12;7,5\n14;20,3\n", false);
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.startsWith(QStringLiteral("Inventuuri 15.03.2024 kinnitas juba ")), qPrintable(again.err));
    QCOMPARE(f.count(QStringLiteral("select count(*) from maha_m")), 2);
    QVERIFY(books() == after);
}

QTEST_GUILESS_MAIN(TestStocktakeAdmin)
#include "tst_stocktakeadmin.moc"

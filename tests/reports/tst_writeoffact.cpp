// "Mahakandmise akt": each line at the average price of its document's day, the printed line values
// adding up to the printed total, the commission's names and reasons; which documents of the month
// print; and kelvo-admin report mahakandmine writing them as PDF and CSV.

#include "data/Selection.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/report/PreviewSurface.h"
#include "reports/MahaAkt.h"
#include "reports/PrintJob.h"
#include "reports/netprev.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"
#include "tests/report/ReportTestUtil.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

namespace {

const QDate kMarch(2024, 3, 1);

// Three foodstuffs bought three for 2,00, so that each half written off is worth 0,3333: the
// printed values 0,33 add up to 0,99 where the unrounded ones would make 1,00. Milk gets dearer
// after the act's day, salt's second delivery comes on that day; peas are used before they come.
struct Fixture {
    TestDatabase db;
    ScriptedPresenter presenter;
    std::unique_ptr<TDModul> modul;
    int nextId = 1;

    Fixture()
    {
        // The schema's steps make the write-off tables.
        modul = std::make_unique<TDModul>();
        modul->checkSchema();
        DModul = modul.get();
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed Sipsik')"));
        db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Kool Tõru')"));
        for (const auto& [id, name, unit] : {std::tuple{12, "Piim", "l"}, std::tuple{14, "Kartul", "kg"},
                                             std::tuple{15, "Sool", "kg"}, std::tuple{16, "Hernes", "kg"}})
            db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"),
                    {id, QString::fromUtf8(name), QString::fromUtf8(unit)});
        purchase(1, 12, QDate(2024, 3, 1), 3, 2.00);
        purchase(1, 12, QDate(2024, 3, 10), 1, 5.00);
        purchase(1, 14, QDate(2024, 3, 1), 3, 2.00);
        purchase(1, 15, QDate(2024, 3, 2), 2, 1.00);
        purchase(1, 15, QDate(2024, 3, 5), 1, 1.00);
        purchase(1, 16, QDate(2024, 3, 20), 2, 3.00);
        purchase(2, 12, QDate(2024, 3, 1), 3, 2.00);
    }
    ~Fixture() { DModul = nullptr; }

    void purchase(int institution, int foodstuff, QDate day, double quantity, double sum)
    {
        const int id = nextId++;
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr, firma, laojaak, summa) "
                               "values (?, ?, ?, 'A-1', 'Hulgi OÜ', 0, ?)"),
                {id, institution, day, sum});
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"),
                {id, foodstuff, quantity, sum});
    }
    int document(int institution, QDate day, const QVariant& number, int kind = 0, const QStringList& committee = {})
    {
        const int id = db.scalar(QStringLiteral("select gen_id(gen_maha, 1) from rdb$database")).toInt();
        db.exec(QStringLiteral("insert into maha_m (id, asutusid, kuup, nr, liik, komisjon1, komisjon2, komisjon3) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, institution, day, number, kind, committee.value(0), committee.value(1), committee.value(2)});
        return id;
    }
    void line(int document, int foodstuff, double quantity, const QString& reason, const QVariant& remark = {})
    {
        db.exec(QStringLiteral("insert into maha_d (id, master, kaup, kogus, pohjus, markus) "
                               "values (gen_id(gen_maha, 1), ?, ?, ?, ?, ?)"),
                {document, foodstuff, quantity, reason, remark});
    }
    // The month's documents: two on the 12th numbered 10 and 2, one on the 5th, and what an act
    // never shows: a stocktaking's surplus, another institution's and another month's write-offs.
    void fillMonth()
    {
        const int first = document(1, QDate(2024, 3, 5), QStringLiteral("7"), 0,
                                   {QStringLiteral("Mari Maasikas"), QString(), QStringLiteral("Jüri Ümar")});
        line(first, 12, 0.5, QStringLiteral("riknenud"), QStringLiteral("Külmik rikkis"));
        line(first, 14, 0.5, QStringLiteral("aegunud"));
        line(first, 15, 0.5, QStringLiteral("kahjustatud"));
        line(first, 16, 0.2, QStringLiteral("muu"));
        document(1, QDate(2024, 3, 12), QStringLiteral("10"));
        const int second = document(1, QDate(2024, 3, 12), QStringLiteral("2"));
        line(second, 14, 1, QStringLiteral("kahjustatud"));
        line(document(1, QDate(2024, 3, 12), QStringLiteral("Inventuur 12.03.2024"), 1), 12, 1,
             QStringLiteral("inventuuri vahe"));
        line(document(2, QDate(2024, 3, 5), QStringLiteral("99")), 12, 1, QStringLiteral("muu"));
        line(document(1, QDate(2024, 4, 2), QStringLiteral("98")), 12, 1, QStringLiteral("muu"));
    }
    // kelvo-admin opens the file itself: this process lets go of it.
    void detach()
    {
        DModul = nullptr;
        modul.reset();
        db.attachment().detach();
    }
};

QStringList linesOf(const report::Page& page, const QString& band)
{
    QStringList out;
    for (const QString& l : reporttest::bandLines(page))
        if (l.startsWith(band + u' ') || l == band)
            out << l;
    return out;
}

// "0,33" in cents; -1 for anything that is no sum printed to the cent.
qint64 cents(const QString& printed)
{
    static const QRegularExpression sum(QRegularExpression::anchoredPattern(QStringLiteral("(-?[0-9]+),([0-9]{2})")));
    const QRegularExpressionMatch m = sum.match(printed);
    return m.hasMatch() ? m.captured(1).toLongLong() * 100 + m.captured(2).toLongLong() : -1;
}

AdminRun adminReport(const TestDatabase& db, const QStringList& args)
{
    // The PDF's fonts in a fixed order, so that two writings of the same pages compare equal.
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
    return runAdmin(db.dir(),
                    QStringList{QStringLiteral("report"), QStringLiteral("mahakandmine"),
                                QStringLiteral("--institution"), QStringLiteral("1")}
                        + args,
                    env);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestWriteOffAct : public QObject {
    Q_OBJECT

private slots:
    void actOfTheDay();
    void monthsActsInOrder();
    void oneDocument();
    void previewOfOneDocument();
    void nothingToPrint_data();
    void nothingToPrint();
    void adminSavesPdfAndCsv();
    void adminEmptyMonth();
};

void TestWriteOffAct::actOfTheDay()
{
    Fixture f;
    f.fillMonth();
    const auto doc = reports::writeOffActs(*f.modul, 1, kMarch);
    const report::Page& page = doc->pages.at(0);
    QCOMPARE(linesOf(page, QStringLiteral("act")),
             QStringList{QStringLiteral("act Asutus:|Lasteaed Sipsik|Mahakandmise akt|Nr 7, 05.03.2024")});
    QCOMPARE(linesOf(page, QStringLiteral("captions")),
             QStringList{QStringLiteral("captions Kood|Toiduaine|Kogus|Ühik|Hind|Väärtus|Põhjus|Märkus")});
    // Milk at the 5th's average, not the month's (its dearer litre comes on the 10th); salt with
    // the delivery of the same day; peas used before any came, at nothing.
    const QStringList lines{
        QStringLiteral("line 12|Piim|0,500|l|0,6667|0,33|riknenud|Külmik rikkis"),
        QStringLiteral("line 14|Kartul|0,500|kg|0,6667|0,33|aegunud"),
        QStringLiteral("line 15|Sool|0,500|kg|0,6667|0,33|kahjustatud"),
        QStringLiteral("line 16|Hernes|0,200|kg|0,0000|0,00|muu"),
    };
    QCOMPARE(linesOf(page, QStringLiteral("line")), lines);

    // The printed values add up to the printed total.
    qint64 sum = 0;
    for (int b : page.bandsOf(report::BandKind::Detail))
        sum += cents(page.texts(b).value(5));
    QCOMPARE(linesOf(page, QStringLiteral("total")), QStringList{QStringLiteral("total Kokku:|0,99|eurot")});
    const std::vector<int> footers = page.bandsOf(report::BandKind::GroupFooter);
    QCOMPARE(cents(page.texts(footers.at(0)).value(1)), sum);

    // The names given, then a line for the one missing.
    QCOMPARE(
        linesOf(page, QStringLiteral("signatures")),
        QStringList{QStringLiteral("signatures Komisjon:|Mari Maasikas|(nimi)|(allkiri)|Jüri Ümar|(nimi)|(allkiri)|"
                                   "(nimi)|(allkiri)")});
}

void TestWriteOffAct::monthsActsInOrder()
{
    Fixture f;
    f.fillMonth();
    const auto doc = reports::writeOffActs(*f.modul, 1, QDate(2024, 3, 17));
    QStringList heads, totals;
    for (const report::Page& p : doc->pages) {
        heads << linesOf(p, QStringLiteral("act"));
        totals << linesOf(p, QStringLiteral("total"));
    }
    // One act a page, by date and number (2 before 10); a document without lines prints its
    // total of nothing and three lines to sign on.
    QCOMPARE(heads, (QStringList{QStringLiteral("act Asutus:|Lasteaed Sipsik|Mahakandmise akt|Nr 7, 05.03.2024"),
                                 QStringLiteral("act Asutus:|Lasteaed Sipsik|Mahakandmise akt|Nr 2, 12.03.2024"),
                                 QStringLiteral("act Asutus:|Lasteaed Sipsik|Mahakandmise akt|Nr 10, 12.03.2024")}));
    QCOMPARE(totals, (QStringList{QStringLiteral("total Kokku:|0,99|eurot"), QStringLiteral("total Kokku:|0,67|eurot"),
                                  QStringLiteral("total Kokku:|0,00|eurot")}));
    QCOMPARE(linesOf(doc->pages.at(2), QStringLiteral("signatures")),
             QStringList{QStringLiteral("signatures Komisjon:|(nimi)|(allkiri)|(nimi)|(allkiri)|(nimi)|(allkiri)")});
}

void TestWriteOffAct::oneDocument()
{
    Fixture f;
    const int id = f.document(1, QDate(2024, 3, 12), QVariant(), 0, {QStringLiteral("Mari Maasikas")});
    f.line(id, 14, 1.25, QStringLiteral("riknenud"));
    f.fillMonth();
    const auto doc = reports::writeOffActs(*f.modul, 0, QDate(), id);
    QCOMPARE(doc->pageCount(), 1);
    // A document without a number is named by its date; 1,25 kg at 0,6667 is 0,8333.
    QCOMPARE(linesOf(doc->pages[0], QStringLiteral("act")),
             QStringList{QStringLiteral("act Asutus:|Lasteaed Sipsik|Mahakandmise akt|12.03.2024")});
    QCOMPARE(linesOf(doc->pages[0], QStringLiteral("line")),
             QStringList{QStringLiteral("line 14|Kartul|1,250|kg|0,6667|0,83|riknenud")});
    QCOMPARE(linesOf(doc->pages[0], QStringLiteral("total")), QStringList{QStringLiteral("total Kokku:|0,83|eurot")});
}

// What the write-off window's print button shows: the document's act in a preview window of its
// own, the job going with the window.
void TestWriteOffAct::previewOfOneDocument()
{
    Fixture f;
    const int id = f.document(1, QDate(2024, 3, 12), QStringLiteral("5"));
    f.line(id, 14, 1, QStringLiteral("riknenud"));
    QWidget owner;
    reports::showWriteOffAct(&owner, *f.modul, id);
    QPointer<reports::TfrmNetPrev> window;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<reports::TfrmNetPrev*>(w))
            window = preview;
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Mahakandmise akt"));
    QCOMPARE(window->QRPreview1->pageCount(), 1);
    QPointer<reports::PrintJob> job = window->findChild<reports::PrintJob*>();
    QVERIFY(job);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window && !job);
}

void TestWriteOffAct::nothingToPrint_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<bool>("surplus"); // the month's surplus document asked for by its id
    QTest::addColumn<QString>("message");
    QTest::newRow("month without write-offs")
        << QDate(2024, 5, 1) << false << "Mahakandmise akte ei ole: Lasteaed Sipsik, mai 2024.";
    QTest::newRow("a surplus is no write-off") << QDate() << true << "Mahakandmise dokumenti %1 ei ole.";
}

void TestWriteOffAct::nothingToPrint()
{
    QFETCH(QDate, month);
    QFETCH(bool, surplus);
    QFETCH(QString, message);
    Fixture f;
    f.fillMonth();
    const int surplusId = f.db.scalar(QStringLiteral("select id from maha_m where liik = 1")).toInt();
    TDModul& m = *f.modul;
    try {
        reports::writeOffActs(m, 1, month, surplus ? surplusId : 0);
        QFAIL("printed");
    } catch (const fb::Error& e) {
        QCOMPARE(e.message(), surplus ? message.arg(surplusId) : message);
    }
}

void TestWriteOffAct::adminSavesPdfAndCsv()
{
    Fixture f;
    f.fillMonth();
    f.detach();
    const QString pdf = f.db.dir() + QStringLiteral("/aktid.pdf");
    const QString csv = f.db.dir() + QStringLiteral("/aktid.csv");
    const AdminRun r = adminReport(f.db, {"--month", "2024-03", "--pdf", pdf, "--csv", csv});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Aruanne „Mahakandmise akt“ on salvestatud: ") + csv));
    QVERIFY(contents(pdf).startsWith("%PDF-"));

    const QStringList lines
        = QString::fromUtf8(contents(csv)).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Every act's captions, lines and total as columns; the totals are the acts'.
    QCOMPARE(lines.count(QStringLiteral("grupp;Kood;Toiduaine;Kogus;Ühik;Hind;Väärtus;Põhjus;Märkus")), 3);
    QVERIFY2(lines.contains(QStringLiteral(";12;Piim;0,500;l;0,6667;0,33;riknenud;Külmik rikkis")),
             qPrintable(lines.join(u'\n')));
    QStringList totals;
    for (const QString& l : lines)
        if (l.contains(QStringLiteral("Kokku:")))
            totals << l;
    QCOMPARE(totals, (QStringList{QStringLiteral("vahesumma;;;;Kokku:;;0,99;eurot;"),
                                  QStringLiteral("vahesumma;;;;Kokku:;;0,67;eurot;"),
                                  QStringLiteral("vahesumma;;;;Kokku:;;0,00;eurot;")}));

    // A PDF alone is written page by page: the same pages.
    const QString alone = f.db.dir() + QStringLiteral("/ainult.pdf");
    const AdminRun single = adminReport(f.db, {"--month", "2024-03", "--pdf", alone});
    QVERIFY2(single.code == 0, qPrintable(single.err));
    QVERIFY(reporttest::withoutStamps(contents(alone)) == reporttest::withoutStamps(contents(pdf)));
}

// As the parents' statements: no act to print is said in words, and no file is left.
void TestWriteOffAct::adminEmptyMonth()
{
    Fixture f;
    f.fillMonth();
    f.detach();
    const QString pdf = f.db.dir() + QStringLiteral("/aktid.pdf");
    const QString csv = f.db.dir() + QStringLiteral("/aktid.csv");
    const AdminRun r = adminReport(f.db, {"--month", "2024-05", "--pdf", pdf, "--csv", csv});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("Mahakandmise akte ei ole: Lasteaed Sipsik, mai 2024.\n"));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(pdf) && !QFile::exists(csv));
}

QTEST_MAIN(TestWriteOffAct)
#include "tst_writeoffact.moc"

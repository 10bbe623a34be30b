// kelvo-admin report: the same reports saved as PDF and CSV, and the negative stock balance
// refused with its message and a failing exit status.

#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/TestDatabase.h"
#include "tests/report/ReportTestUtil.h"
#include "tests/reports/SmallMonth.h"

#include <QFile>
#include <QTest>

namespace {

AdminRun admin(const TestDatabase& db, const QStringList& args)
{
    return runAdmin(db.dir(), QStringList{QStringLiteral("report")} + args);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAdminReport : public QObject {
    Q_OBJECT

private slots:
    void savesPdfAndCsv();
    void negativeStockFails();
    void usage_data();
    void usage();
};

void TestAdminReport::savesPdfAndCsv()
{
    TestDatabase db;
    reporttest::fillSmallMonth(db);
    db.attachment().detach(); // kelvo-admin opens the file itself
    const QString pdf = db.dir() + QStringLiteral("/laoseis.pdf");
    const QString csv = db.dir() + QStringLiteral("/laoseis.csv");
    const AdminRun r = admin(db, {"laoseis", "--institution", "1", "--month", "2024-02", "--pdf", pdf, "--csv", csv});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(contents(pdf).startsWith("%PDF-"));
    // A PDF alone is written page by page: the same bytes as from the pages held for the CSV.
    const QString alone = db.dir() + QStringLiteral("/ainult.pdf");
    const AdminRun single = admin(db, {"laoseis", "--institution", "1", "--month", "2024-02", "--pdf", alone});
    QVERIFY2(single.code == 0, qPrintable(single.err));
    QVERIFY(single.out.contains(QStringLiteral("Aruanne „")));
    QVERIFY(reporttest::withoutStamps(contents(alone)) == reporttest::withoutStamps(contents(pdf)));

    const QStringList lines = QString::fromUtf8(contents(csv)).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral(";Kood;Toiduaine;Ühik;Kogus;Hind;Summa;Maha kantud"));
    QVERIFY2(lines.value(1).startsWith(QStringLiteral(";")) && lines.value(1).count(u';') == 7, qPrintable(lines.value(1)));
    // The stock as the stored procedure left it: a row per foodstuff and the value of it all.
    db.attachment() = fb::Attachment::attach(db.databasePath());
    const int foods = db.scalar(QStringLiteral("select count(*) from laoseis where asutusid = 1")).toInt();
    const double value = db.scalar(QStringLiteral("select sum(kogus * hind) from laoseis where asutusid = 1")).toDouble();
    QCOMPARE(int(lines.size()), foods + 2);
    QCOMPARE(lines.constLast(),
             QStringLiteral("kokku;;;;Kokku:;;%1;0,00").arg(QString::number(value, 'f', 2).replace(u'.', u',')));
}

void TestAdminReport::negativeStockFails()
{
    TestDatabase db;
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed Sipsik')"));
    db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (12, 'Piim', 'l')"));
    db.exec(QStringLiteral("insert into myyk_m (id, asutusid, kuup) values (1, 1, '2024-03-04')"));
    db.exec(QStringLiteral("insert into myyk_d (master, kaup, kogus2) values (1, 12, 2)"));
    db.attachment().detach();
    const QString pdf = db.dir() + QStringLiteral("/menyy.pdf");
    const AdminRun r = admin(db, {"myykraport", "--institution", "1", "--month", "2024-03", "--pdf", pdf});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.split(u'\n').contains(QStringLiteral("Laojääk on negatiivne: (04.03.2024) 12 Piim ")), qPrintable(r.err));
    QVERIFY(!QFile::exists(pdf));
}

void TestAdminReport::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown report") << QStringList{"kassa", "--institution", "1", "--month", "2024-03", "--pdf", "x.pdf"};
    QTest::newRow("no file") << QStringList{"laoseis", "--institution", "1", "--month", "2024-03"};
    QTest::newRow("no month") << QStringList{"laoseis", "--institution", "1", "--csv", "x.csv"};
}

void TestAdminReport::usage()
{
    QFETCH(QStringList, args);
    TestDatabase db;
    const AdminRun r = admin(db, args);
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains(QStringLiteral("kelvo-admin report NIMI")));
}

QTEST_GUILESS_MAIN(TestAdminReport)
#include "tst_adminreport.moc"

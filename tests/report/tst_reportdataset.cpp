// Report rows from the data layer's datasets on a real database: a purchase report's documents
// with their lines under each of them, the lines found by a parameter from the document row.

#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DbTransaction.h"
#include "platform/report/DataSetSource.h"
#include "platform/report/Layout.h"
#include "tests/fixtures/TestDatabase.h"
#include "tests/report/ReportTestUtil.h"

#include <QDate>
#include <QTest>

using namespace report;

// Fills a test database, opens two datasets in one transaction and lays them out as a document
// report with a sub-detail, then compares the printed lines with a fixed list. The document
// dataset drives the detail band, and its ID becomes the parameter of the line dataset as the
// layout goes from one document to the next. Both datasets stay open to the end, because the same
// report is laid out twice.
class TestReportDataSet : public QObject {
    Q_OBJECT

private slots:
    void documentsWithTheirLines();
};

void TestReportDataSet::documentsWithTheirLines()
{
    TestDatabase db;
    db.exec(QStringLiteral("insert into asutus (id) values (1)"));
    db.exec(QStringLiteral("insert into asutus (id) values (2)"));
    for (auto [id, name] : {std::pair{12, "Piim"}, {13, "Õun"}, {14, "Leib"}})
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, 'kg')"), {id, QString::fromUtf8(name)});
    // The ids are not in date order and A-2 gets no lines, so the result shows both the sort by
    // kuup (A-2, A-1, A-3) and a document with nothing under it. Document 103 belongs to asutus 2,
    // so its 9.99 must stay out of the sums.
    const char* documents[][4] = {{"100", "1", "2024-03-04", "A-1"},
                                  {"101", "1", "2024-03-02", "A-2"},
                                  {"102", "1", "2024-03-09", "A-3"},
                                  {"103", "2", "2024-03-05", "B-1"}}; // another institution's
    for (const auto& d : documents)
        db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup, nr) values (?, ?, ?, ?)"),
                {QString::fromLatin1(d[0]).toInt(), QString::fromLatin1(d[1]).toInt(), QDate::fromString(QString::fromLatin1(d[2]), Qt::ISODate),
                 QString::fromLatin1(d[3])});
    // Food 13 goes in before 12 for document 100, so the order 12, 13 on the page comes from the
    // query's order by kaup.
    const std::tuple<int, int, double, double> lines[] = {
        {100, 13, 2, 3.10}, {100, 12, 1, 2.50}, {102, 14, 4, 6.00}, {103, 12, 9, 9.99}};
    for (auto [master, food, quantity, sum] : lines)
        db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"), {master, food, quantity, sum});

    DbConnection connection;
    connection.adopt(db.attachment());
    DbTransaction trans(connection);
    DataSet docs(trans);
    docs.setReadOnly(true);
    docs.setSql(QStringLiteral("SELECT KUUP , NR , ID FROM OST_M where asutusid=:asutus order by kuup"));
    docs.setParam(QStringLiteral("asutus"), 1);
    DataSet docLines(trans);
    docLines.setReadOnly(true);
    docLines.setSql(QStringLiteral("SELECT KAUP , HIND , KOGUS , NIMI FROM OST_d JOIN KAUP on kaup=kaup.id "
                                   "where master=:id order by kaup"));
    docs.open();
    docLines.open();

    const DataSetSource docRows(docs);
    Report r;
    r.setSource(&docRows);
    Band& doc = r.detail(5.3);
    doc.value(0, 0, "'Dok.: ' + NR", 20);
    doc.value(21, 0, "kuup", 20);
    // The ID of the current document row is handed to docLines as :id, which picks the OST_d rows
    // whose master is that document.
    SubDetail& sub = r.addSubDetail(detailByParameter(docs, QStringLiteral("ID"), docLines, QStringLiteral("id")));
    Band& line = sub.band(4.2);
    line.value(1, 0, "KAUP", 19);
    line.value(22, 0, "NIMI", 40);
    line.valueEndingAt(104, 0, "KOGUS", 20).withMask("0.00");
    line.valueEndingAt(125, 0, "HIND", 20).withMask("0.00");
    sub.footer(6.3).valueEndingAt(125, 1, "sum(hind)", 20).withMask("0.00");
    // over(sub) makes the sum run over the lines of the whole report, since HIND is a column of
    // docLines and not of docs: 0 + 5.60 + 6.00 = 11,60.
    r.summary(6.3).valueEndingAt(125, 1, "sum(hind)", 20).withMask("0.00").over(sub);

    const QStringList expected{
        "detail Dok.: A-2|02.03.2024",
        "subDetailFooter 0,00",
        "detail Dok.: A-1|04.03.2024",
        "subDetail 12|Piim|1,00|2,50",
        "subDetail 13|Õun|2,00|3,10",
        "subDetailFooter 5,60",
        "detail Dok.: A-3|09.03.2024",
        "subDetail 14|Leib|4,00|6,00",
        "subDetailFooter 6,00",
        "summary 11,60",
    };
    QCOMPARE(reporttest::bodyLines(layoutReport(r)), expected);
    // Generated again from the same open datasets, as a print from the preview does.
    QCOMPARE(reporttest::bodyLines(layoutReport(r)), expected);
}

QTEST_GUILESS_MAIN(TestReportDataSet)
#include "tst_reportdataset.moc"

// Opening a large dataset and showing it, a master link moving over its master, and a
// "COLUMN=value" filter, on a generated database of 10,000 lines.
//
//   bench_dataset [rows]      (QT_QPA_PLATFORM=offscreen when there is no display)

#include "bench/BenchTimer.h"
#include "data/Schema.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/DbTransaction.h"
#include "platform/dataset/SqlText.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/widgets/DbGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

QTextStream out(stdout);

// Fills the tables inside one transaction: 100 foods, the purchase lines, then just as many
// documents as the lines refer to.
void fill(fb::Attachment& att, int rows)
{
    fb::Transaction tra(att);
    fb::Statement food(tra, QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, 'kg')"));
    for (int i = 1; i <= 100; ++i) {
        food.setParam(0, i);
        food.setParam(1, QStringLiteral("Toiduaine %1 õäöü").arg(i));
        food.execute(tra);
    }
    fb::Statement line(tra, QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (?, ?, ?, ?)"));
    for (int i = 0; i < rows; ++i) {
        // Line i = 250 goes to document 3 with food 51, so a full document holds each food once.
        line.setParam(0, 1 + i / 100); // 100 documents of 100 lines
        line.setParam(1, 1 + i % 100);
        line.setParam(2, 1.5 + i % 7);
        line.setParam(3, 2.25 + i % 11);
        line.execute(tra);
    }
    fb::Statement doc(tra, QStringLiteral("insert into ost_m (id, kuup) values (?, '2024-03-01')"));
    // Rounded up so that a partly filled last document gets its row: 250 lines need (250 + 99) /
    // 100 = 3 documents.
    for (int i = 1; i <= (rows + 99) / 100; ++i) {
        doc.setParam(0, i);
        doc.execute(tra);
    }
    tra.commit();
}

// The food's name is looked up by a subquery for each line, so that cost is in the engine's
// figures as well as the dataset's.
const QString kLines = QStringLiteral(
    "select MASTER, KAUP, (select nimi from kaup where kaup.id=ost_d.kaup) as kaubanimi, KOGUS, HIND "
    "FROM ost_D order by master,kaup for update");

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // An argument that is not a number reads as 0, which leaves the lines and documents empty.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    fb::CreateOptions options;
    // The timed parts only read, so forced writes would slow nothing but the filling.
    options.forcedWrites = false;
    fb::Attachment att = schema::createDatabase(dir.filePath(QStringLiteral("bench.fdb")), options);
    fill(att, rows);

    DbConnection connection;
    connection.adopt(att);
    DbTransaction trans(connection);

    // The baseline for the ratios printed below: a run starts a transaction, prepares the query,
    // fetches every row without keeping it, and commits.
    const double engine = bestOf(15, [&] {
        fb::Transaction tra(att);
        fb::Statement st(tra, kLines);
        fb::Cursor c = st.open(tra);
        int n = 0;
        while (c.next())
            ++n;
        tra.commit();
    });

    // The same fetch with the row key added and the rows held in memory, so the difference from
    // the baseline is the price of those two.
    const double engineKey = bestOf(15, [&] {
        fb::Transaction tra(att);
        fb::Statement st(tra, sqltext::addColumn(kLines, QStringLiteral("OST_D.RDB$DB_KEY as K")));
        fb::Cursor c = st.open(tra);
        std::vector<std::vector<QVariant>> keep;
        while (c.next())
            keep.push_back(c.takeRow());
        tra.commit();
    });

    DataSet lines(trans);
    lines.setSql(kLines);
    // Closed first, so that each run reads the rows again rather than finding the dataset already
    // open.
    const double open = bestOf(15, [&] {
        lines.close();
        lines.open();
    });

    DbGrid grid;
    DataSource source;
    source.setDataSet(&lines);
    grid.resize(900, 700);
    grid.show();
    // The grid is painted inside the timed run. Without the repaint and the event processing the
    // figure could leave out drawing, as no event loop is started here.
    const double shown = bestOf(15, [&] {
        lines.close();
        grid.setDataSource(&source);
        lines.open();
        grid.repaint();
        QCoreApplication::processEvents();
    });

    // Master link: each move of the master reads only that document's lines.
    DataSet docs(trans);
    docs.setSql(QStringLiteral("select * from ost_m order by id for update"));
    DataSource docSource;
    docSource.setDataSet(&docs);
    DataSet detail(trans);
    detail.setSql(kLines);
    detail.setMasterLink(&docSource, QStringLiteral("MASTER"), QStringLiteral("ID"));
    detail.open();
    int maxRows = 0;
    // One run walks the whole master, and its time is divided by the number of documents to give
    // the cost of a move; max keeps an empty master from dividing by zero. With the default 10,000
    // lines a document has 100, so a larger maxRows would mean that the link lets other documents'
    // lines through.
    const double moves = bestOf(3, [&] {
        for (docs.first(); !docs.eof(); docs.next())
            maxRows = std::max(maxRows, detail.rowCount());
    }) / std::max(1, docs.rowCount());

    // A "COLUMN=value" filter answered from the index on the column (no grid attached).
    source.setDataSet(nullptr);
    lines.setFilter(QStringLiteral("KAUP=1"));
    lines.setFiltered(true);
    const int probes = 1000;
    // Milliseconds for all probes become microseconds for one: 50 ms over 1,000 probes is 50 us.
    // The value changes at each step, cycling through foods 1 to 100, so no filter repeats the one
    // before it.
    const double filter = bestOf(3, [&] {
        for (int i = 0; i < probes; ++i)
            lines.setFilter(QStringLiteral("KAUP=%1").arg(1 + i % 100));
    }) * 1000.0 / probes;

    out << "rows: " << rows << "\n";
    out << QStringLiteral("engine fetch:            %1 ms\n").arg(engine, 0, 'f', 1);
    out << QStringLiteral("engine fetch, row key, kept: %1 ms (what the dataset reads)\n").arg(engineKey, 0, 'f', 1);
    out << QStringLiteral("dataset open:            %1 ms (%2x the engine)\n").arg(open, 0, 'f', 1).arg(open / engine, 0, 'f', 2);
    out << QStringLiteral("open and show in a grid: %1 ms (target under 150 ms, within 2x: %2x)\n")
               .arg(shown, 0, 'f', 1).arg(shown / engine, 0, 'f', 2);
    out << QStringLiteral("master move:             %1 ms per move, at most %2 rows read\n").arg(moves, 0, 'f', 2).arg(maxRows);
    out << QStringLiteral("filter KAUP=value:       %1 us per filter, %2 rows each\n").arg(filter, 0, 'f', 1).arg(lines.rowCount());
    return 0;
}

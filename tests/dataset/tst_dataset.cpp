// The data layer on the real schema: live and read-only queries, events, transactions,
// master links, keys, filters and the other dataset kinds.

#include "platform/dataset/Abort.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/DbTransaction.h"
#include "platform/dataset/Procedures.h"
#include "platform/fb/DatabaseError.h"
#include "tests/fixtures/DataEnv.h"

#include <QDate>
#include <QSignalSpy>
#include <QTest>

namespace {

using Env = DataEnv;

// Adds four foodstuffs, 12 to 15, all with the unit kg. The names mix capital and small first
// letters and one begins with Õ, which the search and order tests rely on.
void addFoods(TestDatabase& db)
{
    for (auto [id, name] : {std::pair{12, "Piim"}, {13, "Õun"}, {14, "leib"}, {15, "Leivake"}})
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, 'kg')"), {id, QString::fromUtf8(name)});
}

} // namespace

// Each test builds its own DataEnv. The data sets work in e.trans, while e.count() and e.db read
// through another transaction, so what they return has been committed and not merely posted.
class TestDataSet : public QObject {
    Q_OBJECT

private slots:
    void liveQueryWritesBack();
    void eventsRunInOrder();
    void refusedPostKeepsEditing();
    void databaseErrorKeepsEditing();
    void twoStepDelete();
    void autoCommitVersusUnitOfWork();
    void masterLinkNewMasterStoredFirst();
    void rowWithoutKeyUpdatedThroughDbKey();
    void rowWithoutKeyWritableAfterReadOnly();
    void customUpdateStatement();
    void readOnlyAndBarredOperations();
    void filterAnsweredFromIndex();
    void searchAndOrder();
    void refreshKeepsCurrentRow();
    void calculatedColumn();
    void typedTextIsConverted_data();
    void typedTextIsConverted();
    void otherKinds();
};

void TestDataSet::liveQueryWritesBack()
{
    Env e;
    DataSet ds(*e.trans);
    // The words "for update" make the query live. Without an update statement of its own, the data
    // set then writes its rows back to KAUP itself.
    ds.setSql(QStringLiteral("SELECT * FROM KAUP for update"));
    ds.columnSettings(QStringLiteral("YHIK")).upperCase = true;
    ds.open();
    QCOMPARE(ds.state(), DataSetState::Browse);
    QVERIFY(ds.isEmpty());
    // Column names are found without regard to case, and the index counts from 0 in query order:
    // ID is 0 and NIMI is 1.
    QCOMPARE(ds.fieldIndex(QStringLiteral("nimi")), 1);

    ds.insert();
    ds.setValue(QStringLiteral("ID"), 7);
    ds.setValue(QStringLiteral("NIMI"), QStringLiteral("Šokolaad"));
    ds.setValue(QStringLiteral("YHIK"), QStringLiteral("kg"));
    ds.post();
    QCOMPARE(ds.state(), DataSetState::Browse);
    // The unit was typed as kg and is stored as KG through the upperCase setting; the name, which
    // has no such setting, keeps its small letters.
    QCOMPARE(e.db.scalar(QStringLiteral("select nimi || '/' || yhik from kaup where id = 7")).toString(),
             QStringLiteral("Šokolaad/KG"));

    // Changing the key itself: the row is found by the key it had.
    ds.setValue(QStringLiteral("ID"), 8);
    // Setting a value in Browse state starts the edit by itself; edit() need not be called first.
    QCOMPARE(ds.state(), DataSetState::Edit);
    ds.post();
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup where id = 8")), 1);
    // One row in all shows that the key change updated row 7 and did not add a second row 8.
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup")), 1);

    ds.deleteRow();
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup")), 0);
    QVERIFY(ds.isEmpty());

    // Moving away from an untouched new row drops it; the row moved to is the one meant.
    addFoods(e.db);
    // The foods were added past the data set, so it has to read again before it shows them.
    ds.refresh();
    ds.first();
    ds.insert();
    ds.moveTo(3); // the fourth row while the new one stands first: foodstuff 14
    // Four rows, not five: the empty new row was dropped and not posted.
    QCOMPARE(ds.rowCount(), 4);
    QCOMPARE(ds.value(QStringLiteral("ID")).toInt(), 14);
}

void TestDataSet::eventsRunInOrder()
{
    Env e;
    e.db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'A')"));
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("SELECT * FROM OST_M where asutusid = :asutus for update"));
    ds.setGenerator(QStringLiteral("OST_M.ID"), QStringLiteral("GEN_OST"));
    ds.columnSettings(QStringLiteral("LAOJAAK")).defaultValue = 1;
    QStringList log;
    ds.beforeOpen = [&](DataSet& d) {
        log << QStringLiteral("beforeOpen");
        // Parameters may still be set here because the event runs before the query does. The name
        // matches :asutus whatever its case.
        d.setParam(QStringLiteral("ASUTUS"), 1);
    };
    ds.afterOpen = [&](DataSet&) { log << QStringLiteral("afterOpen"); };
    ds.afterInsert = [&](DataSet& d) {
        // The generator and the defaults are in place before the rule runs, and it overrides them.
        log << QStringLiteral("afterInsert id=%1 laojaak=%2").arg(d.value(QStringLiteral("ID")).toInt()).arg(d.value(QStringLiteral("LAOJAAK")).toInt());
        d.setValue(QStringLiteral("ASUTUSID"), 1);
        d.setValue(QStringLiteral("LAOJAAK"), 0);
    };
    // Called for a value given with setValue(), including those set inside afterInsert. The
    // generated ID and the column default do not pass through it, so the log below has no
    // "validate ID".
    ds.validateField = [&](DataSet&, const Field& f) { log << QStringLiteral("validate ") + f.name; };
    ds.beforePost = [&](DataSet&) { log << QStringLiteral("beforePost"); };
    ds.afterPost = [&](DataSet&) { log << QStringLiteral("afterPost"); };
    ds.beforeDelete = [&](DataSet&) { log << QStringLiteral("beforeDelete"); };
    ds.afterDelete = [&](DataSet&) { log << QStringLiteral("afterDelete"); };
    // The state is still Insert while this runs, so a handler can tell a dropped new row from an
    // undone edit.
    ds.beforeCancel = [&](DataSet& d) { log << QStringLiteral("beforeCancel inserting=%1").arg(d.state() == DataSetState::Insert); };
    ds.open();
    ds.insert();
    ds.setValue(QStringLiteral("FIRMA"), QStringLiteral("Piimandus OÜ"));
    ds.post();
    ds.deleteRow();
    ds.append();
    // The cancelled row had already taken number 2 from the generator. Generators do not take
    // numbers back, so gaps in the ids are normal.
    ds.cancel();
    QCOMPARE(log, (QStringList{"beforeOpen", "afterOpen", "afterInsert id=1 laojaak=1", "validate ASUTUSID",
                               "validate LAOJAAK", "validate FIRMA", "beforePost", "afterPost", "beforeDelete",
                               "afterDelete", "afterInsert id=2 laojaak=1", "validate ASUTUSID", "validate LAOJAAK",
                               "beforeCancel inserting=1"}));

    // A before-event that aborts: the open is refused and the dataset stays closed.
    DataSet refused(*e.trans);
    refused.setSql(QStringLiteral("select * from kaup"));
    refused.beforeOpen = [](DataSet&) { throw Abort(); };
    // The exception leaves open() and reaches the caller, who must be ready to catch it.
    QVERIFY_THROWS_EXCEPTION(Abort, refused.open());
    QVERIFY(!refused.isActive());
}

void TestDataSet::refusedPostKeepsEditing()
{
    Env e;
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("SELECT * FROM KAUP for update"));
    ds.beforePost = [](DataSet& d) {
        if (d.value(QStringLiteral("NIMI")).toString().isEmpty())
            throw Abort();
    };
    ds.open();
    ds.insert();
    ds.setValue(QStringLiteral("ID"), 1);
    // The post stops before anything is sent to the database. The row stays in Insert state with
    // its values, so the name can be filled in and the same row posted again.
    QVERIFY_THROWS_EXCEPTION(Abort, ds.post());
    QCOMPARE(ds.state(), DataSetState::Insert);
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup")), 0);
    ds.setValue(QStringLiteral("NIMI"), QStringLiteral("Sool"));
    ds.post();
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup")), 1);

    // A required column without a value is refused with a message naming it.
    ds.columnSettings(QStringLiteral("YHIK")).required = true;
    ds.columnSettings(QStringLiteral("YHIK")).label = QStringLiteral("Ühik");
    ds.insert();
    ds.setValue(QStringLiteral("ID"), 2);
    ds.setValue(QStringLiteral("NIMI"), QStringLiteral("Suhkur"));
    try {
        ds.post();
        QFAIL("a row without a required value was posted");
    } catch (const fb::Error& err) {
        // The message names the column by its label, not by YHIK, so the user sees the word the
        // label gives.
        QVERIFY(err.message().contains(QStringLiteral("„Ühik“")));
    }
    QCOMPARE(ds.state(), DataSetState::Insert);
}

void TestDataSet::databaseErrorKeepsEditing()
{
    Env e;
    addFoods(e.db);
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("SELECT * FROM KAUP for update"));
    ds.open();
    ds.append();
    // Code 12 already belongs to Piim. Here it is the database that refuses the row, through the
    // primary key, and not a rule in the program.
    ds.setValue(QStringLiteral("ID"), 12);
    ds.setValue(QStringLiteral("NIMI"), QStringLiteral("Teine piim"));
    try {
        ds.post();
        QFAIL("a duplicate code was posted");
    } catch (const fb::DatabaseError& err) {
        QVERIFY(err.message().contains(QStringLiteral("PK_KAUP")));
    }
    QCOMPARE(ds.state(), DataSetState::Insert);
    // What was typed survives the failed post, so correcting the code alone is enough to store the
    // row.
    QCOMPARE(ds.value(QStringLiteral("NIMI")).toString(), QStringLiteral("Teine piim"));
    ds.setValue(QStringLiteral("ID"), 99);
    ds.post();
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup")), 5);
}

void TestDataSet::twoStepDelete()
{
    Env e;
    addFoods(e.db);
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("SELECT * FROM KAUP order by id for update"));
    // With this on, deleteRow() only marks the row and the delete waits for post(). Without it the
    // row goes at once, as in liveQueryWritesBack().
    ds.setTwoStepDelete(true);
    ds.open();
    ds.deleteRow();
    QCOMPARE(ds.state(), DataSetState::Delete);
    QVERIFY(ds.isRowMarkedDeleted(0));
    // A marked row still counts and stays in its place until the mark is posted.
    QCOMPARE(ds.rowCount(), 4);
    ds.cancel();
    QVERIFY(!ds.isRowMarkedDeleted(0));
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup")), 4);

    ds.deleteRow();
    ds.post();
    QCOMPARE(ds.rowCount(), 3);
    // After the delete of 12 the row that followed it becomes the current one.
    QCOMPARE(ds.value(QStringLiteral("ID")).toInt(), 13);
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup where id = 12")), 0);

    // Moving away posts the mark, as it posts an edit.
    ds.deleteRow();
    ds.next();
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup where id = 13")), 0);
}

void TestDataSet::autoCommitVersusUnitOfWork()
{
    Env e;
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("SELECT * FROM KAUP order by id for update"));
    ds.open();
    ds.append();
    ds.setValue(QStringLiteral("ID"), 1);
    ds.post();
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup")), 1); // seen from another transaction

    {
        // Inside a unit of work a post no longer commits. The rows go to the database but stay
        // invisible to other transactions until commit().
        UnitOfWork work(*e.trans);
        ds.append();
        ds.setValue(QStringLiteral("ID"), 2);
        ds.post();
        ds.first();
        ds.setValue(QStringLiteral("NIMI"), QStringLiteral("muudetud"));
        ds.post();
        QCOMPARE(e.count(QStringLiteral("select count(*) from kaup")), 1); // not committed yet
        // Leaving without commit() rolls back.
    }
    QVERIFY(!e.trans->inUnitOfWork());
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup")), 1);
    // Row 1 was stored without a name, so null here means the edit inside the unit was undone
    // along with the new row.
    QVERIFY(e.db.scalar(QStringLiteral("select nimi from kaup")).isNull());
    // The open dataset shows the stored state again.
    QCOMPARE(ds.rowCount(), 1);
    QVERIFY(ds.value(QStringLiteral("NIMI")).isNull());

    UnitOfWork work(*e.trans);
    ds.append();
    ds.setValue(QStringLiteral("ID"), 3);
    ds.post();
    work.commit();
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup")), 2);
    // The commit does not close the data set; it can be used further without opening it again.
    QVERIFY(ds.isActive());
}

void TestDataSet::masterLinkNewMasterStoredFirst()
{
    Env e;
    addFoods(e.db);
    e.db.exec(QStringLiteral("insert into asutus (id) values (1)"));
    e.db.exec(QStringLiteral("insert into ost_m (id, asutusid, kuup) values (100, 1, '2024-03-01')"));
    e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (100, 12, 1, 1)"));
    e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (100, 13, 2, 2)"));
    // The query for the lines has no condition on MASTER of its own. The link alone narrows the
    // three stored lines to the two of document 100.
    e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (555, 14, 9, 9)")); // another's

    DataSet master(*e.trans);
    master.setSql(QStringLiteral("SELECT * FROM OST_M order by id for update"));
    master.setGenerator(QStringLiteral("ID"), QStringLiteral("GEN_OST"));
    DataSource source;
    source.setDataSet(&master);
    DataSet lines(*e.trans);
    lines.setSql(QStringLiteral("select MASTER, KAUP, (select nimi from kaup where kaup.id=ost_d.kaup) as kaubanimi, "
                                "KOGUS, HIND FROM ost_D order by master,kaup for update"));
    // Ties the two sets: lines whose MASTER equals the ID of the current master row are shown, and
    // a new line gets its MASTER from there.
    lines.setMasterLink(&source, QStringLiteral("MASTER"), QStringLiteral("ID"));
    lines.open();
    QVERIFY(master.isActive()); // opening the detail opened the master
    QCOMPARE(lines.rowCount(), 2);

    // A new document: storing its first line stores the document first, where it stands.
    master.append();
    // The number is taken from the generator when the row is appended, before anything is stored,
    // so the lines can refer to it at once.
    const int id = master.value(QStringLiteral("ID")).toInt();
    QVERIFY(id > 0);
    QCOMPARE(lines.rowCount(), 0);
    master.setValue(QStringLiteral("ASUTUSID"), 1);
    lines.append();
    QCOMPARE(lines.value(QStringLiteral("MASTER")).toInt(), id);
    lines.setValue(QStringLiteral("KAUP"), 15);
    lines.setValue(QStringLiteral("KOGUS"), 3);
    // The order matters: posting the line first posts the unsaved document it belongs to, so no
    // line is stored without its document.
    lines.post();
    QCOMPARE(e.count(QStringLiteral("select count(*) from ost_m where id = ? and asutusid = 1"), {id}), 1);
    QCOMPARE(e.count(QStringLiteral("select count(*) from ost_d where master = ?"), {id}), 1);
    QCOMPARE(master.state(), DataSetState::Browse);
    // Storing the document must not move the master to another row, or the lines shown would
    // change under the user.
    QCOMPARE(master.value(QStringLiteral("ID")).toInt(), id);
    QCOMPARE(lines.rowCount(), 1);

    master.first();
    QCOMPARE(lines.rowCount(), 2);
    QCOMPARE(lines.value(0, lines.fieldIndex(QStringLiteral("KAUBANIMI"))).toString(), QStringLiteral("Piim"));
    // The new document still stands where it was appended, after document 100, whatever number the
    // generator gave it: the rows are not sorted again by id after a post.
    master.last();
    QCOMPARE(lines.rowCount(), 1);
    QCOMPARE(lines.value(QStringLiteral("KAUP")).toInt(), 15);

    // An edited line is posted before the master moves on.
    lines.setValue(QStringLiteral("KOGUS"), 4);
    master.first();
    QCOMPARE(e.db.scalar(QStringLiteral("select kogus from ost_d where master = ?"), {id}).toDouble(), 4.0);
}

// A closed month opens its lines read-only; reopened, the same data set must write them again,
// which for a table without a key needs the row key the read-only query did not read.
void TestDataSet::rowWithoutKeyWritableAfterReadOnly()
{
    Env e;
    addFoods(e.db);
    e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (1, 12, 1, 1)"));
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("select MASTER, KAUP, KOGUS, HIND FROM ost_D order by master,kaup"));
    ds.setReadOnly(true, QStringLiteral("Kuu on suletud."));
    ds.open();
    // The read-only setting is changed while the set is closed, so the next open reads the rows in
    // a form that can be written back.
    ds.close();
    ds.setReadOnly(false);
    ds.open();
    ds.setValue(QStringLiteral("KOGUS"), 7);
    ds.post();
    QCOMPARE(e.count(QStringLiteral("select count(*) from ost_d where kogus = 7")), 1);
}

void TestDataSet::rowWithoutKeyUpdatedThroughDbKey()
{
    Env e;
    addFoods(e.db);
    // Three equal lines in a table without a key. No column value tells them apart, so an update
    // by values would hit all three.
    for (int i = 0; i < 3; ++i)
        e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (1, 12, 1, 1)"));
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("select MASTER, KAUP, KOGUS, HIND FROM ost_D order by master,kaup for update"));
    ds.open();
    QCOMPARE(ds.fields().size(), size_t(4)); // the key column the layer added is not a field
    ds.moveTo(1);
    ds.setValue(QStringLiteral("KOGUS"), 5);
    ds.post();
    ds.moveTo(2);
    ds.deleteRow();
    // The result 1 and 5 proves that exactly one line was changed and exactly one removed.
    const auto left = e.db.rows(QStringLiteral("select kogus from ost_d order by kogus"));
    QCOMPARE(int(left.size()), 2);
    QCOMPARE(left[0][0].toDouble(), 1.0);
    QCOMPARE(left[1][0].toDouble(), 5.0);
    // The key stays valid across transactions: edit again after the commits.
    ds.moveTo(1);
    ds.setValue(QStringLiteral("KOGUS"), 6);
    ds.post();
    QCOMPARE(e.count(QStringLiteral("select count(*) from ost_d where kogus = 6")), 1);
}

void TestDataSet::customUpdateStatement()
{
    Env e;
    e.db.exec(QStringLiteral("insert into asutus (id) values (1)"));
    e.db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp) values (1, 1, 'Mari', 'A')"));
    e.db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, volg, tasutud) values (1, '2024-03-01', 80, 10, 0)"));
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("SELECT LAPSID, GRUPP, NIMI, TASU, VOLG, (tasu+volg) as Kokku, TASUTUD, KUUP "
                             "FROM TASU JOIN LAPS on lapsid=id where asutusid=:asutus order by grupp,nimi for update"));
    // The query joins two tables and has a computed column, so the statement is given by hand. Its
    // parameters are filled from the fields of the same name in the current row: volg and tasutud
    // carry the new values, lapsid and kuup find the row.
    ds.setUpdateSql(QStringLiteral("update tasu set volg=:volg,tasutud=:tasutud where lapsid=:lapsid and kuup=:kuup"));
    ds.setInsertAllowed(false);
    ds.setDeleteAllowed(false);
    ds.setParam(QStringLiteral("asutus"), 1);
    ds.open();
    // Text with a decimal comma is converted to the column's number, 85.0.
    ds.setValue(QStringLiteral("TASUTUD"), QStringLiteral("85,00"));
    ds.setValue(QStringLiteral("VOLG"), QVariant());
    ds.post();
    const auto row = e.db.rows(QStringLiteral("select tasutud, volg from tasu"));
    QCOMPARE(row[0][0].toDouble(), 85.0);
    QVERIFY(row[0][1].isNull());
    // KOKKU is worked out by the server, so it has to be read again after the change. With volg
    // null, tasu + volg is null as well, not 80.
    ds.refresh();
    QVERIFY(ds.value(QStringLiteral("KOKKU")).isNull());
    QVERIFY_THROWS_EXCEPTION(fb::Error, ds.insert());
    QVERIFY_THROWS_EXCEPTION(fb::Error, ds.deleteRow());
    QCOMPARE(e.count(QStringLiteral("select count(*) from tasu")), 1);
}

void TestDataSet::readOnlyAndBarredOperations()
{
    Env e;
    addFoods(e.db);
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("select ID, NIMI, YHIK FROM kaup"));
    ds.setReadOnly(true);
    ds.open();
    QCOMPARE(ds.rowCount(), 4);
    QVERIFY_THROWS_EXCEPTION(fb::Error, ds.edit());
    // Setting a value would start an edit, so it is refused in the same way as edit() itself.
    QVERIFY_THROWS_EXCEPTION(fb::Error, ds.setValue(QStringLiteral("NIMI"), QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(fb::Error, ds.insert());
    QCOMPARE(ds.state(), DataSetState::Browse);
}

void TestDataSet::filterAnsweredFromIndex()
{
    Env e;
    addFoods(e.db);
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("select ID, NIMI, YHIK FROM kaup order by id"));
    ds.setReadOnly(true);
    ds.open();
    ds.setFilter(QStringLiteral("ID=13"));
    // The filter text has no effect until it is switched on. After that a new text applies at
    // once, as the next steps show.
    ds.setFiltered(true);
    QCOMPARE(ds.rowCount(), 1);
    QCOMPARE(ds.value(QStringLiteral("NIMI")).toString(), QStringLiteral("Õun"));
    ds.setFilter(QStringLiteral("ID=99"));
    QCOMPARE(ds.rowCount(), 0);
    QVERIFY(ds.eof());
    // Spaces, a small-letter column name and quotes round a number are all accepted.
    ds.setFilter(QStringLiteral("id = '14'"));
    QCOMPARE(ds.value(QStringLiteral("NIMI")).toString(), QStringLiteral("leib"));
    ds.setFiltered(false);
    QCOMPARE(ds.rowCount(), 4);

    // A filter on a column that rows are edited in follows the edits.
    DataSet live(*e.trans);
    live.setSql(QStringLiteral("SELECT * FROM KAUP order by id for update"));
    // Lets LEIB find leib in this column.
    live.columnSettings(QStringLiteral("NIMI")).caseInsensitive = true;
    live.open();
    live.setFilter(QStringLiteral("NIMI=LEIB"));
    live.setFiltered(true);
    QCOMPARE(live.rowCount(), 1);
    // The edit changes the very column the filter looks at, so the row must afterwards be found
    // under its new name and no longer under the old one.
    live.setValue(QStringLiteral("NIMI"), QStringLiteral("Sai"));
    live.post();
    live.setFilter(QStringLiteral("NIMI=sai"));
    QCOMPARE(live.rowCount(), 1);
    live.setFilter(QStringLiteral("NIMI=leib"));
    QCOMPARE(live.rowCount(), 0);
}

void TestDataSet::searchAndOrder()
{
    Env e;
    addFoods(e.db);
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("select ID, NIMI FROM kaup order by id"));
    ds.setReadOnly(true);
    ds.open();
    ds.setSearchCriteria({{QStringLiteral("NIMI"), QStringLiteral("lei")}});
    QCOMPARE(ds.rowCount(), 2); // "leib" and "Leivake", case ignored
    // Plain text matches from the start of the value; a leading asterisk lets anything stand
    // before it, so *un finds Õun.
    ds.setSearchCriteria({{QStringLiteral("NIMI"), QStringLiteral("*un")}});
    QCOMPARE(ds.rowCount(), 1);
    ds.setSearchCriteria({{QStringLiteral("ID"), QStringLiteral("12")}});
    QCOMPARE(ds.value(QStringLiteral("NIMI")).toString(), QStringLiteral("Piim"));
    // Text that cannot be a number matches no row in a number column; it is not an error.
    ds.setSearchCriteria({{QStringLiteral("ID"), QStringLiteral("x")}});
    QCOMPARE(ds.rowCount(), 0);
    ds.clearSearchCriteria();
    QCOMPARE(ds.rowCount(), 4);

    ds.moveTo(1); // Õun stays current when the order changes
    ds.setOrderColumn(QStringLiteral("NIMI"));
    QStringList names;
    for (int r = 0; r < ds.rowCount(); ++r)
        names << ds.value(r, 1).toString();
    // The order ignores case, so leib comes before Leivake and both before Piim, and Õ sorts after
    // P.
    QCOMPARE(names, (QStringList{"leib", "Leivake", "Piim", "Õun"}));
    QCOMPARE(ds.value(QStringLiteral("NIMI")).toString(), QStringLiteral("Õun"));
    // The second argument turns the order round, so the highest id, 15, comes first.
    ds.setOrderColumn(QStringLiteral("ID"), true);
    QCOMPARE(ds.value(0, 0).toInt(), 15);
    QVERIFY(ds.locate(QStringLiteral("ID"), 14));
    QCOMPARE(ds.value(QStringLiteral("NIMI")).toString(), QStringLiteral("leib"));
    // A failed search is reported through the return value, not by an exception.
    QVERIFY(!ds.locate(QStringLiteral("ID"), 77));
}

void TestDataSet::refreshKeepsCurrentRow()
{
    Env e;
    addFoods(e.db);
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("SELECT * FROM KAUP order by id for update"));
    ds.setKeepCurrentRow(true);
    ds.open();
    ds.moveTo(2);
    // This row sorts before all the others. After the refresh 14 stands at index 3 and index 2
    // holds 13, so keeping the position instead of the row would show the wrong foodstuff.
    e.db.exec(QStringLiteral("insert into kaup (id, nimi) values (1, 'esimene')"));
    ds.refresh();
    QCOMPARE(ds.rowCount(), 5);
    QCOMPARE(ds.value(QStringLiteral("ID")).toInt(), 14);
}

void TestDataSet::calculatedColumn()
{
    Env e;
    addFoods(e.db);
    e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (1, 12, 1, 1)"));
    DataSet units(*e.trans);
    units.setSql(QStringLiteral("select ID, NIMI, YHIK FROM kaup"));
    units.setReadOnly(true);
    units.open();
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("select MASTER, KAUP, KOGUS, HIND FROM ost_D for update"));
    ds.addCalculatedColumn(QStringLiteral("YHIK"), 10);
    int calls = 0;
    // Works out one cell for the row it is given, which need not be the current one, so KAUP is
    // read with that row number. It moves the filter of units on every such call; nothing else may
    // depend on the filter set there.
    ds.calculateField = [&](DataSet& d, int row, const Field& f) -> QVariant {
        ++calls;
        if (f.name != QLatin1String("YHIK"))
            return {};
        units.setFilter(QStringLiteral("ID=") + d.value(row, d.fieldIndex(QStringLiteral("KAUP"))).toString());
        units.setFiltered(true);
        return units.isEmpty() ? QVariant() : units.value(QStringLiteral("YHIK"));
    };
    ds.open();
    // Calculated columns come after those of the query, so the indexes of the query's own columns
    // do not shift.
    QCOMPARE(ds.fields().back().name, QStringLiteral("YHIK"));
    QVERIFY(ds.fields().back().calculated);
    QCOMPARE(ds.value(QStringLiteral("YHIK")).toString(), QStringLiteral("kg"));
    ds.setValue(QStringLiteral("KAUP"), 99);
    // The value follows KAUP while the row is still being edited, before any post. No foodstuff 99
    // exists, so the result is null and not the old kg.
    QVERIFY(ds.value(QStringLiteral("YHIK")).isNull());
    // A lower bound only: how many times the layer asks for a value is left open.
    QVERIFY(calls >= 2);
}

void TestDataSet::typedTextIsConverted_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected"); // invalid: refused
    QTest::newRow("comma decimal") << "KOGUS" << "2,5" << QVariant(2.5);
    QTest::newRow("full stop decimal") << "HIND" << "12.30" << QVariant(12.3);
    // A null double is valid but empty, which means the text is accepted and clears the column. An
    // invalid QVariant stands for a refusal.
    QTest::newRow("blank number is empty") << "KOGUS" << "  " << QVariant(QMetaType::fromType<double>());
    QTest::newRow("letters are no number") << "KOGUS" << "abc" << QVariant();
    QTest::newRow("integer") << "KAUP" << " 12 " << QVariant(12);
    // The fraction is refused, not rounded to 1 or 2.
    QTest::newRow("fraction is no integer") << "KAUP" << "1,5" << QVariant();
}

void TestDataSet::typedTextIsConverted()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    Env e;
    // KOGUS starts at 1, so the blank text has a value to clear.
    e.db.exec(QStringLiteral("insert into ost_d (master, kogus) values (1, 1)"));
    DataSet ds(*e.trans);
    ds.setSql(QStringLiteral("select MASTER, KAUP, KOGUS, HIND FROM ost_D for update"));
    ds.open();
    if (!expected.isValid()) {
        QVERIFY_THROWS_EXCEPTION(fb::Error, ds.setValue(column, text));
        return;
    }
    ds.setValue(column, text);
    const QVariant got = ds.value(column);
    if (expected.isNull())
        QVERIFY(got.isNull());
    else
        QCOMPARE(got.toDouble(), expected.toDouble());
}

void TestDataSet::otherKinds()
{
    Env e;
    addFoods(e.db);
    e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (1, 12, 1, 2.5)"));
    e.db.exec(QStringLiteral("insert into ost_d (master, kaup, kogus, hind) values (1, 13, 1, 0.5)"));

    ForwardCursor cursor(*e.trans);
    cursor.setSql(QStringLiteral("select kaup, hind from ost_d where master = :m order by kaup"));
    cursor.setParam(QStringLiteral("M"), 1);
    cursor.open();
    QStringList seen;
    // The cursor goes forward one row at a time, so the rows are gathered on the way.
    for (; !cursor.eof(); cursor.next())
        seen << cursor.value(QStringLiteral("KAUP")).toString();
    QCOMPARE(seen, (QStringList{"12", "13"}));

    StoredProc proc(*e.trans);
    proc.setSql(QStringLiteral("EXECUTE PROCEDURE OST_SUMMA ?ID"));
    proc.setParam(QStringLiteral("ID"), 1);
    proc.execute();
    // The procedure adds up the lines of document 1: 1 times 2.5 and 1 times 0.5 make 3.0.
    QCOMPARE(proc.output(QStringLiteral("SUMMA")).toDouble(), 3.0);

    ScratchQuery q(*e.trans);
    q.setSql(QStringLiteral("select sum(kogus) as k from ost_d where kaup = :kaup"));
    q.prepare();
    q.setParam(QStringLiteral("kaup"), 12);
    QVERIFY(q.run());
    QCOMPARE(q.value(QStringLiteral("K")).toDouble(), 1.0);
    q.setParam(QStringLiteral("kaup"), 99);
    // A sum over no lines still returns one row, holding null. That is why run() is true here and
    // the value must be checked for null separately.
    QVERIFY(q.run());
    QVERIFY(q.value(QStringLiteral("K")).isNull());
    q.setSql(QStringLiteral("delete from ost_d where kaup = :kaup"));
    q.setParam(QStringLiteral("kaup"), 13);
    q.execute();
    QCOMPARE(e.count(QStringLiteral("select count(*) from ost_d")), 1);

    SqlScriptRunner script(*e.trans);
    // The terminator is changed to ^! for the procedure, so the semicolons in its body do not end
    // the statement too early, and is then changed back.
    script.setScript(QStringLiteral("SET TERM ^! ;\n"
                                    "create procedure kaks returns (r integer) as begin r = 2; end^!\n"
                                    "SET TERM ; ^!\n"
                                    "insert into kaup (id) values (50);\n"
                                    "insert into puudub values (1);\n"
                                    "insert into kaup (id) values (51);\n"));
    try {
        script.execute();
        QFAIL("the script went past its failing statement");
    } catch (const fb::DatabaseError& err) {
        QVERIFY(err.message().contains(QStringLiteral("PUUDUB")));
    }
    // The script stops at the failing statement, keeping what came before it: 50 is stored and 51
    // is not.
    QCOMPARE(e.count(QStringLiteral("select count(*) from kaup where id in (50, 51)")), 1);
    proc.setSql(QStringLiteral("execute procedure kaks"));
    proc.execute();
    // The procedure created by the script is there as well, although the script as a whole failed.
    QCOMPARE(proc.output(QStringLiteral("R")).toInt(), 2);
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"

// Schema steps stopped after any statement: the next start completes them, and the database is
// the same, object for object, as one upgraded without a stop.

#include "data/SchemaSteps.h"
#include "data/database.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"

#include <QFile>
#include <QTest>

#include <stdexcept>

namespace {

// A stop injected by the statement hook, as a killed process would stop.
struct Stopped : std::runtime_error {
    // The text is only what() for whoever catches it; the test recognises its own stop by the flag
    // the hook sets, not by this message.
    Stopped()
        : std::runtime_error("peatatud")
    {
    }
};

// The statement hook is called with committed false or true, and BeforeCommit picks the false
// call, the other two the true one. OldRunner stops at the same point as AfterCommit; the
// difference is made afterwards, when the test empties SKEEM_LAUSE before the next start.
enum class Stop {
    BeforeCommit, // the statement ran, its transaction never committed
    AfterCommit, // committed, nothing after it
    OldRunner, // committed, as by a runner that kept no record of its statements
};

// Each row becomes one string: the kind, a space, then the cells joined by '|'. A relation row of
// 'SKEEM   ', 0 and null gives "relation SKEEM|0|<null>". Trimming drops the padding of the
// catalogue's fixed-length names, and the "<null>" mark keeps a null apart from an empty text.
QStringList lines(TestDatabase& db, const QString& kind, const QString& sql)
{
    QStringList out;
    for (const auto& row : db.rows(sql)) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString().trimmed());
        out << kind + u' ' + cells.join(u'|');
    }
    // The queries have no order by, while the callers compare whole lists position by position, so
    // the order has to be fixed here.
    out.sort();
    return out;
}

// Names the engine makes up from a counter (RDB$nn, INTEG_nn) differ between two runs that made
// the same objects: they are left out, the objects are described by what they are.
QStringList objects(TestDatabase& db)
{
    // The flag can be null as well as 0 for objects that are not the engine's own, hence the
    // coalesce.
    const QString user = QStringLiteral("coalesce(rdb$system_flag, 0) = 0");
    QStringList out;
    out << lines(
        db, QStringLiteral("relation"),
        QStringLiteral("select rdb$relation_name, rdb$relation_type, rdb$view_source from rdb$relations where ")
            + user);
    // Type and length come from the domain behind the column. The null flag is listed for both,
    // because either can forbid nulls, and the default is the column's own or else the domain's. A
    // domain the engine made for a single column is named RDB$nn, so that name is blanked. The
    // position is compared too: the same columns in another order count as a difference.
    out << lines(
        db, QStringLiteral("field"),
        QStringLiteral("select rf.rdb$relation_name, rf.rdb$field_name, rf.rdb$field_position, f.rdb$field_type, "
                       "f.rdb$field_sub_type, f.rdb$field_length, f.rdb$field_scale, f.rdb$field_precision, "
                       "f.rdb$character_set_id, f.rdb$character_length, rf.rdb$collation_id, rf.rdb$null_flag, "
                       "f.rdb$null_flag, coalesce(rf.rdb$default_source, f.rdb$default_source), f.rdb$computed_source, "
                       "iif(rf.rdb$field_source starting with 'RDB$', '', rf.rdb$field_source) "
                       "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                       "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                       "where coalesce(r.rdb$system_flag, 0) = 0"));
    // A template filled in with a column name; both %1 take the same text. With i.rdb$index_name
    // it reads iif(i.rdb$index_name starting with 'RDB$', '', i.rdb$index_name), so a name given
    // in a script is compared and a generated one is not.
    const QString indexName = QStringLiteral("iif(%1 starting with 'RDB$', '', %1)");
    // The second name is the index a foreign key refers to, null for other indices. The segment
    // count tells apart unnamed indices of one table that differ in their number of columns.
    out << lines(db, QStringLiteral("index"),
                 QStringLiteral("select %1, i.rdb$relation_name, i.rdb$unique_flag, i.rdb$index_inactive, "
                                "i.rdb$index_type, %2, i.rdb$expression_source, "
                                "(select count(*) from rdb$index_segments s where s.rdb$index_name = i.rdb$index_name) "
                                "from rdb$indices i where coalesce(i.rdb$system_flag, 0) = 0")
                     .arg(indexName.arg(QStringLiteral("i.rdb$index_name")),
                          indexName.arg(QStringLiteral("i.rdb$foreign_key"))));
    out << lines(db, QStringLiteral("segment"),
                 QStringLiteral("select %1, i.rdb$relation_name, s.rdb$field_position, s.rdb$field_name "
                                "from rdb$index_segments s join rdb$indices i on i.rdb$index_name = s.rdb$index_name "
                                "where coalesce(i.rdb$system_flag, 0) = 0")
                     .arg(indexName.arg(QStringLiteral("i.rdb$index_name"))));
    // Left joins keep the constraints that refer to no other table. The join to the check table is
    // limited to NOT NULL, where rdb$trigger_name holds the column's name; without that limit a
    // CHECK constraint, which has a row for each of its triggers, would be listed more than once.
    out << lines(
        db, QStringLiteral("constraint"),
        QStringLiteral("select %1, c.rdb$constraint_type, c.rdb$relation_name, %2, rc.rdb$update_rule, "
                       "rc.rdb$delete_rule, rc.rdb$const_name_uq, "
                       "iif(c.rdb$constraint_type = 'NOT NULL', cc.rdb$trigger_name, '') "
                       "from rdb$relation_constraints c "
                       "left join rdb$ref_constraints rc on rc.rdb$constraint_name = c.rdb$constraint_name "
                       "left join rdb$check_constraints cc on cc.rdb$constraint_name = c.rdb$constraint_name "
                       "and c.rdb$constraint_type = 'NOT NULL' "
                       "join rdb$relations r on r.rdb$relation_name = c.rdb$relation_name "
                       "where coalesce(r.rdb$system_flag, 0) = 0")
            .arg(QStringLiteral("iif(c.rdb$constraint_name starting with 'INTEG_', '', c.rdb$constraint_name)"),
                 indexName.arg(QStringLiteral("c.rdb$index_name"))));
    // NOT NULL rows drop out of this join, since what they hold in rdb$trigger_name is a column
    // and not a trigger.
    out << lines(db, QStringLiteral("check"),
                 QStringLiteral("select cc.rdb$constraint_name, t.rdb$relation_name, t.rdb$trigger_type, "
                                "t.rdb$trigger_source from rdb$check_constraints cc "
                                "join rdb$triggers t on t.rdb$trigger_name = cc.rdb$trigger_name"));
    // Triggers that implement a CHECK carry generated names, so they are left out here and
    // described under "check" by their constraint and source.
    out << lines(
        db, QStringLiteral("trigger"),
        QStringLiteral("select t.rdb$trigger_name, t.rdb$relation_name, t.rdb$trigger_type, "
                       "t.rdb$trigger_sequence, t.rdb$trigger_inactive, t.rdb$trigger_source "
                       "from rdb$triggers t where coalesce(t.rdb$system_flag, 0) = 0 and not exists "
                       "(select 1 from rdb$check_constraints cc where cc.rdb$trigger_name = t.rdb$trigger_name)"));
    out << lines(db, QStringLiteral("procedure"),
                 QStringLiteral("select rdb$procedure_name, rdb$procedure_inputs, rdb$procedure_outputs, "
                                "rdb$procedure_source from rdb$procedures where ")
                     + user);
    out << lines(
        db, QStringLiteral("parameter"),
        QStringLiteral("select p.rdb$procedure_name, p.rdb$parameter_name, p.rdb$parameter_type, "
                       "p.rdb$parameter_number, f.rdb$field_type, f.rdb$field_sub_type, f.rdb$field_length, "
                       "f.rdb$field_scale, f.rdb$field_precision, p.rdb$null_flag "
                       "from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name = p.rdb$field_source "
                       "where coalesce(p.rdb$system_flag, 0) = 0"));
    out << lines(db, QStringLiteral("exception"),
                 QStringLiteral("select rdb$exception_name, rdb$message from rdb$exceptions where ") + user);
    // With an empty kind each line starts with a space, which trimmed() removes. A generator's
    // name cannot be a query parameter, so it is put into the text. gen_id with a step of 0 reads
    // the value without moving it, so the current values must agree too.
    for (const QString& generator :
         lines(db, QString(), QStringLiteral("select rdb$generator_name from rdb$generators where ") + user))
        out << lines(db, QStringLiteral("generator ") + generator.trimmed(),
                     QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator.trimmed()));
    // These selects fail if the tables are absent, so objects() can be called only on an upgraded
    // database. They also hold a resumed upgrade to the same step and statement records as an
    // unbroken one.
    out << lines(db, QStringLiteral("SKEEM"), QStringLiteral("select samm from skeem"));
    out << lines(db, QStringLiteral("SKEEM_LAUSE"), QStringLiteral("select samm, lause from skeem_lause"));
    out << lines(db, QStringLiteral("VERSION"), QStringLiteral("select ver from version"));
    return out;
}

// The reference for both tests, built from a fresh fixture. It ends the run with qFatal because
// QVERIFY returns without a value, which a function returning a list cannot do.
QStringList upgradedWithoutStop()
{
    TestDatabase db;
    ScriptedPresenter p;
    {
        TDModul modul;
        if (!modul.checkSchema())
            qFatal("the upgrade failed: %s", qPrintable(p.errors.join(u'\n')));
    }
    return objects(db);
}

} // namespace

class TestSchemaResume : public QObject {
    Q_OBJECT

private slots:
    void stoppedAfterAnyStatement_data();
    void stoppedAfterAnyStatement();
    void killedWhileCommittingATable_data();
    void killedWhileCommittingATable();
};

void TestSchemaResume::stoppedAfterAnyStatement_data()
{
    // Statements are counted from 1, as the hook counts them.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("statement");
    QTest::addColumn<Stop>("stop");
    // The step records themselves, the upgrade to 301 and every step after it, as they run.
    std::vector<std::pair<int, QString>> plan
        = {{schema::kRecordStep, schema::recordScript()}, {schema::kVersionStep, schema::versionScript()}};
    for (const schema::Step& s : schema::steps())
        plan.emplace_back(s.number, s.script());
    for (const auto& [step, script] : plan) {
        // A script of two statements gives six rows, or four for the version step, which has no
        // old runner rows. An empty script would add no rows and leave its step untested
        // unnoticed, so it fails here.
        const int statements = int(schema::statementsOf(script).size());
        QVERIFY(statements > 0);
        for (int k = 1; k <= statements; ++k) {
            const QByteArray name = QByteArray::number(step) + '.' + QByteArray::number(k);
            QTest::newRow(name + " before commit") << step << k << Stop::BeforeCommit;
            QTest::newRow(name + " after commit") << step << k << Stop::AfterCommit;
            // Databases stopped by the earlier runner: only what exists tells what was done. (The
            // upgrade to 301 was never recorded either; its probe decides, as before.)
            if (step != schema::kVersionStep)
                QTest::newRow(name + " by the old runner") << step << k << Stop::OldRunner;
        }
    }
}

void TestSchemaResume::stoppedAfterAnyStatement()
{
    QFETCH(int, step);
    QFETCH(int, statement);
    QFETCH(Stop, stop);
    // Static, so the full upgrade of the reference runs once and not for each of the many rows.
    static const QStringList expected = upgradedWithoutStop();

    TestDatabase db;
    ScriptedPresenter p;
    bool stopped = false;
    // The comparison reads: for BeforeCommit throw when committed is false, otherwise when it is
    // true. The exception is expected to come out of checkSchema() as a false result and one error
    // at the presenter.
    schema::setStatementHook([&](int s, int k, bool committed) {
        if (s == step && k == statement && committed == (stop != Stop::BeforeCommit)) {
            stopped = true;
            throw Stopped();
        }
    });
    {
        TDModul modul;
        QVERIFY(!modul.checkSchema());
    }
    // The hook refers to locals of this function and would stop the second start at the same
    // statement, so it is taken off before anything else runs.
    schema::setStatementHook({});
    // checkSchema() could also have failed for another reason; this shows that the injected stop
    // was reached.
    QVERIFY(stopped);
    QCOMPARE(p.errors.size(), 1);
    // A stop early in the record step can come before SKEEM_LAUSE exists. The delete is therefore
    // run as dynamic text inside the condition: written directly, it would keep the block from
    // being prepared without the table.
    if (stop == Stop::OldRunner)
        db.exec(QStringLiteral(
            "execute block as begin if (exists (select 1 from rdb$relations where "
            "rdb$relation_name = 'SKEEM_LAUSE')) then execute statement 'delete from skeem_lause'; end"));
    // The next start, as another process.
    db.attachment().detach();
    db.attachment() = fb::Attachment::attach(db.databasePath());
    {
        TDModul modul;
        QVERIFY(modul.checkSchema());
        // Still the one error of the first start: the second must add none.
        QVERIFY2(p.errors.size() == 1, qPrintable(p.errors.join(u'\n')));
    }
    const QStringList found = objects(db);
    for (const QString& line : expected)
        QVERIFY2(found.contains(line), qPrintable(QStringLiteral("missing: ") + line));
    for (const QString& line : found)
        QVERIFY2(expected.contains(line), qPrintable(QStringLiteral("not expected: ") + line));
    // The two loops above name the line that differs, but contains() does not see a line that
    // occurs twice on one side and once on the other. Comparing the lists does.
    QCOMPARE(found, expected);
}

// A process killed while the engine committed a new table (here the step records' SKEEM, in a
// database of before the upgrade) leaves that table's pages registered without the table; the
// engine's next attempt then fails on its key for good ("cannot create index PK_SKEEM"). The file
// was made so with a kill -9 at that moment, which no test can time. The table that frees the
// pages may itself be left by a stop.
void TestSchemaResume::killedWhileCommittingATable_data()
{
    // Each row fills one of the two columns, and the test skips the preparation whose column is
    // empty.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("left");
    QTest::newRow("pages of a killed table") << QStringLiteral("killed_create_table.fdb.qz") << QString();
    QTest::newRow("the freeing table left") << QString() << QStringLiteral("create table SKEEM_TYHI (A integer)");
}

void TestSchemaResume::killedWhileCommittingATable()
{
    QFETCH(QString, fixture);
    QFETCH(QString, left);
    static const QStringList expected = upgradedWithoutStop();
    TestDatabase db;
    if (!fixture.isEmpty()) {
        QFile file(QStringLiteral(KELVO_SCHEMA_FIXTURES "/") + fixture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The engine must let go of the database file before its content is replaced, and the copy
        // must be closed, with everything written out, before the new attach.
        db.attachment().detach();
        QFile copy(db.localPath());
        QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // qUncompress gives an empty array for damaged data, so a bad fixture fails here as well
        // as a failed write.
        QVERIFY(copy.write(qUncompress(file.readAll())) > 0);
        copy.close();
        db.attachment() = fb::Attachment::attach(db.databasePath());
        // Proves that the fixture still has the damage: two page entries whose relation does not
        // exist. Without them the test would pass on an ordinary upgrade.
        QCOMPARE(
            db.scalar(QStringLiteral("select count(*) from rdb$pages p where not exists "
                                     "(select 1 from rdb$relations r where r.rdb$relation_id = p.rdb$relation_id)"))
                .toInt(),
            2);
    }
    if (!left.isEmpty()) {
        db.exec(left);
        db.attachment().detach(); // as the killed process that made it
        db.attachment() = fb::Attachment::attach(db.databasePath());
    }
    ScriptedPresenter p;
    {
        TDModul modul;
        QVERIFY2(modul.checkSchema(), qPrintable(p.errors.join(u'\n')));
    }
    // Whole lists again, so a table left over from the repair would show as an extra relation
    // line.
    QCOMPARE(objects(db), expected);
}

QTEST_GUILESS_MAIN(TestSchemaResume)
#include "tst_schemaresume.moc"

#include "data/SchemaSteps.h"

#include "platform/dataset/SqlScript.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace schema {

namespace {

QString resourceText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw fb::Error(QStringLiteral("Programmi SQL-tekst %1 puudub.").arg(path));
    return QString::fromUtf8(f.readAll());
}

// The fee procedure's part of the upgrade script: databases upgraded before the procedure wrote
// each fee row once get the new body this way.
QString feeProcedure()
{
    const QString upgrade = versionScript();
    return upgrade.left(upgrade.indexOf(QStringLiteral("CREATE TABLE \"VERSION\"")));
}

QString documentLinesStep()
{
    return resourceText(QStringLiteral(":/sql/steps/307_read.sql"));
}

// Seats wait this long for one another's steps before giving up.
constexpr int kWaitSeconds = 60;

StatementHook& statementHook()
{
    static StatementHook hook;
    return hook;
}

int count(fb::Transaction& t, const QString& sql, const std::vector<QVariant>& params = {})
{
    fb::Statement st(t, sql);
    for (size_t i = 0; i < params.size(); ++i)
        st.setParam(int(i), params[i]);
    fb::Cursor c = st.open(t);
    return c.next() ? c.takeRow().front().toInt() : 0;
}

int count(fb::Attachment& attachment, const QString& sql, const std::vector<QVariant>& params = {})
{
    fb::Transaction t(attachment, {.readOnly = true});
    return count(t, sql, params);
}

bool hasRecordTables(fb::Attachment& attachment)
{
    return count(attachment, QStringLiteral("select count(*) from rdb$relations "
                                            "where rdb$relation_name in ('SKEEM', 'SKEEM_LAUSE')"))
           == 2;
}

// A name as the catalogue holds it: upper case unless quoted.
QString catalogueName(const QString& name)
{
    if (name.startsWith(u'"'))
        return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name.toUpper();
}

// What a statement that makes a named object makes, and where the catalogue keeps it: a
// statement whose object is there was committed by an earlier run, whatever recorded it.
struct MadeObject {
    QRegularExpression statement;
    QString lookup; // counts the object; its parameters are the statement's captured names
};

const std::vector<MadeObject>& madeObjects()
{
    static const QString name = QStringLiteral("(\"(?:[^\"]|\"\")+\"|[A-Za-z][A-Za-z0-9_$]*)");
    const auto re = [](const QString& head) {
        return QRegularExpression(QStringLiteral("^") + head, QRegularExpression::CaseInsensitiveOption);
    };
    static const std::vector<MadeObject> all = {
        {re(QStringLiteral("CREATE\\s+(?:TABLE|VIEW)\\s+") + name),
         QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = ?")},
        {re(QStringLiteral("CREATE\\s+(?:GENERATOR|SEQUENCE)\\s+") + name),
         QStringLiteral("select count(*) from rdb$generators where rdb$generator_name = ?")},
        {re(QStringLiteral("CREATE\\s+(?:UNIQUE\\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\\s+)?INDEX\\s+") + name),
         QStringLiteral("select count(*) from rdb$indices where rdb$index_name = ?")},
        {re(QStringLiteral("CREATE\\s+EXCEPTION\\s+") + name),
         QStringLiteral("select count(*) from rdb$exceptions where rdb$exception_name = ?")},
        {re(QStringLiteral("CREATE\\s+PROCEDURE\\s+") + name),
         QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name = ?")},
        {re(QStringLiteral("CREATE\\s+TRIGGER\\s+") + name),
         QStringLiteral("select count(*) from rdb$triggers where rdb$trigger_name = ?")},
        {re(QStringLiteral("CREATE\\s+DOMAIN\\s+") + name),
         QStringLiteral("select count(*) from rdb$fields where rdb$field_name = ?")},
        {re(QStringLiteral("ALTER\\s+TABLE\\s+") + name + QStringLiteral("\\s+ADD\\s+CONSTRAINT\\s+") + name),
         QStringLiteral("select count(*) from rdb$relation_constraints where rdb$relation_name = ? "
                        "and rdb$constraint_name = ?")},
        // One column added; a statement of several is left to check itself.
        {re(QStringLiteral("ALTER\\s+TABLE\\s+") + name + QStringLiteral("\\s+ADD\\s+(?!CONSTRAINT\\s)") + name
            + QStringLiteral("(?![\\s\\S]*,\\s*(?:ADD|ALTER|DROP)\\s)")),
         QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = ? "
                        "and rdb$field_name = ?")},
    };
    return all;
}

bool alreadyMade(fb::Transaction& t, const QString& sql)
{
    for (const MadeObject& o : madeObjects()) {
        const auto m = o.statement.match(sql);
        if (!m.hasMatch())
            continue;
        std::vector<QVariant> names;
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            names.emplace_back(catalogueName(m.captured(i)));
        return count(t, o.lookup, names) > 0;
    }
    return false;
}

// A process killed while committing a new table leaves that table's first pages registered under
// its number although the table is gone; the engine then gives the next table the same number and
// refuses its indices ("cannot create index"). A table made and dropped at that number frees them;
// one left made by a stop in between is dropped first.
void freeLeftoverTablePages(fb::Attachment& attachment)
{
    const QString leftovers
        = QStringLiteral("select count(*) from rdb$pages p where not exists "
                         "(select 1 from rdb$relations r where r.rdb$relation_id = p.rdb$relation_id)");
    const QString placeholder
        = QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'SKEEM_TYHI'");
    for (int tries = 0; tries < 6; ++tries) {
        const bool made = count(attachment, placeholder) > 0;
        if (!made && count(attachment, leftovers) == 0)
            return;
        try {
            fb::Transaction t(attachment);
            attachment.executeImmediate(t, made ? QStringLiteral("drop table SKEEM_TYHI")
                                                : QStringLiteral("create table SKEEM_TYHI (A integer)"));
            t.commit();
        } catch (const fb::DatabaseError&) {
            return; // the statement after it says what is wrong
        }
    }
}

std::set<int> recordedStatements(fb::Attachment& attachment, int step)
{
    std::set<int> done;
    fb::Transaction t(attachment, {.readOnly = true});
    fb::Statement st(t, QStringLiteral("select LAUSE from SKEEM_LAUSE where SAMM = ?"));
    st.setParam(0, step);
    fb::Cursor c = st.open(t);
    while (c.next())
        done.insert(c.takeRow().front().toInt());
    return done;
}

void execute(fb::Transaction& t, const QString& sql, const std::vector<QVariant>& params)
{
    fb::Statement st(t, sql);
    for (size_t i = 0; i < params.size(); ++i)
        st.setParam(int(i), params[i]);
    st.execute(t);
}

// One step, statement by statement, each in a transaction of its own that also records it (when
// the records exist yet). What an earlier run committed is passed over.
void runStep(fb::Attachment& attachment, int number, const QString& script, bool mayWait)
{
    const bool recorded = number != kRecordStep;
    const QStringList statements = statementsOf(script);
    const std::set<int> done = recorded ? recordedStatements(attachment, number) : std::set<int>{};
    for (int i = 0; i < statements.size(); ++i) {
        const int nr = i + 1;
        if (done.contains(nr))
            continue;
        freeLeftoverTablePages(attachment);
        try {
            fb::Transaction work(attachment);
            if (!alreadyMade(work, statements[i]))
                attachment.executeImmediate(work, statements[i]);
            if (statementHook())
                statementHook()(number, nr, false);
            if (recorded)
                execute(work, QStringLiteral("insert into SKEEM_LAUSE (SAMM, LAUSE) values (?, ?)"), {number, nr});
            work.commit(); // a new table's keys are built here: the engine may refuse them now
        } catch (const fb::DatabaseError&) {
            fb::Transaction look(attachment, {.readOnly = true});
            if (alreadyMade(look, statements[i])) // another seat made the records at the same moment
                continue;
            if (mayWait)
                continue;
            throw;
        }
        if (statementHook())
            statementHook()(number, nr, true);
    }
    if (!recorded)
        return;
    fb::Transaction finish(attachment);
    execute(finish, QStringLiteral("delete from SKEEM_LAUSE where SAMM = ?"), {number});
    if (number != kVersionStep)
        execute(finish, QStringLiteral("insert into SKEEM (SAMM, AEG) values (?, current_timestamp)"), {number});
    finish.commit();
}

} // namespace

QString versionScript()
{
    return resourceText(QStringLiteral(":/sql/upgrade.sql"));
}

QString recordScript()
{
    return resourceText(QStringLiteral(":/sql/steps/000_skeem.sql"));
}

QStringList statementsOf(const QString& script)
{
    QStringList out;
    for (const ScriptStatement& st : splitScript(script))
        if (controlOf(st.sql) == ScriptControl::None)
            out << st.sql;
    return out;
}

void setStatementHook(StatementHook hook)
{
    statementHook() = std::move(hook);
}

const std::vector<Step>& steps()
{
    static const std::vector<Step> all = {
        {302, feeProcedure},
        {303, [] { return resourceText(QStringLiteral(":/sql/steps/303_lukk.sql")); }},
        {304, [] { return resourceText(QStringLiteral(":/sql/steps/304_pank.sql")); }},
        {305, [] { return resourceText(QStringLiteral(":/sql/steps/305_kuu.sql")); }},
        {306, [] { return resourceText(QStringLiteral(":/sql/steps/306_pank_tagasi.sql")); }},
        {307, documentLinesStep, true},
        {308, [] { return resourceText(QStringLiteral(":/sql/steps/308_kuu_kinni.sql")); }},
        {309, [] { return resourceText(QStringLiteral(":/sql/steps/309_kasutajad.sql")); }},
        {310, [] { return resourceText(QStringLiteral(":/sql/steps/310_logi.sql")); }},
        {311, [] { return resourceText(QStringLiteral(":/sql/steps/311_soogipaevad.sql")); }},
        {312, [] { return resourceText(QStringLiteral(":/sql/steps/312_toiduraha.sql")); }},
        {313, [] { return resourceText(QStringLiteral(":/sql/steps/313_algsaldo.sql")); }},
        {314, [] { return resourceText(QStringLiteral(":/sql/steps/314_earved.sql")); }},
        {315, [] { return resourceText(QStringLiteral(":/sql/steps/315_mahakandmine.sql")); }},
        {316, [] { return resourceText(QStringLiteral(":/sql/steps/316_toitevaartus.sql")); }},
    };
    return all;
}

namespace {

// The script in a transaction of its own; false when the database refused it, and nothing of it
// is kept.
bool tryScript(fb::Attachment& attachment, const QString& script)
{
    try {
        fb::Transaction work(attachment);
        runScript(work, script);
        if (work.isActive())
            work.commit();
        return true;
    } catch (const fb::DatabaseError&) {
        return false;
    }
}

} // namespace

bool bindDocumentLines(fb::Attachment& attachment)
{
    const auto bound = [&] {
        return count(attachment, QStringLiteral("select count(*) from rdb$relation_constraints "
                                                "where rdb$constraint_name in ('FK_OST_D_MASTER', 'FK_MYYK_D_MASTER')"))
               == 2;
    };
    if (bound())
        return true;
    return tryScript(attachment, documentLinesStep()) && bound();
}

std::vector<int> doneSteps(fb::Attachment& attachment)
{
    std::vector<int> done;
    if (count(attachment, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'SKEEM'")) == 0)
        return done;
    fb::Transaction t(attachment, {.readOnly = true});
    fb::Statement st(t, QStringLiteral("select SAMM from SKEEM where SAMM > 0 order by SAMM"));
    fb::Cursor c = st.open(t);
    while (c.next())
        done.push_back(c.takeRow().front().toInt());
    return done;
}

void runSteps(fb::Attachment& attachment, bool versionProbeFailed)
{
    const auto missing = [&] {
        const std::vector<int> done = doneSteps(attachment);
        std::vector<Step> out;
        for (const Step& s : steps())
            if (std::find(done.begin(), done.end(), s.number) == done.end())
                out.push_back(s);
        return out;
    };
    const auto underWay = [&] { return count(attachment, QStringLiteral("select count(*) from SKEEM_LAUSE")) > 0; };
    if (!versionProbeFailed && hasRecordTables(attachment) && missing().empty() && !underWay()) {
        bindDocumentLines(attachment); // a look at the catalogue, unless lines were left unbound
        return; // the usual start: nothing to do, nothing locked
    }
    runStep(attachment, kRecordStep, recordScript(), false);
    // Row 0 is the turn: held by one seat's steps until they are done.
    fb::Transaction turn(attachment, {.lockTimeoutSeconds = kWaitSeconds});
    execute(turn,
            QStringLiteral("update or insert into SKEEM (SAMM, AEG) values (0, current_timestamp) matching (SAMM)"),
            {});
    // The upgrade to 301 when the probe found no version table (and the seat before has not made
    // it meanwhile), or when it was stopped half-way.
    const bool noVersion
        = versionProbeFailed
          && count(attachment, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'VERSION'"))
                 == 0;
    if (noVersion || !recordedStatements(attachment, kVersionStep).empty())
        runStep(attachment, kVersionStep, versionScript(), false);
    for (const Step& step : missing())
        runStep(attachment, step.number, step.script(), step.mayWait);
    turn.rollback();
}

} // namespace schema

#include "data/SchemaSteps.h"

#include "platform/dataset/SqlScript.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QFile>

#include <algorithm>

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
    const QString upgrade = resourceText(QStringLiteral(":/sql/upgrade.sql"));
    return upgrade.left(upgrade.indexOf(QStringLiteral("CREATE TABLE \"VERSION\"")));
}

QString documentLinesStep()
{
    return resourceText(QStringLiteral(":/sql/steps/307_read.sql"));
}

// Seats wait this long for one another's steps before giving up.
constexpr int kWaitSeconds = 60;

bool hasStepTable(fb::Attachment& attachment)
{
    fb::Transaction t(attachment, {.readOnly = true});
    fb::Statement st(t, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'SKEEM'"));
    fb::Cursor c = st.open(t);
    return c.next() && c.takeRow().front().toInt() > 0;
}

void createStepTable(fb::Attachment& attachment)
{
    if (hasStepTable(attachment))
        return;
    try {
        fb::Transaction t(attachment);
        attachment.executeImmediate(t, QStringLiteral("create table SKEEM (SAMM integer not null, AEG timestamp, "
                                                      "constraint PK_SKEEM primary key (SAMM))"));
        t.commit();
    } catch (const fb::DatabaseError&) {
        if (!hasStepTable(attachment)) // another seat made it at the same moment
            throw;
    }
}

} // namespace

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
        fb::Transaction t(attachment, {.readOnly = true});
        fb::Statement st(t, QStringLiteral("select count(*) from rdb$relation_constraints "
                                           "where rdb$constraint_name in ('FK_OST_D_MASTER', 'FK_MYYK_D_MASTER')"));
        fb::Cursor c = st.open(t);
        return c.next() && c.takeRow().front().toInt() == 2;
    };
    if (bound())
        return true;
    return tryScript(attachment, documentLinesStep()) && bound();
}

std::vector<int> doneSteps(fb::Attachment& attachment)
{
    std::vector<int> done;
    if (!hasStepTable(attachment))
        return done;
    fb::Transaction t(attachment, {.readOnly = true});
    fb::Statement st(t, QStringLiteral("select SAMM from SKEEM where SAMM > 0 order by SAMM"));
    fb::Cursor c = st.open(t);
    while (c.next())
        done.push_back(c.takeRow().front().toInt());
    return done;
}

void runSteps(fb::Attachment& attachment)
{
    const auto missing = [&] {
        const std::vector<int> done = doneSteps(attachment);
        std::vector<Step> out;
        for (const Step& s : steps())
            if (std::find(done.begin(), done.end(), s.number) == done.end())
                out.push_back(s);
        return out;
    };
    if (hasStepTable(attachment) && missing().empty()) {
        bindDocumentLines(attachment); // a look at the catalogue, unless lines were left unbound
        return; // the usual start: nothing to do, nothing locked
    }
    createStepTable(attachment);
    // Row 0 is the turn: held by one seat's steps until they are done.
    fb::Transaction turn(attachment, {.lockTimeoutSeconds = kWaitSeconds});
    {
        fb::Statement take(turn, QStringLiteral("update or insert into SKEEM (SAMM, AEG) values (0, current_timestamp) "
                                                "matching (SAMM)"));
        take.execute(turn);
    }
    for (const Step& step : missing()) {
        if (step.mayWait)
            tryScript(attachment, step.script());
        fb::Transaction work(attachment);
        if (!step.mayWait)
            runScript(work, step.script());
        if (!work.isActive())
            work.start();
        fb::Statement done(work, QStringLiteral("insert into SKEEM (SAMM, AEG) values (?, current_timestamp)"));
        done.setParam(0, step.number);
        done.execute(work);
        work.commit();
    }
    turn.rollback();
}

} // namespace schema

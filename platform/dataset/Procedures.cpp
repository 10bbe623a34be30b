/*
 * Runs SQL through the shared transaction in four ways: row by row, as a procedure with outputs,
 * as a query keeping only its first row, and as a script. Statements are prepared on first use and
 * kept until the SQL text is set anew or unprepare is called. Code that may change data calls
 * noteWrite beforehand; reading a cursor or a first row does not.
 */
#include "platform/dataset/Procedures.h"

#include "platform/dataset/DbTransaction.h"
#include "platform/dataset/SqlScript.h"
#include "platform/dataset/Session.h"
#include "platform/fb/DatabaseError.h"

// --- ForwardCursor

ForwardCursor::ForwardCursor(DbTransaction& transaction)
    : m_transaction(transaction)
{
}

void ForwardCursor::setSql(const QString& sql)
{
    if (sql == m_sql)
        return;
    // The open cursor came from the old statement, so it is closed before that statement is
    // destroyed.
    close();
    m_statement.reset();
    m_sql = sql;
}

void ForwardCursor::setParam(const QString& name, const QVariant& value)
{
    m_params[name.toUpper()] = value;
}

void ForwardCursor::open()
{
    Session::BusyScope busy;
    close();
    fb::Transaction& tra = m_transaction.current();
    if (!m_statement)
        m_statement = std::make_unique<fb::Statement>(tra, m_sql);
    // Values are kept apart from the statement and outlast a change of SQL, so names the present
    // statement lacks are skipped.
    for (const auto& [name, value] : m_params)
        if (m_statement->hasParam(name))
            m_statement->setParam(name, value);
    m_cursor = m_statement->open(tra);
    // Must be cleared before next(), which returns at once at the end. That call lands on the
    // first row, so an empty result is at its end right after opening.
    m_eof = false;
    next();
}

void ForwardCursor::next()
{
    if (m_eof)
        return;
    m_eof = !m_cursor.next();
}

QVariant ForwardCursor::value(const QString& name) const
{
    if (m_eof)
        throw fb::UsageError(QStringLiteral("Kursor on lõpus: %1").arg(name));
    return m_cursor.value(name);
}

void ForwardCursor::close()
{
    m_cursor.close();
    m_eof = true;
}

// --- StoredProc

StoredProc::StoredProc(DbTransaction& transaction)
    : m_transaction(transaction)
{
}

void StoredProc::setSql(const QString& sql)
{
    m_statement.reset();
    m_sql = sql;
}

void StoredProc::prepare()
{
    if (!m_statement)
        m_statement = std::make_unique<fb::Statement>(m_transaction.current(), m_sql);
}

void StoredProc::unprepare()
{
    m_statement.reset();
}

void StoredProc::setParam(const QString& name, const QVariant& value)
{
    // The value goes straight into the statement, so the SQL must be set first, and values must be
    // given again after setSql or unprepare.
    prepare();
    m_statement->setParam(name, value);
}

void StoredProc::execute()
{
    Session::BusyScope busy;
    prepare();
    // Comes before the statement so that a write failing halfway still counts, and a later
    // rollback rereads the open datasets.
    m_transaction.noteWrite();
    m_statement->execute(m_transaction.current());
    m_transaction.autoCommit();
}

QVariant StoredProc::output(const QString& name) const
{
    if (!m_statement)
        throw fb::UsageError(QStringLiteral("Protseduuri ei ole käivitatud: %1").arg(m_sql));
    return m_statement->output(name);
}

quint64 StoredProc::rowsAffected() const
{
    return m_statement ? m_statement->rowsAffected() : 0;
}

// --- ScratchQuery

ScratchQuery::ScratchQuery(DbTransaction& transaction)
    : m_transaction(transaction)
{
}

void ScratchQuery::setSql(const QString& sql)
{
    m_statement.reset();
    m_row.clear();
    m_sql = sql;
}

void ScratchQuery::prepare()
{
    if (!m_statement)
        m_statement = std::make_unique<fb::Statement>(m_transaction.current(), m_sql);
}

void ScratchQuery::unprepare()
{
    m_statement.reset();
    m_row.clear();
}

void ScratchQuery::setParam(const QString& name, const QVariant& value)
{
    prepare();
    m_statement->setParam(name, value);
}

bool ScratchQuery::run()
{
    Session::BusyScope busy;
    prepare();
    fb::Cursor cursor = m_statement->open(m_transaction.current());
    m_row.clear();
    const bool found = cursor.next();
    // The row is taken out of the cursor, so value() works after the cursor is closed. Further
    // rows are never fetched.
    if (found)
        m_row = cursor.takeRow();
    cursor.close();
    return found;
}

QVariant ScratchQuery::value(const QString& name) const
{
    if (!m_statement)
        throw fb::UsageError(QStringLiteral("Päring on käivitamata: %1").arg(m_sql));
    const int i = m_statement->columnIndex(name);
    if (i < 0)
        throw fb::UsageError(QStringLiteral("Veergu %1 ei ole.").arg(name));
    // With no row found m_row is empty, so column 0 fails the test 0 < 0 and yields an invalid
    // QVariant. An unknown column name throws instead.
    return i < int(m_row.size()) ? m_row[size_t(i)] : QVariant();
}

void ScratchQuery::execute()
{
    Session::BusyScope busy;
    prepare();
    m_transaction.noteWrite();
    m_statement->execute(m_transaction.current());
    m_transaction.autoCommit();
}

// --- SqlScriptRunner

SqlScriptRunner::SqlScriptRunner(DbTransaction& transaction)
    : m_transaction(transaction)
{
}

void SqlScriptRunner::execute()
{
    Session::BusyScope busy;
    ScriptOptions options;
    // Inside a unit of work this is false, leaving the commit to whoever ends the unit.
    options.commitEach = !m_transaction.inUnitOfWork();
    m_transaction.noteWrite();
    runScript(m_transaction.current(), m_script, options);
}

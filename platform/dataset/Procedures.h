#pragma once

#include "platform/fb/Statement.h"

#include <QString>
#include <QVariant>

#include <map>
#include <memory>

class DbTransaction;

// A forward-only, read-only cursor with named parameters.
class ForwardCursor {
public:
    explicit ForwardCursor(DbTransaction& transaction);
    void setSql(const QString& sql);
    void setParam(const QString& name, const QVariant& value);
    void open();     // on the first row, or eof() when there is none
    void next();
    bool eof() const { return m_eof; }
    bool isOpen() const { return m_cursor.isOpen() || !m_eof; }
    QVariant value(const QString& name) const;
    void close();

private:
    DbTransaction& m_transaction;
    QString m_sql;
    std::map<QString, QVariant> m_params;
    std::unique_ptr<fb::Statement> m_statement;
    fb::Cursor m_cursor;
    bool m_eof = true;
};

// A statement that returns no rows: EXECUTE PROCEDURE with outputs, or any DML/DDL. Executing
// commits at once unless a unit of work is running. Scratch queries are the same thing with
// their SQL replaced by the code that uses them: the text is prepared once and re-run.
class StoredProc {
public:
    explicit StoredProc(DbTransaction& transaction);
    void setSql(const QString& sql); // releases the previous preparation
    const QString& sql() const { return m_sql; }
    void prepare();
    void unprepare();
    bool isPrepared() const { return m_statement != nullptr; }
    void setParam(const QString& name, const QVariant& value);
    void execute();
    QVariant output(const QString& name) const;
    quint64 rowsAffected() const;

private:
    DbTransaction& m_transaction;
    QString m_sql;
    std::unique_ptr<fb::Statement> m_statement;
};

// A scratch SELECT: the code sets its SQL, prepares it once, and re-runs it with new parameters,
// reading the first row's columns by name.
class ScratchQuery {
public:
    explicit ScratchQuery(DbTransaction& transaction);
    void setSql(const QString& sql);
    void clear() { setSql(QString()); }
    void prepare();
    void unprepare();
    void setParam(const QString& name, const QVariant& value);
    // Runs the query and keeps its first row; false when it returned none.
    bool run();
    QVariant value(const QString& name) const;
    // Runs a statement that returns no rows (an UPDATE or DELETE set as scratch SQL).
    void execute();

private:
    DbTransaction& m_transaction;
    QString m_sql;
    std::unique_ptr<fb::Statement> m_statement;
    std::vector<QVariant> m_row;
};

// Runs an SQL script (SET TERM, comments) on the program's transaction: each statement at once,
// committed at once unless a unit of work is running; the first failure stops it.
class SqlScriptRunner {
public:
    explicit SqlScriptRunner(DbTransaction& transaction);
    void setScript(const QString& script) { m_script = script; }
    const QString& script() const { return m_script; }
    void execute();

private:
    DbTransaction& m_transaction;
    QString m_script;
};

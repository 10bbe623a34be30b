#pragma once

#include <QString>

// Small edits of a SELECT statement's text at its top level (outside parentheses, quoted text
// and comments): what a live query needs to add its link condition or a row key column.
namespace sqltext {

struct TableRef {
    QString table; // upper case
    QString alias; // upper case; the table name when there is no alias
};

// The first table of the top-level FROM clause; empty when there is none.
TableRef mainTable(const QString& sql);

// Adds a condition with AND to the top-level WHERE clause, or creates one before ORDER BY,
// GROUP BY, PLAN, ROWS or FOR UPDATE.
QString addCondition(const QString& sql, const QString& condition);

// Appends an expression to the select list ("*" becomes "alias.*" so that it stays valid).
QString addColumn(const QString& sql, const QString& expression);

} // namespace sqltext

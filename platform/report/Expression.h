#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace report {

class RecordSource;

// What an expression is evaluated against: a row of a source (row -1: no row, every column is
// NULL), the master row behind it for columns the row does not have, and the page being filled.
struct EvalContext {
    const RecordSource* source = nullptr;
    int row = -1;
    const EvalContext* parent = nullptr;
    int page = 0;
    QDate date;

    // Throws ReportError when neither the row nor a master row has the column.
    QVariant column(const QString& name) const;
};

// A band value such as "KOGUS", "hind*kogus", "sum(tasu+volg)", "count()", "page()" or
// "'Lk. ' + page()". Column names and functions are case-insensitive. In arithmetic NULL counts
// as 0; "+" joins texts; a division by zero gives NULL.
//
// sum(x) and count() / count(x) are aggregates: they add up the rows handed to accumulate() and
// keep their total until reset(). The engine decides which rows those are and when to reset.
class Expression {
public:
    Expression();
    explicit Expression(const QString& text); // throws ReportError on a syntax error
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    const QString& text() const { return m_text; }
    bool isEmpty() const { return !m_root; }
    QVariant evaluate(const EvalContext& context) const;

    bool hasAggregates() const { return !m_aggregates.empty(); }
    void accumulate(const EvalContext& row);
    void reset();

    // The column names it reads, outside or inside its aggregates, in upper case.
    QStringList columns(bool insideAggregates) const;

    struct Node;

private:
    QString m_text;
    std::unique_ptr<Node> m_root;
    std::vector<Node*> m_aggregates;
};

} // namespace report

/*
 * Parses a report expression once into a tree of nodes and evaluates it against rows as often as
 * needed. Parser builds the tree and lists its aggregate nodes; accumulate() feeds those one row
 * at a time, evaluate() reads their running state along with the current row, and reset() starts
 * them afresh. An aggregate therefore shows just the rows accumulated since the last reset. Column
 * names are looked up through EvalContext, from the innermost source outwards, and errors in the
 * text or the data are thrown as ReportError.
 */
#include "platform/report/Expression.h"

#include "platform/report/RecordSource.h"
#include "platform/report/ReportError.h"
#include "platform/report/ValueFormat.h"

namespace report {

struct Expression::Node {
    enum class Kind { Literal, Column, Negate, Binary, Sum, Count, Page, Date };
    Kind kind = Kind::Literal;
    QVariant literal;
    QString name; // column, upper case
    QChar op;
    std::unique_ptr<Node> left, right; // an aggregate's argument is left; count() has none
    // An aggregate's running state.
    QVariant total;
    qint64 count = 0;
};

namespace {

using Node = Expression::Node;
using Kind = Node::Kind;

// A check box's true and false count as 1 and 0 in arithmetic.
bool isWholeValue(const QVariant& v)
{
    return isWhole(v) || v.typeId() == QMetaType::Bool;
}

bool isNumberValue(const QVariant& v)
{
    return isNumber(v) || v.typeId() == QMetaType::Bool;
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

bool isText(const QVariant& v)
{
    return !isNull(v) && v.typeId() == QMetaType::QString;
}

[[noreturn]] void cannotCompute(const QVariant& a, QChar op, const QVariant& b)
{
    throw ReportError(QStringLiteral("Aruandes ei saa arvutada: „%1“ %2 „%3“.")
                          .arg(a.toString(), QString(op), b.toString()));
}

QVariant arithmetic(QChar op, QVariant a, QVariant b)
{
    // One text operand makes "+" join both as text, so this comes before nulls become 0 and before
    // the check for numbers.
    if (op == u'+' && (isText(a) || isText(b)))
        return formatValue(a, {}) + formatValue(b, {});
    if (isNull(a))
        a = qint64(0);
    if (isNull(b))
        b = qint64(0);
    if (!isNumberValue(a) || !isNumberValue(b))
        cannotCompute(a, op, b);
    if (op == u'/') {
        // Division by zero gives null, not an error, and a null counts as 0 in further arithmetic:
        // 5/0+2 is 2.
        if (b.toDouble() == 0)
            return {};
        // Division is done in floating point even for whole operands: 7/2 is 3.5.
        return a.toDouble() / b.toDouble();
    }
    // Two whole operands keep a whole result; one fractional operand turns the calculation into
    // floating point.
    if (isWholeValue(a) && isWholeValue(b)) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return op == u'+' ? x + y : op == u'-' ? x - y : x * y;
    }
    const double x = a.toDouble(), y = b.toDouble();
    return op == u'+' ? x + y : op == u'-' ? x - y : x * y;
}

// A recursive descent parser with one method per level of precedence: sum() calls product(), that
// calls unary(), that calls primary(), which returns to sum() for a bracket. Each method leaves
// m_pos just after what it has read. The parser keeps references to the text and the aggregate
// list, so both must outlive it.
class Parser {
public:
    Parser(const QString& text, std::vector<Node*>& aggregates)
        : m_text(text)
        , m_aggregates(aggregates)
    {
    }

    std::unique_ptr<Node> parse()
    {
        auto root = sum();
        skipBlanks();
        // sum() stops at the first thing it cannot use, so text left here, as the ")" in "1)", is
        // an error.
        if (m_pos < m_text.size())
            fail(QStringLiteral("liigne „%1“").arg(m_text.mid(m_pos)));
        return root;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("Vigane aruande avaldis „%1“: %2.").arg(m_text, what));
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    bool take(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void expect(QChar c)
    {
        if (!take(c))
            fail(QStringLiteral("oodati „%1“").arg(c));
    }

    static std::unique_ptr<Node> binary(QChar op, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = Kind::Binary;
        n->op = op;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    std::unique_ptr<Node> sum()
    {
        auto n = product();
        // The tree so far becomes the left operand, which makes equal operators group from the
        // left: 10-4-3 is (10-4)-3 = 3.
        for (;;) {
            if (take(u'+'))
                n = binary(u'+', std::move(n), product());
            else if (take(u'-'))
                n = binary(u'-', std::move(n), product());
            else
                return n;
        }
    }

    std::unique_ptr<Node> product()
    {
        auto n = unary();
        for (;;) {
            if (take(u'*'))
                n = binary(u'*', std::move(n), unary());
            else if (take(u'/'))
                n = binary(u'/', std::move(n), unary());
            else
                return n;
        }
    }

    std::unique_ptr<Node> unary()
    {
        // The sign binds tighter than "*" and "/": -2*3 is (-2)*3.
        if (take(u'-')) {
            auto n = std::make_unique<Node>();
            n->kind = Kind::Negate;
            n->left = unary();
            return n;
        }
        take(u'+');
        return primary();
    }

    std::unique_ptr<Node> primary()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail(QStringLiteral("avaldis lõpeb poolelt"));
        const QChar c = m_text[m_pos];
        if (c == u'(') {
            ++m_pos;
            auto n = sum();
            expect(u')');
            return n;
        }
        if (c.isDigit() || c == u'.')
            return number();
        if (c == u'\'')
            return text();
        if (c.isLetter() || c == u'_')
            return name();
        fail(QStringLiteral("ootamatu „%1“").arg(c));
    }

    std::unique_ptr<Node> number()
    {
        const qsizetype start = m_pos;
        // Digits and points are collected together, so "1.2.3" is refused as one bad number. A
        // point makes the literal fractional: "12" is whole, "12.0" is not.
        while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
            ++m_pos;
        const QString digits = m_text.mid(start, m_pos - start);
        auto n = std::make_unique<Node>();
        bool ok = false;
        if (digits.contains(u'.'))
            n->literal = digits.toDouble(&ok);
        else
            n->literal = digits.toLongLong(&ok);
        if (!ok)
            fail(QStringLiteral("vigane arv „%1“").arg(digits));
        return n;
    }

    std::unique_ptr<Node> text()
    {
        QString s;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("tekst jääb lõpetamata"));
            const QChar c = m_text[m_pos++];
            if (c == u'\'') {
                // Two apostrophes in a row stand for one within the text: 'O''Neil' reads O'Neil.
                if (m_pos < m_text.size() && m_text[m_pos] == u'\'') {
                    s += c;
                    ++m_pos;
                    continue;
                }
                break;
            }
            s += c;
        }
        auto n = std::make_unique<Node>();
        n->literal = s;
        return n;
    }

    std::unique_ptr<Node> name()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()
               && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_' || m_text[m_pos] == u'$'))
            ++m_pos;
        const QString word = m_text.mid(start, m_pos - start).toUpper();
        auto n = std::make_unique<Node>();
        // The bracket alone tells a function from a column, so SUM without one is a column of that
        // name.
        if (!take(u'(')) {
            n->kind = Kind::Column;
            n->name = word;
            return n;
        }
        if (word == u"SUM" || word == u"COUNT") {
            // Aggregates do not nest; the flag is set only while an aggregate's argument is being
            // parsed.
            if (m_inAggregate)
                fail(QStringLiteral("summa summas"));
            n->kind = word == u"SUM" ? Kind::Sum : Kind::Count;
            if (!take(u')')) {
                m_inAggregate = true;
                n->left = sum();
                m_inAggregate = false;
                expect(u')');
            } else if (n->kind == Kind::Sum) {
                fail(QStringLiteral("sum vajab avaldist"));
            }
            // Starting from a whole 0 keeps a sum of whole numbers whole, and a sum over no rows
            // reads 0.
            n->total = qint64(0);
            // The list borrows the node. Its address stays the same as ownership passes up the
            // tree, because only the unique_ptr moves.
            m_aggregates.push_back(n.get());
            return n;
        }
        if (word == u"PAGE" || word == u"DATE") {
            expect(u')');
            n->kind = word == u"PAGE" ? Kind::Page : Kind::Date;
            return n;
        }
        fail(QStringLiteral("tundmatu funktsioon %1").arg(word));
    }

    const QString& m_text;
    qsizetype m_pos = 0;
    std::vector<Node*>& m_aggregates;
    bool m_inAggregate = false;
};

// Computes a node from its children. An aggregate's argument is not evaluated here: its state
// comes from accumulate(), whatever row the context points to.
QVariant eval(const Node& n, const EvalContext& c)
{
    switch (n.kind) {
    case Kind::Literal:
        return n.literal;
    case Kind::Column:
        return c.column(n.name);
    case Kind::Negate:
        // Negation is subtraction from 0, so null gives 0 and true gives -1.
        return arithmetic(u'-', qint64(0), eval(*n.left, c));
    case Kind::Binary:
        return arithmetic(n.op, eval(*n.left, c), eval(*n.right, c));
    case Kind::Sum:
        return n.total;
    case Kind::Count:
        return n.count;
    case Kind::Page:
        return c.page;
    case Kind::Date:
        return c.date;
    }
    return {};
}

// Gathers column names without duplicates, either those inside aggregates or those outside. For
// PRICE*sum(QTY), wantInside false gives PRICE and true gives QTY; a column used in both places
// appears in both results.
void collectColumns(const Node* n, bool inside, bool wantInside, QStringList& out)
{
    if (!n)
        return;
    const bool nowInside = inside || n->kind == Kind::Sum || n->kind == Kind::Count;
    if (n->kind == Kind::Column && inside == wantInside && !out.contains(n->name))
        out << n->name;
    collectColumns(n->left.get(), nowInside, wantInside, out);
    collectColumns(n->right.get(), nowInside, wantInside, out);
}

} // namespace

// The nearest source that has the column wins, so a detail's column hides one of the same name in
// its parent. A negative row means the source has no current row: the column is known but reads as
// null. A name no source has is an error.
QVariant EvalContext::column(const QString& name) const
{
    for (const EvalContext* c = this; c; c = c->parent)
        if (c->source && c->source->hasColumn(name))
            return c->row >= 0 ? c->source->value(c->row, name) : QVariant();
    throw ReportError(QStringLiteral("Aruandes on tundmatu veerg %1.").arg(name));
}

Expression::Expression() = default;
// Defined here because destroying or moving the tree's owner needs the complete Node type.
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Expression::Expression(const QString& text)
    : m_text(text)
{
    if (text.trimmed().isEmpty())
        throw ReportError(QStringLiteral("Aruande avaldis on tühi."));
    m_root = Parser(m_text, m_aggregates).parse();
}

QVariant Expression::evaluate(const EvalContext& context) const
{
    return m_root ? eval(*m_root, context) : QVariant();
}

// Call once for each row to be counted, before evaluate() is to show it. An argument that is null
// is skipped: the values 2, null, 3 give a sum of 5 and a count of 2.
void Expression::accumulate(const EvalContext& row)
{
    for (Node* a : m_aggregates) {
        // count() without an argument gets true, which is never null, so it counts each row.
        const QVariant v = a->left ? eval(*a->left, row) : QVariant(true);
        if (isNull(v))
            continue;
        ++a->count;
        if (a->kind == Kind::Sum) {
            // Checked first, because "+" would otherwise join a text to the total.
            if (!isNumberValue(v))
                throw ReportError(QStringLiteral("Aruandes ei saa liita: „%1“ (%2).").arg(v.toString(), m_text));
            a->total = arithmetic(u'+', a->total, v);
        }
    }
}

// Returns the aggregates to their state after parsing, ready for the next group of rows; the tree
// stays.
void Expression::reset()
{
    for (Node* a : m_aggregates) {
        a->total = qint64(0);
        a->count = 0;
    }
}

QStringList Expression::columns(bool insideAggregates) const
{
    QStringList out;
    collectColumns(m_root.get(), false, insideAggregates, out);
    return out;
}

} // namespace report

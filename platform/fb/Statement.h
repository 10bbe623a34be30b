#pragma once

#include "platform/fb/Transaction.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace fb {

// An exact decimal: value / 10^scale. Passes money to NUMERIC columns without a detour
// through floating point.
struct Numeric {
    qint64 value = 0;
    int scale = 0;

    double toDouble() const;
    QString toString() const;
    friend bool operator==(const Numeric&, const Numeric&) = default;
};

enum class ColumnType { Integer, Numeric, Double, Text, Binary, Date, Time, Timestamp, Boolean, TextBlob, Blob, Other };

struct Column {
    QString name;     // the column of its table; empty for an expression
    QString alias;    // the name the statement gives it
    QString relation; // the table it comes from; empty for an expression
    ColumnType type = ColumnType::Other;
    bool nullable = true;
    int scale = 0;  // digits after the decimal point of a NUMERIC
    int length = 0; // bytes of a text column
};

enum class StatementKind { Select, SelectForUpdate, Insert, Update, Delete, ExecProcedure, Ddl, Other };

namespace detail {
struct StatementCore;
}
class Cursor;

// A prepared statement. Parameters are "?" (positional) or ":name" / "?name" (by name, case
// insensitive; one name may stand in several places). Values are QVariants: an invalid QVariant
// is NULL; int, qlonglong, double, Numeric, QString, QDate, QTime, QDateTime, bool and
// QByteArray (binary, such as a row's RDB$DB_KEY) are passed with their own type and the
// server converts them to the parameter's.
class Statement {
public:
    Statement() = default;
    Statement(Transaction& transaction, const QString& sql);

    bool isPrepared() const { return d != nullptr; }
    const QString& sql() const;
    StatementKind kind() const;

    int paramCount() const;
    // Names in order of first appearance, upper case; positional parameters have none.
    QStringList paramNames() const;
    bool hasParam(QStringView name) const;
    void setParam(int index, const QVariant& value);
    void setParam(QStringView name, const QVariant& value);
    QVariant param(int index) const;
    void clearParams();

    const std::vector<Column>& columns() const;
    // Position of the column with this alias (case insensitive), -1 when there is none.
    int columnIndex(QStringView alias) const;

    // Runs a statement that returns no cursor. An EXECUTE PROCEDURE (or a RETURNING clause)
    // leaves its outputs for output().
    void execute(Transaction& transaction);
    quint64 rowsAffected() const;
    QVariant output(int index) const;
    QVariant output(QStringView alias) const;

    // Opens a forward-only cursor over a SELECT. Only one cursor per statement is open at a time.
    Cursor open(Transaction& transaction);

private:
    std::shared_ptr<detail::StatementCore> d;
};

class Cursor {
public:
    Cursor() = default;
    explicit Cursor(std::shared_ptr<detail::StatementCore> core);
    ~Cursor();
    Cursor(Cursor&&) noexcept = default;
    Cursor& operator=(Cursor&&) noexcept = default;

    bool isOpen() const;
    // Moves to the next row; false (and closed) past the last one.
    bool next();
    const std::vector<QVariant>& row() const;
    std::vector<QVariant> takeRow();
    QVariant value(int index) const;
    QVariant value(QStringView alias) const;
    const std::vector<Column>& columns() const;
    void close();

private:
    std::shared_ptr<detail::StatementCore> d;
    quint64 m_serial = 0; // a newer cursor of the same statement makes this one stale
    std::vector<QVariant> m_row;
};

} // namespace fb

Q_DECLARE_METATYPE(fb::Numeric)

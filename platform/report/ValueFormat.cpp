/*
 * Turns a value into the text to print, with formatValue choosing the way by the value's type. A
 * number goes through fixed() when a mask sets its decimals; without one, whole types print
 * directly and the others through plainNumber(). Dates follow the given date format, and other
 * types use their own string form.
 */
#include "platform/report/ValueFormat.h"

#include "platform/report/ReportError.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace report {

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isWhole(const QVariant& v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

namespace {

QString fixed(double v, int decimals, QChar separator)
{
    if (!std::isfinite(v))
        return {};
    const double scaled = v * std::pow(10.0, decimals);
    // 2.675 is stored as 2.67499999...; a nudge far below a printed digit rounds it the way the
    // user who typed it expects.
    const double nudge = std::max(std::abs(scaled), 1.0) * 1e-12;
    // For 1.005 with two decimals, scaled is 100.49999999999999; the nudge lifts it just over
    // 100.5, so it rounds to 101 and prints as 1.01. Negative values are nudged away from zero
    // likewise.
    const double rounded = std::round(scaled + std::copysign(nudge, scaled));
    // Beyond this the cast to qint64 could overflow, so Qt formats the number.
    if (std::abs(rounded) >= 9e18)
        return QString::number(v, 'f', decimals).replace(u'.', separator);
    const auto n = qint64(rounded);
    // Padding leaves a digit before the separator: 0.05 gives n = 5, "005", then "0.05". The sign
    // comes last, from n, so -0.001 prints "0.00" without a minus.
    QString digits = QString::number(n < 0 ? -n : n).rightJustified(decimals + 1, u'0');
    if (decimals > 0)
        digits.insert(digits.size() - decimals, separator);
    return n < 0 ? u'-' + digits : digits;
}

QString plainNumber(double v, QChar separator)
{
    // Ten decimals hide the binary noise of sums (0.1 + 0.2) without hiding real digits.
    QString s = QString::number(v, 'f', 10);
    // The ten decimals guarantee a point, which stops the loop: 100 becomes "100." and then "100",
    // keeping its own zeros.
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    if (s == QStringLiteral("-0"))
        s = QStringLiteral("0");
    return s.replace(u'.', separator);
}

} // namespace

int maskDecimals(const QString& mask)
{
    if (mask.isEmpty())
        return -1;
    static const QRegularExpression valid(QStringLiteral("^0(\\.0+)?$"));
    if (!valid.match(mask).hasMatch())
        throw ReportError(QStringLiteral("Tundmatu numbrimask „%1“.").arg(mask));
    const qsizetype dot = mask.indexOf(u'.');
    // "0.000" has five characters with the point at index 1, so 5 - 1 - 1 = 3.
    return dot < 0 ? 0 : int(mask.size() - dot - 1);
}

QString formatValue(const QVariant& value, const QString& mask, const ValueFormat& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Checked before the type, so a bad mask throws for texts and dates too, though not for a null
    // value.
    const int decimals = maskDecimals(mask);
    if (isNumber(value)) {
        if (decimals >= 0)
            return fixed(value.toDouble(), decimals, format.decimalSeparator);
        if (isWhole(value))
            return QString::number(value.toLongLong());
        return plainNumber(value.toDouble(), format.decimalSeparator);
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(format.dateFormat);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Midnight counts as a date without a time.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(format.dateFormat);
        return dt.toString(format.dateFormat + QStringLiteral(" hh:mm"));
    }
    default:
        return value.toString();
    }
}

} // namespace report

/*
 * Reads numbers and dates typed by hand and tells whether a number fits a column. readNumber
 * splits the text into digit strings, and both parseNumber and numberFitError start from it, so
 * they accept the same spellings. The fit test counts digits on the strings instead of the double,
 * which could already have rounded them.
 */
#include "platform/dataset/ValueText.h"

#include "platform/dataset/Field.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// A number's digits as typed: the whole part without its grouping blanks, and the decimals.
struct TypedNumber {
    bool negative = false;
    QString whole;
    QString decimals;
};

std::optional<TypedNumber> readNumber(const QString& input)
{
    QString t = input.trimmed();
    // Non-breaking and narrow non-breaking blanks become plain ones, the only kind the pattern
    // takes between groups.
    t.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    static const QRegularExpression shape(QStringLiteral("^(-)?(\\d+|\\d{1,3}(?: \\d{3})+)?(?:[.,](\\d*))?$"));
    const QRegularExpressionMatch m = shape.match(t);
    // The pattern lets both parts be missing, so a lone minus or comma is turned away here; "5,"
    // and ",5" pass. 1 200,50 gives whole 1200 and decimals 50.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    return TypedNumber{m.hasCaptured(1), m.captured(2).remove(u' '), m.captured(3)};
}

// Zero becomes an empty string, which counts as no digits.
QString withoutLeadingZeros(QString digits)
{
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits;
}

QString withoutTrailingZeros(QString digits)
{
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return digits;
}

// A double keeps 15 significant decimal digits exactly; the dataset holds every number but
// integers as one.
constexpr int kExactDigits = 15;

// The digits a column of this many bytes holds, whole part and decimals together.
int numericDigits(int bytes)
{
    switch (bytes) {
    case 2:
        // Any four digits fit in two bytes, whose top is 32767, but not any five.
        return 4;
    case 4:
        return 9;
    default:
        return kExactDigits;
    }
}

qint64 integerLimit(int bytes)
{
    switch (bytes) {
    case 2:
        return std::numeric_limits<qint16>::max();
    case 4:
        return std::numeric_limits<qint32>::max();
    default:
        return 999'999'999'999'999LL; // held exactly on the way through a double
    }
}

} // namespace

std::optional<double> parseNumber(const QString& input)
{
    const auto n = readNumber(input);
    if (!n)
        return std::nullopt;
    const QString plain = (n->negative ? QStringLiteral("-") : QString())
                          + (n->whole.isEmpty() ? QStringLiteral("0") : n->whole) + u'.'
                          + (n->decimals.isEmpty() ? QStringLiteral("0") : n->decimals);
    bool ok = false;
    const double v = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // A typed -0 compares equal to zero and comes back without its sign.
    return v == 0 ? 0.0 : v;
}

QString numberFitError(const Field& field, const QString& text)
{
    const auto n = readNumber(text);
    if (!n)
        return {};
    const QString shown = text.trimmed();
    const QString label = field.displayLabel();
    const QString whole = withoutLeadingZeros(n->whole);
    // 1,500 counts as one decimal and 3,00 as none, so the latter passes as an integer.
    const QString decimals = withoutTrailingZeros(n->decimals);
    if (field.type == FieldType::Integer && field.scale == 0) {
        if (!decimals.isEmpty())
            return QStringLiteral("„%1“ ei ole täisarv").arg(shown);
        const qint64 limit = integerLimit(field.size);
        // The length is tested first: toLongLong gives 0 when the text overflows, and that would
        // pass the limit.
        if (whole.size() > kExactDigits || whole.toLongLong() > limit)
            return QStringLiteral("„%1“ on liiga suur: veergu „%2“ mahub arv kuni %3").arg(shown, label).arg(limit);
        return {};
    }
    if (field.scale > 0) {
        if (decimals.size() > field.scale)
            return QStringLiteral("„%1“ on liiga täpne: veerus „%2“ on kuni %3 kohta pärast koma")
                .arg(shown, label)
                .arg(field.scale);
        // With 4 bytes and scale 2 there are 9 - 2 = 7 digits before the comma, so 1234567,89 fits
        // and 12345678 does not.
        const int wholeDigits = numericDigits(field.size) - field.scale;
        if (whole.size() > wholeDigits)
            return QStringLiteral("„%1“ on liiga suur: veerus „%2“ on kuni %3 kohta enne koma")
                .arg(shown, label)
                .arg(wholeDigits);
        return {};
    }
    // Floating point: as many significant digits as it keeps exactly.
    if (whole.size() > kExactDigits)
        return QStringLiteral("„%1“ on liiga suur: veerus „%2“ on kuni %3 kohta enne koma")
            .arg(shown, label)
            .arg(kExactDigits);
    // Zeros in front are not significant: 0,00123 counts as three digits.
    if (withoutLeadingZeros(whole + decimals).size() > kExactDigits)
        return QStringLiteral("„%1“ on liiga täpne: veerus „%2“ on kuni %3 tüvenumbrit")
            .arg(shown, label)
            .arg(kExactDigits);
    return {};
}

std::optional<QDate> parseDate(const QString& text)
{
    const QString t = text.trimmed();
    for (const QString& format : {QStringLiteral("d.M.yyyy"), QStringLiteral("d.M.yy"), QStringLiteral("yyyy-MM-dd")}) {
        QDate d = QDate::fromString(t, format);
        if (!d.isValid())
            continue;
        // Qt reads two-digit years as 19yy, so 4.1.27 arrives as 1927 and becomes 2027, while
        // 4.1.50 stays 1950.
        if (format == QLatin1String("d.M.yy") && d.year() < 1950)
            d = d.addYears(100);
        return d;
    }
    return std::nullopt;
}

double roundToScale(double value, int scale)
{
    const double factor = std::pow(10.0, scale);
    // The nearest double to a typed 1.005 lies just below it; the tiny nudge keeps it at 1.01.
    const double r = std::round(value * factor * (1 + 4 * std::numeric_limits<double>::epsilon())) / factor;
    // A small negative value such as -0.001 at scale 2 rounds to -0, which is turned into 0.
    return r == 0 ? 0.0 : r;
}

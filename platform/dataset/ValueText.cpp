#include "platform/dataset/ValueText.h"

#include <QLocale>

#include <cmath>
#include <limits>

std::optional<double> parseNumber(const QString& input)
{
    QString t = input.trimmed();
    t.remove(u' ').remove(QChar(0x00A0)).replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<QDate> parseDate(const QString& text)
{
    const QString t = text.trimmed();
    for (const QString& format : {QStringLiteral("d.M.yyyy"), QStringLiteral("d.M.yy"), QStringLiteral("yyyy-MM-dd")}) {
        QDate d = QDate::fromString(t, format);
        if (!d.isValid())
            continue;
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
    return r == 0 ? 0.0 : r;
}

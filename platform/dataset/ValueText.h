#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Numbers and dates as people type them here.

// A comma or a full stop before the decimals; blanks are ignored. Nothing for text that is no
// finite number ("5kg", "x5").
std::optional<double> parseNumber(const QString& text);

// 24.11.2026, 4.1.2027, 4.1.27 (two-digit years up to 49 are this century) or 2027-01-04.
std::optional<QDate> parseDate(const QString& text);

// Half away from zero, as the database rounds a NUMERIC; never -0.
double roundToScale(double value, int scale);

#pragma once

#include <QDate>
#include <QString>

#include <optional>

struct Field;

// Numbers and dates as people type them here.

// An optional minus, digits (blanks may group the whole part by thousands: 1 200,50) and at most
// one comma or full stop before the decimals. Nothing for anything else ("5kg", "1e3", "1,2,3",
// "+5", "1 2"): such text is refused rather than read as some other number.
std::optional<double> parseNumber(const QString& text);

// Why a typed number (parseNumber accepts it) cannot be stored in the column as typed: more
// decimals than a NUMERIC column keeps, more digits than its type holds, or more than a double
// keeps exactly. Empty when it can.
QString numberFitError(const Field& field, const QString& text);

// 24.11.2026, 4.1.2027, 4.1.27 (two-digit years up to 49 are this century) or 2027-01-04.
std::optional<QDate> parseDate(const QString& text);

// Half away from zero, as the database rounds a NUMERIC; never -0.
double roundToScale(double value, int scale);

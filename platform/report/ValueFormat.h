#pragma once

#include <QString>
#include <QVariant>

namespace report {

// Numbers as the data layer gives them; whole ones print without decimals.
bool isNumber(const QVariant& v);
bool isWhole(const QVariant& v);

// How printed values look: decimal comma and day.month.year, as Estonian systems write them.
struct ValueFormat {
    QChar decimalSeparator = u',';
    QString dateFormat = QStringLiteral("dd.MM.yyyy");
};

// Digits after the decimal separator that a mask asks for: "0" -> 0, "0.00" -> 2. An empty mask
// gives -1 (the value as it is); any other mask throws ReportError.
int maskDecimals(const QString& mask);

// A value as printed. NULL prints nothing; a mask rounds numbers to its decimals (ties away from
// zero, as people round) and leaves texts and dates alone; without a mask whole numbers print
// plainly and fractions with the digits they need.
QString formatValue(const QVariant& value, const QString& mask, const ValueFormat& format = {});

} // namespace report

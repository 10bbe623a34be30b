#pragma once

#include <QString>
#include <QVariant>

#include <optional>

struct Field;

// How values are written for people: numbers by the column's format with a decimal comma,
// dates as dd.MM.yyyy, as Estonians write them.
QString formatForDisplay(const Field& field, const QVariant& value);
// The text an editor starts from: like formatForDisplay, but numbers keep all their digits.
QString formatForEditing(const Field& field, const QVariant& value);

// The value typed text stands for in the column: an invalid QVariant (NULL) for empty text.
// On refusal returns nothing and sets *error to the message for the user.
std::optional<QVariant> valueFromText(const Field& field, const QString& text, QString* error);

// Check box columns store 1 / 0 (a boolean column true / false).
bool isCheckBoxField(const Field& field);
bool isCheckedValue(const QVariant& value);
QVariant checkBoxValue(const Field& field, bool checked);

// A date as the column stores it: a date column takes a QDate, a timestamp column the date at
// midnight. An invalid date gives NULL.
QVariant dateValue(const Field& field, const QDate& date);

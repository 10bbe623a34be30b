#pragma once

#include "platform/fb/Statement.h"

#include <QString>
#include <QVariant>

// How a column is shown and edited. Set on the dataset by column name before or after it opens.
struct ColumnSettings {
    QString label;           // empty: the column's own name
    int width = 0;           // pixels; 0: the grid chooses
    QString format;          // "0.00": two decimals; "0.000", "0"
    bool hidden = false;
    bool readOnly = false;
    bool upperCase = false;  // typed letters become upper case
    bool caseInsensitive = false; // search, order and filter ignore case
    bool checkBox = false;   // shown as a check box, stored 1 / 0
    bool dateOnly = false;   // a date without time of day
    bool required = false;   // a row without a value is refused when posted
    QVariant defaultValue;   // given to a new row whose column is still empty
    QVariant emptyValue;     // stored in place of a value that is cleared (a number that must not be NULL)
};

enum class FieldType { Integer, Number, Text, Date, DateTime, Time, Boolean, Binary, Other };

// One column of an open dataset: what the statement says of it, and its settings.
struct Field {
    int index = 0;
    QString name;      // the alias, upper case
    QString table;     // table of origin; empty for expressions and calculated columns
    QString column;    // column of origin in that table
    FieldType type = FieldType::Other;
    int scale = 0;     // digits after the decimal point of a NUMERIC
    int size = 0;      // characters of a text column
    bool calculated = false;
    ColumnSettings settings;

    QString displayLabel() const { return settings.label.isEmpty() ? name : settings.label; }
    bool isNumeric() const { return type == FieldType::Integer || type == FieldType::Number; }
};

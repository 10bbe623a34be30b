/*
 * Converts between stored values and the text people read and type. Both format functions share
 * text(), which picks the form by the value's own type and takes only details such as decimals
 * from the field. valueFromText goes the other way by the field's type, and refuses input instead
 * of adjusting it. The check box and date helpers give values in the form the column stores.
 */
#include "platform/widgets/FieldText.h"

#include "platform/dataset/Field.h"
#include "platform/dataset/ValueText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

QString withComma(QString text)
{
    return text.replace(u'.', u',');
}

// "0.00" -> 2, "0" -> 0; without a format a NUMERIC column shows its scale (money: 2), other
// numbers -1: as many digits as they have.
int formatDecimals(const Field& field)
{
    const QString& format = field.settings.format;
    if (format.isEmpty())
        return field.type == FieldType::Number && field.scale > 0 ? field.scale : -1;
    const qsizetype dot = format.indexOf(u'.');
    // Every character after the first dot counts as a decimal, so "0.0#" gives 4 - 1 - 1 = 2, just
    // as "0.00" does.
    return dot < 0 ? 0 : int(format.size() - dot - 1);
}

QString numberText(double v, int decimals)
{
    if (decimals < 0)
        return withComma(QString::number(v == 0 ? 0.0 : v, 'f', QLocale::FloatingPointShortest)); // never "-0"
    // The sign goes only when nothing but zeros follows it: -0.5 at two decimals leaves "5" after
    // the removals and stays "-0,50".
    QString s = QString::number(v, 'f', decimals);
    // -0.001 at two decimals is "0,00", not "-0,00".
    if (s.startsWith(u'-') && s.mid(1).remove(u'0').remove(u'.').isEmpty())
        s.remove(0, 1);
    return withComma(s);
}

QString dateTimeText(const QDateTime& dt, bool dateOnly)
{
    // Midnight stands for a date without a time, which is how dateValue stores a date in a
    // timestamp column.
    if (dateOnly || dt.time() == QTime(0, 0))
        return dt.date().toString(kDateFormat);
    return dt.toString(kDateFormat + QStringLiteral(" hh:mm:ss"));
}

QString text(const Field& field, const QVariant& value, bool forEditing)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(kDateFormat);
    case QMetaType::QDateTime:
        return dateTimeText(value.toDateTime(), field.settings.dateOnly);
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // For editing, -1 keeps all digits: 2.348 in a two-decimal column is shown as "2,35" but
        // edited as "2,348", so opening the editor loses nothing.
        return numberText(value.toDouble(), forEditing ? -1 : formatDecimals(field));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        // A whole value follows a decimal format too: 5 under "0.00" is shown as "5,00" and edited
        // as "5".
        if (!forEditing && formatDecimals(field) > 0)
            return numberText(value.toDouble(), formatDecimals(field));
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

} // namespace

QString formatForDisplay(const Field& field, const QVariant& value)
{
    return text(field, value, false);
}

QString formatForEditing(const Field& field, const QVariant& value)
{
    return text(field, value, true);
}

// error must point to a string, as a refusal writes to it unchecked; on success it is left
// untouched.
std::optional<QVariant> valueFromText(const Field& field, const QString& input, QString* error)
{
    const QString text = input.trimmed();
    // Blank input means NULL for every type, text columns included, so a few spaces are never
    // stored as text.
    if (text.isEmpty())
        return QVariant();
    switch (field.type) {
    case FieldType::Integer:
    case FieldType::Number: {
        const auto v = parseNumber(text);
        const bool whole = field.type == FieldType::Integer && field.scale == 0;
        if (!v) {
            *error = (whole ? QStringLiteral("„%1“ ei ole täisarv") : QStringLiteral("„%1“ ei ole arv")).arg(text);
            return std::nullopt;
        }
        // Stored as typed or refused: never rounded to the column, never cut by the engine.
        if (const QString refusal = numberFitError(field, text); !refusal.isEmpty()) {
            *error = refusal;
            return std::nullopt;
        }
        // The cast to a whole number comes only after numberFitError has had its chance to refuse
        // the text.
        return whole ? QVariant(qlonglong(*v)) : QVariant(*v);
    }
    case FieldType::Date:
    case FieldType::DateTime:
        if (const auto d = parseDate(text))
            return dateValue(field, *d);
        *error = QStringLiteral("„%1“ ei ole kuupäev").arg(text);
        return std::nullopt;
    default:
        // Text columns get the untrimmed input, so leading and trailing spaces are kept.
        return QVariant(field.settings.upperCase ? input.toUpper() : input);
    }
}

bool isCheckBoxField(const Field& field)
{
    return field.settings.checkBox || field.type == FieldType::Boolean;
}

bool isCheckedValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Only 1 counts as checked; NULL, 0 and other numbers such as 2 show as unchecked.
    return value.isValid() && !value.isNull() && value.toInt() == 1;
}

QVariant checkBoxValue(const Field& field, bool checked)
{
    if (field.type == FieldType::Boolean)
        return QVariant(checked);
    return QVariant(checked ? 1 : 0);
}

QVariant dateValue(const Field& field, const QDate& date)
{
    if (!date.isValid())
        return QVariant();
    if (field.type == FieldType::DateTime)
        return QVariant(QDateTime(date, QTime(0, 0)));
    return QVariant(date);
}

#pragma once

#include "platform/fb/Win1252.h"

#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <cmath>
#include <optional>

// A file a spreadsheet in Estonian saves as CSV: UTF-8 (with or without its byte order mark), or
// the Baltic Windows code page of an Estonian Windows, or Windows-1252.
inline QString decodeSpreadsheetCsv(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    QStringDecoder baltic("windows-1257");
    if (baltic.isValid()) {
        const QString t = baltic.decode(bytes);
        if (!baltic.hasError())
            return t;
    }
    return fb::win1252::decode(bytes);
}

// One line's fields between semicolons; a field in double quotes may hold semicolons and doubled
// quotes.
inline QStringList csvFields(const QString& line)
{
    QStringList out;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    out << field;
    return out;
}

// A number with a decimal comma or point; spaces between its thousands are allowed. nullopt for
// anything else (an empty cell, two separators, text, infinity).
inline std::optional<double> csvNumber(QString text)
{
    text = text.trimmed();
    text.remove(u' ').remove(QChar(0x00A0)).remove(QChar(0x202F));
    text.replace(u',', u'.');
    if (text.isEmpty() || text.count(u'.') > 1)
        return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

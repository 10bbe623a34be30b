/*
 * Makes outside text fit Windows-1252 columns of limited length, or tells whether it fits
 * unchanged.
 */
#include "data/StoredText.h"

#include "platform/fb/Win1252.h"

#include <QList>

namespace storedtext {

QString shortened(const QString& text, int length)
{
    // The ellipsis takes one place of the limit: "abcdefg" at length 5 becomes "abcd…".
    return text.size() <= length ? text : text.left(length - 1) + u'…';
}

QString storable(const QString& text, int length)
{
    QString out;
    for (char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        out += fb::win1252::firstUnencodable(one) == 0
                   ? one
                   : QStringLiteral("[U+%1]").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
    }
    // Cut last, because a replaced character grows to eight or more.
    return shortened(out, length);
}

bool fits(const QString& text, int length)
{
    return text.size() <= length && fb::win1252::firstUnencodable(text) == 0;
}

} // namespace storedtext

#pragma once

#include <QString>

// Text from the database on its way to a terminal or a CSV file: control characters (C0, DEL
// and C1) become spaces, so that a stored name cannot end a line, move the cursor or recolour a
// terminal. keepLineBreaks leaves the line feeds of a message of several lines.
inline QString withoutControls(QString text, bool keepLineBreaks = false)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 || (u >= 0x7F && u < 0xA0)) && !(keepLineBreaks && u == u'\n'))
            c = u' ';
    }
    return text;
}

#pragma once

// Small readers of a laid-out document, so that the tests can say which band printed what on
// which page in one line each.

#include "platform/report/PageModel.h"

#include <QRegularExpression>
#include <QStringList>

namespace reporttest {

// "name text|text" for every placed band of the page, page headers and all.
inline QStringList bandLines(const report::Page& page)
{
    QStringList out;
    for (int b = 0; b < int(page.bands.size()); ++b) {
        const QStringList texts = page.texts(b);
        out << (texts.isEmpty() ? page.bands[size_t(b)].name : page.bands[size_t(b)].name + u' ' + texts.join(u'|'));
    }
    return out;
}

// The same, leaving out the bands every page starts with.
inline QStringList bodyLines(const report::Page& page)
{
    QStringList out;
    for (const QString& line : bandLines(page))
        if (!line.startsWith(QLatin1String("pageHeader")) && !line.startsWith(QLatin1String("title"))
            && !line.startsWith(QLatin1String("columnHeader")))
            out << line;
    return out;
}

inline QStringList bodyLines(const report::Document& document)
{
    QStringList out;
    for (const report::Page& p : document.pages)
        out << bodyLines(p);
    return out;
}

inline int countOf(const report::Page& page, report::BandKind kind)
{
    return int(page.bandsOf(kind).size());
}

// A PDF with the moment it was made and its random document id set to fixed text of the same
// length, so that two writings of the same pages can be compared byte for byte.
inline QByteArray withoutStamps(const QByteArray& pdf)
{
    static const QRegularExpression stamps(
        QStringLiteral("D:\\d{14}[^)]*|\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[^<]*|[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-"
                       "9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|<[0-9a-fA-F]{32}>"));
    QString text = QString::fromLatin1(pdf);
    for (const QRegularExpressionMatch& m : stamps.globalMatch(text))
        text.replace(m.capturedStart(), m.capturedLength(), QString(m.capturedLength(), u'x'));
    return text.toLatin1();
}

} // namespace reporttest

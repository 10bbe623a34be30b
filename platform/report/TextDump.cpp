/*
 * Turns a laid-out document into text that can be compared line by line: its pages, the bands of
 * each page in their stored order, and under each band the items that carry its index. Items are
 * placed relative to their band, so a band that moves down the page changes its own line but not
 * theirs.
 */
#include "platform/report/TextDump.h"

namespace report {

namespace {

// The subtractions in dumpText can leave noise: -0.001 would print as "-0.00" and differ from a
// true zero.
QString mm(double v)
{
    QString s = QString::number(v, 'f', 2);
    return s == QLatin1String("-0.00") ? QStringLiteral("0.00") : s;
}

QString quoted(QString text)
{
    // The backslash goes first; later it would double the ones added for quotes and line breaks.
    text.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\"")).replace(u'\n', QLatin1String("\\n"));
    return u'"' + text + u'"';
}

QString alignName(Align a)
{
    switch (a) {
    case Align::Right:
        return QStringLiteral("right");
    case Align::Center:
        return QStringLiteral("center");
    case Align::Left:
        break;
    }
    return QStringLiteral("left");
}

} // namespace

QString dumpText(const Document& document)
{
    QString out;
    const double left = document.page.margins.left();
    for (int p = 0; p < document.pageCount(); ++p) {
        const Page& page = document.pages[size_t(p)];
        out += QStringLiteral("page %1\n").arg(p + 1);
        for (int b = 0; b < int(page.bands.size()); ++b) {
            const PlacedBand& band = page.bands[size_t(b)];
            out += QStringLiteral(" band %1 %2 h=%3\n").arg(band.name, mm(band.top), mm(band.height));
            for (const PageItem& item : page.items) {
                // Items keep their stored order within the band; one whose index matches no band
                // of the page is not printed.
                if (item.band != b)
                    continue;
                switch (item.kind) {
                case PageItem::Kind::Text:
                    // One arg() call fills all nine places in a single pass, so a "%1" inside a
                    // printed text stays as it is.
                    out += QStringLiteral("  text %1 %2 %3x%4 %5 %6 %7%8 %9\n")
                               .arg(mm(item.rect.x() - left), mm(item.rect.y() - band.top), mm(item.rect.width()),
                                    mm(item.rect.height()), alignName(item.align), item.font.family,
                                    QString::number(item.font.pointSize), item.font.bold ? QStringLiteral(" bold") : QString(),
                                    quoted(item.text));
                    break;
                case PageItem::Kind::Line:
                    out += QStringLiteral("  line %1 %2 %3 %4\n")
                               .arg(mm(item.line.x1() - left), mm(item.line.y1() - band.top), mm(item.line.x2() - left),
                                    mm(item.line.y2() - band.top));
                    break;
                case PageItem::Kind::Frame:
                    out += QStringLiteral("  frame %1 %2 %3x%4\n")
                               .arg(mm(item.rect.x() - left), mm(item.rect.y() - band.top), mm(item.rect.width()),
                                    mm(item.rect.height()));
                    break;
                }
            }
        }
    }
    return out;
}

} // namespace report

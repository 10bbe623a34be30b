#include "platform/report/TextFit.h"

#include "platform/report/PagePainter.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Room left between a text and its box's edge: the painter's and the measure's rounding differ
// by less than this.
constexpr double kSlack = 0.05;
constexpr double kPixelsPerMm = 100;

double tenthsDown(double points)
{
    return std::floor(points * 10 + 1e-6) / 10;
}

Font sized(Font font, double points)
{
    font.pointSize = points;
    return font;
}

// The largest size from `largest` down to `smallest` at which the text takes no more than `room`.
// The width grows with the size almost in proportion: start from that guess and step down.
double largestFitting(const TextWidth& width, const QString& text, const Font& font, double room, double largest,
                      double smallest)
{
    const double atLargest = width(sized(font, largest), text);
    if (atLargest <= room)
        return largest;
    double size = std::max(smallest, tenthsDown(largest * room / atLargest));
    while (size > smallest && width(sized(font, size), text) > room)
        size = std::max(smallest, tenthsDown(size - 0.1));
    return size;
}

// The longest start of the text that, followed by "…", takes no more than `room`.
QString elided(const TextWidth& width, const QString& text, const Font& font, double room)
{
    const QString ellipsis(QChar(0x2026));
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (width(font, text.left(mid).trimmed() + ellipsis) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    return text.left(low).trimmed() + ellipsis;
}

} // namespace

TextWidth fontTextWidth()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    return [](const Font& font, const QString& text) {
        // A device of kPixelsPerMm pixels a millimetre: the metrics come in fine steps.
        static const QImage device = [] {
            QImage image(1, 1, QImage::Format_RGB32);
            image.setDotsPerMeterX(int(kPixelsPerMm * 1000));
            image.setDotsPerMeterY(int(kPixelsPerMm * 1000));
            return image;
        }();
        const QFontMetricsF metrics(paintFont(font, kPixelsPerMm, device.logicalDpiY()), &device);
        return metrics.horizontalAdvance(text) / kPixelsPerMm;
    };
}

FittedText fitText(const TextWidth& width, const QString& text, Font font, Align align, double left, double right,
                   bool whole, FreeSpan free)
{
    FittedText fitted{text, font.pointSize, left, right};
    const double room = right - left - kSlack;
    if (!width || text.isEmpty() || width(font, text) <= room)
        return fitted;
    if (!whole) {
        const double smallest = std::max(1.0, font.pointSize - kNameShrinkPoints);
        fitted.pointSize = largestFitting(width, text, font, room, font.pointSize, smallest);
        if (width(sized(font, fitted.pointSize), text) > room)
            fitted.text = elided(width, text, sized(font, fitted.pointSize), room);
        return fitted;
    }
    const double smallest = std::min(font.pointSize, kSmallestWholePoints);
    fitted.pointSize = largestFitting(width, text, font, room, font.pointSize, smallest);
    const double missing = width(sized(font, fitted.pointSize), text) - room;
    if (missing <= 0)
        return fitted;
    switch (align) {
    case Align::Right:
        fitted.left = std::max(std::min(free.left, left), left - missing);
        break;
    case Align::Left:
        fitted.right = std::min(std::max(free.right, right), right + missing);
        break;
    case Align::Center: {
        const double each = missing / 2;
        fitted.left = std::max(std::min(free.left, left), left - each);
        fitted.right = std::min(std::max(free.right, right), right + each);
        break;
    }
    }
    return fitted;
}

} // namespace report

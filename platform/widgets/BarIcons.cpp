/*
 * Draws the bar glyphs as vector shapes in code, so no image files are needed. barIcon has
 * glyphPixmap render the glyph at two sizes; that sets up a scaled painter on a transparent pixmap
 * and hands it to drawGlyph, which knows nothing but a 16 by 16 unit grid. Nothing is cached: a
 * call paints both pixmaps anew.
 */
#include "platform/widgets/BarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// x is the left edge whichever way the triangle points; it is 5 units wide and 10 high around y =
// 8. With left true and x = 6 the tip is at (6, 8) and the upright side at x = 11.
QPainterPath triangle(bool left, qreal x)
{
    QPainterPath p;
    if (left) {
        p.moveTo(x + 5, 3);
        p.lineTo(x, 8);
        p.lineTo(x + 5, 13);
    } else {
        p.moveTo(x, 3);
        p.lineTo(x + 5, 8);
        p.lineTo(x, 13);
    }
    p.closeSubpath();
    return p;
}

void drawGlyph(QPainter& p, BarGlyph glyph)
{
    const QColor ink(0x20, 0x20, 0x20);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ink);
    switch (glyph) {
    case BarGlyph::First:
        p.drawLine(QPointF(4, 3), QPointF(4, 13));
        p.drawPath(triangle(true, 6));
        break;
    case BarGlyph::Prior:
        p.drawPath(triangle(true, 5));
        break;
    case BarGlyph::Next:
        p.drawPath(triangle(false, 6));
        break;
    case BarGlyph::Last:
        p.drawPath(triangle(false, 5));
        p.drawLine(QPointF(12, 3), QPointF(12, 13));
        break;
    case BarGlyph::Edit: {
        QPainterPath up;
        up.moveTo(3, 11);
        up.lineTo(8, 5);
        up.lineTo(13, 11);
        up.closeSubpath();
        p.drawPath(up);
        break;
    }
    // The upright stroke alone belongs to Insert; falling through adds the level stroke of Delete,
    // which makes the plus.
    case BarGlyph::Insert:
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        [[fallthrough]];
    case BarGlyph::Delete:
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case BarGlyph::Post:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
        break;
    case BarGlyph::Cancel:
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case BarGlyph::Refresh: {
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // from the top, 270 degrees by way of the left and the bottom, leaving the upper right
        // quarter open for the arrow head.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        QPainterPath head;
        head.moveTo(8, 1);
        head.lineTo(11, 3);
        head.lineTo(8, 5.5);
        head.closeSubpath();
        p.setBrush(ink);
        p.drawPath(head);
        break;
    }
    case BarGlyph::Order:
        // Ends at x = 13, 10 and 7 for y = 4, 8 and 12.
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(3, 4 + 4 * i), QPointF(13 - 3 * i, 4 + 4 * i));
        break;
    case BarGlyph::Search:
    case BarGlyph::ClearSearch:
        // Without this the ink brush set above would fill the lens.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2.5, 2.5, 7, 7));
        p.drawLine(QPointF(9, 9), QPointF(13.5, 13.5));
        if (glyph == BarGlyph::ClearSearch) {
            p.setPen(QPen(QColor(0xC0, 0x00, 0x00), 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(10, 2), QPointF(14, 6));
            p.drawLine(QPointF(14, 2), QPointF(10, 6));
        }
        break;
    }
}

QPixmap glyphPixmap(BarGlyph glyph, int scale)
{
    QPixmap pixmap(16 * scale, 16 * scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on units are grid units: with scale 2 the point (8, 8) lands on pixel (16, 16).
    p.scale(scale, scale);
    drawGlyph(p, glyph);
    return pixmap;
}

} // namespace

QIcon barIcon(BarGlyph glyph)
{
    QIcon icon;
    icon.addPixmap(glyphPixmap(glyph, 1));
    icon.addPixmap(glyphPixmap(glyph, 2));
    return icon;
}

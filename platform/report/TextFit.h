#pragma once
// Fitting a printed text into its box, so that paper never shows a value cut off.

#include "platform/report/Report.h"

#include <QString>

#include <functional>

namespace report {

// The width in millimetres that a text takes in a font.
using TextWidth = std::function<double(const Font& font, const QString& text)>;

// Widths as the painter sets the text (the font's own metrics, unhinted); nothing without a
// QGuiApplication, where there are no fonts to measure and nothing is painted.
TextWidth fontTextWidth();

// The room beside a text's box that nothing else of its band takes, in mm from the left edge of
// the printable area.
struct FreeSpan {
    double left = 0;
    double right = 0;
};

// Fits `text` (in `font`, aligned by `align`) into `box`:
// - a whole value (a number, a date, a document number) shrinks its type until it fits, to
//   kSmallestWholePoints at the least; wider still, its box grows into `free` beside it (a right-
//   aligned one to the left, a left-aligned one to the right, a centred one both ways);
// - a name shrinks by at most kNameShrinkPoints and, still too wide, ends with "…".
// Sizes are whole tenths of a point.
struct FittedText {
    QString text;
    double pointSize = 0;
    double left = 0;  // the box, perhaps grown
    double right = 0;
};
constexpr double kSmallestWholePoints = 6;
constexpr double kNameShrinkPoints = 2;
FittedText fitText(const TextWidth& width, const QString& text, Font font, Align align, double left, double right,
                   bool whole, FreeSpan free);

} // namespace report

#pragma once

#include "platform/report/Report.h"

#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace report {

// The laid-out report: pages of positioned texts and lines, in millimetres from the paper's
// top-left corner. Everything that is printed, shown or exported is read from here.

struct PlacedBand {
    BandKind kind;
    QString name;
    double top = 0;
    double height = 0;
};

struct PageItem {
    enum class Kind { Text, Line, Frame };
    Kind kind = Kind::Text;
    int band = 0;      // index into Page::bands
    QRectF rect;       // a text's box, a frame
    QLineF line;
    QString text;
    Font font;
    Align align = Align::Left;
    double lineWidth = 0;
};

struct Page {
    std::vector<PlacedBand> bands; // in the order they were placed, top to bottom
    std::vector<PageItem> items;   // in the order of their bands

    // The texts of one placed band, in the order the template declares them.
    QStringList texts(int band) const;
    // The placed bands of a kind, as indexes into bands.
    std::vector<int> bandsOf(BandKind kind) const;
};

struct Document {
    QString title;
    PageSetup page;
    std::vector<Page> pages;

    int pageCount() const { return int(pages.size()); }
};

// Takes the pages one at a time as the layout finishes them, so a long report need not be held
// whole: a PDF file is written page by page while the preview still collects a Document.
using PageSink = std::function<void(Page&& page)>;

} // namespace report

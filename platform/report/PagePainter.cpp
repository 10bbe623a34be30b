/*
 * Paints laid-out pages, given in millimetres, on a printer or into a PDF file, one sheet per
 * page. printDocument() and savePdf() set the paper and open the painter; paintPages() then
 * supplies the sink that receives the pages and passes each to paintPage(), which scales it to the
 * device. A finished document takes the same route through pagesOf(), so whole and streamed pages
 * are painted alike.
 */
#include "platform/report/PagePainter.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportFile.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

namespace report {

namespace {

Qt::Alignment alignment(Align a)
{
    switch (a) {
    case Align::Right:
        return Qt::AlignRight;
    case Align::Center:
        return Qt::AlignHCenter;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

// Qt takes the size upright and the orientation apart: paper of 297 x 210 becomes 210 x 297 with
// Landscape. Margins are zero because item positions already count from the paper's corner.
QPageLayout pageLayout(const PageSetup& setup)
{
    const QSizeF paper = setup.paper;
    const auto orientation = paper.width() > paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QSizeF portrait(std::min(paper.width(), paper.height()), std::max(paper.width(), paper.height()));
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch), orientation,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Paints the pages that produce hands on, each on a sheet of its own.
void paintPages(QPainter& painter, QPagedPaintDevice& device, const std::function<void(const PageSink&)>& produce)
{
    const double pixelsPerMm = device.logicalDpiX() / 25.4;
    bool first = true;
    produce([&](Page&& page) {
        // The device begins with a page open, so a new one is asked for before each page but the
        // first; asking after each page would leave a blank sheet at the end.
        if (!first)
            device.newPage();
        first = false;
        paintPage(painter, page, pixelsPerMm);
    });
}

// Holds the document by reference, so it must outlive the returned function. Each page is copied,
// as the sink takes pages it may consume.
std::function<void(const PageSink&)> pagesOf(const Document& document)
{
    return [&document](const PageSink& sink) {
        for (const Page& page : document.pages)
            sink(Page(page));
    };
}

} // namespace

// A size of 10 pt stays 10 at the device's true scale and becomes 5 when pixelsPerMm is half of
// that.
QFont paintFont(const Font& font, double pixelsPerMm, double deviceDpi)
{
    QFont f(font.family == QLatin1String("Arial Baltic") ? QStringLiteral("Arial") : font.family);
    f.setStyleHint(QFont::SansSerif);
    // Points are turned into pixels at the device's resolution; scale them to the zoom.
    f.setPointSizeF(font.pointSize * pixelsPerMm * 25.4 / deviceDpi);
    f.setBold(font.bold);
    // Unhinted glyphs keep the same width at every zoom, so a text fits its box on screen as on paper.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void paintPage(QPainter& painter, const Page& page, double pixelsPerMm)
{
    const double dpi = painter.device()->logicalDpiY();
    auto px = [pixelsPerMm](const QRectF& r) {
        return QRectF(r.x() * pixelsPerMm, r.y() * pixelsPerMm, r.width() * pixelsPerMm, r.height() * pixelsPerMm);
    };
    auto pen = [pixelsPerMm](double widthMm) {
        // Never thinner than one pixel, so a fine rule stays visible at a small zoom.
        QPen p(Qt::black, std::max(1.0, widthMm * pixelsPerMm));
        p.setCapStyle(Qt::SquareCap);
        return p;
    };

    painter.save();
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Text:
            painter.setPen(Qt::black);
            painter.setFont(paintFont(item.font, pixelsPerMm, dpi));
            // The layout has fitted the text to its box; a hair's difference in how a device sets
            // it must not cut a character off.
            painter.drawText(px(item.rect), int(alignment(item.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip),
                             item.text);
            break;
        case PageItem::Kind::Line:
            painter.setPen(pen(item.lineWidth));
            painter.drawLine(QLineF(item.line.p1() * pixelsPerMm, item.line.p2() * pixelsPerMm));
            break;
        case PageItem::Kind::Frame:
            painter.setPen(pen(item.lineWidth));
            // A brush left on the painter would fill the frame and cover what was painted before
            // it.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(px(item.rect));
            break;
        }
    }
    painter.restore();
}

void printDocument(const Document& document, QPrinter& printer)
{
    // Puts the origin at the paper's corner, from which the items are measured.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(document.page));
    printer.setDocName(document.title);
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("Printer ei ole kasutatav."));
    paintPages(painter, printer, pagesOf(document));
    painter.end();
}

void savePdf(const Document& document, const QString& fileName)
{
    savePdf(document.title, document.page, fileName, pagesOf(document));
}

void savePdf(const QString& title, const PageSetup& setup, const QString& fileName,
             const std::function<void(const PageSink&)>& produce)
{
    writeReportFile(fileName, [&](QIODevice& device) {
        QPdfWriter writer(&device);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Kelvo"));
        writer.setPageLayout(pageLayout(setup));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("Faili %1 ei saa kirjutada.").arg(fileName));
        paintPages(painter, writer, produce);
        // Ending the painter finishes the PDF, so a failure at this point counts as a failed
        // write.
        if (!painter.end())
            throw ReportError(QStringLiteral("Faili %1 ei saa kirjutada.").arg(fileName));
    });
}

} // namespace report

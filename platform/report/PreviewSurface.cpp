/*
 * Shows one page of a document in a scrollable area and lets the caller change page and zoom.
 * pageRect() derives the page's place in the viewport from the zoom and the scroll bars, and
 * paintEvent() draws there with the same paintPage() that serves print and PDF. A change of
 * document, zoom or widget size must refresh the scroll ranges, since they depend on the page's
 * and the viewport's size in pixels.
 */
#include "platform/report/PreviewSurface.h"

#include "platform/report/PagePainter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace report {

PreviewSurface::PreviewSurface(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The thumb moves the page while it is dragged.
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void PreviewSurface::setDocument(std::shared_ptr<const Document> document)
{
    m_document = std::move(document);
    m_page = pageCount() > 0 ? 1 : 0;
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit pageChanged(m_page);
}

void PreviewSurface::setPageNumber(int page)
{
    if (page <= 0 || page > pageCount() || page == m_page)
        return;
    m_page = page;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit pageChanged(m_page);
}

void PreviewSurface::setZoom(int percent)
{
    // A percentage outside 2 to 2000 is ignored and not clamped, so the old zoom stays.
    if (percent < 2 || percent > 2000 || percent == m_zoom)
        return;
    m_zoom = percent;
    updateScrollBars();
    viewport()->update();
    emit zoomChanged(m_zoom);
}

void PreviewSurface::zoomToWholePage()
{
    const QSize page = pageSizeAt100();
    // The viewport's size as if no scroll bars were showing, so the result does not depend on
    // whether they are visible now.
    const QSize view = maximumViewportSize();
    if (page.isEmpty())
        return;
    // The tighter direction wins and 5% of it stays free: a page of 800 x 1100 in a view of 950 x
    // 1000 gives 86.
    setZoom(int(std::lround(std::min(95.0 * view.width() / page.width(), 95.0 * view.height() / page.height()))));
}

void PreviewSurface::zoomToPageWidth()
{
    const QSize page = pageSizeAt100();
    if (page.isEmpty())
        return;
    setZoom(int(std::lround(90.0 * maximumViewportSize().width() / page.width())));
}

QSize PreviewSurface::pageSizeAt100() const
{
    const QSizeF paper = m_document ? m_document->page.paper : PageSetup().paper;
    const double perMm = logicalDpiX() / 25.4;
    return QSize(int(std::lround(paper.width() * perMm)), int(std::lround(paper.height() * perMm)));
}

double PreviewSurface::pixelsPerMm() const
{
    return logicalDpiX() / 25.4 * m_zoom / 100.0;
}

QSize PreviewSurface::pageSize() const
{
    const QSizeF paper = m_document ? m_document->page.paper : PageSetup().paper;
    return QSize(int(std::lround(paper.width() * pixelsPerMm())), int(std::lround(paper.height() * pixelsPerMm())));
}

QRect PreviewSurface::pageRect() const
{
    const QSize page = pageSize();
    const QSize view = viewport()->size();
    // A smaller page is centred, a larger one shifted by the scroll position: 600 in a view of
    // 1000 starts at 200, and 1400 scrolled by 100 starts at -100.
    const int x = page.width() < view.width() ? (view.width() - page.width()) / 2 : -horizontalScrollBar()->value();
    const int y = page.height() < view.height() ? (view.height() - page.height()) / 2 : -verticalScrollBar()->value();
    return QRect(QPoint(x, y), page);
}

void PreviewSurface::updateScrollBars()
{
    const QSize page = pageSize();
    const QSize view = viewport()->size();
    // The range is the part that does not fit: 1400 in a view of 1000 gives 0 to 400. A page that
    // fits gives 0, which hides the bar.
    horizontalScrollBar()->setRange(0, std::max(0, page.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, page.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
}

void PreviewSurface::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PreviewSurface::scrollContentsBy(int, int)
{
    // The page's place is worked out from the scroll bars at painting time, so a repaint is all
    // that scrolling needs.
    viewport()->update();
}

void PreviewSurface::paintEvent(QPaintEvent* event)
{
    if (!m_document || m_page < 1)
        return;
    QPainter painter(viewport());
    const QRect page = pageRect();
    painter.fillRect(page, Qt::white);
    // Keeps a text that overruns the paper from being drawn on the background.
    painter.setClipRect(event->rect() & page);
    painter.translate(page.topLeft());
    paintPage(painter, m_document->pages[size_t(m_page - 1)], pixelsPerMm());
}

} // namespace report

#pragma once

#include "platform/report/PageModel.h"

#include <QAbstractScrollArea>

#include <memory>

namespace report {

// Shows one page of a laid-out report at a zoom, with scroll bars when the page is larger than
// the view and centred in it when smaller. The page and the zoom only change what is shown.
class PreviewSurface : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit PreviewSurface(QWidget* parent = nullptr);

    // Shows the first page of the document, at the current zoom.
    void setDocument(std::shared_ptr<const Document> document);
    const Document* document() const { return m_document.get(); }
    int pageCount() const { return m_document ? m_document->pageCount() : 0; }

    // 1 for the first page; 0 without a document.
    int pageNumber() const { return m_page; }
    // Below 1, beyond the last page or the page already shown: nothing changes. Else the view
    // goes to the new page's top left corner.
    void setPageNumber(int page);

    int zoom() const { return m_zoom; }
    // In percent; below 2 or above 2000: nothing changes.
    void setZoom(int percent);
    // The whole page fits: the smaller of 95 % of the view's width and of its height.
    void zoomToWholePage();
    // The page's width fills 90 % of the view's width.
    void zoomToPageWidth();

    // The page's size in pixels at zoom 100, and where the page stands in the view now.
    QSize pageSizeAt100() const;
    QRect pageRect() const;

signals:
    void pageChanged(int page);
    void zoomChanged(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pixelsPerMm() const;
    QSize pageSize() const;
    void updateScrollBars();

    std::shared_ptr<const Document> m_document;
    int m_page = 0;
    int m_zoom = 100;
};

} // namespace report

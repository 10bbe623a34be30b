// The preview surface on the offscreen platform (96 dpi, so an A4 page is 794 x 1123 pixels at
// zoom 100): page choice, zoom limits, fitting the page into the view, and where the page stands.

#include "platform/report/PreviewSurface.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace report;

namespace {

std::shared_ptr<const Document> emptyPages(int count)
{
    auto d = std::make_shared<Document>();
    d->pages.resize(size_t(count));
    return d;
}

// A surface without a frame, so that the view is exactly the widget's size.
struct Surface {
    PreviewSurface widget;
    Surface(int width, int height, int pages = 3)
    {
        widget.setFrameShape(QFrame::NoFrame);
        widget.resize(width, height);
        widget.setDocument(emptyPages(pages));
        widget.show();
    }
};

} // namespace

class TestPreviewSurface : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pageNumber_data();
    void pageNumber();
    void newPageShowsItsTopLeft();
    void zoomLimits_data();
    void zoomLimits();
    void fitting_data();
    void fitting();
    void smallPageIsCentred();
    void largePageScrolls();
};

void TestPreviewSurface::initTestCase()
{
    PreviewSurface s;
    QCOMPARE(s.logicalDpiX(), 96);
    QCOMPARE(s.pageSizeAt100(), QSize(794, 1123));
}

void TestPreviewSurface::pageNumber_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("shown");

    QTest::newRow("next") << 3 << 3;
    QTest::newRow("first") << 1 << 1;
    QTest::newRow("zero") << 0 << 2;
    QTest::newRow("negative") << -5 << 2;
    QTest::newRow("beyond the last") << 4 << 2;
    QTest::newRow("the page shown") << 2 << 2;
}

void TestPreviewSurface::pageNumber()
{
    QFETCH(int, requested);
    QFETCH(int, shown);
    Surface s(600, 600);
    QCOMPARE(s.widget.pageNumber(), 1);
    s.widget.setPageNumber(2);
    QSignalSpy changed(&s.widget, &PreviewSurface::pageChanged);
    s.widget.setPageNumber(requested);
    QCOMPARE(s.widget.pageNumber(), shown);
    QCOMPARE(changed.count(), shown == 2 ? 0 : 1);
}

void TestPreviewSurface::newPageShowsItsTopLeft()
{
    Surface s(600, 600);
    s.widget.setZoom(200);
    s.widget.horizontalScrollBar()->setValue(100);
    s.widget.verticalScrollBar()->setValue(300);
    QCOMPARE(s.widget.pageRect().topLeft(), QPoint(-100, -300));

    s.widget.setPageNumber(7); // ignored: the view stays where it is
    QCOMPARE(s.widget.pageRect().topLeft(), QPoint(-100, -300));
    s.widget.setPageNumber(2);
    QCOMPARE(s.widget.pageRect().topLeft(), QPoint(0, 0));
}

void TestPreviewSurface::zoomLimits_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("zoom");

    QTest::newRow("below 2") << 1 << 100;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("2000") << 2000 << 2000;
    QTest::newRow("above 2000") << 2001 << 100;
}

void TestPreviewSurface::zoomLimits()
{
    QFETCH(int, requested);
    QFETCH(int, zoom);
    Surface s(600, 600);
    s.widget.setZoom(requested);
    QCOMPARE(s.widget.zoom(), zoom);
}

void TestPreviewSurface::fitting_data()
{
    QTest::addColumn<QSize>("view");
    QTest::addColumn<int>("wholePage");
    QTest::addColumn<int>("pageWidth");

    // Whole page: the smaller of 95 * 600 / 794 = 71.8 and 95 * 600 / 1123 = 50.8; width: 90 * 600 / 794 = 68.0.
    QTest::newRow("square") << QSize(600, 600) << 51 << 68;
    // 95 * 1000 / 794 = 119.6 and 95 * 400 / 1123 = 33.8; 90 * 1000 / 794 = 113.4.
    QTest::newRow("wide and low") << QSize(1000, 400) << 34 << 113;
    // 95 * 300 / 794 = 35.9 and 95 * 1600 / 1123 = 135.4; 90 * 300 / 794 = 34.0.
    QTest::newRow("narrow and tall") << QSize(300, 1600) << 36 << 34;
}

void TestPreviewSurface::fitting()
{
    QFETCH(QSize, view);
    QFETCH(int, wholePage);
    QFETCH(int, pageWidth);
    Surface s(view.width(), view.height());
    s.widget.setZoom(300); // scroll bars showing must not change the result
    s.widget.zoomToWholePage();
    QCOMPARE(s.widget.zoom(), wholePage);
    s.widget.setZoom(300);
    s.widget.zoomToPageWidth();
    QCOMPARE(s.widget.zoom(), pageWidth);
}

void TestPreviewSurface::smallPageIsCentred()
{
    Surface s(600, 600);
    s.widget.setZoom(50); // 397 x 561 pixels
    // The scroll bars of zoom 100 go away once the layout has caught up.
    QTRY_COMPARE(s.widget.pageRect(), QRect(101, 19, 397, 561));
    QCOMPARE(s.widget.horizontalScrollBar()->maximum(), 0);
    QCOMPARE(s.widget.verticalScrollBar()->maximum(), 0);
}

void TestPreviewSurface::largePageScrolls()
{
    Surface s(600, 600);
    QVERIFY(QTest::qWaitForWindowExposed(&s.widget));
    QCOMPARE(s.widget.pageRect(), QRect(0, 0, 794, 1123));
    const QSize view = s.widget.viewport()->size(); // less the scroll bars
    QVERIFY(view.width() < 600);
    QCOMPARE(s.widget.horizontalScrollBar()->maximum(), 794 - view.width());
    QCOMPARE(s.widget.verticalScrollBar()->maximum(), 1123 - view.height());
    s.widget.verticalScrollBar()->setValue(s.widget.verticalScrollBar()->maximum());
    QCOMPARE(s.widget.pageRect().bottom(), view.height() - 1); // the page's foot at the view's foot
}

QTEST_MAIN(TestPreviewSurface)
#include "tst_previewsurface.moc"

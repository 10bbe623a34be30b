// The preview window on the offscreen platform: the page and zoom edits and arrows with their
// limits, fitting the page, the close notice, and the report leaving as a PDF (also when there
// is no printer to print on).

#include "app/Translation.h"
#include "platform/report/PreviewSurface.h"
#include "reports/PrintJob.h"
#include "reports/netprev.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/WhenModal.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using reports::PrintJob;
using reports::TfrmNetPrev;

namespace {

// Builds three pages reading "Leht 1" to "Leht 3", enough to tell a first, a middle and a last
// page apart. The title is what later tests expect as the window caption and as the start of the
// proposed PDF name.
std::shared_ptr<const report::Document> threePages()
{
    auto d = std::make_shared<report::Document>();
    d->title = QStringLiteral("Laoseis");
    for (int i = 1; i <= 3; ++i) {
        report::Page p;
        // The band's 20 and 5 match the top and height of the text's rectangle below, so the text
        // lies within its band.
        p.bands.push_back({report::BandKind::Detail, QStringLiteral("detail"), 20, 5});
        report::PageItem text;
        text.rect = QRectF(25, 20, 50, 5);
        text.text = QStringLiteral("Leht %1").arg(i);
        p.items.push_back(text);
        d->pages.push_back(p);
    }
    return d;
}

// A window of a known size (not maximised), so that fitting gives known zooms.
struct Preview {
    PrintJob job{threePages(), QStringLiteral("märts 2024")};
    // The window deletes itself some time after it is closed; the QPointer then turns null, so the
    // delete in the destructor does nothing for a window already gone.
    QPointer<TfrmNetPrev> window = new TfrmNetPrev;

    // Attaches the job by hand instead of going through showPreview(), which would maximise the
    // window and make the fitted zooms depend on the screen. A window that is not exposed in time
    // gives only a warning, and the test goes on.
    explicit Preview(QSize size = {800, 600})
    {
        window->attach(job);
        window->setWindowTitle(job.title());
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the preview window was not shown");
    }
    // Runs before the members are destroyed, so the window goes while the job it is attached to
    // still exists.
    ~Preview() { delete window; }

    int page() const { return window->QRPreview1->pageNumber(); }
    int zoom() const { return window->QRPreview1->zoom(); }
    // Sends one key at a time, so the window reacts to each prefix: "250" is seen as 2, then 25,
    // then 250. Expected values have to account for these steps, not just for the final text.
    void type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

// Saves through the file dialog under `path`, keeping the name the dialog proposed.
// `labels` gets the dialog's captions.
void saveAs(const QString& path, QString* proposed, QStringList* labels = nullptr)
{
    // Has to be set up before the click that opens the dialog, because that click does not return
    // until the dialog is closed. The two pointers are written during the click, so what they
    // point to must live that long.
    whenModal([path, proposed, labels](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog)
            return;
        *proposed = dialog->selectedFiles().value(0);
        // Read before the dialog is accepted. The captions are found as child labels because the
        // dialog is built from the toolkit's own widgets; a native one would have none.
        if (labels)
            for (const QLabel* l : dialog->findChildren<QLabel*>())
                *labels << l->text();
        dialog->selectFile(path);
        // QFileDialog makes accept() protected, so it is invoked by name as the slot inherited
        // from QDialog.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// The printers the window finds while it lives.
struct PrintersOfTheTest {
    // Swaps the global lookup for one that returns a fixed list, held by value in the lambda. The
    // tests declare this object before their Preview, so the list stays in force until the window
    // is gone. Nested objects would restore in the right order, each putting back what it found.
    explicit PrintersOfTheTest(reports::InstalledPrinters printers)
        : m_previous(reports::installedPrinters)
    {
        reports::installedPrinters = [printers] { return printers; };
    }
    ~PrintersOfTheTest() { reports::installedPrinters = m_previous; }
    std::function<reports::InstalledPrinters()> m_previous;
};

// Five bytes are the length of "%PDF-". A missing or unreadable file gives an empty array, so the
// comparison fails with a clear difference.
QByteArray head(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(5) : QByteArray();
}

} // namespace

// Every slot with a _data partner runs once per row, and the tests build their own job and window,
// so no page, zoom or closed state passes from one to the next.
class TestNetPrev : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pageArrowsMoveBeyondTheLastPage();
    void pageEdit_data();
    void pageEdit();
    void zoomEdit_data();
    void zoomEdit();
    void zoomAppliesAtEveryKey();
    void fittingSetsTheZoomControls_data();
    void fittingSetsTheZoomControls();
    void hookShowsAWindowOfItsOwn();
    void closingSendsTheNotice();
    void pdfUnderAProposedName();
    void noPrinterOffersPdf_data();
    void noPrinterOffersPdf();
    void noDefaultPrinterLetsTheUserChoose();
};

void TestNetPrev::initTestCase()
{
    // Has to come before any dialog is built, since later tests compare Estonian captions. If it
    // fails here, QTest runs none of the test functions.
    QVERIFY(installToolkitTranslation());
}

void TestNetPrev::pageArrowsMoveBeyondTheLastPage()
{
    Preview p;
    // Typing moves the arrows too: they now stand at 3, which is why the next click up gives 4.
    p.type(p.window->Edit1, QStringLiteral("3"));
    QCOMPARE(p.page(), 3);
    // The arrows go on to 100 whatever the page count; the preview stays on its last page.
    QTest::mouseClick(p.window->UpDown1->upButton(), Qt::LeftButton);
    QCOMPARE(p.window->Edit1->text(), QStringLiteral("4"));
    QCOMPARE(p.window->UpDown1->position(), 4);
    QCOMPARE(p.page(), 3);
    // The arrows return from 4 to 3 while the page was 3 all along, so this click changes only the
    // number. The next one is the first to turn a page.
    QTest::mouseClick(p.window->UpDown1->downButton(), Qt::LeftButton);
    QCOMPARE(p.window->Edit1->text(), QStringLiteral("3"));
    QCOMPARE(p.page(), 3);
    QTest::mouseClick(p.window->UpDown1->downButton(), Qt::LeftButton);
    QCOMPARE(p.window->Edit1->text(), QStringLiteral("2"));
    QCOMPARE(p.page(), 2);
    // From 2 the first click reaches 1; the other two must change nothing.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(p.window->UpDown1->downButton(), Qt::LeftButton);
    QCOMPARE(p.window->UpDown1->position(), 1); // no wrap-around
    QCOMPARE(p.window->Edit1->text(), QStringLiteral("1"));
    QCOMPARE(p.page(), 1);
}

void TestNetPrev::pageEdit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("arrows");
    // From page 2 with the arrows at 2.
    QTest::newRow("beyond the arrows' range") << "250" << 2 << 100;
    // A negative number brings page and arrows to 1, while zero, in the last row, leaves both at
    // 2. Of the texts with letters, "3lk" counts by its leading digits and "x3" has none, so it is
    // ignored.
    QTest::newRow("negative") << "-5" << 1 << 1;
    QTest::newRow("number and letters") << "3lk" << 3 << 3;
    QTest::newRow("blanks and a sign") << "  +3" << 3 << 3;
    QTest::newRow("letters first") << "x3" << 2 << 2;
    QTest::newRow("zero") << "0" << 2 << 2;
}

void TestNetPrev::pageEdit()
{
    QFETCH(QString, typed);
    QFETCH(int, page);
    QFETCH(int, arrows);
    Preview p;
    // Starting from 2 rather than the initial page 1 separates "left alone" from "set back to 1".
    // For "250" the key 2 keeps page 2, and 25 and 250 lie beyond the three pages and leave it
    // there; a preview that clamped would show 3.
    p.type(p.window->Edit1, QStringLiteral("2"));
    p.type(p.window->Edit1, typed);
    QCOMPARE(p.page(), page);
    QCOMPARE(p.window->UpDown1->position(), arrows);
    QCOMPARE(p.window->Edit1->text(), typed); // left as typed
}

void TestNetPrev::zoomEdit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("zoom");
    // Unlike the page, the zoom itself is limited along with its arrows: 5 becomes 10 and 1000
    // becomes 300. Text without a number leaves the initial 100.
    QTest::newRow("below the arrows' minimum") << "5" << 10;
    QTest::newRow("above the arrows' maximum") << "1000" << 300;
    QTest::newRow("within") << "75" << 75;
    QTest::newRow("not a number") << "abc" << 100;
}

void TestNetPrev::zoomEdit()
{
    QFETCH(QString, typed);
    QFETCH(int, zoom);
    Preview p;
    p.type(p.window->Edit2, typed);
    QCOMPARE(p.zoom(), zoom);
    QCOMPARE(p.window->UpDown2->position(), zoom);
    // The edit keeps what was typed even where the zoom was limited, so "5" stays in the edit at a
    // zoom of 10. Correcting the text would disturb someone halfway through a longer number.
    QCOMPARE(p.window->Edit2->text(), typed);
}

void TestNetPrev::zoomAppliesAtEveryKey()
{
    Preview p;
    p.window->Edit2->clear();
    QList<int> zooms;
    for (QChar c : QStringLiteral("150")) {
        QTest::keyClick(p.window->Edit2, c.toLatin1());
        zooms << p.zoom();
    }
    // "1" is below the minimum and gives 10, "15" and "150" apply as they are. The limit works on
    // every intermediate text, not once at the end.
    QCOMPARE(zooms, (QList<int>{10, 15, 150}));
}

void TestNetPrev::fittingSetsTheZoomControls_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("wholePage");
    QTest::newRow("whole page") << QSize(800, 600) << true;
    QTest::newRow("page width") << QSize(800, 600) << false;
    QTest::newRow("whole page below the arrows' minimum") << QSize(160, 120) << true;
}

void TestNetPrev::fittingSetsTheZoomControls()
{
    QFETCH(QSize, size);
    QFETCH(bool, wholePage);
    Preview p(size);
    QTest::mouseClick(wholePage ? p.window->FullList : p.window->FullWidth, Qt::LeftButton);
    const int fitted = p.zoom();
    // 100 is the zoom of a new window, so any other value proves that the click had an effect.
    QVERIFY(fitted != 100);
    QCOMPARE(p.window->Edit2->text(), QString::number(fitted)); // as fitted, not limited
    // The arrows start from the fitted zoom, kept within their range.
    const int arrows = std::clamp(fitted, 10, 300);
    QCOMPARE(p.window->UpDown2->position(), arrows);
    QTest::mouseClick(p.window->UpDown2->upButton(), Qt::LeftButton);
    QCOMPARE(p.zoom(), arrows + 10);
    QCOMPARE(p.window->Edit2->text(), QString::number(arrows + 10));
}

void TestNetPrev::hookShowsAWindowOfItsOwn()
{
    QWidget owner;
    owner.show();
    PrintJob job(threePages(), QStringLiteral("märts 2024"));
    // Goes through the real hook, with an owner, to check what the Preview helper sets by hand or
    // leaves out: the caption, the maximised state and staying on top.
    QPointer<TfrmNetPrev> w = reports::showPreview(&owner, job);
    QVERIFY(w->isVisible() && w->isWindow());
    QVERIFY(w->windowState().testFlag(Qt::WindowMaximized));
    QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w->windowTitle(), QStringLiteral("Laoseis"));
    QCOMPARE(w->QRPreview1->pageNumber(), 1);
    QCOMPARE(w->QRPreview1->pageCount(), 3);
    QVERIFY(!w->Setup->isVisible());
    QCOMPARE(w->Print->text(), QStringLiteral("&Trükk"));
    QCOMPARE(w->Pdf->toolTip(), QStringLiteral("Aruande salvestamine PDF-failina"));
    w->close();
    // The job knows at once that its preview is closed; it does not wait for the window to be
    // deleted.
    QVERIFY(job.isPreviewClosed());
}

void TestNetPrev::closingSendsTheNotice()
{
    Preview p;
    int notices = 0;
    connect(&p.job, &PrintJob::previewClosed, this, [&] { ++notices; });
    p.window->close();
    QCOMPARE(notices, 1);
    // Deletion is only posted by the close, and nothing here returns to an event loop, so the
    // pending deletions are delivered by hand. Without this the pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!p.window);
}

void TestNetPrev::pdfUnderAProposedName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("laoseis.pdf"));
    Preview p;
    QString proposed;
    saveAs(path, &proposed);
    QTest::mouseClick(p.window->Pdf, Qt::LeftButton);
    // Only the ending is compared, because the folder depends on where the test runs. The name
    // joins the title and the job's period: "Laoseis" and "märts 2024".
    QVERIFY2(proposed.endsWith(QStringLiteral("/Laoseis märts 2024.pdf")), qPrintable(proposed));
    QCOMPARE(head(path), QByteArray("%PDF-"));
    QVERIFY(!p.job.isPreviewClosed()); // the preview stays
}

void TestNetPrev::noPrinterOffersPdf_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("saved") << int(mrYes);
    QTest::newRow("declined") << int(mrNo);
}

void TestNetPrev::noPrinterOffersPdf()
{
    QFETCH(int, answer);
    // An empty value means no default printer and no names at all.
    const PrintersOfTheTest none({});
    ScriptedPresenter presenter;
    presenter.answers.push_back(answer);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trükk.pdf"));
    Preview p;
    QString proposed;
    QStringList labels;
    // Only the "yes" answer leads to a file dialog, so nothing is prepared for one when the offer
    // is declined.
    if (answer == mrYes)
        saveAs(path, &proposed, &labels);
    QTest::mouseClick(p.window->Print, Qt::LeftButton);
    if (answer == mrYes) // the toolkit's own dialog, in Estonian
        QVERIFY2(labels.contains(QStringLiteral("Kaust:")) && labels.contains(QStringLiteral("&Faili nimi:")),
                 qPrintable(labels.join(u'|')));
    QCOMPARE(presenter.questions, QStringList{QStringLiteral("Printerit ei ole paigaldatud. Kas salvestada aruanne PDF-failina?")});
    QCOMPARE(presenter.styles, std::vector<int>{0});
    // The folder is new for each row, so a file found here can only come from this click.
    QCOMPARE(QFile::exists(path), answer == mrYes);
    if (answer == mrYes)
        QCOMPARE(head(path), QByteArray("%PDF-"));
}

// Printers installed, none of them the default: "&Trükk" lets the user pick one, in Estonian.
void TestNetPrev::noDefaultPrinterLetsTheUserChoose()
{
    // The default name is null but two printers exist, which must lead to the print dialog and not
    // to the PDF question.
    const PrintersOfTheTest installed({QString(), {QStringLiteral("Kontor"), QStringLiteral("Köök")}});
    ScriptedPresenter presenter;
    Preview p;
    QString title;
    whenModal([&title](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        if (!dialog)
            return;
        title = dialog->windowTitle();
        // Cancelling lets the click return without printing. It is not an error, so the presenter
        // must have nothing to show afterwards.
        dialog->reject();
    });
    QTest::mouseClick(p.window->Print, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Trükk"));
    QVERIFY(presenter.questions.isEmpty());
    QVERIFY(presenter.errors.isEmpty());
}

QTEST_MAIN(TestNetPrev)
#include "tst_netprev.moc"

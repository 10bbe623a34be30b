/*
 * Shows the document of a print job in its own window, where it can be paged, zoomed, printed or
 * saved as PDF. showPreview() builds the window and attaches the job, which passes the document to
 * the preview surface. Typed and stepped numbers go through an UpDown first, so the surface gets
 * values within its range; the two fit buttons go the other way and copy the surface's zoom back.
 * Printing keeps one printer for the life of the window, and closing tells the job before the
 * window is deleted.
 */
#include "reports/netprev.h"

#include "platform/messages/Messages.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PreviewSurface.h"
#include "platform/report/ReportError.h"
#include "reports/PrintJob.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace reports {

// Called through a variable so that the printer list can be replaced; choosePrinter() reads it
// while the window has no printer yet.
std::function<InstalledPrinters()> installedPrinters = [] {
    return InstalledPrinters{QPrinterInfo::defaultPrinterName(), QPrinterInfo::availablePrinterNames()};
};

namespace {

// The number a text begins with, as people type it: leading blanks and one sign are accepted,
// reading stops at the first character that is not a digit, and no number at all gives 0.
int leadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    // The increment steps over either sign, but only a minus sets the flag. "  -12a" gives -12.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    qint64 n = 0;
    // Capping after each digit keeps n * 10 far inside 64 bits and the result inside int, however
    // many digits are typed. Digits outside ASCII end the number.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        n = std::min<qint64>(n * 10 + (text[i].unicode() - u'0'), std::numeric_limits<int>::max());
    return int(negative ? -n : n);
}

QPushButton* button(const QString& name, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    return b;
}

QLineEdit* edit(const QString& name, const QString& text, QWidget* parent)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setFixedWidth(44);
    return e;
}

} // namespace

// Needs minimum <= maximum, which std::clamp requires. A start position outside the range is moved
// to the nearest limit.
UpDown::UpDown(int minimum, int maximum, int increment, int position, QWidget* parent)
    : QWidget(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_increment(increment)
    , m_position(std::clamp(position, minimum, maximum))
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    // Focus comes by Tab and rests on this widget, not on its two buttons, so the arrow keys reach
    // keyPressEvent().
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {m_up, m_down}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(17, 11);
        layout->addWidget(b);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setPosition(int position)
{
    // Emits nothing, so the edit handlers can follow typed text without clicked() writing over it.
    m_position = std::clamp(position, m_minimum, m_maximum);
}

void UpDown::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        step(1);
    else if (event->key() == Qt::Key_Down)
        step(-1);
    else
        QWidget::keyPressEvent(event);
}

void UpDown::step(int direction)
{
    // The limit cuts a step short: from 295 with increment 10, up gives 300 and then down gives
    // 290. The signal follows even when the position did not change.
    setPosition(m_position + direction * m_increment);
    emit clicked();
}

TfrmNetPrev::TfrmNetPrev(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmNetPrev"));
    // The window deletes itself on closing, so it has to be created with new and pointers to it
    // end there.
    setAttribute(Qt::WA_DeleteOnClose);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(45);
    Label1 = new QLabel(QStringLiteral("&Leht:"), Panel1);
    Edit1 = edit(QStringLiteral("Edit1"), QStringLiteral("1"), Panel1);
    Label1->setBuddy(Edit1);
    // The start positions of both arrow pairs repeat the texts "1" and "100" of the edits beside
    // them; change them together.
    UpDown1 = new UpDown(1, 100, 1, 1, Panel1);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    Label3 = new QLabel(QStringLiteral("&Suurendus:"), Panel1);
    Edit2 = edit(QStringLiteral("Edit2"), QStringLiteral("100"), Panel1);
    Label3->setBuddy(Edit2);
    UpDown2 = new UpDown(10, 300, 10, 100, Panel1);
    UpDown2->setObjectName(QStringLiteral("UpDown2"));
    FullList = button(QStringLiteral("FullList"), QStringLiteral("&Kogu leht"), QStringLiteral("Aruande kuvamine täislehena"), Panel1);
    FullWidth = button(QStringLiteral("FullWidth"), QStringLiteral("Tä&islaius"), QStringLiteral("Aruande kuvamine täislaiuses"), Panel1);
    Print = button(QStringLiteral("Print"), QStringLiteral("&Trükk"), QStringLiteral("Aruande väljastamine printerile"), Panel1);
    Pdf = button(QStringLiteral("Pdf"), QStringLiteral("&PDF"), QStringLiteral("Aruande salvestamine PDF-failina"), Panel1);
    Setup = button(QStringLiteral("Setup"), QStringLiteral("&Printer"), QStringLiteral("Printeri häälestus"), Panel1);
    Setup->setVisible(false);

    auto* tools = new QHBoxLayout(Panel1);
    tools->setContentsMargins(8, 4, 8, 4);
    tools->addWidget(Label1);
    tools->addWidget(Edit1);
    tools->addWidget(UpDown1);
    tools->addSpacing(12);
    tools->addWidget(Label3);
    tools->addWidget(Edit2);
    tools->addWidget(UpDown2);
    tools->addSpacing(12);
    for (QPushButton* b : {FullList, FullWidth, Print, Pdf, Setup})
        tools->addWidget(b);
    tools->addStretch();

    QRPreview1 = new report::PreviewSurface(this);
    QRPreview1->setObjectName(QStringLiteral("QRPreview1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(QRPreview1, 1);

    // Tab reaches the arrows before their edit, unlike the order on screen. Ten widgets make nine
    // pairs, hence the i + 1 bound.
    QWidget* order[] = {FullList, FullWidth, UpDown1, Edit1, UpDown2, Edit2, Print, Pdf, Setup, QRPreview1};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(UpDown1, &UpDown::clicked, this, &TfrmNetPrev::UpDown1Click);
    connect(UpDown2, &UpDown::clicked, this, &TfrmNetPrev::UpDown2Click);
    // The edits are watched through eventFilter(), because QLineEdit has no signal for a released
    // key.
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    connect(FullList, &QPushButton::clicked, this, &TfrmNetPrev::FullListClick);
    connect(FullWidth, &QPushButton::clicked, this, &TfrmNetPrev::FullWidthClick);
    connect(Print, &QPushButton::clicked, this, &TfrmNetPrev::PrintClick);
    connect(Pdf, &QPushButton::clicked, this, &TfrmNetPrev::PdfClick);
    connect(Setup, &QPushButton::clicked, this, &TfrmNetPrev::SetupClick);

    resize(696, 480);
    // Has to follow resize(), as rect() gives the size to centre. On a free area of 1920 by 1080
    // at the origin this is 959 - 347 = 612 and 539 - 239 = 300. Without a screen the window stays
    // where it is.
    if (const QScreen* s = owner ? owner->screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// Defined here, where QPrinter is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TfrmNetPrev::~TfrmNetPrev() = default;

void TfrmNetPrev::attach(PrintJob& job)
{
    // Held as a QPointer, so it turns null if the job is destroyed before the window.
    m_job = &job;
    m_periodText = job.periodText();
    QRPreview1->setDocument(job.document());
}

void TfrmNetPrev::UpDown1Click()
{
    // Setting the text from code makes no key event, so Edit1KeyUp() does not run in answer.
    Edit1->setText(QString::number(UpDown1->position()));
    QRPreview1->setPageNumber(UpDown1->position());
}

void TfrmNetPrev::UpDown2Click()
{
    Edit2->setText(QString::number(UpDown2->position()));
    QRPreview1->setZoom(UpDown2->position());
}

// The text stays as typed; only the arrows and the preview follow it.
void TfrmNetPrev::Edit1KeyUp()
{
    const int page = leadingNumber(Edit1->text());
    // An empty field or one without a number keeps the current page, so clearing it to type anew
    // does not jump. A negative number is clamped to page 1.
    if (page == 0)
        return;
    UpDown1->setPosition(page);
    QRPreview1->setPageNumber(UpDown1->position());
}

void TfrmNetPrev::Edit2KeyUp()
{
    // Runs at every released key: typing 150 zooms to 10 (1 clamped), then 15, then 150.
    const int zoom = leadingNumber(Edit2->text());
    if (zoom == 0)
        return;
    UpDown2->setPosition(zoom);
    QRPreview1->setZoom(UpDown2->position());
}

void TfrmNetPrev::FullListClick()
{
    QRPreview1->zoomToWholePage();
    // The arrows clamp the fitted zoom to 10..300 while the edit shows it as it is. If the fit
    // were 7, the edit would show 7 and the arrows would stand at 10.
    UpDown2->setPosition(QRPreview1->zoom());
    Edit2->setText(QString::number(QRPreview1->zoom()));
    // Handles the events already waiting, repaints included, before the click returns.
    QApplication::processEvents();
}

void TfrmNetPrev::FullWidthClick()
{
    QRPreview1->zoomToPageWidth();
    UpDown2->setPosition(QRPreview1->zoom());
    Edit2->setText(QString::number(QRPreview1->zoom()));
    QApplication::processEvents();
}

void TfrmNetPrev::PrintClick()
{
    const report::Document* document = QRPreview1->document();
    if (!document)
        return;
    // choosePrinter() runs until it has once succeeded; later prints reuse the printer, even after
    // a failed print. False means the user gave up or was offered a PDF instead.
    if (!m_printer && !choosePrinter())
        return;
    try {
        report::printDocument(*document, *m_printer);
    } catch (const report::ReportError& e) {
        ErrorBoxText(e.message());
    }
}

// The printer of the window's prints: the default one; without a default, the one the user picks
// from those installed; without any printer, the report can still leave the office as a PDF file.
bool TfrmNetPrev::choosePrinter()
{
    // Without printers the answer is false even after a PDF was saved, so PrintClick() stops and
    // the next click asks again.
    const InstalledPrinters printers = installedPrinters();
    if (printers.names.isEmpty()) {
        if (MsgBox(0, QStringLiteral("Printerit ei ole paigaldatud. Kas salvestada aruanne PDF-failina?")) == mrYes)
            PdfClick();
        return false;
    }
    // Kept in a local until it is settled: a cancelled dialog leaves m_printer empty, and the next
    // print asks again.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!printers.defaultName.isEmpty()) {
        printer->setPrinterName(printers.defaultName);
    } else {
        // Just the dialog's starting choice; the user may pick another.
        printer->setPrinterName(printers.names.constFirst());
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    m_printer = std::move(printer);
    return true;
}

void TfrmNetPrev::PdfClick()
{
    const report::Document* document = QRPreview1->document();
    if (!document)
        return;
    const QString file = askSaveFileName(this, QStringLiteral("Aruande salvestamine PDF-failina"), proposedFileName(),
                                         QStringLiteral("PDF-failid (*.pdf)"), QStringLiteral("pdf"));
    if (file.isEmpty())
        return;
    try {
        report::savePdf(*document, file);
    } catch (const report::ReportError& e) {
        ErrorBoxText(e.message());
    }
}

// The printer chosen here is the one "&Trükk" prints on.
void TfrmNetPrev::SetupClick()
{
    // The dialog changes m_printer in place. Once it exists, PrintClick() no longer calls
    // choosePrinter().
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(m_printer.get(), this);
    dialog.exec();
}

// Takes the window title, which showPreview() sets, and the period kept by attach(). "Toiduraha"
// and "veebruar 2024" give "Toiduraha veebruar 2024.pdf"; a slash in either becomes an underscore.
QString TfrmNetPrev::proposedFileName() const
{
    QString name = windowTitle();
    if (!m_periodText.isEmpty())
        name += u' ' + m_periodText;
    // Characters that some file systems refuse.
    for (QChar& c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    // The folder is added after the replacement, so its own separators survive.
    return inDocuments(name + QStringLiteral(".pdf"));
}

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter,
                        const QString& suffix)
{
    QFileDialog dialog(parent, caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Added when the typed name has no suffix: "aruanne" becomes "aruanne.pdf".
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString inDocuments(const QString& name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt returns an empty path when it cannot determine the folder.
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return QDir(dir).filePath(name);
}

bool TfrmNetPrev::eventFilter(QObject* watched, QEvent* event)
{
    // On release the edit already holds the typed character. The event is not consumed, so the
    // edit still gets it.
    if (event->type() == QEvent::KeyRelease) {
        if (watched == Edit1)
            Edit1KeyUp();
        else if (watched == Edit2)
            Edit2KeyUp();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmNetPrev::closeEvent(QCloseEvent* event)
{
    // The job is told while the window still exists; the deletion follows once the event is
    // accepted.
    if (m_job)
        m_job->closePreview();
    event->accept();
}

TfrmNetPrev* showPreview(QWidget* owner, PrintJob& job)
{
    auto* window = new TfrmNetPrev(owner);
    window->setWindowState(Qt::WindowMaximized);
    // Set before show(), because changing the flags of a visible window hides it.
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    window->attach(job);
    window->setWindowTitle(job.title());
    window->show();
    return window;
}

} // namespace reports

#pragma once
// The preview window of every report: one page at a time, page and zoom, printing and PDF.

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QToolButton;

namespace report {
class PreviewSurface;
}

namespace reports {

class PrintJob;

// Up and down arrows over a position kept within minimum..maximum (no wrap-around), bound to
// nothing: whoever listens to clicked() decides what the position means.
class UpDown : public QWidget {
    Q_OBJECT

public:
    UpDown(int minimum, int maximum, int increment, int position, QWidget* parent = nullptr);

    int position() const { return m_position; }
    // Kept within minimum..maximum.
    void setPosition(int position);

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    // After an arrow moved the position (or found it at its limit).
    void clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void step(int direction);

    int m_minimum, m_maximum, m_increment, m_position;
    QToolButton* m_up;
    QToolButton* m_down;
};

class TfrmNetPrev : public QWidget {
    Q_OBJECT

public:
    // A window of its own above the owner, not one of its child windows; it frees itself when
    // closed.
    explicit TfrmNetPrev(QWidget* owner = nullptr);
    ~TfrmNetPrev() override;

    // Shows the job's pages from the first; closing the window sends the job its close notice.
    void attach(PrintJob& job);

    QWidget* Panel1;
    QLabel* Label1;
    QLineEdit* Edit1;
    UpDown* UpDown1;
    QLabel* Label3;
    QLineEdit* Edit2;
    UpDown* UpDown2;
    QPushButton* FullList;
    QPushButton* FullWidth;
    QPushButton* Print;
    QPushButton* Pdf;
    QPushButton* Setup;
    report::PreviewSurface* QRPreview1;

    void UpDown1Click();
    void UpDown2Click();
    void Edit1KeyUp();
    void Edit2KeyUp();
    void FullListClick();
    void FullWidthClick();
    void PrintClick();
    void PdfClick();
    void SetupClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The name a saved PDF is offered under: the report title and the period.
    QString proposedFileName() const;
    bool choosePrinter();

    QPointer<PrintJob> m_job;
    QString m_periodText;
    std::unique_ptr<QPrinter> m_printer; // set up once, then kept for the window's prints
};

// The printers installed on this machine: the default one's name (empty when none is set as the
// default) and every printer's name. The tests put printers of their own here.
struct InstalledPrinters {
    QString defaultName;
    QStringList names;
};
extern std::function<InstalledPrinters()> installedPrinters;

// Asks where to save a file: the toolkit's own dialog, which speaks the program's language (a
// desktop's dialog would not), offering `proposed`. Empty when the user gives up.
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter,
                        const QString& suffix);
// `name` in the user's documents folder (the working folder where there is none).
QString inDocuments(const QString& name);

// The main window's preview hook: a new preview window over `owner`, maximised and on top,
// captioned with the report title.
TfrmNetPrev* showPreview(QWidget* owner, PrintJob& job);

} // namespace reports

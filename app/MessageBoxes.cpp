#include "app/MessageBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Tells a close from the title bar (close box, Alt+F4) apart from the buttons: it always
// answers Cancel, whatever the buttons are.
class Box : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool closedFromTitleBar = false;
    // The toolkit would take a lone reject button (Abort) for Esc by itself.
    bool escapeDoesNothing = false;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (escapeDoesNothing && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        closedFromTitleBar = true;
        event->accept();
        QDialog::reject();
    }
};

// The toolkit's standard buttons, so that their captions come from its translation.
struct Button {
    QMessageBox::StandardButton button;
    int result;
};

// The box titles are the toolkit's standard ones, translated with its other texts.
QString title(const char* text)
{
    return QCoreApplication::translate("QMessageBox", text);
}

} // namespace

void MessageBoxPresenter::error(const QString& text)
{
    Box box(QMessageBox::Critical, title("Error"), text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

int MessageBoxPresenter::ask(int style, const QString& text)
{
    std::vector<Button> buttons;
    int defaultIndex = 0;
    int escapeIndex = -1;
    switch (style) {
    case 0:
        buttons = {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}};
        escapeIndex = 1;
        break;
    case 1:
        buttons = {{QMessageBox::Ok, mrOk}, {QMessageBox::Cancel, mrCancel}};
        escapeIndex = 1;
        break;
    case 3:
        buttons = {{QMessageBox::Ok, mrOk}};
        escapeIndex = 0;
        break;
    default: // 2, and any unknown style, whose text the caller has replaced already. Neither button
             // may be taken for an escape button: Esc does nothing here.
        buttons = {{QMessageBox::Abort, mrAbort}, {QMessageBox::Retry, mrRetry}};
        defaultIndex = 1;
        break;
    }
    Box box(QMessageBox::Information, title("Information"), text, QMessageBox::NoButton, QApplication::activeWindow());
    std::vector<QPushButton*> made;
    for (const Button& b : buttons)
        made.push_back(box.addButton(b.button));
    box.setDefaultButton(made[size_t(defaultIndex)]);
    if (escapeIndex >= 0)
        box.setEscapeButton(made[size_t(escapeIndex)]);
    else
        box.escapeDoesNothing = true;
    box.exec();
    if (box.closedFromTitleBar)
        return mrCancel;
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return buttons[i].result;
    return mrCancel;
}

void MessageBoxPresenter::standardError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kelvo"), standardErrorText(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

#include "app/MessageBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Tells a close from the title bar (close box, Alt+F4) apart from the buttons: it always
// answers Cancel, whatever the buttons are.
class Box : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool closedFromTitleBar = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        closedFromTitleBar = true;
        event->accept();
        QDialog::reject();
    }
};

struct Button {
    const char* text;
    QMessageBox::ButtonRole role;
    int result;
};

} // namespace

void MessageBoxPresenter::error(const QString& text)
{
    Box box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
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
        buttons = {{"&Yes", QMessageBox::YesRole, mrYes}, {"&No", QMessageBox::NoRole, mrNo}};
        escapeIndex = 1;
        break;
    case 1:
        buttons = {{"OK", QMessageBox::AcceptRole, mrOk}, {"Cancel", QMessageBox::RejectRole, mrCancel}};
        escapeIndex = 1;
        break;
    case 3:
        buttons = {{"OK", QMessageBox::AcceptRole, mrOk}};
        escapeIndex = 0;
        break;
    default: // 2, and any unknown style, whose text the caller has replaced already. Neither button
             // may be taken for an escape button: Esc does nothing here.
        buttons = {{"&Abort", QMessageBox::ActionRole, mrAbort}, {"&Retry", QMessageBox::AcceptRole, mrRetry}};
        defaultIndex = 1;
        break;
    }
    Box box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::NoButton,
            QApplication::activeWindow());
    std::vector<QPushButton*> made;
    for (const Button& b : buttons)
        made.push_back(box.addButton(QString::fromLatin1(b.text), b.role));
    box.setDefaultButton(made[size_t(defaultIndex)]);
    if (escapeIndex >= 0)
        box.setEscapeButton(made[size_t(escapeIndex)]);
    else
        box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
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

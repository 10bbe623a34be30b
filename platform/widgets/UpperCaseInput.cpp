/*
 * Rewrites the text after each user edit, then restores the cursor and the modified flag, since
 * setText() resets both.
 */
#include "platform/widgets/UpperCaseInput.h"

#include <QLineEdit>

UpperCaseInput::UpperCaseInput(QLineEdit* edit)
    : QObject(edit)
{
    connect(edit, &QLineEdit::textEdited, this, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
        edit->setModified(true);
    });
}

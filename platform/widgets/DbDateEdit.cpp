/*
 * A DbEdit with the shared date input, kept to a narrow range of widths.
 */
#include "platform/widgets/DbDateEdit.h"

#include "platform/widgets/DateInput.h"

DbDateEdit::DbDateEdit(QWidget* parent)
    : DbEdit(parent)
{
    setUpDateInput(this);
    // Room for dd.MM.yyyy and the calendar button.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 32);
    setMaximumWidth(minimumWidth() + 24);
}

bool DbDateEdit::selectsAllOn(Qt::FocusReason reason) const
{
    // Returning to the window or from a popup leaves the cursor where it was.
    return reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

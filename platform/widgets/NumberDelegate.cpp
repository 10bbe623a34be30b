/*
 * Checks a typed value before the keyboard may leave its cell. eventFilter catches the leaving
 * keys and calls checkInput, which validates through valueFromText and reports a refusal while
 * m_reporting is set. setModelData repeats the validation silently, as an editor can also be
 * closed without such a key.
 */
#include "platform/widgets/NumberDelegate.h"

#include "platform/dataset/Field.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/FieldText.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace {

// Keys by which the keyboard leaves the cell.
bool leavesCell(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// The editor's index, found through the view that holds it.
QModelIndex editedIndex(const QWidget* editor)
{
    // The editor sits inside the view's viewport, not directly in the view, so the search climbs
    // through the parents.
    for (QWidget* w = editor->parentWidget(); w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            return view->currentIndex();
    }
    return {};
}

} // namespace

QString NumberDelegate::refusal(const QLineEdit* editor) const
{
    const Field* f = DbGridModel::fieldAt(editedIndex(editor));
    if (!f)
        return {};
    QString error;
    // Tests whether a result exists, not what it holds: empty text yields a NULL value and passes.
    return valueFromText(*f, editor->text(), &error) ? QString() : error;
}

bool NumberDelegate::checkInput(QWidget* editor) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QString error = line ? refusal(line) : QString();
    if (error.isEmpty())
        return true;
    // The message box takes the focus; the editor must not close on losing it.
    QScopedValueRollback reporting(const_cast<NumberDelegate*>(this)->m_reporting, true);
    showError(error);
    return false;
}

void NumberDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    const Field* f = DbGridModel::fieldAt(index);
    QString error;
    // An editor nobody typed in writes nothing, and refused text is dropped without a second
    // message.
    if (f && line->isModified() && valueFromText(*f, line->text(), &error))
        model->setData(index, line->text(), Qt::EditRole);
}

bool NumberDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    // On a refusal the key is consumed, so the editor stays open with the typed text and the view
    // does not move on.
    if (editor && event->type() == QEvent::KeyPress && leavesCell(static_cast<QKeyEvent*>(event))
        && !checkInput(editor))
        return true;
    // Skips the delegate's own reaction to focus loss, which would commit and close; returning
    // false still lets the editor handle the event.
    if (m_reporting && event->type() == QEvent::FocusOut)
        return false;
    return TextDelegate::eventFilter(object, event);
}

#include "platform/widgets/DbEdit.h"

#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/FieldLink.h"
#include "platform/widgets/FieldText.h"
#include "platform/widgets/StateColors.h"
#include "platform/widgets/TextInput.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>

DbEdit::DbEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DbEdit::showValue);
    connect(this, &QLineEdit::textEdited, this, &DbEdit::onTextEdited);
    // Leaving the edit with text that was refused brings the focus back to it.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!commitEdit() && !m_committing)
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && isModified())
                    setFocus();
            });
    });
    showValue();
}

void DbEdit::setDataSource(DataSource* source)
{
    m_link->setDataSource(source);
}

void DbEdit::setColumn(const QString& column)
{
    m_link->setColumn(column);
}

void DbEdit::setDisplayOnly(bool displayOnly)
{
    m_displayOnly = displayOnly;
    showValue();
}

DataSet* DbEdit::boundDataSet() const
{
    return m_link->dataSet();
}

void DbEdit::followColumn()
{
    setUpColumnInput(this, m_link->field());
}

void DbEdit::showValue()
{
    DataSet* ds = m_link->dataSet();
    const bool readOnly = m_displayOnly || m_link->isReadOnly();
    setReadOnly(readOnly);
    applyStateColor(this, ds, readOnly);
    followColumn();
    // What the user is typing stays while the same row is still being edited.
    const int row = ds ? ds->currentRow() : -1;
    if (isModified() && ds && ds->isEditing() && row == m_shownRow)
        return;
    m_shownRow = row;
    const Field* f = m_link->field();
    const QVariant v = m_link->value();
    setText(!f ? QString() : hasFocus() && !readOnly ? formatForEditing(*f, v) : formatForDisplay(*f, v));
}

void DbEdit::onTextEdited()
{
    if (!m_link->startEdit()) {
        setModified(false);
        showValue();
        return;
    }
    setModified(true); // a paste mended by the validator would otherwise not count as typed
}

bool DbEdit::commitEdit()
{
    const Field* f = m_link->field();
    // The message box of a refusal takes the focus, which finishes editing once more.
    if (!isModified() || !f || m_committing)
        return !m_committing;
    QScopedValueRollback committing(m_committing, true);
    QString error;
    const auto value = valueFromText(*f, text(), &error);
    if (!value) {
        showError(error);
        return false;
    }
    if (!m_link->setValue(*value))
        return false;
    setModified(false);
    showValue();
    return true;
}

void DbEdit::discardEdit()
{
    setModified(false);
    showValue();
}

// Esc drops typed text here before any window shortcut cancels the whole row.
bool DbEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isModified()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void DbEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        DataSet* ds = m_link->dataSet();
        if (isModified())
            discardEdit();
        else if (ds && ds->isEditing())
            guarded([ds] { ds->cancel(); });
        else
            QLineEdit::keyPressEvent(event);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DbEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!isModified()) {
        showValue(); // the editing text: numbers with all their digits
        // Showing it again lost the selection a line edit makes when reached by the keyboard:
        // what is typed then replaces the value, never adds to it.
        if (selectsAllOn(event->reason()))
            selectAll();
    }
}

bool DbEdit::selectsAllOn(Qt::FocusReason reason) const
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!isModified())
        showValue(); // the display text again: numbers by the column's format
}

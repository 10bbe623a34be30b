#include "platform/widgets/DbDateEdit.h"

#include "platform/widgets/FieldLink.h"
#include "platform/widgets/FieldText.h"
#include "platform/widgets/StateColors.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

DbDateEdit::DbDateEdit(QWidget* parent)
    : QDateEdit(parent)
    , m_link(new FieldLink(this))
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setMinimumDate(QDate(1900, 1, 1));
    setSpecialValueText(QStringLiteral(" "));
    connect(m_link, &FieldLink::changed, this, &DbDateEdit::showValue);
    connect(this, &QDateEdit::dateChanged, this, &DbDateEdit::onDateChanged);
    showValue();
}

bool DbDateEdit::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            QWidget::focusNextPrevChild(forward);
            return true;
        }
    }
    return QDateEdit::event(event);
}

void DbDateEdit::setDataSource(DataSource* source)
{
    m_link->setDataSource(source);
}

void DbDateEdit::setColumn(const QString& column)
{
    m_link->setColumn(column);
}

void DbDateEdit::showValue()
{
    const bool readOnly = m_link->isReadOnly();
    setReadOnly(readOnly);
    applyStateColor(this, m_link->dataSet(), readOnly);
    if (m_busy)
        return;
    QScopedValueRollback busy(m_busy, true);
    const QVariant v = m_link->value();
    const QDate shown = v.isNull() ? minimumDate() : v.toDate();
    if (shown != date())
        setDate(shown.isValid() ? shown : minimumDate());
}

void DbDateEdit::onDateChanged(const QDate& date)
{
    const Field* f = m_link->field();
    if (m_busy || !f)
        return;
    bool written = false;
    {
        QScopedValueRollback busy(m_busy, true);
        written = m_link->startEdit() && m_link->setValue(date == minimumDate() ? QVariant() : dateValue(*f, date));
    }
    if (!written)
        showValue();
}

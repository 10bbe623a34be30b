/*
 * Shows a column's value as a check mark and writes a click at once, both through the FieldLink.
 */
#include "platform/widgets/DbCheckBox.h"

#include "platform/widgets/FieldLink.h"
#include "platform/widgets/FieldText.h"
#include "platform/widgets/StateColors.h"

DbCheckBox::DbCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
    , m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DbCheckBox::showValue);
    // clicked comes from the user alone, whereas toggled would also fire for setChecked in
    // showValue and write a value that was merely shown.
    connect(this, &QCheckBox::clicked, this, &DbCheckBox::onClicked);
    showValue();
}

void DbCheckBox::setDataSource(DataSource* source)
{
    m_link->setDataSource(source);
}

void DbCheckBox::setColumn(const QString& column)
{
    m_link->setColumn(column);
}

void DbCheckBox::showValue()
{
    const bool readOnly = m_link->isReadOnly();
    setEnabled(!readOnly);
    applyStateColor(this, m_link->dataSet(), readOnly);
    setChecked(isCheckedValue(m_link->value()));
}

void DbCheckBox::onClicked(bool checked)
{
    const Field* f = m_link->field();
    // The box has already flipped when this runs; without a field, or when the write is refused,
    // showValue puts the stored value back.
    if (!f || !m_link->setValue(checkBoxValue(*f, checked)))
        showValue();
}

/*
 * A read-only label for one field: whenever the link reports a change, showValue fetches field and
 * value afresh, and an unknown column or inactive dataset leaves the text empty.
 */
#include "platform/widgets/DbLabel.h"

#include "platform/widgets/FieldLink.h"
#include "platform/widgets/FieldText.h"

DbLabel::DbLabel(QWidget* parent)
    : QLabel(parent)
    , m_link(new FieldLink(this))
{
    setTextFormat(Qt::PlainText);
    connect(m_link, &FieldLink::changed, this, &DbLabel::showValue);
}

void DbLabel::setDataSource(DataSource* source)
{
    m_link->setDataSource(source);
}

void DbLabel::setColumn(const QString& column)
{
    m_link->setColumn(column);
}

void DbLabel::showValue()
{
    const Field* f = m_link->field();
    setText(f ? formatForDisplay(*f, m_link->value()) : QString());
}

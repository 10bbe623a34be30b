/*
 * Keeps a drop-down and the current row in step, both ways. The link's changes and resets of the
 * lookup model lead to showValue, which selects the row's key; a choice by the user goes through
 * onActivated, which writes back and then calls showValue.
 */
#include "platform/widgets/DbLookupCombo.h"

#include "platform/widgets/FieldLink.h"
#include "platform/widgets/StateColors.h"

#include <QScopedValueRollback>

DbLookupCombo::DbLookupCombo(QWidget* parent)
    : LookupComboBox(parent)
    , m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::changed, this, &DbLookupCombo::showValue);
    connect(model(), &QAbstractItemModel::modelReset, this, &DbLookupCombo::showValue);
    connect(this, &QComboBox::activated, this, &DbLookupCombo::onActivated);
    showValue();
}

void DbLookupCombo::setDataSource(DataSource* source)
{
    m_link->setDataSource(source);
}

void DbLookupCombo::setLookup(const QString& keyColumn, const QString& displayColumn, DataSet* lookupDataSet,
                              const QString& lookupKeyColumn, const QString& lookupDisplayColumn)
{
    m_displayColumn = displayColumn;
    setLookupDataSet(lookupDataSet, lookupKeyColumn, lookupDisplayColumn);
    // Comes last because it emits changed: by then the lookup rows that selectKey searches are in
    // place.
    m_link->setColumn(keyColumn);
}

void DbLookupCombo::showValue()
{
    const bool readOnly = m_link->isReadOnly();
    setEnabled(!readOnly);
    applyStateColor(this, m_link->dataSet(), readOnly);
    if (!m_busy)
        selectKey(m_link->value());
}

void DbLookupCombo::onActivated(int row)
{
    if (row < 0)
        return;
    // Key and display text are both read before the first write, while the picked row is still
    // selected.
    const QVariant key = currentKey();
    const QVariant display = currentDisplay();
    {
        // The writes can make the link emit changed; the flag keeps showValue from moving the
        // selection between them.
        QScopedValueRollback busy(m_busy, true);
        if (m_link->setValue(key) && !m_displayColumn.isEmpty())
            m_link->setValue(m_displayColumn, display);
    }
    // Selects the key the row really holds now, also after a refused write.
    showValue();
}

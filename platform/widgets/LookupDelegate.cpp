#include "platform/widgets/LookupDelegate.h"

#include "platform/dataset/DataSet.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/LookupComboBox.h"

namespace {

DataSet* editedDataSet(const QModelIndex& index)
{
    const auto* model = qobject_cast<const DbGridModel*>(index.model());
    return model ? model->dataSet() : nullptr;
}

} // namespace

LookupDelegate::LookupDelegate(const QString& keyColumn, const QString& displayColumn, DataSet* lookup,
                               const QString& lookupKeyColumn, const QString& lookupDisplayColumn, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_keyColumn(keyColumn)
    , m_displayColumn(displayColumn)
    , m_lookup(lookup)
    , m_lookupKeyColumn(lookupKeyColumn)
    , m_lookupDisplayColumn(lookupDisplayColumn)
{
}

QWidget* LookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* combo = new LookupComboBox(parent);
    combo->setFrame(false);
    combo->setLookupDataSet(m_lookup, m_lookupKeyColumn, m_lookupDisplayColumn);
    return combo;
}

void LookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    DataSet* ds = editedDataSet(index);
    const int key = ds ? ds->fieldIndex(m_keyColumn) : -1;
    if (key >= 0 && index.row() < ds->rowCount())
        static_cast<LookupComboBox*>(editor)->selectKey(ds->value(index.row(), key));
}

void LookupDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* combo = static_cast<LookupComboBox*>(editor);
    DataSet* ds = editedDataSet(index);
    if (!ds || combo->currentIndex() < 0 || index.row() != ds->currentRow())
        return;
    const QVariant key = combo->currentKey();
    const QVariant display = combo->currentDisplay();
    guarded([&] {
        // The same row picked again writes nothing: a write would run the column's rules.
        if (key == ds->value(m_keyColumn) && display == ds->value(m_displayColumn))
            return;
        ds->setValue(m_keyColumn, key);
        ds->setValue(m_displayColumn, display);
    });
}

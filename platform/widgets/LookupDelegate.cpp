/*
 * Edits a grid cell by choosing a row of another dataset. createEditor builds the combo,
 * setEditorData selects the row matching the stored key, refusal words the objection to text that
 * names no row, and setModelData writes key and display text together. The last two judge the
 * editor through the same helpers, cleared and chosenRow, so what one refuses the other does not
 * write.
 */
#include "platform/widgets/LookupDelegate.h"

#include "platform/dataset/DataSet.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/LookupComboBox.h"

#include <QLineEdit>

namespace {

// Null for an index of any other model; the callers then select nothing and write nothing.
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
    combo->setTypedSearch(true);
    return combo;
}

void LookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    DataSet* ds = editedDataSet(index);
    const int key = ds ? ds->fieldIndex(m_keyColumn) : -1;
    auto* combo = static_cast<LookupComboBox*>(editor);
    // Matching is by key, not by the name shown in the cell; without the key column the combo
    // stays as it was created.
    if (key >= 0 && index.row() < ds->rowCount())
        combo->selectKey(ds->value(index.row(), key));
    // The first key typed replaces the name, as in any cell.
    if (QLineEdit* line = combo->lineEdit())
        line->selectAll();
}

namespace {

// The row the editor names: the row picked, unless other text was typed over it.
int chosenRow(LookupComboBox* combo)
{
    // The picked row is tried before any search, which matters when names repeat: if rows 2 and 5
    // have the same text and 5 was picked, 5 is returned.
    const int current = combo->currentIndex();
    QLineEdit* line = combo->lineEdit();
    if (!line || (current >= 0 && combo->itemText(current) == line->text()))
        return current;
    return combo->rowForText(line->text());
}

bool cleared(LookupComboBox* combo)
{
    return combo->lineEdit() && combo->lineEdit()->text().trimmed().isEmpty();
}

} // namespace

QString LookupDelegate::refusal(QWidget* editor, const QModelIndex&) const
{
    auto* combo = qobject_cast<LookupComboBox*>(editor);
    QLineEdit* line = combo ? combo->lineEdit() : nullptr;
    // An emptied editor is accepted, because it means NULL rather than a failed search.
    if (!line || cleared(combo) || chosenRow(combo) >= 0)
        return {};
    return QStringLiteral("„%1“ ei ole loendis. Valige rida loendist.").arg(line->text().trimmed());
}

void LookupDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* combo = static_cast<LookupComboBox*>(editor);
    DataSet* ds = editedDataSet(index);
    // setValue takes no row and writes to the current one, so an edit belonging to another row has
    // to be dropped here.
    if (!ds || index.row() != ds->currentRow())
        return;
    const bool empty = cleared(combo);
    // Cleared text wins over a row that may still be selected in the combo.
    const int row = empty ? -1 : chosenRow(combo);
    if (row < 0 && !empty)
        return;
    // currentKey and currentDisplay read the combo's current index, so a row found by typed text
    // must be made current first.
    if (row >= 0)
        combo->setCurrentIndex(row);
    const QVariant key = empty ? QVariant() : combo->currentKey();
    const QVariant display = empty ? QVariant() : combo->currentDisplay();
    // Both writes share one guarded action: if writing the key throws, the display text is not
    // written and the pair is not half changed by the second step.
    guarded([&] {
        // The same row picked again writes nothing: a write would run the column's rules.
        if (key == ds->value(m_keyColumn) && display == ds->value(m_displayColumn))
            return;
        ds->setValue(m_keyColumn, key);
        ds->setValue(m_displayColumn, display);
    });
}

#include "platform/widgets/LookupComboBox.h"

#include "platform/dataset/DataSource.h"
#include "platform/widgets/DbGridModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

LookupComboBox::LookupComboBox(QWidget* parent)
    : QComboBox(parent)
    , m_source(new DataSource(this))
    , m_model(new DbGridModel(this))
    , m_view(new QTableView(this))
{
    m_model->setReadOnly(true);
    m_model->setDataSource(m_source);
    setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(17);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setShowGrid(false);
    setView(m_view);
    connect(m_model, &QAbstractItemModel::modelReset, this, &LookupComboBox::followColumns);
}

// The source and the model are children, deleted after the box itself: the source going would
// reset the model, and the reset would reach back into a box already torn down.
LookupComboBox::~LookupComboBox()
{
    disconnect(m_model, nullptr, this, nullptr);
    m_model->setDataSource(nullptr);
}

void LookupComboBox::setLookupDataSet(DataSet* lookup, const QString& keyColumn, const QString& displayColumn)
{
    m_keyColumn = keyColumn;
    m_displayColumn = displayColumn;
    m_source->setDataSet(lookup);
    followColumns();
}

DataSet* LookupComboBox::lookupDataSet() const
{
    return m_source->dataSet();
}

// The box shows the display column; the drop-down shows every visible column at its width.
void LookupComboBox::followColumns()
{
    const int display = m_model->column(m_displayColumn);
    setModelColumn(std::max(display, 0));
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_view->setColumnWidth(c, m_model->columnWidth(c, m_view->fontMetrics()));
}

QVariant LookupComboBox::lookupValue(int row, const QString& column) const
{
    DataSet* ds = lookupDataSet();
    if (!ds || !ds->isActive() || row < 0 || row >= ds->rowCount())
        return {};
    const int field = ds->fieldIndex(column);
    try {
        return field < 0 ? QVariant() : ds->value(row, field);
    } catch (...) {
        return {}; // a calculate rule of the lookup that fails: the row shows nothing
    }
}

void LookupComboBox::selectKey(const QVariant& key)
{
    int found = -1;
    if (!key.isNull()) {
        for (int row = 0; row < m_model->rowCount() && found < 0; ++row) {
            if (lookupValue(row, m_keyColumn) == key)
                found = row;
        }
    }
    setCurrentIndex(found);
}

QVariant LookupComboBox::currentKey() const
{
    return lookupValue(currentIndex(), m_keyColumn);
}

QVariant LookupComboBox::currentDisplay() const
{
    return lookupValue(currentIndex(), m_displayColumn);
}

void LookupComboBox::showPopup()
{
    int width = m_view->verticalScrollBar()->sizeHint().width() + 2 * m_view->frameWidth();
    for (int c = 0; c < m_model->columnCount(); ++c)
        width += m_view->columnWidth(c);
    m_view->setMinimumWidth(width);
    QComboBox::showPopup();
}

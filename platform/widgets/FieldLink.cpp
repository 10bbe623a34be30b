/*
 * Joins one control to one column of whatever row is current. Signals of the data source are
 * folded into the single signal changed, on which the control reads field, value and isReadOnly
 * again. Nothing is cached, so each read asks the dataset anew, and writes go back through
 * guarded.
 */
#include "platform/widgets/FieldLink.h"

#include "platform/widgets/ErrorGuard.h"

FieldLink::FieldLink(QObject* parent)
    : QObject(parent)
{
}

void FieldLink::setDataSource(DataSource* source)
{
    // Without this the control would go on reacting to the source it has left.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        const auto again = [this] { emit changed(); };
        const auto rowAgain = [this](int row) {
            // A change in another row is ignored: with row 3 current, rowChanged(5) emits nothing.
            if (dataSet() && row == dataSet()->currentRow())
                emit changed();
        };
        // destroyed is included so that the control empties itself; m_source, a QPointer, is
        // already null when that signal comes.
        m_connections = {
            connect(source, &DataSource::dataSetChanged, this, again),
            connect(source, &DataSource::rowsReset, this, again),
            connect(source, &DataSource::stateChanged, this, again),
            connect(source, &DataSource::currentRowChanged, this, again),
            connect(source, &DataSource::rowInserted, this, again),
            connect(source, &DataSource::rowRemoved, this, again),
            connect(source, &DataSource::rowChanged, this, rowAgain),
            connect(source, &QObject::destroyed, this, again),
        };
    }
    emit changed();
}

DataSet* FieldLink::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void FieldLink::setColumn(const QString& column)
{
    m_column = column;
    emit changed();
}

const Field* FieldLink::field() const
{
    const DataSet* ds = dataSet();
    const int i = ds && ds->isActive() ? ds->fieldIndex(m_column) : -1;
    return i < 0 ? nullptr : &ds->fields()[size_t(i)];
}

bool FieldLink::hasRow() const
{
    const DataSet* ds = dataSet();
    // An unknown column counts as no row, so value gives NULL, isReadOnly is true and writes
    // return false.
    return ds && ds->isActive() && ds->currentRow() >= 0 && field();
}

QVariant FieldLink::value() const
{
    if (!hasRow())
        return {};
    try {
        return dataSet()->value(m_column);
    } catch (...) {
        return {}; // a calculate rule that fails while the control paints
    }
}

bool FieldLink::isReadOnly() const
{
    const Field* f = field();
    // hasRow must be tested first: only when it holds are both the dataset and f known to be
    // non-null.
    return !hasRow() || dataSet()->isReadOnly() || f->settings.readOnly || f->calculated;
}

bool FieldLink::startEdit()
{
    DataSet* ds = dataSet();
    // A row already being edited or inserted is left as it is and counts as success.
    return hasRow() && guarded([ds] {
        if (ds->state() == DataSetState::Browse)
            ds->edit();
    });
}

bool FieldLink::setValue(const QVariant& value)
{
    return setValue(m_column, value);
}

bool FieldLink::setValue(const QString& column, const QVariant& value)
{
    DataSet* ds = dataSet();
    // hasRow looks at the link's own column, so writing another column also needs that one to
    // exist.
    return hasRow() && guarded([&] { ds->setValue(column, value); });
}

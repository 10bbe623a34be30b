/*
 * Presents a dataset to Qt views as a flat table and passes edits back to it. Signals from the
 * data source drive the slots, which bring the model's own row count, column list and current row
 * up to date and then tell the views what to repaint. Reads go the other way: a view column is
 * mapped through m_columns to a field index, a view row through sourceRow to a dataset row, and
 * the value is fetched from the dataset on demand. An edit passes setData, is converted by
 * storedValue and ends in the dataset's setValue. When the model and dataset no longer agree on
 * shape, reset rebuilds everything.
 */
#include "platform/widgets/DbGridModel.h"

#include "platform/dataset/DataSource.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/FieldText.h"
#include "platform/widgets/StateColors.h"

#include <QFontMetrics>
#include <QPalette>

#include <algorithm>

DbGridModel::DbGridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// A destroyed source clears the QPointer, so this returns null and the model reads as empty.
DataSet* DbGridModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DbGridModel::setDataSource(DataSource* source)
{
    // The old source's connections go first, otherwise its signals would keep changing a model
    // that now shows another source.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections = {
            connect(source, &DataSource::dataSetChanged, this, &DbGridModel::reset),
            connect(source, &DataSource::rowsReset, this, &DbGridModel::reset),
            connect(source, &DataSource::rowInserted, this, &DbGridModel::onRowInserted),
            connect(source, &DataSource::rowRemoved, this, &DbGridModel::onRowRemoved),
            connect(source, &DataSource::rowChanged, this, &DbGridModel::onRowChanged),
            connect(source, &DataSource::stateChanged, this, &DbGridModel::onStateChanged),
            connect(source, &DataSource::currentRowChanged, this, &DbGridModel::onCurrentRowChanged),
            connect(source, &QObject::destroyed, this, &DbGridModel::reset),
        };
    }
    // Also runs for a null source, which leaves the model with no columns and no rows. On
    // destroyed the same slot does this, because m_source is already null by then.
    reset();
}

void DbGridModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    // Editability shows up in flags, so the views are told to look at the cells again. Without
    // rows or columns there is no valid index to report.
    if (m_rows > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

void DbGridModel::setColumnOrder(const QStringList& columns)
{
    m_order = columns;
    reset();
}

void DbGridModel::reset()
{
    // Columns, row count and current row are replaced together between begin and end, so a view
    // sees no mix of old and new. An inactive dataset gives zero rows, and an unfinished insert or
    // remove is forgotten.
    beginResetModel();
    buildColumns();
    DataSet* ds = dataSet();
    m_rows = ds && ds->isActive() ? ds->rowCount() : 0;
    m_current = ds ? ds->currentRow() : -1;
    m_pending = {};
    endResetModel();
}

void DbGridModel::buildColumns()
{
    m_columns.clear();
    DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    const auto& fields = ds->fields();
    // Two passes over the fields put the stored ones before the calculated ones, each group in
    // field order; hidden fields are left out.
    for (bool calculated : {false, true}) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].calculated == calculated && !fields[i].settings.hidden)
                m_columns.push_back(int(i));
        }
    }
    // Everything before next is already placed. With columns A, B, C, D and the order C, A, the
    // first rotate gives C, A, B, D and the second finds A in place. The unnamed columns keep
    // their relative order, and a name that is not found is skipped.
    auto next = m_columns.begin();
    for (const QString& name : std::as_const(m_order)) {
        const auto it = std::find_if(next, m_columns.end(), [&](int i) {
            return fields[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it != m_columns.end())
            std::rotate(next++, it, it + 1);
    }
}

void DbGridModel::onRowInserted(int row)
{
    DataSet* ds = dataSet();
    // The dataset must hold exactly one row more than the model counts. Otherwise the two are out
    // of step, a single insert would misreport the change, and the model is rebuilt instead.
    if (!ds || row < 0 || row > m_rows || ds->rowCount() != m_rows + 1 || m_columns.empty()) {
        reset();
        return;
    }
    // Set before beginInsertRows because views may read cells while it runs, when the dataset
    // already has the new row and the model must still show the old shape. Cleared before
    // endInsertRows, whose listeners must see the new one.
    m_pending = {Pending::Insert, row};
    beginInsertRows({}, row, row);
    ++m_rows;
    // Keeps m_current on the same record: with row 3 current, an insert at row 1 makes it 4.
    // onCurrentRowChanged needs this to repaint the row that loses the marker.
    if (m_current >= row)
        ++m_current;
    m_pending = {};
    endInsertRows();
}

void DbGridModel::onRowRemoved(int row)
{
    DataSet* ds = dataSet();
    // The mirror of the insert check: exactly one row fewer, and a row the model knows, or a
    // rebuild.
    if (!ds || row < 0 || row >= m_rows || ds->rowCount() != m_rows - 1 || m_columns.empty()) {
        reset();
        return;
    }
    m_pending = {Pending::Remove, row};
    beginRemoveRows({}, row, row);
    --m_rows;
    // Rows below the removed one move up by one. If the current row itself went, -1 stands for
    // none, which rowDecorationChanged ignores.
    if (m_current > row)
        --m_current;
    else if (m_current == row)
        m_current = -1;
    m_pending = {};
    endRemoveRows();
}

void DbGridModel::onRowChanged(int row)
{
    if (row < 0 || row >= m_rows || m_columns.empty())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    // The row's marker is header data, which dataChanged does not cover.
    emit headerDataChanged(Qt::Vertical, row, row);
}

void DbGridModel::onStateChanged()
{
    DataSet* ds = dataSet();
    // A closed dataset has no rows to show, so what the model still counts is dropped. Otherwise a
    // change of state affects just the current row's marker and colour.
    if (ds && !ds->isActive() && m_rows > 0) {
        reset();
        return;
    }
    rowDecorationChanged(ds ? ds->currentRow() : -1);
}

void DbGridModel::onCurrentRowChanged(int row)
{
    const int previous = m_current;
    // The old row is kept aside because both rows need repainting: one loses the marker, the other
    // gains it.
    m_current = row;
    rowDecorationChanged(previous);
    rowDecorationChanged(row);
}

// The row indicator and the state colour of a row.
void DbGridModel::rowDecorationChanged(int row)
{
    // Also lets -1, no current row, pass without effect.
    if (row < 0 || row >= m_rows || m_columns.empty())
        return;
    emit headerDataChanged(Qt::Vertical, row, row);
    // Without a colour scheme background returns nothing, so there is no cell colour to repaint.
    if (dataSet() && dataSet()->colorScheme())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::BackgroundRole});
}

// Maps a model row to a dataset row while a change is pending. With an insert at 2, model row 1
// stays 1 and row 2 is found at 3. With row 2 removed, row 3 is found at 2 and row 2 itself gives
// -1, since its data is gone.
int DbGridModel::sourceRow(int row) const
{
    switch (m_pending.kind) {
    case Pending::Insert:
        return row < m_pending.row ? row : row + 1;
    case Pending::Remove:
        return row < m_pending.row ? row : row == m_pending.row ? -1 : row - 1;
    case Pending::None:
        break;
    }
    return row;
}

const Field* DbGridModel::field(int column) const
{
    const int i = fieldIndex(column);
    return i < 0 ? nullptr : &dataSet()->fields()[size_t(i)];
}

const Field* DbGridModel::fieldAt(const QModelIndex& index)
{
    const auto* model = qobject_cast<const DbGridModel*>(index.model());
    return model ? model->field(index.column()) : nullptr;
}

int DbGridModel::fieldIndex(int column) const
{
    DataSet* ds = dataSet();
    // The size test covers a field list that has become shorter than when m_columns was built.
    if (!ds || column < 0 || column >= int(m_columns.size()) || size_t(m_columns[size_t(column)]) >= ds->fields().size())
        return -1;
    return m_columns[size_t(column)];
}

int DbGridModel::column(const QString& name) const
{
    for (int c = 0; c < columnCount(); ++c) {
        if (field(c)->name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

bool DbGridModel::isEditable(int column) const
{
    const DataSet* ds = dataSet();
    const Field* f = field(column);
    // The field test comes first: a non-null field implies a dataset, which makes the use of ds
    // after it valid.
    return f && !m_readOnly && ds->isActive() && !ds->isReadOnly() && !f->settings.readOnly && !f->calculated;
}

int DbGridModel::columnWidth(int column, const QFontMetrics& metrics) const
{
    const Field* f = field(column);
    if (!f)
        return 0;
    // A heading is never cut, whatever width the column was given.
    const int heading = metrics.horizontalAdvance(f->displayLabel()) + 12;
    // A set width counts only as far as the heading allows: 40 with a heading of 60 gives 60.
    if (f->settings.width > 0)
        return std::max(f->settings.width, heading);
    int chars = 10;
    if (isCheckBoxField(*f))
        chars = 3;
    else if (f->type == FieldType::Text)
        chars = std::clamp(f->size, 4, 30);
    // Capitals are wider than the average letter: a column typed in upper case holds its longest
    // value whole.
    int content = f->settings.upperCase ? metrics.horizontalAdvance(QString(chars, u'M')) + 8
                                        : metrics.averageCharWidth() * chars + 8;
    // Digits are wider than the average letter: dates and numbers are measured as they print.
    if (f->type == FieldType::Date || f->type == FieldType::DateTime)
        content = std::max(content, metrics.horizontalAdvance(QStringLiteral("00.00.0000")) + 12);
    else if (f->isNumeric())
        content = std::max(content, metrics.horizontalAdvance(QStringLiteral("0000000,00")) + 12);
    return std::max(content, heading);
}

int DbGridModel::rowCount(const QModelIndex& parent) const
{
    // The count is the model's own, not the dataset's, which may already be one row ahead or
    // behind during a change.
    return parent.isValid() ? 0 : m_rows;
}

int DbGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DbGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Field* f = field(index.column());
    const int row = sourceRow(index.row());
    // A row being removed has no data left to read and shows empty until the removal ends.
    if (!f || row < 0)
        return {};
    // Read on demand, so roles such as alignment or background do not run a calculate rule.
    const auto value = [&] {
        // A calculate rule may throw while the grid paints; an empty cell is all we can show.
        try {
            return dataSet()->value(row, fieldIndex(index.column()));
        } catch (...) {
            return QVariant();
        }
    };
    const bool checkBox = isCheckBoxField(*f);
    switch (role) {
    case Qt::DisplayRole:
        // A check box cell has no text; its value is shown through the check state alone.
        return checkBox ? QVariant() : QVariant(formatForDisplay(*f, value()));
    case Qt::EditRole:
        return value();
    case Qt::CheckStateRole:
        if (checkBox)
            return int(isCheckedValue(value()) ? Qt::Checked : Qt::Unchecked);
        // Must stay empty for other fields, because a view draws a check box wherever this role
        // has a value.
        return {};
    case Qt::TextAlignmentRole:
        if (f->isNumeric() && !checkBox)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        return background(row, index.column());
    default:
        return {};
    }
}

QVariant DbGridModel::background(int row, int column) const
{
    // Takes a dataset row, already mapped by data. The first match wins: a deletion mark over
    // editing, and editing over the read-only colour, which depends on the field and not on the
    // model's own read-only switch.
    const DataSet* ds = dataSet();
    if (!ds->colorScheme())
        return {};
    if (ds->isRowMarkedDeleted(row))
        return stateColor(ControlState::Delete, QPalette());
    if (row == ds->currentRow() && ds->isEditing())
        return stateColor(controlState(ds, false), QPalette());
    const Field* f = field(column);
    if (f->settings.readOnly || f->calculated)
        return stateColor(ControlState::ReadOnly, QPalette());
    return {};
}

QVariant DbGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        const Field* f = field(section);
        return f ? QVariant(f->displayLabel()) : QVariant();
    }
    return rowIndicator(section);
}

// The marker in front of the current row: browsing, editing, inserting, marked for deletion.
QVariant DbGridModel::rowIndicator(int row) const
{
    const DataSet* ds = dataSet();
    // The model row is mapped before the comparison, so the marker stays with its record during an
    // insert or removal.
    if (!ds || row < 0 || row >= m_rows || sourceRow(row) != ds->currentRow())
        return QString();
    switch (ds->state()) {
    case DataSetState::Edit:
        return QStringLiteral("I");
    case DataSetState::Insert:
        return QStringLiteral("*");
    case DataSetState::Delete:
        return QStringLiteral("×");
    default:
        return QStringLiteral("►");
    }
}

Qt::ItemFlags DbGridModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A check box is toggled in place through its check state; without ItemIsEditable no editor
    // opens on it.
    if (isEditable(index.column()))
        result |= isCheckBoxField(*field(index.column())) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return result;
}

// The value as the column stores it; typed text is converted, refusals are shown.
QVariant DbGridModel::storedValue(const QModelIndex& index, const QVariant& value, int role) const
{
    const Field& f = *field(index.column());
    // Anything other than fully checked is stored as unchecked.
    if (role == Qt::CheckStateRole)
        return checkBoxValue(f, value.toInt() == Qt::Checked);
    // Values that are not text need no parsing and go on unchanged.
    if (value.typeId() != QMetaType::QString)
        return value;
    QString error;
    const auto v = valueFromText(f, value.toString(), &error);
    // Thrown so that unreadable text takes the same path through guarded in setData as an
    // exception from the dataset.
    if (!v)
        throw std::runtime_error(error.toStdString());
    return *v;
}

bool DbGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || !isEditable(index.column()))
        return false;
    // A check state is accepted for check box fields alone; for other changes the role must be
    // EditRole.
    if (role == Qt::CheckStateRole ? !isCheckBoxField(*field(index.column())) : role != Qt::EditRole)
        return false;
    DataSet* ds = dataSet();
    // Edits belong to the current row; the grid moves the dataset before it edits.
    if (sourceRow(index.row()) != ds->currentRow())
        return false;
    const int fieldIdx = fieldIndex(index.column());
    const bool stored = guarded([&] { ds->setValue(fieldIdx, storedValue(index, value, role)); });
    // Stays set through later successful edits until takeRefusal reads and clears it.
    m_refused = m_refused || !stored;
    return stored;
}

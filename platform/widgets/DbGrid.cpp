#include "platform/widgets/DbGrid.h"

#include "platform/dataset/DataSource.h"
#include "platform/widgets/CheckBoxDelegate.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/FieldText.h"
#include "platform/widgets/LookupDelegate.h"
#include "platform/widgets/TextDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QScopedValueRollback>

namespace {

const int kRowHeight = 17;

} // namespace

DbGrid::DbGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new DbGridModel(this))
    , m_checkBoxes(new CheckBoxDelegate(this))
    , m_dates(new DateDelegate(this))
    , m_texts(new TextDelegate(this))
{
    setModel(m_model);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setWordWrap(false);
    QHeaderView* rows = verticalHeader();
    rows->setMinimumSectionSize(kRowHeight);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setFixedWidth(16);
    horizontalHeader()->setHighlightSections(false);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { onCurrentRowChanged(current); });
    connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            m_column = current.column();
    });
    // An editor must not outlive the rows it was opened on.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &DbGrid::discardEdit);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbGrid::setUpColumns);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DbGrid::followDataSet);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DbGrid::followDataSet);
}

// An editor still open would write into a grid half torn down.
DbGrid::~DbGrid()
{
    discardEdit();
}

void DbGrid::setDataSource(DataSource* source)
{
    disconnect(m_currentConnection);
    disconnect(m_stateConnection);
    if (source) {
        m_currentConnection = connect(source, &DataSource::currentRowChanged, this, &DbGrid::followDataSet);
        m_stateConnection = connect(source, &DataSource::stateChanged, this, &DbGrid::startNewRow);
    }
    m_model->setDataSource(source);
}

void DbGrid::setColumnOrder(const QStringList& columns)
{
    m_model->setColumnOrder(columns);
}

DataSource* DbGrid::dataSource() const
{
    return m_model->dataSource();
}

DataSet* DbGrid::boundDataSet() const
{
    return m_model->dataSet();
}

void DbGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
    // A list that is only browsed is one stop of the window's tab order.
    setTabKeyNavigation(!readOnly);
}

bool DbGrid::isReadOnly() const
{
    return m_model->isReadOnly();
}

void DbGrid::setLookup(const QString& keyColumn, const QString& displayColumn, DataSet* lookupDataSet,
                       const QString& lookupKeyColumn, const QString& lookupDisplayColumn)
{
    auto*& delegate = m_lookups[displayColumn.toUpper()];
    if (delegate)
        delegate->deleteLater(); // it may have an editor open
    delegate = new LookupDelegate(keyColumn, displayColumn, lookupDataSet, lookupKeyColumn, lookupDisplayColumn, this);
    setUpColumns();
}

QAbstractItemDelegate* DbGrid::delegateFor(int column) const
{
    const Field* f = m_model->field(column);
    if (const auto lookup = m_lookups.find(f->name.toUpper()); lookup != m_lookups.end())
        return lookup->second;
    if (isCheckBoxField(*f))
        return m_checkBoxes;
    if (f->type == FieldType::Date || f->type == FieldType::DateTime)
        return m_dates;
    return m_texts;
}

// After the dataset opened or its rows were read again: editors per column, and the widths,
// unless the same columns are shown as before (the user may have resized them).
void DbGrid::setUpColumns()
{
    for (int c = 0; c < m_delegatedColumns; ++c)
        setItemDelegateForColumn(c, nullptr);
    m_delegatedColumns = m_model->columnCount();
    QStringList names;
    for (int c = 0; c < m_delegatedColumns; ++c) {
        setItemDelegateForColumn(c, delegateFor(c));
        names << m_model->field(c)->name;
    }
    if (names != m_sizedColumns) {
        for (int c = 0; c < m_delegatedColumns; ++c)
            setColumnWidth(c, m_model->columnWidth(c, fontMetrics()));
        m_sizedColumns = names;
    }
    followDataSet();
}

QWidget* DbGrid::openEditor() const
{
    return state() == EditingState ? indexWidget(currentIndex()) : nullptr;
}

// The grid goes where the dataset is. An editor still open belongs to a row the dataset has
// left already, so it is dropped.
void DbGrid::followDataSet()
{
    DataSet* ds = boundDataSet();
    if (!ds || m_model->isChanging())
        return;
    const int row = ds->currentRow();
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0)
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    discardEdit();
    QScopedValueRollback following(m_following, true);
    const int column = std::min(current.isValid() ? current.column() : m_column, m_model->columnCount() - 1);
    setCurrentIndex(m_model->index(row, column));
}

// The user moved in the grid: the dataset follows, posting its pending edit. When it cannot,
// the grid goes back to the dataset's row.
void DbGrid::onCurrentRowChanged(const QModelIndex& current)
{
    DataSet* ds = boundDataSet();
    if (m_following || m_model->isChanging() || !ds || !current.isValid() || current.row() == ds->currentRow())
        return;
    // Posting first: a new row left untouched is dropped then, and the rows below it move up,
    // the clicked one with them.
    const QPersistentModelIndex target(current);
    guarded([&] {
        ds->checkBrowseMode();
        if (target.isValid())
            ds->moveTo(target.row());
    });
    if (!target.isValid() || ds->currentRow() != target.row())
        followDataSet();
}

bool DbGrid::opensEditor(const QModelIndex& index, EditTrigger trigger, const QEvent* event) const
{
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsEditable))
        return false;
    if (trigger == AllEditTriggers)
        return true;
    if (!(editTriggers() & trigger))
        return false;
    if (trigger != AnyKeyPressed)
        return true;
    const auto* key = event && event->type() == QEvent::KeyPress ? static_cast<const QKeyEvent*>(event) : nullptr;
    return key && !key->text().isEmpty() && key->text().front().isPrint();
}

// The row goes into editing before its editor opens, so that its colour and the bars show it
// and a refused value leaves it in editing.
bool DbGrid::prepareRow(int row)
{
    DataSet* ds = boundDataSet();
    return ds && guarded([&] {
        if (row != ds->currentRow())
            ds->moveTo(row);
        if (ds->state() == DataSetState::Browse)
            ds->edit();
    }) && ds->currentRow() == row;
}

bool DbGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (state() != EditingState && opensEditor(index, trigger, event) && !prepareRow(index.row()))
        return false;
    return QTableView::edit(index, trigger, event);
}

bool DbGrid::writeEditor(QWidget* editor)
{
    if (m_reporting)
        return false;
    m_refused = nullptr;
    const QModelIndex index = currentIndex();
    QString error;
    if (const auto* checked = dynamic_cast<const CheckedDelegate*>(itemDelegateForIndex(index)))
        error = checked->refusal(editor, index);
    if (error.isEmpty()) {
        m_model->takeRefusal();
        QTableView::commitData(editor);
        if (!m_model->takeRefusal())
            return true;
        // The dataset refused the value and has said why.
    } else {
        // The message box takes the focus: that must not count as leaving the editor again.
        QScopedValueRollback reporting(m_reporting, true);
        showError(error);
    }
    m_refused = editor;
    return false;
}

void DbGrid::commitData(QWidget* editor)
{
    writeEditor(editor);
}

void DbGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint == QAbstractItemDelegate::RevertModelCache)
        m_refused = nullptr; // Esc drops the text
    else if (editor && (editor == m_refused || m_reporting)) {
        holdRefusedEditor();
        return;
    }
    QTableView::closeEditor(editor, hint);
}

bool DbGrid::holdRefusedEditor()
{
    QWidget* editor = openEditor();
    if (!editor || (editor != m_refused && !m_reporting))
        return false;
    if (!m_reporting) {
        QTimer::singleShot(0, editor, [editor] {
            if (editor->isVisible())
                editor->setFocus();
        });
    }
    return true;
}

// A click after a refusal belongs to nothing: the editor keeps the focus until its text is
// mended or dropped with Esc.
void DbGrid::mousePressEvent(QMouseEvent* event)
{
    if (holdRefusedEditor())
        return;
    QTableView::mousePressEvent(event);
    // A move the dataset refused has put the grid back on its row before the press selected the
    // clicked cell: the highlight goes back to the current row too.
    const QModelIndex current = currentIndex();
    if (current.isValid() && !selectionModel()->isSelected(current))
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
}

// Tab moves from cell to cell; past the last cell of the last row (or back before the first) it
// leaves the grid for the window's next control.
bool DbGrid::focusNextPrevChild(bool next)
{
    const QModelIndex current = currentIndex();
    if (tabKeyNavigation() && state() != EditingState && m_model->rowCount() > 0 && current.isValid()) {
        int first = -1;
        int last = -1;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            if (!isColumnHidden(c)) {
                first = first < 0 ? c : first;
                last = c;
            }
        }
        const bool atEdge = next ? current.row() == m_model->rowCount() - 1 && current.column() == last
                                 : current.row() == 0 && current.column() == first;
        if (!atEdge)
            return QTableView::focusNextPrevChild(next);
    }
    return QWidget::focusNextPrevChild(next);
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (holdRefusedEditor())
        return;
    QTableView::mouseDoubleClickEvent(event);
}

bool DbGrid::commitEdit()
{
    QWidget* editor = openEditor();
    if (!editor)
        return true;
    if (!writeEditor(editor)) {
        holdRefusedEditor();
        return false;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DbGrid::discardEdit()
{
    m_refused = nullptr;
    if (QWidget* editor = openEditor())
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

int DbGrid::firstEditableColumn() const
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->isEditable(c))
            return c;
    return -1;
}

void DbGrid::startNewRow(DataSetState state)
{
    DataSet* ds = boundDataSet();
    const int column = firstEditableColumn();
    if (!m_lineEntry || state != DataSetState::Insert || !ds || column < 0 || m_model->isChanging())
        return;
    const int row = ds->currentRow();
    if (row >= 0 && row < m_model->rowCount()) {
        m_column = column;
        setCurrentIndex(m_model->index(row, column));
    }
}

void DbGrid::goToNextCell()
{
    if (openEditor())
        return; // its text was refused
    DataSet* ds = boundDataSet();
    const QModelIndex current = currentIndex();
    if (!ds || !current.isValid())
        return;
    for (int c = current.column() + 1; c < m_model->columnCount(); ++c) {
        if (m_model->isEditable(c)) {
            setCurrentIndex(m_model->index(current.row(), c));
            return;
        }
    }
    const int first = firstEditableColumn();
    if (current.row() + 1 < m_model->rowCount()) {
        m_column = first;
        setCurrentIndex(m_model->index(current.row() + 1, first)); // the dataset follows, posting the row
        return;
    }
    // After the last row a new one, unless the row is a new one still untouched.
    if (ds->insertAllowed() && !(ds->state() == DataSetState::Insert && !ds->isModified()))
        guarded([ds] { ds->append(); });
}

void DbGrid::runOnDataSet(void (DataSet::*action)())
{
    DataSet* ds = boundDataSet();
    if (ds && commitEdit())
        guarded([&] { (ds->*action)(); });
}

namespace {

// A key that would start changing the rows: typing into a cell, a new row, deleting one.
bool changesRows(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Insert:
        return mods == Qt::NoModifier;
    case Qt::Key_Delete:
        return mods == Qt::ControlModifier;
    case Qt::Key_F2:
        return true;
    default:
        return mods == Qt::NoModifier && !event->text().isEmpty() && event->text().front().isPrint();
    }
}

} // namespace

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    DataSet* ds = boundDataSet();
    const bool editing = state() == EditingState;
    // Rows that are read-only for a reason (a closed month) say it, rather than ignore the key.
    if (ds && !editing && ds->isReadOnly() && !ds->readOnlyReason().isEmpty() && changesRows(event)) {
        showError(ds->readOnlyReason());
        return;
    }
    // Keys the editor passes on that move to another cell: its text is written first.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (editing && !commitEdit())
            return;
        break;
    default:
        break;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_lineEntry && ds && !isReadOnly() && currentIndex().isValid()) {
            // An editor's Enter has Qt write its text and close it, queued: the move waits for that.
            if (editing)
                QMetaObject::invokeMethod(this, &DbGrid::goToNextCell, Qt::QueuedConnection);
            else
                goToNextCell();
            return;
        }
        // An editor passes its Enter on to the grid; that one must not open the editor again.
        if (!editing && currentIndex().isValid() && edit(currentIndex(), AllEditTriggers, event))
            return;
        break;
    case Qt::Key_Escape:
        if (!editing && ds && ds->isEditing()) {
            guarded([ds] { ds->cancel(); });
            return;
        }
        break;
    case Qt::Key_Insert:
        if (event->modifiers() == Qt::NoModifier && ds && !isReadOnly() && ds->insertAllowed()) {
            runOnDataSet(&DataSet::insert);
            return;
        }
        break;
    case Qt::Key_Delete:
        if (event->modifiers() == Qt::ControlModifier && ds && !isReadOnly() && ds->deleteAllowed()) {
            runOnDataSet(&DataSet::deleteRow);
            return;
        }
        break;
    default:
        // Typing into a grid of lines that has none starts the first one, as in a spreadsheet.
        if (m_lineEntry && !editing && ds && ds->isActive() && !isReadOnly() && m_model->rowCount() == 0
            && event->key() != Qt::Key_F2 && changesRows(event) && ds->insertAllowed()) {
            runOnDataSet(&DataSet::insert);
            if (currentIndex().isValid())
                edit(currentIndex(), AnyKeyPressed, event);
            return;
        }
        break;
    }
    QTableView::keyPressEvent(event);
}

#pragma once

#include "platform/widgets/DataControl.h"

#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <map>

enum class DataSetState;
class CheckBoxDelegate;
class DataSource;
class DateDelegate;
class DbGridModel;
class LookupDelegate;
class TextDelegate;

// The data-aware grid: the rows of a data source, 17 pixels high, edited in place with an editor
// that suits each column. Its current row and the dataset's are kept in step both ways; moving
// to another row posts a pending edit, and when the post is refused the grid stays on the row.
//
// Keys as in any desktop grid: arrows move, Enter or typing starts editing, Enter in an editor
// writes the cell, Esc drops the cell's edit and, pressed again (or with no editor open),
// cancels the row; Insert inserts a row, Ctrl+Delete deletes the current one.
//
// However an editor is left (a key, a click elsewhere, another window, a bar, closing), its text
// is written or refused with its message, the editor staying open on it: nothing typed is lost
// or kept back silently.
class DbGrid : public QTableView, public DataControl {
    Q_OBJECT

public:
    explicit DbGrid(QWidget* parent = nullptr);
    ~DbGrid() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    DbGridModel* gridModel() const { return m_model; }

    // A read-only grid only browses: no editors, no Insert or Ctrl+Delete.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // Entry of document lines: Enter writes the open cell and goes on to the next editable one,
    // past the row's end to the next row, and after the last row to a new one; a new row starts
    // on its first editable cell.
    void setLineEntry(bool on) { m_lineEntry = on; }
    bool lineEntry() const { return m_lineEntry; }
    // These columns are shown first, in this order; the rest follow as usual.
    void setColumnOrder(const QStringList& columns);

    // The display column is edited by picking a row of the lookup dataset, which writes both the
    // row's key into keyColumn and its display text into displayColumn.
    void setLookup(const QString& keyColumn, const QString& displayColumn, DataSet* lookupDataSet,
                   const QString& lookupKeyColumn, const QString& lookupDisplayColumn);

    DataSet* boundDataSet() const override;
    bool commitEdit() override;
    void discardEdit() override;

    using QTableView::edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void setUpColumns();
    QAbstractItemDelegate* delegateFor(int column) const;
    void followDataSet();
    void onCurrentRowChanged(const QModelIndex& current);
    bool opensEditor(const QModelIndex& index, EditTrigger trigger, const QEvent* event) const;
    bool prepareRow(int row);
    void runOnDataSet(void (DataSet::*action)());
    QWidget* openEditor() const;
    // Writes the editor's text; false when it was refused (the user has been told).
    bool writeEditor(QWidget* editor);
    // An editor whose text was refused stays open; true (and the focus back on it) when one is.
    bool holdRefusedEditor();
    int firstEditableColumn() const;
    void goToNextCell();
    void startNewRow(DataSetState state);

    DbGridModel* m_model;
    CheckBoxDelegate* m_checkBoxes;
    DateDelegate* m_dates;
    TextDelegate* m_texts;
    QPointer<QWidget> m_refused; // the editor whose text was refused last
    bool m_reporting = false;    // a refusal's message box is open
    std::map<QString, LookupDelegate*> m_lookups; // by display column, upper case
    QMetaObject::Connection m_currentConnection;
    QMetaObject::Connection m_stateConnection;
    QStringList m_sizedColumns; // the columns whose widths were set
    int m_delegatedColumns = 0;
    bool m_following = false;
    bool m_lineEntry = false;
    int m_column = 0; // the current column, kept when the rows are read anew
};

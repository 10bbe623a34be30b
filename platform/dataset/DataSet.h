#pragma once

#include "platform/dataset/Field.h"
#include "platform/fb/DatabaseError.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class DbTransaction;
class DataSource;

enum class DataSetState { Inactive, Browse, Edit, Insert, Delete };

// A query whose rows are fetched into memory when it opens: the live queries (editable, written
// back to the table of the FROM clause) and, with setReadOnly(true), the read-only ones.
//
// Events are plain callbacks; a before-event cancels the operation by throwing Abort. Insert
// draws the generator value first, then applies the default values, then runs afterInsert.
// Moving to another row posts a pending edit, as in any desktop grid.
class DataSet : public QObject {
    Q_OBJECT

public:
    explicit DataSet(DbTransaction& transaction, QObject* parent = nullptr);
    ~DataSet() override;

    DbTransaction& transaction() { return m_transaction; }

    // --- Set-up (before open)
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    // A reason given is what an attempt to change, add or delete a row is told.
    void setReadOnly(bool readOnly, const QString& reason = QString());
    bool isReadOnly() const { return m_readOnly; }
    const QString& readOnlyReason() const { return m_readOnlyReason; }
    // Key columns, e.g. {"OST_M.ID"} or {"LAPSID", "KUUP"}; none: the table's primary key, and
    // failing that the row's database key.
    void setKeyColumns(const QStringList& columns) { m_keyColumns = columns; }
    // "ID" receives GEN_ID(generator, 1) when a row is inserted.
    void setGenerator(const QString& column, const QString& generator);
    void setTwoStepDelete(bool on) { m_twoStepDelete = on; }
    bool twoStepDelete() const { return m_twoStepDelete; }
    void setInsertAllowed(bool on) { m_insertAllowed = on; }
    void setDeleteAllowed(bool on) { m_deleteAllowed = on; }
    bool insertAllowed() const { return !m_readOnly && m_insertAllowed; }
    bool deleteAllowed() const { return !m_readOnly && m_deleteAllowed; }
    // Posts edits with this statement instead of a generated UPDATE; ":NAME" takes the row's new
    // value of NAME, ":OLD_NAME" the value it had when read.
    void setUpdateSql(const QString& sql) { m_updateSql = sql; }
    // Deleting a row, with all its before-delete rule does (such as deleting a document's
    // lines), is one unit of work: all of it is stored or none.
    void setDeleteAsUnit(bool on) { m_deleteAsUnit = on; }
    // Turns a database error of a write into the program's own message; an empty result keeps
    // the database's text.
    void setErrorTranslator(std::function<QString(const fb::DatabaseError&)> translator)
    {
        m_errorTranslator = std::move(translator);
    }
    void setColorScheme(bool on) { m_colorScheme = on; }
    bool colorScheme() const { return m_colorScheme; }
    // Re-finds the current row by its key after a refresh.
    void setKeepCurrentRow(bool on) { m_keepCurrentRow = on; }
    // A posted new row is put in its place in the query's order (the rows are read again) and
    // stays the current row.
    void setSortNewRows(bool on) { m_sortNewRows = on; }
    // A text column computed per row by the calculateField event; shown after the others.
    void addCalculatedColumn(const QString& name, int size = 40);

    ColumnSettings& columnSettings(const QString& name);

    // Master link: only rows whose detailColumn equals masterColumn of the master's current row;
    // follows the master as it moves; a new row takes the value. Opening opens the master. Storing
    // a row while the master's row is new stores the master's row first.
    void setMasterLink(DataSource* master, const QString& detailColumn, const QString& masterColumn);
    DataSource* masterSource() const;

    // --- Parameters (":name" in the SQL; names are case-insensitive)
    QStringList paramNames() const;
    int paramCount() const;
    bool hasParam(const QString& name) const;
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    // --- Life
    void open();
    void close();
    bool isActive() const { return m_state != DataSetState::Inactive; }
    // Reads the rows again (a pending edit is cancelled first).
    void refresh();
    DataSetState state() const { return m_state; }
    bool isEditing() const
    {
        return m_state == DataSetState::Edit || m_state == DataSetState::Insert || m_state == DataSetState::Delete;
    }

    // --- Columns
    const std::vector<Field>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const; // -1 when there is none
    const Field& field(const QString& name) const; // throws when there is none

    // --- Rows as seen through the filter and the search criteria
    int rowCount() const;
    int currentRow() const { return m_current; } // -1 when empty
    bool isEmpty() const { return rowCount() == 0; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);

    QVariant value(const QString& name) const;
    // The current row's value as it was stored, while the row is being edited; none otherwise.
    QVariant storedValue(const QString& name) const;
    QVariant value(int field) const;
    QVariant value(int row, int field) const;
    // Puts a browsed row into editing, then sets the value; runs validateField.
    void setValue(const QString& name, const QVariant& value);
    void setValue(int field, const QVariant& value);
    bool isModified() const;
    bool isRowInserted(int row) const; // a new row not yet posted
    bool isRowMarkedDeleted(int row) const;

    // --- Editing
    void insert(); // before the current row
    void append(); // after the last row
    void edit();
    void post();
    void cancel();
    // Deletes the current row (or marks it, with two-step delete: post carries it out).
    void deleteRow();
    // Posts a pending edit; an unchanged new row is dropped instead.
    void checkBrowseMode();

    // Controls holding typed text not yet written to a row (editors of the windows) are asked
    // through this handler to write it before the row is posted or left; false (the user has
    // been told why) stops the operation with Abort.
    static void setPendingInputHandler(std::function<bool(DataSet&)> handler);
    void recalculate(); // the calculated columns of the current row

    // --- Filter "COLUMN=value" (answered from an index on the column)
    void setFilter(const QString& filter);
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // --- Search and order (the search bar)
    // Rows are shown sorted by the column (ascending); an empty name restores the query's order.
    void setOrderColumn(const QString& name, bool descending = false);
    const QString& orderColumn() const { return m_orderColumn; }
    bool orderDescending() const { return m_orderDescending; }
    // Text columns match from the start, ignoring case ('*' and '%' stand for any text);
    // other columns match the value exactly. An empty criterion matches everything.
    void setSearchCriteria(const std::map<QString, QString>& criteria);
    const std::map<QString, QString>& searchCriteria() const { return m_criteria; }
    void clearSearchCriteria() { setSearchCriteria({}); }
    // Moves to the first row whose column equals value; false (and no move) when none does.
    bool locate(const QString& name, const QVariant& value);

    // --- Events
    std::function<void(DataSet&)> beforeOpen;
    std::function<void(DataSet&)> afterOpen;
    std::function<void(DataSet&)> afterInsert;
    std::function<void(DataSet&)> beforePost;
    std::function<void(DataSet&)> afterPost;
    std::function<void(DataSet&)> beforeDelete;
    std::function<void(DataSet&)> afterDelete;
    // Before a pending edit or a new row is given up; state() still tells which.
    std::function<void(DataSet&)> beforeCancel;
    std::function<QVariant(DataSet&, int row, const Field& field)> calculateField;
    std::function<void(DataSet&, const Field& field)> validateField;
    // An update statement with ":OLD_" values that found its row no longer as it was read: the
    // edit is given up, the rows are read again (the same row current, when it still exists) and
    // post throws an error with this event's text, given the values that were typed.
    std::function<QString(DataSet&, const std::vector<QVariant>& typed, bool rowFound)> changedElsewhere;

signals:
    void stateChanged(DataSetState state);
    void currentRowChanged(int row);
    void rowChanged(int row);        // values of one row changed
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowsReset();                // opened, closed, refreshed, filtered, sorted

private:
    struct Record {
        std::vector<QVariant> values; // fields, calculated last
        QByteArray dbKey;             // when rows are told apart by RDB$DB_KEY
        bool inserted = false;        // new, not posted yet
        bool deleted = false;         // marked by a two-step delete
        bool calculated = false;      // the calculated columns are up to date
    };
    struct Writer;

    void setState(DataSetState state);
    void writePendingInput();
    void refreshAt(const std::vector<QVariant>& key, const QByteArray& dbKey, int fallbackRow);
    void prepareSelect();
    void buildFields(const std::vector<fb::Column>& columns);
    void fetch();
    void rebuildView();
    int recordAt(int row) const;
    Record& currentRecord();
    void setCurrent(int row);
    void ensureCalculated(int row) const;
    void invalidateIndex() { m_indexedField = -1; }
    void checkDetailsBrowseMode();
    void notifyDetails();
    void masterChanged();
    void postNewMaster();
    void requireActive() const;
    void requireRow() const;
    void removeCurrentRecord();
    void insertAt(int row, int recordPosition);
    void deleteCurrent();
    void deleteWithRules();
    template <class F>
    void translated(F&& write);
    QVariant nextGeneratorValue();
    [[noreturn]] void refuseChange(const QString& text) const;
    QString keyCondition();
    void bindKey(fb::Statement& st, int first, const Record& keyRecord);
    QVariant coerce(const Field& f, const QVariant& v) const;
    QString indexKey(const Field& f, const QVariant& v) const;
    void writeInsert(Record& r);
    // False when an update with ":OLD_" values found no row and changedElsewhere is set.
    bool writeUpdate(Record& r);
    [[noreturn]] void rereadChangedRow();
    void writeDelete(const Record& r);
    Writer& writer();

    DbTransaction& m_transaction;
    QString m_sql;
    bool m_readOnly = false;
    QString m_readOnlyReason;
    QStringList m_keyColumns;
    QString m_generatorColumn, m_generator;
    bool m_twoStepDelete = false;
    bool m_insertAllowed = true;
    bool m_deleteAllowed = true;
    QString m_updateSql;
    bool m_deleteAsUnit = false;
    std::function<QString(const fb::DatabaseError&)> m_errorTranslator;
    bool m_colorScheme = false;
    bool m_keepCurrentRow = false;
    bool m_sortNewRows = false;
    bool m_postedForDetail = false; // a detail's row is being stored: this new row stays in place
    std::vector<std::pair<QString, int>> m_calculatedColumns;
    std::map<QString, ColumnSettings> m_settings; // by upper-case name

    QPointer<DataSource> m_master;
    QString m_detailColumn, m_masterColumn;
    QPointer<DataSet> m_masterDataSet; // while open: the master source's dataset
    QVariant m_masterValue;
    QList<QPointer<DataSet>> m_details;

    std::map<QString, QVariant> m_params; // by upper-case name
    std::unique_ptr<fb::Statement> m_select;
    std::unique_ptr<Writer> m_writer;
    int m_dbKeyColumn = -1; // position of RDB$DB_KEY in the select, -1 without
    int m_columnCount = 0;  // columns of the select that are fields

    DataSetState m_state = DataSetState::Inactive;
    std::vector<Field> m_fields;
    mutable std::vector<Record> m_records;
    std::vector<int> m_view; // visible rows -> record positions
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    Record m_saved; // the row before edit: restored by cancel, its values are the old key

    QString m_filterText;
    bool m_filtered = false;
    int m_filterField = -1;
    QString m_filterKey;
    mutable QHash<QString, std::vector<int>> m_filterIndex; // key -> record positions
    mutable int m_indexedField = -1;

    QString m_orderColumn;
    bool m_orderDescending = false;
    std::map<QString, QString> m_criteria;
};

/*
 * Holds the rows of one query in memory, lets one of them be changed at a time and writes it back
 * to the query's main table. open() prepares the select and reads m_records; rebuildView() turns
 * them into m_view, a list of record positions after filter, search and order, and m_current
 * counts rows of that view. Edit, Insert and Delete states end in post() or cancel(), and moving
 * to another row settles them first through checkBrowseMode(). A detail data set follows its
 * master's current row by the value of one column and reads its rows again when that value
 * changes.
 */
#include "platform/dataset/DataSet.h"

#include "platform/dataset/Abort.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/DbTransaction.h"
#include "platform/dataset/Session.h"
#include "platform/dataset/SqlText.h"
#include "platform/dataset/ValueText.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/SqlParams.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

// Bound in fetch() from the master's row; setParam() has no effect on it.
const QString kMasterParam = QStringLiteral("KELVO_MASTER");
const QString kDbKeyAlias = QStringLiteral("KELVO_DBKEY");

// NUMERIC and DOUBLE both become Number, so afterwards only a scale above 0 shows that a column
// has a fixed number of decimals.
FieldType fieldType(fb::ColumnType t)
{
    switch (t) {
    case fb::ColumnType::Integer:
        return FieldType::Integer;
    case fb::ColumnType::Numeric:
    case fb::ColumnType::Double:
        return FieldType::Number;
    case fb::ColumnType::Text:
    case fb::ColumnType::TextBlob:
        return FieldType::Text;
    case fb::ColumnType::Date:
        return FieldType::Date;
    case fb::ColumnType::Timestamp:
        return FieldType::DateTime;
    case fb::ColumnType::Time:
        return FieldType::Time;
    case fb::ColumnType::Boolean:
        return FieldType::Boolean;
    case fb::ColumnType::Binary:
    case fb::ColumnType::Blob:
        return FieldType::Binary;
    default:
        return FieldType::Other;
    }
}

// Two missing values are the same and a missing one never equals a present one, so emptying a
// column counts as a change and leaving it empty does not.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || a == b;
}

// Keeps what follows the last dot, without blanks and in capitals: "ost_m.id" and "id" both give
// "ID".
QString upperName(const QString& name)
{
    // "OST_M.ID" names a column of a table; the table part is not needed to find it.
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.mid(dot + 1)).trimmed().toUpper();
}

} // namespace

// --- What a live query needs to write its rows back.

struct DataSet::Writer {
    // Empty when the query has no main table; writeInsert() then refuses.
    QString table;
    std::vector<int> keyFields; // empty: RDB$DB_KEY tells the rows apart
    std::map<QString, std::unique_ptr<fb::Statement>> statements;

    // Each distinct SQL text is prepared once and then reused. Updates name just the changed
    // columns, so every combination of changed columns gets a statement of its own.
    fb::Statement& statement(fb::Transaction& tra, const QString& sql)
    {
        auto it = statements.find(sql);
        if (it == statements.end())
            it = statements.emplace(sql, std::make_unique<fb::Statement>(tra, sql)).first;
        return *it->second;
    }
};

DataSet::DataSet(DbTransaction& transaction, QObject* parent)
    : QObject(parent)
    , m_transaction(transaction)
{
}

// Both the transaction and the master keep lists of data sets; leaving them here keeps them from
// reaching one that no longer exists.
DataSet::~DataSet()
{
    m_transaction.unregisterDataSet(this);
    if (m_masterDataSet)
        m_masterDataSet->m_details.removeAll(this);
}

// --- Set-up

void DataSet::setSql(const QString& sql)
{
    // The same text again leaves the rows open and the statement prepared.
    if (sql == m_sql)
        return;
    if (isActive())
        close();
    m_sql = sql;
    // The fields' origin, the key and the cached write statements all come from the old text, so
    // both go together and the next open works them out anew.
    m_select.reset();
    m_writer.reset();
}

void DataSet::setReadOnly(bool readOnly, const QString& reason)
{
    // A read-only query reads no row key: a table without a primary key (its rows written back
    // by RDB$DB_KEY) needs the query prepared again once the data set may write.
    if (readOnly != m_readOnly) {
        m_select.reset();
        m_writer.reset();
    }
    m_readOnly = readOnly;
    // The reason is kept just while the data set is read-only, because refuseChange() shows it in
    // place of the ordinary text.
    m_readOnlyReason = readOnly ? reason : QString();
}

// The generator's name becomes part of the SQL text in nextGeneratorValue(), since a name cannot
// be a parameter. insertAt() fills the column only when it has no value yet.
void DataSet::setGenerator(const QString& column, const QString& generator)
{
    m_generatorColumn = upperName(column);
    m_generator = generator.toUpper();
}

void DataSet::addCalculatedColumn(const QString& name, int size)
{
    m_calculatedColumns.emplace_back(name.toUpper(), size);
    // Fields are built while the select is prepared, so without this the new column would not
    // appear at the next open.
    m_select.reset();
}

// Before the fields exist the settings wait in m_settings, from where buildFields() copies them;
// later they are changed on the field itself. Do not keep the reference over an open: preparing
// the query again rebuilds m_fields.
ColumnSettings& DataSet::columnSettings(const QString& name)
{
    const int i = fieldIndex(name);
    if (i >= 0)
        return m_fields[size_t(i)].settings;
    return m_settings[name.toUpper()];
}

void DataSet::setMasterLink(DataSource* master, const QString& detailColumn, const QString& masterColumn)
{
    m_master = master;
    m_detailColumn = upperName(detailColumn);
    m_masterColumn = upperName(masterColumn);
    // The link is a condition inside the prepared SQL, so the statement must be made again for it
    // to count.
    m_select.reset();
}

// --- Parameters

QStringList DataSet::paramNames() const
{
    // A name used twice is listed once and unnamed marks are left out, so "A = :X or B = :X" has a
    // paramCount() of 1.
    QStringList names;
    for (const QString& n : fb::parseParams(m_sql).paramNames)
        if (!n.isEmpty() && !names.contains(n))
            names << n;
    return names;
}

int DataSet::paramCount() const
{
    return int(paramNames().size());
}

bool DataSet::hasParam(const QString& name) const
{
    return paramNames().contains(name.toUpper());
}

void DataSet::setParam(const QString& name, const QVariant& value)
{
    // Values are read from here in fetch(), so on an open data set a new value shows after the
    // next refresh().
    m_params[name.toUpper()] = value;
}

QVariant DataSet::param(const QString& name) const
{
    const auto it = m_params.find(name.toUpper());
    // A parameter never set gives an invalid value, not an error.
    return it == m_params.end() ? QVariant() : it->second;
}

// --- Opening and reading

void DataSet::prepareSelect()
{
    // A statement still held means nothing has changed since it was prepared; the setters that
    // alter the SQL or the fields reset it.
    if (m_select)
        return;
    fb::Transaction& tra = m_transaction.current();
    QString sql = m_sql;
    const sqltext::TableRef main = sqltext::mainTable(m_sql);
    // The condition goes into a copy, m_sql stays as given. With alias M and detail column DOK_ID
    // it reads "M.DOK_ID = :KELVO_MASTER".
    if (m_master)
        sql = sqltext::addCondition(sql, QStringLiteral("%1.%2 = :%3").arg(main.alias, m_detailColumn, kMasterParam));

    std::vector<QString> keys;
    for (const QString& k : m_keyColumns)
        keys.push_back(upperName(k));
    // Key columns set by the program win. Otherwise the primary key is looked up in the database's
    // catalogue, which a read-only data set is spared because it writes nothing back.
    if (!m_readOnly && keys.empty() && !main.table.isEmpty()) {
        fb::Statement pk(tra, QStringLiteral(
                                  "select s.rdb$field_name from rdb$relation_constraints c "
                                  "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                                  "where c.rdb$relation_name = ? and c.rdb$constraint_type = 'PRIMARY KEY' "
                                  "order by s.rdb$field_position"));
        pk.setParam(0, main.table);
        fb::Cursor c = pk.open(tra);
        while (c.next())
            keys.push_back(c.value(0).toString().trimmed());
    }
    // A writable table without any known key is told apart by its physical row key, which must
    // then be read along with each row.
    const bool useDbKey = !m_readOnly && keys.empty() && !main.table.isEmpty();
    if (useDbKey)
        sql = sqltext::addColumn(sql, QStringLiteral("%1.RDB$DB_KEY as %2").arg(main.alias, kDbKeyAlias));

    // Held locally until everything below has succeeded: if a key column is missing, m_select
    // stays empty and the next open tries again instead of running half prepared.
    auto select = std::make_unique<fb::Statement>(tra, sql);
    // The row key is the last column. Five columns asked for make six here, and m_dbKeyColumn is
    // 5.
    m_dbKeyColumn = useDbKey ? int(select->columns().size()) - 1 : -1;
    buildFields(select->columns());

    m_writer = std::make_unique<Writer>();
    m_writer->table = main.table;
    // The key is matched by the column's own name and table, not by its alias, so a renamed key
    // column is still found and a joined table's column of the same name is not taken for it.
    for (const QString& k : keys) {
        int found = -1;
        for (const Field& f : m_fields)
            if (!f.calculated && f.table == main.table && f.column == k)
                found = f.index;
        // The generated update and delete need every key column, so a missing one is refused at
        // once. A read-only data set or one with its own update SQL may do without.
        if (found < 0 && !m_readOnly && m_updateSql.isEmpty())
            throw fb::UsageError(QStringLiteral("Võtmeveergu %1 ei ole päringus: %2").arg(k, m_sql));
        if (found >= 0)
            m_writer->keyFields.push_back(found);
    }
    m_select = std::move(select);
}

void DataSet::buildFields(const std::vector<fb::Column>& columns)
{
    // Settings made on the previous fields are kept for the new ones.
    for (const Field& f : m_fields)
        m_settings[f.name] = f.settings;
    m_fields.clear();
    // The fields end before the row key column, which therefore is never shown or written as a
    // value.
    m_columnCount = m_dbKeyColumn >= 0 ? m_dbKeyColumn : int(columns.size());
    for (int i = 0; i < m_columnCount; ++i) {
        const fb::Column& c = columns[size_t(i)];
        Field f;
        f.index = i;
        f.name = c.alias.toUpper();
        f.table = c.relation.toUpper();
        f.column = c.name.toUpper();
        f.type = fieldType(c.type);
        f.scale = c.scale;
        f.size = c.length;
        f.settings = m_settings[f.name];
        m_fields.push_back(std::move(f));
    }
    // Calculated columns follow the query's own, so for a query column the field index is also its
    // place in the row read from the cursor.
    for (const auto& [name, size] : m_calculatedColumns) {
        Field f;
        f.index = int(m_fields.size());
        f.name = name;
        f.type = FieldType::Text;
        f.size = size;
        f.calculated = true;
        f.settings = m_settings[name];
        // Set after the kept settings are copied, so that these cannot make a calculated column
        // writable.
        f.settings.readOnly = true;
        m_fields.push_back(std::move(f));
    }
}

// Runs the prepared select and replaces all records. m_view still holds positions in the old
// records afterwards, so a caller must rebuild the view and set the current row before any row is
// used.
void DataSet::fetch()
{
    fb::Transaction& tra = m_transaction.current();
    for (const QString& name : m_select->paramNames()) {
        if (name == kMasterParam)
            m_select->setParam(name, m_masterValue);
        else
            m_select->setParam(name, param(name));
    }
    m_records.clear();
    m_filterIndex.clear();
    invalidateIndex();
    fb::Cursor cursor = m_select->open(tra);
    while (cursor.next()) {
        Record r;
        r.values = cursor.takeRow();
        // The row key moves out of the values into the record, and the values shrink back to the
        // query's own columns.
        if (m_dbKeyColumn >= 0) {
            r.dbKey = r.values[size_t(m_dbKeyColumn)].toByteArray();
            r.values.resize(size_t(m_dbKeyColumn));
        }
        // Adds the empty places for the calculated columns: five query columns and two calculated
        // ones make seven values.
        r.values.resize(m_fields.size());
        m_records.push_back(std::move(r));
    }
    m_transaction.autoCommit();
}

void DataSet::open()
{
    if (isActive())
        return;
    // The master must have its rows first, since its current row gives the value this query is run
    // with.
    if (m_master && m_master->dataSet() && !m_master->dataSet()->isActive())
        m_master->dataSet()->open();
    // Runs before the select is prepared, so SQL or parameters set in it already count for this
    // opening.
    if (beforeOpen)
        beforeOpen(*this);
    {
        Session::BusyScope busy;
        prepareSelect();
        m_masterDataSet = m_master ? m_master->dataSet() : nullptr;
        m_masterValue = QVariant();
        if (m_masterDataSet) {
            // A data set opened again must not stand in the master's list twice, or it would be
            // told of each move twice.
            if (!m_masterDataSet->m_details.contains(this))
                m_masterDataSet->m_details.append(this);
            // With no current row in the master the link value stays invalid.
            const int mi = m_masterDataSet->fieldIndex(m_masterColumn);
            if (mi >= 0 && m_masterDataSet->currentRow() >= 0)
                m_masterValue = m_masterDataSet->value(mi);
        }
        // A filter set before the first open could not find its column. Now that the fields exist
        // its text is read again; the data set is not active yet, so this shows nothing.
        if (m_filtered && !m_filterText.isEmpty())
            setFilter(m_filterText);
        fetch();
    }
    m_transaction.registerDataSet(this);
    m_modified = false;
    // The order matters to listeners: the view and the state are ready before rowsReset, and the
    // current row is announced after the rows it belongs to.
    rebuildView();
    setState(DataSetState::Browse);
    emit rowsReset();
    setCurrent(m_view.empty() ? -1 : 0);
    // setCurrent() clears this flag when there are rows, so it is set afterwards: a fresh opening
    // stands at the beginning.
    m_bof = true;
    if (afterOpen)
        afterOpen(*this);
}

// A change in progress is dropped here without being posted and without beforeCancel; a caller
// that wants it kept posts first.
void DataSet::close()
{
    if (!isActive())
        return;
    m_records.clear();
    m_view.clear();
    m_filterIndex.clear();
    invalidateIndex();
    m_modified = false;
    m_transaction.unregisterDataSet(this);
    if (m_masterDataSet)
        m_masterDataSet->m_details.removeAll(this);
    m_masterDataSet = nullptr;
    m_current = -1;
    m_eof = m_bof = true;
    setState(DataSetState::Inactive);
    emit rowsReset();
    emit currentRowChanged(-1);
    // Details still open now find an inactive master, take an invalid link value and read their
    // rows again if it was valid before.
    notifyDetails();
}

void DataSet::refresh()
{
    requireActive();
    // The row being changed goes back to its stored values, while pending rows of the details are
    // posted.
    if (isEditing())
        cancel();
    checkDetailsBrowseMode();
    std::vector<QVariant> key;
    QByteArray dbKey;
    // The key is copied because fetch() throws away the record it comes from. Without
    // m_keepCurrentRow just the row number is kept.
    if (m_keepCurrentRow && m_current >= 0) {
        const Record& r = m_records[size_t(recordAt(m_current))];
        dbKey = r.dbKey;
        for (int k : m_writer->keyFields)
            key.push_back(r.values[size_t(k)]);
    }
    refreshAt(key, dbKey, m_current);
}

// Reads the rows again and goes to the row with this key (or database key); without one, or
// when it is gone, to the same row number as far as there are rows.
void DataSet::refreshAt(const std::vector<QVariant>& key, const QByteArray& dbKey, int fallbackRow)
{
    {
        Session::BusyScope busy;
        fetch();
    }
    rebuildView();
    // A row number past the end becomes the last row: 7 with five rows left gives 4, and with none
    // left -1.
    int row = std::min(fallbackRow, rowCount() - 1);
    if (!key.empty() || !dbKey.isEmpty()) {
        for (int i = 0; i < rowCount(); ++i) {
            const Record& r = m_records[size_t(recordAt(i))];
            // When there are key columns they alone decide and the row key is not compared.
            bool same = key.empty() ? r.dbKey == dbKey : true;
            for (size_t k = 0; same && k < key.size(); ++k)
                same = sameValue(r.values[size_t(m_writer->keyFields[k])], key[k]);
            if (same) {
                row = i;
                break;
            }
        }
    }
    emit rowsReset();
    m_current = -2; // force the notification
    setCurrent(row);
}

// --- Columns

int DataSet::fieldIndex(const QString& name) const
{
    // Names are compared in capitals. If two columns share a name the first is found; an unknown
    // one gives -1, where field() throws.
    const QString upper = name.toUpper();
    for (const Field& f : m_fields)
        if (f.name == upper)
            return f.index;
    return -1;
}

const Field& DataSet::field(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw fb::UsageError(QStringLiteral("Veergu %1 ei ole päringus: %2").arg(name, m_sql));
    return m_fields[size_t(i)];
}

// --- Rows

int DataSet::rowCount() const
{
    return int(m_view.size());
}

// Turns a visible row into its place in m_records. The row is not checked here, so callers must
// know it to be in range.
int DataSet::recordAt(int row) const
{
    return m_view[size_t(row)];
}

DataSet::Record& DataSet::currentRecord()
{
    requireRow();
    return m_records[size_t(recordAt(m_current))];
}

void DataSet::setCurrent(int row)
{
    // Both flags are true only for an empty view, which is why first(), last() and open() set
    // theirs after this call.
    m_eof = m_bof = m_view.empty();
    // Callers that have replaced the rows set m_current to -2 beforehand. That is neither a row
    // nor "none", so even an unchanged number is announced and the details follow.
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
    notifyDetails();
}

void DataSet::first()
{
    requireActive();
    // Pending changes, first this row's and then those of the details, are settled before the
    // move; if one is refused the exception leaves the current row where it is.
    checkBrowseMode();
    checkDetailsBrowseMode();
    setCurrent(m_view.empty() ? -1 : 0);
    m_bof = true;
}

void DataSet::last()
{
    requireActive();
    checkBrowseMode();
    checkDetailsBrowseMode();
    setCurrent(rowCount() - 1);
    m_eof = true;
}

void DataSet::next()
{
    requireActive();
    checkBrowseMode();
    // Standing on the last row sets the flag without moving. With three rows the call on row 2
    // stays on 2 and sets m_eof, so a loop until the end has visited each row.
    if (m_current + 1 >= rowCount()) {
        m_eof = true;
        return;
    }
    checkDetailsBrowseMode();
    setCurrent(m_current + 1);
}

void DataSet::prior()
{
    requireActive();
    checkBrowseMode();
    // The counterpart at the top: row 0 stays current and m_bof tells that there was nothing
    // before it.
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    checkDetailsBrowseMode();
    setCurrent(m_current - 1);
}

void DataSet::moveTo(int row)
{
    requireActive();
    // A row that does not exist or is already current is ignored, and a change in progress then
    // stays open.
    if (row < 0 || row >= rowCount() || row == m_current)
        return;
    // Posting may drop an unchanged new row; the rows after it move up by one.
    const int droppedAt = m_state == DataSetState::Insert && !m_modified ? m_current : -1;
    checkBrowseMode();
    // With an unchanged new row at 2, the row asked for as 5 has become 4 once the new one is
    // gone.
    if (droppedAt >= 0 && droppedAt < row)
        --row;
    // Posting may also have read the rows again and left fewer of them.
    row = std::min(row, rowCount() - 1);
    checkDetailsBrowseMode();
    setCurrent(row);
}

// Fills a row's calculated columns when one is first read and keeps them until the record's flag
// is cleared by a change, a post or recalculate().
void DataSet::ensureCalculated(int row) const
{
    Record& r = m_records[size_t(recordAt(row))];
    if (r.calculated || !calculateField)
        return;
    // Set before the calculation, so that calculateField may read calculated columns of this row
    // without starting it again endlessly.
    r.calculated = true;
    auto* self = const_cast<DataSet*>(this);
    for (const Field& f : m_fields)
        if (f.calculated)
            r.values[size_t(f.index)] = calculateField(*self, row, f);
}

QVariant DataSet::value(int row, int field) const
{
    // A row or field out of range reads as an invalid value. With no current row the callers below
    // therefore get an empty value, though an unknown column name still throws.
    if (row < 0 || row >= rowCount() || field < 0 || field >= int(m_fields.size()))
        return QVariant();
    if (m_fields[size_t(field)].calculated)
        ensureCalculated(row);
    return m_records[size_t(recordAt(row))].values[size_t(field)];
}

QVariant DataSet::value(int field) const
{
    return value(m_current, field);
}

QVariant DataSet::value(const QString& name) const
{
    return value(m_current, field(name).index);
}

bool DataSet::isModified() const
{
    return m_modified;
}

bool DataSet::isRowInserted(int row) const
{
    return row >= 0 && row < rowCount() && m_records[size_t(recordAt(row))].inserted;
}

bool DataSet::isRowMarkedDeleted(int row) const
{
    return row >= 0 && row < rowCount() && m_records[size_t(recordAt(row))].deleted;
}

// Brings a value to the column's type and limits before it enters a record, so the row never holds
// what the column could not. An invalid result means empty; a refusal throws a text naming the
// column.
QVariant DataSet::coerce(const Field& f, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const bool isText = v.typeId() == QMetaType::QString;
    // Blank text means empty in number and date columns, but in a text column it is kept as it is.
    if (isText && v.toString().trimmed().isEmpty() && f.type != FieldType::Text)
        return QVariant();
    switch (f.type) {
    case FieldType::Integer: {
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? 1 : 0;
        // A computed number is rounded to the nearest whole one, halves away from zero: 2.5 gives
        // 3 and -2.5 gives -3.
        if (!isText)
            return v.typeId() == QMetaType::Double ? QVariant(qlonglong(std::llround(v.toDouble()))) : v;
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw fb::Error(QStringLiteral("„%1“ ei ole täisarv (%2).").arg(v.toString(), f.displayLabel()));
        if (const QString refusal = numberFitError(f, v.toString()); !refusal.isEmpty())
            throw fb::Error(refusal + u'.');
        return n;
    }
    case FieldType::Number: {
        const auto d = isText ? parseNumber(v.toString()) : std::optional<double>(v.toDouble());
        if (!d)
            throw fb::Error(QStringLiteral("„%1“ ei ole arv (%2).").arg(v.toString(), f.displayLabel()));
        // Typed text is stored as typed or refused; a computed value is rounded to a NUMERIC
        // column's scale, so that the row holds what the database will. Neither may overflow it.
        if (isText || f.scale > 0) {
            // With scale 2 a computed 1.239 is checked as "1.24", the number that is then stored.
            // Typed text is checked just as it was typed.
            const QString text = isText ? v.toString() : QString::number(*d, 'f', f.scale);
            if (const QString refusal = numberFitError(f, text); !refusal.isEmpty())
                throw fb::Error(refusal + u'.');
        }
        return f.scale > 0 ? roundToScale(*d, f.scale) : *d;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        QDate d;
        if (v.typeId() == QMetaType::QDate)
            d = v.toDate();
        else if (v.typeId() == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else if (const auto p = parseDate(v.toString()))
            d = *p;
        if (!d.isValid())
            throw fb::Error(QStringLiteral("„%1“ ei ole kuupäev (%2).").arg(v.toString(), f.displayLabel()));
        // A date column drops the time, and a timestamp column marked dateOnly keeps the type but
        // sets midnight: 14:30 becomes 0:00.
        if (f.type == FieldType::Date || f.settings.dateOnly)
            return f.type == FieldType::Date ? QVariant(d) : QVariant(QDateTime(d, QTime(0, 0)));
        // A plain date or typed text has no time of its own and gets midnight.
        return v.typeId() == QMetaType::QDateTime ? v : QVariant(QDateTime(d, QTime(0, 0)));
    }
    case FieldType::Text: {
        QString s = v.toString();
        if (f.settings.upperCase)
            s = s.toUpper();
        // Measured after the upper-casing, which can lengthen a text. A size of 0 sets no limit,
        // and calculated columns are never written, so they have none.
        if (!f.calculated && f.size > 0 && s.size() > f.size)
            throw fb::Error(QStringLiteral("„%1“ on liiga pikk: %2 märki, lubatud on kuni %3.")
                                .arg(f.displayLabel())
                                .arg(s.size())
                                .arg(f.size));
        return s;
    }
    default:
        return v;
    }
}

QVariant DataSet::storedValue(const QString& name) const
{
    // m_saved holds the row as it was before the change. For a new row there is nothing stored,
    // hence the invalid value outside Edit.
    if (m_state != DataSetState::Edit)
        return QVariant();
    return m_saved.values.at(size_t(field(name).index));
}

void DataSet::setValue(const QString& name, const QVariant& v)
{
    setValue(field(name).index, v);
}

void DataSet::setValue(int index, const QVariant& v)
{
    requireRow();
    const Field& f = m_fields.at(size_t(index));
    // Writing into a browsed row starts the edit by itself, which also refuses on read-only data.
    // A calculated column starts none, as it is not stored.
    if (!f.calculated && m_state == DataSetState::Browse)
        edit();
    QVariant value = coerce(f, v);
    // A column with an emptyValue never becomes empty through here: with emptyValue 0, clearing
    // the text stores 0.
    if (!value.isValid() && f.settings.emptyValue.isValid())
        value = coerce(f, f.settings.emptyValue);
    Record& r = currentRecord();
    r.values[size_t(index)] = value;
    if (!f.calculated) {
        m_modified = true;
        // Calculated columns may depend on the changed one, so they are worked out again at the
        // next read.
        r.calculated = false;
    }
    // The filter's index still lists the old value. The view itself is not rebuilt, so a row that
    // no longer fits the filter stays visible while it is being edited.
    if (index == m_indexedField)
        invalidateIndex();
    emit rowChanged(m_current);
    if (!f.calculated && validateField)
        validateField(*this, f);
    // The changed column may be the one the details are linked by; masterChanged() reads again
    // only if it is.
    if (!m_details.isEmpty())
        notifyDetails();
}

// --- Editing

void DataSet::requireActive() const
{
    if (!isActive())
        throw fb::UsageError(QStringLiteral("Andmestik on suletud: %1").arg(m_sql));
}

void DataSet::requireRow() const
{
    requireActive();
    if (m_current < 0 || m_current >= rowCount())
        throw fb::Error(QStringLiteral("Ühtegi rida ei ole valitud."));
}

void DataSet::setState(DataSetState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void DataSet::refuseChange(const QString& text) const
{
    // The reason given with setReadOnly() explains more than the general text and is preferred.
    throw fb::Error(m_readOnly && !m_readOnlyReason.isEmpty() ? m_readOnlyReason : text);
}

void DataSet::insert()
{
    requireActive();
    if (!insertAllowed())
        refuseChange(QStringLiteral("Ridade lisamine ei ole siin lubatud."));
    checkBrowseMode();
    checkDetailsBrowseMode();
    // The new row goes before the current one. An empty view may still hide filtered records, so
    // the new record then goes behind all of them.
    if (m_current < 0)
        insertAt(0, int(m_records.size()));
    else
        insertAt(m_current, recordAt(m_current));
}

void DataSet::append()
{
    requireActive();
    if (!insertAllowed())
        refuseChange(QStringLiteral("Ridade lisamine ei ole siin lubatud."));
    checkBrowseMode();
    checkDetailsBrowseMode();
    insertAt(rowCount(), int(m_records.size()));
}

void DataSet::insertAt(int row, int pos)
{
    Record r;
    r.inserted = true;
    r.values.resize(m_fields.size());
    m_records.insert(m_records.begin() + pos, std::move(r));
    // The records behind the new one have moved up. Inserting at 1 turns the view 0, 1, 2 into 0,
    // 2, 3, and the new position makes it 0, 1, 2, 3.
    for (int& v : m_view)
        if (v >= pos)
            ++v;
    m_view.insert(m_view.begin() + row, pos);
    invalidateIndex();
    m_modified = false;
    m_state = DataSetState::Insert; // announced once the row is filled
    emit rowInserted(row);
    m_current = row;
    m_eof = m_bof = false;
    emit currentRowChanged(row);

    // Generator first, then the default values, then the after-insert rule.
    try {
        if (m_masterDataSet) {
            const int d = fieldIndex(m_detailColumn);
            // These first values are put into the record directly, not through setValue(), so
            // m_modified stays false and a new row nobody touched can be dropped again.
            if (d >= 0)
                currentRecord().values[size_t(d)] = m_masterValue;
        }
        if (!m_generator.isEmpty()) {
            const int g = fieldIndex(m_generatorColumn);
            // No number is drawn when the column already has one, as when it is also the column
            // linked to the master.
            if (g >= 0 && !currentRecord().values[size_t(g)].isValid())
                currentRecord().values[size_t(g)] = nextGeneratorValue();
        }
        for (const Field& f : m_fields) {
            QVariant& v = currentRecord().values[size_t(f.index)];
            if (!f.calculated && f.settings.defaultValue.isValid() && !v.isValid())
                v = coerce(f, f.settings.defaultValue);
        }
        // Taken once the row is filled, before afterInsert. What that rule sets through setValue()
        // does count as a change.
        m_saved = currentRecord();
        emit stateChanged(DataSetState::Insert);
        emit rowChanged(m_current);
        notifyDetails();
        if (afterInsert)
            afterInsert(*this);
    } catch (...) {
        // A row that could not be filled is taken out again, so no half-made row stays in the
        // list.
        cancel();
        throw;
    }
}

// The generator moves on with every call and is not set back when the row is dropped, so gaps in
// the numbers are normal.
QVariant DataSet::nextGeneratorValue()
{
    fb::Transaction& tra = m_transaction.current();
    fb::Statement& st =
        writer().statement(tra, QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(m_generator));
    fb::Cursor c = st.open(tra);
    c.next();
    const QVariant v = c.value(0);
    c.close();
    m_transaction.autoCommit();
    return v;
}

void DataSet::edit()
{
    requireRow();
    if (m_readOnly)
        refuseChange(QStringLiteral("Neid andmeid ei saa siin muuta."));
    // In a row already being edited or new, a second call must not overwrite the copy that
    // cancel() goes back to.
    if (m_state != DataSetState::Browse)
        return;
    // This copy serves three ends: cancel() restores it, writeUpdate() finds the changed columns
    // against it, and its key finds the stored row even if the key itself was edited.
    m_saved = currentRecord();
    m_modified = false;
    setState(DataSetState::Edit);
}

namespace {
// One handler for the whole program; it is given the data set whose open editor should hand over
// its text.
std::function<bool(DataSet&)> g_pendingInput;
}

void DataSet::setPendingInputHandler(std::function<bool(DataSet&)> handler)
{
    g_pendingInput = std::move(handler);
}

void DataSet::writePendingInput()
{
    // False means that the input was refused, so the operation stops silently with Abort.
    if (g_pendingInput && !g_pendingInput(*this))
        throw Abort();
}

void DataSet::post()
{
    requireActive();
    // Text still in an editor must reach the record before the rules below look at it.
    if (isEditing())
        writePendingInput();
    switch (m_state) {
    case DataSetState::Browse:
    case DataSetState::Inactive:
        return;
    case DataSetState::Delete:
        // For a row marked by the two-step delete, posting is what carries the deletion out.
        deleteWithRules();
        return;
    case DataSetState::Edit:
    case DataSetState::Insert:
        break;
    }
    postNewMaster();
    if (beforePost)
        beforePost(*this);
    // Taken after beforePost, so values which that rule filled in are checked and written too.
    Record& r = currentRecord();
    bool changed = false;
    for (const Field& f : m_fields) {
        const QVariant& v = r.values[size_t(f.index)];
        // Blanks are no value either.
        const bool missing = !v.isValid() || (f.type == FieldType::Text && v.toString().trimmed().isEmpty());
        // Tested before this row is written, so after a refusal it stays in its state and can be
        // completed.
        if (!f.calculated && f.settings.required && missing)
            throw fb::Error(QStringLiteral("Väli „%1“ peab olema täidetud.").arg(f.displayLabel()));
    }
    {
        Session::BusyScope busy;
        // A new row is written even if nothing was set in it; an edited one is written only if
        // something was.
        if (m_state == DataSetState::Insert)
            translated([&] { writeInsert(r); });
        else if (m_modified)
            translated([&] { changed = !writeUpdate(r); });
        m_transaction.autoCommit();
    }
    // False from writeUpdate() means another writer got there first. This call always ends in an
    // exception, so the row is not treated as posted.
    if (changed)
        rereadChangedRow();
    Record& posted = currentRecord();
    const bool wasNew = posted.inserted;
    posted.inserted = false;
    posted.calculated = false;
    m_modified = false;
    setState(DataSetState::Browse);
    emit rowChanged(m_current);
    if (afterPost)
        afterPost(*this);
    // Reading again puts a new row where the query's order wants it. It is skipped while a detail
    // is being posted, which would lose its master, and afterPost may have closed the data set or
    // begun another change, hence the state is tested again.
    if (wasNew && m_sortNewRows && !m_postedForDetail && m_state == DataSetState::Browse && m_current >= 0
        && m_writer) {
        const Record& r = m_records[size_t(recordAt(m_current))];
        std::vector<QVariant> key;
        for (int k : m_writer->keyFields)
            key.push_back(r.values[size_t(k)]);
        if (!key.empty() || !r.dbKey.isEmpty()) {
            checkDetailsBrowseMode();
            refreshAt(key, r.dbKey, m_current);
        }
    }
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    // Called while the row still has the changed values and the old state.
    if (beforeCancel)
        beforeCancel(*this);
    const DataSetState was = m_state;
    // Set without its signal, which comes once the row is gone or restored, so listeners never see
    // Browse with the abandoned values.
    m_state = DataSetState::Browse;
    m_modified = false;
    if (was == DataSetState::Insert) {
        // A new row was never stored, so there is nothing to go back to and it leaves the list.
        removeCurrentRecord();
    } else {
        Record& r = currentRecord();
        r = m_saved;
        r.deleted = false;
        r.calculated = false;
        emit rowChanged(m_current);
    }
    emit stateChanged(DataSetState::Browse);
    // If the link column had been changed, the details go back to the rows of the restored value.
    notifyDetails();
}

void DataSet::deleteRow()
{
    requireRow();
    if (!deleteAllowed())
        refuseChange(QStringLiteral("Ridade kustutamine ei ole siin lubatud."));
    // A new row is not in the database yet, so deleting it is the same as giving it up; the delete
    // rules do not run.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    checkBrowseMode();
    checkDetailsBrowseMode();
    // The first step only marks the row and keeps a copy. post() then deletes it and cancel()
    // takes the mark off.
    if (m_twoStepDelete) {
        m_saved = currentRecord();
        currentRecord().deleted = true;
        setState(DataSetState::Delete);
        emit rowChanged(m_current);
        return;
    }
    deleteWithRules();
}

void DataSet::deleteWithRules()
{
    std::optional<UnitOfWork> work;
    // Makes what beforeDelete writes and the deletion itself one unit. Inside a unit already
    // running none is opened, so the outer one decides when to commit.
    if (m_deleteAsUnit && !m_transaction.inUnitOfWork())
        work.emplace(m_transaction);
    if (beforeDelete)
        beforeDelete(*this);
    deleteCurrent();
    if (work)
        work->commit();
    // Runs after the commit, so an error here no longer takes the deletion back.
    if (afterDelete)
        afterDelete(*this);
}

// Runs a write and replaces a database error with the translator's text. Without a translator or a
// text the original error goes on unchanged, and other exceptions pass straight through.
template <class F>
void DataSet::translated(F&& write)
{
    try {
        write();
    } catch (const fb::DatabaseError& e) {
        const QString text = m_errorTranslator ? m_errorTranslator(e) : QString();
        if (text.isEmpty())
            throw;
        throw fb::Error(text);
    }
}

void DataSet::deleteCurrent()
{
    {
        Session::BusyScope busy;
        const Record& r = currentRecord();
        if (!r.inserted)
            translated([&] { writeDelete(r); });
        m_transaction.autoCommit();
    }
    // Reached only when the database accepted the deletion; after an error the row and the state
    // are as before.
    m_state = DataSetState::Browse;
    m_modified = false;
    removeCurrentRecord();
    emit stateChanged(DataSetState::Browse);
    notifyDetails();
}

void DataSet::removeCurrentRecord()
{
    const int row = m_current;
    const int pos = recordAt(row);
    m_records.erase(m_records.begin() + pos);
    m_view.erase(m_view.begin() + row);
    // Positions behind the erased record move down. Removing row 1 from the view 2, 0, 1 takes out
    // record 0 and leaves 2, 1, which becomes 1, 0.
    for (int& v : m_view)
        if (v > pos)
            --v;
    invalidateIndex();
    emit rowRemoved(row);
    // The row that moved into the place becomes current, or the last one, or -1 when none is left.
    m_current = std::min(row, rowCount() - 1);
    m_eof = m_bof = m_view.empty();
    // Emitted directly because the number is often the same while the row behind it is another,
    // which setCurrent() would keep quiet about. The callers tell the details.
    emit currentRowChanged(m_current);
}

void DataSet::checkBrowseMode()
{
    // Text still in an editor may be what makes a new row worth keeping.
    if (isEditing())
        writePendingInput();
    // An untouched new row is dropped instead of being stored empty; anything else pending is
    // posted, and a refusal there stops the caller.
    if (m_state == DataSetState::Insert && !m_modified)
        cancel();
    else if (isEditing())
        post();
}

void DataSet::recalculate()
{
    if (m_current < 0 || m_current >= rowCount())
        return;
    // For calculations that depend on something outside the row, whose change setValue() cannot
    // notice.
    m_records[size_t(recordAt(m_current))].calculated = false;
    ensureCalculated(m_current);
    emit rowChanged(m_current);
}

// --- Master and details

void DataSet::checkDetailsBrowseMode()
{
    // Must run before the current row moves: a detail that learns of a new master value cancels
    // its pending row, so here it still gets the chance to be stored.
    for (const QPointer<DataSet>& d : m_details)
        if (d && d->isActive())
            d->checkBrowseMode();
}

void DataSet::notifyDetails()
{
    // Walks a copy, since rules run by a detail may open or close data sets and so change
    // m_details.
    const QList<QPointer<DataSet>> details = m_details;
    for (const QPointer<DataSet>& d : details)
        if (d && d->isActive())
            d->masterChanged();
}

// A row refers to its master's row: a master not stored yet is stored first, with its own rules
// (a refusal leaves this row unsaved), so that no row is ever stored without the row it belongs
// to. The master stays where it is in its list: moving it now would take this row's master away.
void DataSet::postNewMaster()
{
    DataSet* master = m_masterDataSet;
    if (!master || !master->isActive() || master->state() != DataSetState::Insert)
        return;
    // Tells the master's post() not to read its rows again. The guard below clears the flag even
    // when the master refuses by an exception.
    master->m_postedForDetail = true;
    struct Reset {
        DataSet* ds;
        ~Reset() { ds->m_postedForDetail = false; }
    } reset{master};
    master->post();
}

void DataSet::masterChanged()
{
    QVariant v;
    if (m_masterDataSet && m_masterDataSet->isActive() && m_masterDataSet->currentRow() >= 0) {
        const int mi = m_masterDataSet->fieldIndex(m_masterColumn);
        if (mi >= 0)
            v = m_masterDataSet->value(mi);
    }
    // Master rows with the same link value, or a change in another of its columns, cost no new
    // query and leave the detail's current row alone.
    if (sameValue(v, m_masterValue))
        return;
    // A pending row of the previous master could not be kept: it belongs to that master.
    if (isEditing())
        cancel();
    m_masterValue = v;
    {
        Session::BusyScope busy;
        fetch();
    }
    rebuildView();
    emit rowsReset();
    m_current = -2;
    setCurrent(m_view.empty() ? -1 : 0);
}

// --- Filter, search and order

void DataSet::setFilter(const QString& filter)
{
    // Not active during open(), where the filter is only read and the rows come later.
    if (isActive())
        checkBrowseMode();
    m_filterText = filter;
    // The filter is one comparison, split at the first "=": LIIK = 'A B' looks for the value A B
    // in LIIK. Without "=" or with an unknown column the field is -1 and rebuildView() filters
    // nothing.
    const qsizetype eq = filter.indexOf(u'=');
    m_filterField = eq < 0 ? -1 : fieldIndex(filter.left(eq).trimmed());
    QString value = eq < 0 ? QString() : filter.mid(eq + 1).trimmed();
    if (value.size() >= 2 && (value.front() == u'\'' || value.front() == u'"') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    if (m_filterField >= 0) {
        const Field& f = m_fields[size_t(m_filterField)];
        // The text is turned into a number or date so that its key is written like those of the
        // records. If it cannot be read as one, it is compared as text.
        QVariant typed = value;
        if (f.isNumeric()) {
            const auto d = parseNumber(value);
            typed = d ? QVariant(*d) : QVariant(value);
        } else if (f.type == FieldType::Date || f.type == FieldType::DateTime) {
            const auto d = parseDate(value);
            typed = d ? QVariant(*d) : QVariant(value);
        }
        m_filterKey = indexKey(f, typed);
    }
    if (isActive() && m_filtered) {
        rebuildView();
        emit rowsReset();
        m_current = -2;
        setCurrent(m_view.empty() ? -1 : 0);
    }
}

void DataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (isActive()) {
        checkBrowseMode();
        // The text may have been set before the fields existed, so its column and key are looked
        // up again.
        if (on)
            setFilter(m_filterText);
        rebuildView();
        emit rowsReset();
        m_current = -2;
        setCurrent(m_view.empty() ? -1 : 0);
    }
}

// Gives values that should count as equal the same text, for the filter, the search and locate().
QString DataSet::indexKey(const Field& f, const QVariant& v) const
{
    // The leading zero character keeps an empty value apart from a text that reads "null".
    if (!v.isValid() || v.isNull())
        return QStringLiteral("\u0000null");
    // Fifteen digits hide the rounding of doubles: 0.1 + 0.2 gives "0.3", and an integer 2 and a
    // number 2.0 both give "2".
    if (f.isNumeric() && v.canConvert<double>() && v.typeId() != QMetaType::QString)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    // The time is left out, so a search for a date finds every time of that day.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(Qt::ISODate);
    return f.settings.caseInsensitive ? v.toString().toCaseFolded() : v.toString();
}

void DataSet::setOrderColumn(const QString& name, bool descending)
{
    if (isActive())
        checkBrowseMode();
    m_orderColumn = name.toUpper();
    m_orderDescending = descending;
    if (!isActive())
        return;
    // Remembers the record, not the row: sorting moves rows but leaves m_records alone, so the
    // same record can be found again in the new order.
    const int keep = m_current >= 0 ? recordAt(m_current) : -1;
    rebuildView();
    emit rowsReset();
    const auto it = std::find(m_view.begin(), m_view.end(), keep);
    m_current = -2;
    setCurrent(it != m_view.end() ? int(it - m_view.begin()) : (m_view.empty() ? -1 : 0));
}

void DataSet::setSearchCriteria(const std::map<QString, QString>& criteria)
{
    if (isActive())
        checkBrowseMode();
    m_criteria.clear();
    // Blank texts set no condition, so an empty map or one of blanks shows all rows again.
    for (const auto& [name, text] : criteria)
        if (!text.trimmed().isEmpty())
            m_criteria[name.toUpper()] = text.trimmed();
    if (!isActive())
        return;
    rebuildView();
    emit rowsReset();
    m_current = -2;
    setCurrent(m_view.empty() ? -1 : 0);
}

// Works in three steps on record positions: the filter, then each search criterion, then the
// order. It neither announces anything nor corrects m_current; the callers do both.
void DataSet::rebuildView()
{
    std::vector<int> rows;
    if (m_filtered && m_filterField >= 0) {
        // The index lists the positions by key for one column, so going from one filter value to
        // another is a single lookup instead of a pass over all rows.
        if (m_indexedField != m_filterField) {
            m_filterIndex.clear();
            const Field& f = m_fields[size_t(m_filterField)];
            for (int i = 0; i < int(m_records.size()); ++i)
                m_filterIndex[indexKey(f, m_records[size_t(i)].values[size_t(m_filterField)])].push_back(i);
            m_indexedField = m_filterField;
        }
        // A value no record has leaves the list empty.
        const auto it = m_filterIndex.constFind(m_filterKey);
        if (it != m_filterIndex.constEnd())
            rows = *it;
    } else {
        rows.resize(m_records.size());
        std::iota(rows.begin(), rows.end(), 0);
    }

    // A row must meet all the criteria; one for a column not in the query is passed over.
    for (const auto& [name, text] : m_criteria) {
        const int fi = fieldIndex(name);
        if (fi < 0)
            continue;
        const Field& f = m_fields[size_t(fi)];
        std::function<bool(const QVariant&)> match;
        if (f.type == FieldType::Text) {
            QString pattern = text;
            // With a wildcard the whole text must fit the pattern, without one its beginning is
            // enough: "pii" finds "Piim", while finding it inside a word takes "*pii*". Case does
            // not matter in either.
            if (pattern.contains(u'*') || pattern.contains(u'%')) {
                pattern.replace(u'%', u'*');
                const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                            QRegularExpression::CaseInsensitiveOption);
                match = [re](const QVariant& v) { return re.match(v.toString()).hasMatch(); };
            } else {
                match = [pattern](const QVariant& v) { return v.toString().startsWith(pattern, Qt::CaseInsensitive); };
            }
        } else {
            QVariant typed = text;
            if (f.isNumeric()) {
                const auto d = parseNumber(text);
                typed = d ? QVariant(*d) : QVariant();
            } else if (f.type == FieldType::Date || f.type == FieldType::DateTime) {
                const auto d = parseDate(text);
                typed = d ? QVariant(*d) : QVariant();
            }
            // Text that is no number or date cannot match such a column, so nothing is found and
            // the other criteria need no look.
            if (!typed.isValid()) {
                rows.clear();
                break;
            }
            const QString key = indexKey(f, typed);
            match = [this, &f, key](const QVariant& v) { return indexKey(f, v) == key; };
        }
        std::erase_if(rows, [&](int r) { return !match(m_records[size_t(r)].values[size_t(fi)]); });
    }

    const int oi = m_orderColumn.isEmpty() ? -1 : fieldIndex(m_orderColumn);
    if (oi >= 0) {
        const Field& f = m_fields[size_t(oi)];
        const bool fold = f.type == FieldType::Text;
        auto less = [&](int a, int b) {
            const QVariant& va = m_records[size_t(a)].values[size_t(oi)];
            const QVariant& vb = m_records[size_t(b)].values[size_t(oi)];
            // Empty values come before all others, and two empty ones count as equal, which the
            // sort needs for a consistent order.
            if (!va.isValid() || !vb.isValid())
                return !va.isValid() && vb.isValid();
            if (fold)
                return QString::compare(va.toString(), vb.toString(), Qt::CaseInsensitive) < 0;
            return QVariant::compare(va, vb) == QPartialOrdering::Less;
        };
        // The arguments are swapped instead of the result being reversed, so rows with equal
        // values keep the query's order in both directions.
        if (m_orderDescending)
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return less(b, a); });
        else
            std::stable_sort(rows.begin(), rows.end(), less);
    }
    m_view = std::move(rows);
}

bool DataSet::locate(const QString& name, const QVariant& value)
{
    requireActive();
    const Field& f = field(name);
    // The value is first made to fit the column, so one that does not fit throws instead of merely
    // not being found.
    const QString key = indexKey(f, coerce(f, value));
    for (int row = 0; row < rowCount(); ++row) {
        if (indexKey(f, m_records[size_t(recordAt(row))].values[size_t(f.index)]) == key) {
            // When the row sought is already current, a change in progress is left open.
            if (row != m_current) {
                checkBrowseMode();
                checkDetailsBrowseMode();
                setCurrent(row);
            }
            return true;
        }
    }
    // The current row has not moved. Only visible rows were searched, so one hidden by the filter
    // or the search counts as not found.
    return false;
}

// --- Writing rows back

DataSet::Writer& DataSet::writer()
{
    // An insert can ask for a generator value through here, so the writer is made on demand along
    // with the select.
    if (!m_writer)
        prepareSelect();
    return *m_writer;
}

// Columns of joined tables, expressions and calculated columns do not belong to the row written
// and are left out of it.
static bool isTableField(const Field& f, const QString& table)
{
    return !f.calculated && !f.column.isEmpty() && f.table == table;
}

void DataSet::writeInsert(Record& r)
{
    m_transaction.noteWrite();
    Writer& w = writer();
    if (w.table.isEmpty())
        throw fb::UsageError(QStringLiteral("Päringul ei ole tabelit, kuhu kirjutada: %1").arg(m_sql));
    QStringList columns, marks, returning;
    std::vector<QVariant> values;
    std::vector<int> returned;
    for (const Field& f : m_fields) {
        if (!isTableField(f, w.table))
            continue;
        // Every column of the table is asked back, including those given no value.
        returning << f.column;
        returned.push_back(f.index);
        const QVariant& v = r.values[size_t(f.index)];
        // Empty columns are not named at all, so that the database's own defaults apply; naming
        // them with a null would override these.
        if (v.isValid()) {
            columns << f.column;
            marks << QStringLiteral("?");
            values.push_back(v);
        }
    }
    // Comes last, so its output index equals the number of columns returned.
    returning << QStringLiteral("rdb$db_key");
    // With only NIMI set in a table T of ID and NIMI this is "insert into T (NIMI) values (?)
    // returning ID, NIMI, rdb$db_key". With nothing set, an empty column list would be no valid
    // SQL.
    const QString sql = columns.isEmpty()
        ? QStringLiteral("insert into %1 default values returning %2").arg(w.table, returning.join(u", "))
        : QStringLiteral("insert into %1 (%2) values (%3) returning %4")
              .arg(w.table, columns.join(u", "), marks.join(u", "), returning.join(u", "));
    fb::Transaction& tra = m_transaction.current();
    fb::Statement& st = w.statement(tra, sql);
    for (size_t i = 0; i < values.size(); ++i)
        st.setParam(int(i), values[i]);
    st.execute(tra);
    // What the database made of the row (defaults, triggers) is what the row shows.
    for (size_t i = 0; i < returned.size(); ++i)
        r.values[size_t(returned[i])] = st.output(int(i));
    r.dbKey = st.output(int(returned.size())).toByteArray();
}

// Fills the marks of keyCondition() from number first onwards. Both walk keyFields in the same
// order and must stay in step.
void DataSet::bindKey(fb::Statement& st, int first, const Record& keyRecord)
{
    Writer& w = writer();
    if (w.keyFields.empty()) {
        st.setParam(first, keyRecord.dbKey);
        return;
    }
    for (size_t k = 0; k < w.keyFields.size(); ++k)
        st.setParam(first + int(k), keyRecord.values[size_t(w.keyFields[k])]);
}

QString DataSet::keyCondition()
{
    Writer& w = writer();
    // For two key columns ID and NR the result is "ID = ? and NR = ?".
    if (w.keyFields.empty())
        return QStringLiteral("rdb$db_key = ?");
    QStringList parts;
    for (int k : w.keyFields)
        parts << m_fields[size_t(k)].column + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" and "));
}

bool DataSet::writeUpdate(Record& r)
{
    m_transaction.noteWrite();
    Writer& w = writer();
    fb::Transaction& tra = m_transaction.current();
    if (!m_updateSql.isEmpty()) {
        fb::Statement& st = w.statement(tra, m_updateSql);
        for (const QString& name : st.paramNames()) {
            // In update SQL of the program's own, OLD_ID takes ID as it was before the change and
            // ID takes it as it is now.
            const bool old = name.startsWith(QLatin1String("OLD_"));
            const int fi = fieldIndex(old ? name.mid(4) : name);
            if (fi < 0)
                throw fb::UsageError(QStringLiteral("Veergu %1 ei ole päringus: %2").arg(name, m_sql));
            st.setParam(name, (old ? m_saved : r).values[size_t(fi)]);
        }
        st.execute(tra);
        // No row met the statement's condition. False leaves the explanation to changedElsewhere;
        // without that handler the general error is thrown here.
        if (st.rowsAffected() == 0) {
            if (changedElsewhere)
                return false;
            throw fb::Error(QStringLiteral("Rida on vahepeal muudetud või kustutatud. Värskendage andmeid."));
        }
        return true;
    }
    QStringList sets;
    std::vector<QVariant> values;
    for (const Field& f : m_fields) {
        if (!isTableField(f, w.table))
            continue;
        const QVariant& v = r.values[size_t(f.index)];
        // Unchanged columns are left out of the statement, so what another writer stored in them
        // meanwhile is not overwritten.
        if (sameValue(v, m_saved.values[size_t(f.index)]))
            continue;
        sets << f.column + QStringLiteral(" = ?");
        values.push_back(v);
    }
    // A value changed and then changed back needs no statement and counts as written.
    if (sets.isEmpty())
        return true;
    fb::Statement& st =
        w.statement(tra, QStringLiteral("update %1 set %2 where %3").arg(w.table, sets.join(u", "), keyCondition()));
    for (size_t i = 0; i < values.size(); ++i)
        st.setParam(int(i), values[i]);
    // The key marks follow those of the new values: with two changed columns the key starts at
    // mark 2. The saved record is used because the key may be among the changes.
    bindKey(st, int(values.size()), m_saved);
    st.execute(tra);
    if (st.rowsAffected() == 0)
        throw fb::Error(QStringLiteral("Rida on vahepeal muudetud või kustutatud. Värskendage andmeid."));
    return true;
}

// What is typed is not written over a row that another writer changed: the user sees the row as
// it now is and is told what was typed.
void DataSet::rereadChangedRow()
{
    // Copied before cancel() puts the saved values back, as this is all that remains of what was
    // typed.
    const std::vector<QVariant> typed = currentRecord().values;
    std::vector<QVariant> key;
    for (int k : writer().keyFields)
        key.push_back(m_saved.values[size_t(k)]);
    const QByteArray dbKey = m_saved.dbKey;
    cancel();
    checkDetailsBrowseMode();
    refreshAt(key, dbKey, m_current);
    // refreshAt() stays at the same row number when the key is gone, so the row now current may be
    // another one and its key is compared once more.
    bool found = m_current >= 0;
    if (found) {
        const Record& now = m_records[size_t(recordAt(m_current))];
        for (size_t k = 0; found && k < key.size(); ++k)
            found = sameValue(now.values[size_t(writer().keyFields[k])], key[k]);
        if (found && key.empty())
            found = now.dbKey == dbKey;
    }
    // The handler's text becomes the error shown. It is sure to be set, since writeUpdate()
    // returns false only then.
    throw fb::Error(changedElsewhere(*this, typed, found));
}

void DataSet::writeDelete(const Record& r)
{
    m_transaction.noteWrite();
    Writer& w = writer();
    fb::Transaction& tra = m_transaction.current();
    // The rows affected are not counted here, so a row that is already gone from the database is
    // no error.
    fb::Statement& st = w.statement(tra, QStringLiteral("delete from %1 where %2").arg(w.table, keyCondition()));
    bindKey(st, 0, r);
    st.execute(tra);
}

DataSource* DataSet::masterSource() const
{
    return m_master;
}

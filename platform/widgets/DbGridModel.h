#pragma once

#include "platform/dataset/DataSource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <utility>
#include <vector>

class QFontMetrics;

// The rows of a data source as a table: the visible columns in result order, calculated ones
// last, headed by their labels. Edits go to the dataset, which puts the row into editing.
//
// The dataset has already changed when it reports an inserted or removed row, while Qt wants the
// model's old shape between begin and end; the model therefore counts its rows itself and maps
// its row numbers past the pending change until the end is reported.
class DbGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DbGridModel(QObject* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    DataSet* dataSet() const;
    // A read-only model refuses every edit, whatever the dataset allows.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // These columns come first, in this order (a calculated one among them too); the rest follow.
    void setColumnOrder(const QStringList& columns);
    // True between the begin and the end of an inserted or removed row.
    bool isChanging() const { return m_pending.kind != Pending::None; }
    // True once after setData was refused (the user has been told why).
    bool takeRefusal() { return std::exchange(m_refused, false); }

    const Field* field(int column) const; // nullptr when there is no such column
    // The column of an index of a grid model; nullptr for any other model.
    static const Field* fieldAt(const QModelIndex& index);
    int fieldIndex(int column) const;     // index into DataSet::fields(), -1 when none
    int column(const QString& name) const; // -1 when the column is not shown
    bool isEditable(int column) const;
    // Pixels: the column's own width, else one that fits its label and typical content.
    int columnWidth(int column, const QFontMetrics& metrics) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct Pending {
        enum Kind { None, Insert, Remove } kind = None;
        int row = -1;
    };

    void reset();
    void buildColumns();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void onStateChanged();
    void onCurrentRowChanged(int row);
    void rowDecorationChanged(int row);
    int sourceRow(int row) const;
    QVariant background(int row, int column) const;
    QVariant rowIndicator(int row) const;
    QVariant storedValue(const QModelIndex& index, const QVariant& value, int role) const;

    QPointer<DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    std::vector<int> m_columns; // field indexes
    int m_rows = 0;
    int m_current = -1;
    Pending m_pending;
    bool m_readOnly = false;
    bool m_refused = false;
    QStringList m_order;
};

#pragma once

#include "platform/dataset/DataSource.h"

#include <QObject>
#include <QPointer>

struct Field;

// What a single data-aware control shares: one column of a data source's current row. It says
// when the control must show the value again and writes through the error guard.
class FieldLink : public QObject {
    Q_OBJECT

public:
    explicit FieldLink(QObject* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    DataSet* dataSet() const;
    void setColumn(const QString& column);
    const QString& column() const { return m_column; }

    const Field* field() const; // nullptr while inactive or for an unknown column
    bool hasRow() const;
    QVariant value() const;     // NULL without a row
    // Nothing to edit: no row, or the dataset or column is read-only.
    bool isReadOnly() const;
    // Puts a browsed row into editing; false when that was refused.
    bool startEdit();
    // Writes the current row's column; false when refused (the user has been told).
    bool setValue(const QVariant& value);
    bool setValue(const QString& column, const QVariant& value);

signals:
    // The row, its values, the dataset's state or the dataset itself changed.
    void changed();

private:
    QPointer<DataSource> m_source;
    QString m_column;
    QList<QMetaObject::Connection> m_connections;
};

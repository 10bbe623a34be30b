#pragma once

#include "platform/dataset/DataSet.h"

#include <QObject>
#include <QPointer>

// Binds one dataset to the controls that show it (and to detail datasets). Controls listen to
// the source, not to the dataset, so that a window can switch datasets or suspend the display
// while many rows change: a disabled source passes nothing on, and re-enabling it resets its
// controls once.
class DataSource : public QObject {
    Q_OBJECT

public:
    explicit DataSource(QObject* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

signals:
    void dataSetChanged();
    void stateChanged(DataSetState state);
    void currentRowChanged(int row);
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowsReset();

private:
    QPointer<DataSet> m_dataSet;
    bool m_enabled = true;
    QList<QMetaObject::Connection> m_connections;
};

/*
 * Relays one dataset's signals to whoever listens to the source. setDataSet replaces the
 * connections and makes listeners reload. setEnabled flips a flag that the relays read when a
 * signal arrives, so a pause leaves the connections in place.
 */
#include "platform/dataset/DataSource.h"

DataSource::DataSource(QObject* parent)
    : QObject(parent)
{
}

void DataSource::setDataSet(DataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        auto pass = [this](auto signal, auto relay) {
            m_connections << connect(m_dataSet, signal, this, [this, relay](auto... args) {
                if (m_enabled)
                    (this->*relay)(args...);
            });
        };
        pass(&DataSet::stateChanged, &DataSource::stateChanged);
        pass(&DataSet::currentRowChanged, &DataSource::currentRowChanged);
        pass(&DataSet::rowChanged, &DataSource::rowChanged);
        pass(&DataSet::rowInserted, &DataSource::rowInserted);
        pass(&DataSet::rowRemoved, &DataSource::rowRemoved);
        pass(&DataSet::rowsReset, &DataSource::rowsReset);
    }
    emit dataSetChanged();
    emit rowsReset();
}

void DataSource::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Signals dropped while disabled are not replayed. The reset comes first, then the present
    // state and current row bring listeners up to date.
    if (enabled) {
        emit rowsReset();
        if (m_dataSet) {
            emit stateChanged(m_dataSet->state());
            emit currentRowChanged(m_dataSet->currentRow());
        }
    }
}

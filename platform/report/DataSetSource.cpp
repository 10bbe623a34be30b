/*
 * Lets a report read datasets as rows. DataSetSource looks values up by row and column name, and
 * detailByParameter() returns a function that reloads the detail dataset for a given master row.
 * Both keep references, so the datasets must outlive them.
 */
#include "platform/report/DataSetSource.h"

#include "platform/dataset/DataSet.h"
#include "platform/report/ReportError.h"

#include <memory>

namespace report {

DataSetSource::DataSetSource(const DataSet& dataSet)
    : m_dataSet(dataSet)
{
}

int DataSetSource::rowCount() const
{
    return m_dataSet.isActive() ? m_dataSet.rowCount() : 0;
}

bool DataSetSource::hasColumn(const QString& name) const
{
    return m_dataSet.fieldIndex(name) >= 0;
}

QVariant DataSetSource::value(int row, const QString& name) const
{
    const int field = m_dataSet.fieldIndex(name);
    // rowCount() is 0 while the dataset is closed, so every row then reads as null.
    if (field < 0 || row < 0 || row >= rowCount())
        return {};
    return m_dataSet.value(row, field);
}

DetailRows detailByParameter(const DataSet& master, const QString& masterColumn, DataSet& detail,
                             const QString& parameter)
{
    auto lines = std::make_shared<DataSetSource>(detail);
    return [&master, masterColumn, &detail, parameter, lines](int masterRow) -> const RecordSource& {
        const int field = master.fieldIndex(masterColumn);
        if (field < 0)
            throw ReportError(QStringLiteral("Aruande andmetes ei ole veergu %1.").arg(masterColumn));
        // The parameter is set first because the reload below depends on it. The same source is
        // returned each time, so its rows last only until the next call.
        detail.setParam(parameter, master.value(masterRow, field));
        if (detail.isActive())
            detail.refresh();
        else
            detail.open();
        return *lines;
    };
}

} // namespace report

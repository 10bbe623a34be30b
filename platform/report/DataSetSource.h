#pragma once

#include "platform/report/RecordSource.h"

class DataSet;

namespace report {

// A dataset of the data module as report rows: the rows as the dataset shows them, read without
// moving its current row.
class DataSetSource : public RecordSource {
public:
    explicit DataSetSource(const DataSet& dataSet);

    int rowCount() const override;
    bool hasColumn(const QString& name) const override;
    QVariant value(int row, const QString& name) const override;

private:
    const DataSet& m_dataSet;
};

// A document's lines, read again for each master row with the detail's parameter set to the
// master row's column (IBOOstD's :id from IBOOst's ID). The master's current row stays.
DetailRows detailByParameter(const DataSet& master, const QString& masterColumn, DataSet& detail,
                             const QString& parameter);

} // namespace report

/*
 * Keeps rows in memory under upper-cased column names, so lookups match in any case.
 */
#include "platform/report/RecordSource.h"

#include "platform/report/ReportError.h"

namespace report {

MemoryRecordSource::MemoryRecordSource(const QStringList& columns, std::vector<QVariantList> rows)
{
    for (const QString& c : columns)
        m_columns << c.toUpper();
    for (const QVariantList& r : rows)
        addRow(r);
}

void MemoryRecordSource::addRow(const QVariantList& values)
{
    // Every stored row is as long as m_columns, so value() checks only the row number and the
    // column's name before indexing.
    if (values.size() != m_columns.size())
        throw ReportError(QStringLiteral("Real on %1 väärtust, veerge on %2.").arg(values.size()).arg(m_columns.size()));
    m_rows.push_back(values);
}

QVariant MemoryRecordSource::value(int row, const QString& name) const
{
    const qsizetype column = m_columns.indexOf(name.toUpper());
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    return m_rows[size_t(row)][column];
}

} // namespace report

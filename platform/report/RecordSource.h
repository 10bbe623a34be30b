#pragma once

#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace report {

// The rows a report prints, as the engine sees them: no database behind it. Column names are
// case-insensitive; NULL is an invalid QVariant.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual int rowCount() const = 0;
    virtual bool hasColumn(const QString& name) const = 0;
    virtual QVariant value(int row, const QString& name) const = 0;
};

// The rows that belong to one row of the main source (a document's lines). The reference must
// stay valid until the engine asks for the next master row.
using DetailRows = std::function<const RecordSource&(int masterRow)>;

// Rows held in memory: for tests, and for reports computed by the program itself.
class MemoryRecordSource : public RecordSource {
public:
    explicit MemoryRecordSource(const QStringList& columns, std::vector<QVariantList> rows = {});

    void addRow(const QVariantList& values);

    int rowCount() const override { return int(m_rows.size()); }
    bool hasColumn(const QString& name) const override { return m_columns.contains(name.toUpper()); }
    QVariant value(int row, const QString& name) const override;

private:
    QStringList m_columns; // upper case
    std::vector<QVariantList> m_rows;
};

} // namespace report

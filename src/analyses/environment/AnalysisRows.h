#pragma once

#include "analyses/environment/EnvironmentTable.h"

#include <memory>

namespace tessivar {

// What the table analyses read of an environment table under one reading: per row (index 0
// is the table's first line) its field count, its date in whole seconds since the epoch
// and its value, from the table's cached columns. Holds both alive; cheap to copy. Any
// thread.
class AnalysisRows {
public:
    AnalysisRows(EnvironmentTablePtr table, const TableReading &reading)
        : m_table(std::move(table)), m_columns(m_table->columns(reading))
    {
    }

    const EnvironmentTable &table() const { return *m_table; }
    qsizetype size() const { return m_table->rowCount(); }
    bool hasRow(qsizetype row) const { return row >= 0 && row < size(); }
    int fields(qsizetype row) const { return int(m_table->fieldCount(row)); }
    // Whether the row holds field `column`; rows without it end or skip the scans.
    bool reaches(qsizetype row, qsizetype column) const
    {
        return column >= 0 && m_table->hasField(row, column);
    }
    bool hasTime(qsizetype row) const { return hasRow(row) && m_columns->hasTime(row); }
    qint64 secs(qsizetype row) const
    {
        const qint64 ms = m_columns->msecsAt(row);
        return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    }
    // 0 when the field is missing or no number.
    float value(qsizetype row) const { return m_columns->values[size_t(row)]; }
    bool numeric(qsizetype row) const { return m_columns->hasValue[size_t(row)] != 0; }

private:
    EnvironmentTablePtr m_table;
    std::shared_ptr<const TableColumns> m_columns;
};

} // namespace tessivar

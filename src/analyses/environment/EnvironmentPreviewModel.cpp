/*
 * Table model that shows a shared environment table starting below its header row. setTable swaps
 * the table, header row and titles inside one model reset, so views refetch everything. Cells are
 * views into the table's text, turned into strings on demand, and columns follow the titles given
 * rather than each row's field count.
 */
#include "analyses/environment/EnvironmentPreviewModel.h"

namespace tessivar {

void EnvironmentPreviewModel::setTable(std::shared_ptr<const EnvironmentTable> table,
                                       qsizetype headerRow, const QStringList &titles)
{
    // The reset wraps all three members so views never see a table paired with an old header row.
    beginResetModel();
    m_table = std::move(table);
    m_headerRow = headerRow;
    m_titles = titles;
    endResetModel();
}

int EnvironmentPreviewModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_table || m_headerRow < 0)
        return 0;
    // Clamped at 0 so a header row at or past the last line gives no rows rather than a negative
    // count.
    return int(std::max<qsizetype>(0, m_table->rowCount() - m_headerRow - 1));
}

int EnvironmentPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant EnvironmentPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_table)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Data row 0 is the line after the header; a missing field comes back empty from field().
    return m_table->field(m_headerRow + 1 + index.row(), index.column()).toString();
}

QVariant EnvironmentPreviewModel::headerData(int section, Qt::Orientation orientation,
                                             int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_titles.size() ? QVariant(m_titles[section]) : QVariant();
    // Vertical headers number the data rows from 1, counting from below the header row rather than
    // from the file's first line.
    return section + 1;
}

} // namespace tessivar

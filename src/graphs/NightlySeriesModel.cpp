/*
 * Shows a NightlySeries table to a view in three columns (visibility, exclusion, name), one row
 * per series with "All" first, and applies user toggles through toggle. setTable replaces the
 * whole table under a model reset; toggle edits it in place and signals the rows it changed.
 */
#include "graphs/NightlySeriesModel.h"

#include "graphs/SeriesMarkers.h"

#include <QColor>

namespace tessivar {

NightlySeriesModel::NightlySeriesModel(QObject *parent) : QAbstractTableModel(parent) {}

void NightlySeriesModel::setTable(NightlySeries table)
{
    beginResetModel();
    m_table = std::move(table);
    // The flag stays false until a visibility toggle after this table.
    m_memoryDiscarded = false;
    endResetModel();
}

bool NightlySeriesModel::toggle(int row, int column)
{
    // Row 0, "All", cannot be toggled.
    if (row <= 0 || row >= m_table.series.size())
        return false;
    SpeciesElement &series = m_table.series[row];
    if (column == VisibleColumn) {
        series.isHidden = !series.isHidden;
        // visibleSpecies moves by one per toggle, and m_memoryDiscarded stays set until the next
        // setTable.
        m_table.visibleSpecies += series.isHidden ? -1 : 1;
        m_memoryDiscarded = true;
    } else if (column == ExcludedColumn) {
        NightlyActivityData::setExcluded(m_table, row, !series.isExcluded);
        // Excluding changes the totals of "All", so row 0 is signalled as well as the toggled row.
        Q_EMIT dataChanged(index(0, 0), index(0, columnCount() - 1));
    } else {
        return false;
    }
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

int NightlySeriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.series.size());
}

int NightlySeriesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant NightlySeriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_table.series.size())
        return {};
    const SpeciesElement &series = m_table.series.at(index.row());
    const bool all = index.row() == 0;
    switch (index.column()) {
    case VisibleColumn:
        // Row 0 shows only its name, without markers.
        if (role == Qt::DecorationRole && !all)
            return SeriesMarkers::visibleMarker(QVariant::fromValue(series));
        break;
    case ExcludedColumn:
        if (role == Qt::DecorationRole && !all)
            return SeriesMarkers::excludedMarker(series.isExcluded);
        break;
    case NameColumn:
        if (role == Qt::DisplayRole)
            return series.name;
        break;
    }
    return {};
}

QVariant NightlySeriesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case VisibleColumn:
        return tr("Show");
    case ExcludedColumn:
        return tr("Exclude");
    default:
        return tr("Series");
    }
}

} // namespace tessivar

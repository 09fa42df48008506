/*
 * Orders and filters the location table by asking the source model for SortRole values. lessThan()
 * takes its column sequence from m_sorting and compares one column after another through
 * compareColumn(), falling back to source row order. filterAcceptsRow() tests the trimmed search
 * text against six text columns.
 */
#include "locations/LocationSortProxy.h"

#include "locations/LocationListModel.h"

#include <QCollator>

namespace tessivar {

LocationSortProxy::LocationSortProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Dynamic sorting re-sorts when the source changes; sort(0) switches sorting on, while
    // lessThan() ignores the column it is given and follows m_sorting.
    setDynamicSortFilter(true);
    sort(0);
}

void LocationSortProxy::setSorting(int index)
{
    if (index < ByName || index > BySessionCount || index == m_sorting)
        return;
    m_sorting = index;
    // The proxy's sort column does not change, so invalidate() is what forces the re-sort under
    // the new criterion.
    invalidate();
    sort(0);
}

void LocationSortProxy::setSearchText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_searchText)
        return;
    // filterChanged fires only when filtering switches on or off, not for every new search text.
    const bool was = isFiltered();
    m_searchText = trimmed;
    invalidateFilter();
    if (was != isFiltered())
        emit filterChanged(isFiltered());
}

QColor LocationSortProxy::backgroundTint(bool filtered)
{
    return filtered ? QColor::fromRgbF(0.859f, 0.694f, 0.694f, 1.0f)
                    : QColor::fromRgbF(0.792f, 0.82f, 0.859f, 1.0f);
}

int LocationSortProxy::compareColumn(int column, int leftRow, int rightRow) const
{
    const QAbstractItemModel *source = sourceModel();
    const QVariant a = source->index(leftRow, column).data(LocationListModel::SortRole);
    const QVariant b = source->index(rightRow, column).data(LocationListModel::SortRole);
    // Session counts compare as integers, every other column as collated text.
    if (column == LocationListModel::SessionCount)
        return a.toInt() < b.toInt() ? -1 : (a.toInt() > b.toInt() ? 1 : 0);
    // Absent sorts first, as elsewhere in the lists.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // One collator per thread, built once and reused for every comparison.
    static thread_local QCollator collator;
    return collator.compare(a.toString(), b.toString());
}

bool LocationSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    QList<int> columns;
    switch (m_sorting) {
    case ByCity: columns = {LocationListModel::City, LocationListModel::LocationName}; break;
    case BySessionCount: columns = {LocationListModel::SessionCount}; break;
    default: columns = {LocationListModel::LocationName, LocationListModel::City}; break;
    }
    for (int column : columns)
        if (const int c = compareColumn(column, left.row(), right.row()); c != 0)
            return c < 0;
    // Equal keys fall back to source row order, so ties keep a fixed order.
    return left.row() < right.row();
}

bool LocationSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_searchText.isEmpty())
        return true;
    static const int columns[] = {LocationListModel::LocationName, LocationListModel::City,
                                  LocationListModel::Region,       LocationListModel::GeoRange,
                                  LocationListModel::Country,      LocationListModel::Comment};
    for (int column : columns) {
        // SortRole gives the stored text of these columns, the same as their display text.
        const QString text = sourceModel()->index(sourceRow, column, sourceParent)
                                 .data(LocationListModel::SortRole)
                                 .toString();
        if (text.contains(m_searchText, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace tessivar

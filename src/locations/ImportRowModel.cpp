/*
 * Shows the rows of one location-file reading as a table. The first column holds each row's import
 * tick and the other columns show single fields of the row. Every change to the ticks, whether by
 * `setRows`, `toggleSelection` or `setData`, is followed by `ticksChanged`, so listeners can
 * recount with `tickedCount`.
 */
#include "locations/ImportRowModel.h"

#include <algorithm>

namespace tessivar {

namespace {

// Indexed by Column: entry 0 is never read because the Import column is answered before the
// lookup, and the others are the row field keys shown in those columns.
const char *const keys[] = {nullptr, "name", "lat", "lon", "city", "country"};

} // namespace

ImportRowModel::ImportRowModel(QObject *parent) : QAbstractTableModel(parent) {}

void ImportRowModel::setRows(const LocationImport::ImportRows &rows)
{
    beginResetModel();
    m_rows = rows.rows;
    m_skipped = rows.skipped;
    endResetModel();
    // Emitted after the reset so a recount sees the new rows; the skipped count is replaced
    // together with them.
    emit ticksChanged();
}

void ImportRowModel::clear()
{
    // An empty reading: no rows and a skipped count of 0.
    setRows({});
}

int ImportRowModel::tickedCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [](const LocationImport::ImportRow &row) { return row.import; }));
}

void ImportRowModel::toggleSelection()
{
    LocationImport::toggleSelection(m_rows);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, Import), index(rowCount() - 1, Import), {Qt::CheckStateRole});
    emit ticksChanged();
}

int ImportRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ImportRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportRowModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end are refused even for an index that claims validity.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const LocationImport::ImportRow &row = m_rows.at(index.row());
    if (index.column() == Import)
        return role == Qt::CheckStateRole ? QVariant(row.import ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    return row.value(QString::fromLatin1(keys[index.column()]));
}

QVariant ImportRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Import: return tr("Import");
    case Name: return tr("Name");
    case Latitude: return tr("Latitude");
    case Longitude: return tr("Longitude");
    case City: return tr("Town");
    case Country: return tr("Country");
    default: return {};
    }
}

Qt::ItemFlags ImportRowModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Import)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ImportRowModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != Import || role != Qt::CheckStateRole
        || index.row() >= m_rows.size())
        return false;
    // Any check state other than Qt::Checked, partially checked included, clears the tick.
    m_rows[index.row()].import = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit ticksChanged();
    return true;
}

} // namespace tessivar

/*
 * Shows a parsed GPS file as a Qt tree model whose index internal pointers are the GeoObject nodes
 * themselves. index() hands out a child of the node behind the parent index, and parent() climbs
 * through the node's container. A null node stands for the top-level list. Views read names, times
 * and coordinates as text, and selections are turned back into nodes through usablePoints.
 * setContents replaces the whole tree inside a model reset.
 */
#include "locations/geodata/GeoTreeModel.h"


#include <algorithm>

namespace tessivar {

GeoTreeModel::GeoTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

void GeoTreeModel::setContents(GpxContents contents)
{
    // The reset begins before the old tree is released, so no view keeps an index whose pointer
    // names a destroyed node.
    beginResetModel();
    m_contents = std::move(contents);
    GeoObject::sortByTime(m_contents.gpsPoints);
    endResetModel();
}

const std::vector<std::unique_ptr<GeoObject>> &GeoTreeModel::level(
    const GeoObject *container) const
{
    return container ? container->children() : m_contents.gpsPoints;
}

const GeoObject *GeoTreeModel::node(const QModelIndex &index) const
{
    // Indexes of another model carry pointers this model does not own, so they map to null, as the
    // root does.
    return index.isValid() && index.model() == this
        ? static_cast<const GeoObject *>(index.internalPointer())
        : nullptr;
}

QModelIndex GeoTreeModel::indexOf(const GeoObject *node, int column) const
{
    // A null node, such as the container of a top-level node, gives the invalid root index.
    return node ? createIndex(int(node->row()), column, const_cast<GeoObject *>(node))
                : QModelIndex();
}

std::vector<const GeoObject *> GeoTreeModel::usablePoints(const QModelIndexList &indexes) const
{
    std::vector<const GeoObject *> points;
    points.reserve(std::size_t(indexes.size()));
    for (const QModelIndex &index : indexes)
        if (const GeoObject *point = node(index); point && point->isUsable())
            points.push_back(point);
    // Sorting by outline position gives the tree's order, whatever order the selection came in.
    std::sort(points.begin(), points.end(), [](const GeoObject *a, const GeoObject *b) {
        return a->outlineOrder < b->outlineOrder;
    });
    // A row selected in several columns comes once.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

QModelIndex GeoTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const auto &nodes = level(node(parent));
    if (row < 0 || column < 0 || column >= ColumnCount || std::size_t(row) >= nodes.size())
        return {};
    return createIndex(row, column, nodes[std::size_t(row)].get());
}

QModelIndex GeoTreeModel::parent(const QModelIndex &child) const
{
    const GeoObject *n = node(child);
    return n ? indexOf(n->container()) : QModelIndex();
}

int GeoTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as Qt's tree views expect; a parent in another column reports
    // none.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(level(node(parent)).size());
}

int GeoTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant GeoTreeModel::data(const QModelIndex &index, int role) const
{
    const GeoObject *n = node(index);
    if (!n)
        return {};
    // Containers give an empty variant here, so only points and waypoints get a position icon.
    if (role == PositionRole)
        return n->isLeaf() ? QVariant(n->latitude) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Name:
        // A container shows its child count, e.g. a track named "Morning" with 12 segments reads
        // "Morning (12)"; %n lets translations choose the plural form.
        return n->isLeaf() ? n->name()
                           : tr("%1 (%n)", nullptr, int(n->children().size())).arg(n->name());
    case Time:
        // A timeMs of 0 means the node has no time, so the cell stays empty.
        return n->timeMs ? n->time().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         : QString();
    case Latitude:
        return n->isLeaf() ? QString::number(n->latitude, 'f', 6) : QString();
    case Longitude:
        return n->isLeaf() ? QString::number(n->longitude, 'f', 6) : QString();
    case Elevation:
        // Without elevations in the file, the column stays empty for every node.
        return n->isLeaf() && m_contents.hasElevation ? QString::number(n->elevation)
                                                      : QString();
    default:
        return {};
    }
}

QVariant GeoTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return tr("Name");
    case Time:
        return tr("Time");
    case Latitude:
        return tr("Latitude");
    case Longitude:
        return tr("Longitude");
    case Elevation:
        return tr("Elevation (m)");
    default:
        return {};
    }
}

Qt::ItemFlags GeoTreeModel::flags(const QModelIndex &index) const
{
    const GeoObject *n = node(index);
    if (!n)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    // Only usable nodes can be selected, which keeps the others out of the selections that
    // usablePoints reads.
    if (n->isUsable())
        flags |= Qt::ItemIsSelectable;
    if (n->isLeaf())
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

} // namespace tessivar

#include "base/OutlineTree.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QVariant>

namespace tessivar {

OutlineTree::OutlineTree(const QAbstractItemModel *model, ObjectOf objectOf)
    : m_model(model), m_objectOf(std::move(objectOf))
{
}

OutlineTree OutlineTree::withObjectRole(const QAbstractItemModel *model, int role)
{
    return OutlineTree(model, [role](const QModelIndex &item) {
        return item.isValid() ? item.data(role).value<QObject *>() : nullptr;
    });
}

std::optional<QModelIndex> OutlineTree::nodeAtArrangedIndexPath(const IndexPath &path) const
{
    QModelIndex node;
    if (!m_model)
        return path.isEmpty() ? std::optional<QModelIndex>(node) : std::nullopt;
    for (int row : path.indexes()) {
        if (row < 0 || row >= m_model->rowCount(node))
            return std::nullopt;
        node = m_model->index(row, 0, node);
    }
    return node;
}

QModelIndex OutlineTree::outlineItemForArrangedIndexPath(const IndexPath &path) const
{
    return nodeAtArrangedIndexPath(path).value_or(QModelIndex());
}

QList<QModelIndex> OutlineTree::outlineItemsForArrangedIndexPaths(
    const QList<IndexPath> &paths) const
{
    QList<QModelIndex> items;
    for (const IndexPath &path : paths)
        items.append(outlineItemForArrangedIndexPath(path));
    return items;
}

IndexPath OutlineTree::arrangedIndexPathForOutlineItem(const QModelIndex &item)
{
    QList<int> rows;
    for (QModelIndex node = item; node.isValid(); node = node.parent())
        rows.prepend(node.row());
    return IndexPath(std::move(rows));
}

QObject *OutlineTree::objectForOutlineItem(const QModelIndex &item) const
{
    return item.isValid() && m_objectOf ? m_objectOf(item) : nullptr;
}

QList<QObject *> OutlineTree::objectsForOutlineItems(const QList<QModelIndex> &items) const
{
    QList<QObject *> objects;
    for (const QModelIndex &item : items)
        objects.append(objectForOutlineItem(item));
    return objects;
}

QObject *OutlineTree::objectAtArrangedIndexPath(const IndexPath &path) const
{
    return objectForOutlineItem(outlineItemForArrangedIndexPath(path));
}

std::optional<QList<QObject *>> OutlineTree::siblingsAtArrangedIndexPath(
    const IndexPath &path) const
{
    const std::optional<QModelIndex> node = nodeAtArrangedIndexPath(path);
    if (!node || !node->isValid())
        return std::nullopt;
    const QModelIndex parent = node->parent();
    QList<QObject *> objects;
    for (int row = 0; row < m_model->rowCount(parent); ++row)
        objects.append(objectForOutlineItem(m_model->index(row, 0, parent)));
    return objects;
}

std::optional<IndexPath> OutlineTree::arrangedIndexPathForObject(
    const QObject *object, const QModelIndex &node,
    const std::optional<IndexPath> &nodePath) const
{
    if (!m_model)
        return std::nullopt;
    for (int row = 0; row < m_model->rowCount(node); ++row) {
        const QModelIndex child = m_model->index(row, 0, node);
        const IndexPath childPath = nodePath ? nodePath->indexPathByAddingIndex(row)
                                             : IndexPath{row};
        if (objectForOutlineItem(child) == object)
            return childPath;
        if (auto found = arrangedIndexPathForObject(object, child, childPath))
            return found;
    }
    return std::nullopt;
}

std::optional<IndexPath> OutlineTree::arrangedIndexPathForObject(
    const QObject *object, const std::optional<IndexPath> &start) const
{
    const IndexPath startPath = start.value_or(IndexPath());
    const std::optional<QModelIndex> node = nodeAtArrangedIndexPath(startPath);
    if (!node)
        return std::nullopt;
    return arrangedIndexPathForObject(object, *node, start);
}

QModelIndex OutlineTree::outlineItemForObject(const QObject *object) const
{
    const std::optional<IndexPath> path = arrangedIndexPathForObject(object);
    return path ? outlineItemForArrangedIndexPath(*path) : QModelIndex();
}

QList<QModelIndex> OutlineTree::outlineItemsForObjects(const QList<QObject *> &objects) const
{
    QList<QModelIndex> items;
    for (const QObject *object : objects)
        items.append(outlineItemForObject(object));
    return items;
}

std::optional<QList<IndexPath>> OutlineTree::siblingIndexPaths(const QModelIndex &item) const
{
    if (!item.isValid() || !m_model)
        return std::nullopt;
    const QModelIndex parent = item.parent();
    const IndexPath parentPath = arrangedIndexPathForOutlineItem(parent);
    QList<IndexPath> paths;
    for (int row = 0; row < m_model->rowCount(parent); ++row)
        paths.append(parentPath.indexPathByAddingIndex(row));
    return paths;
}

QList<QModelIndex> OutlineTree::childrenByDepthFirstSearch(const QModelIndex &node) const
{
    QList<QModelIndex> items;
    if (!m_model)
        return items;
    for (int row = 0; row < m_model->rowCount(node); ++row) {
        const QModelIndex child = m_model->index(row, 0, node);
        items.append(child);
        items.append(childrenByDepthFirstSearch(child));
    }
    return items;
}

QList<QModelIndex> OutlineTree::childOutlineItemsByDepthFirstSearchUnderItem(
    const QModelIndex &item) const
{
    return childrenByDepthFirstSearch(item);
}

QList<QObject *> OutlineTree::childObjectsByDepthFirstSearchStartingAt(
    const std::optional<IndexPath> &start) const
{
    const std::optional<QModelIndex> node = nodeAtArrangedIndexPath(start.value_or(IndexPath()));
    if (!node)
        return {};
    return objectsForOutlineItems(childrenByDepthFirstSearch(*node));
}

} // namespace tessivar

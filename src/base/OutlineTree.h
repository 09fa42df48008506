#pragma once

#include "base/IndexPath.h"

#include <QList>
#include <QModelIndex>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QObject;

namespace tessivar {

// Translates between the records a tree model shows, its items (outline items, the
// model's indexes; the invalid index is the invisible root) and index paths. Each item
// represents one object, found through `objectOf`; objects are compared by identity.
// Walks the model on every call, nothing is cached. Holds the model without owning it;
// call it on the model's thread.
class OutlineTree {
public:
    using ObjectOf = std::function<QObject *(const QModelIndex &item)>;

    OutlineTree(const QAbstractItemModel *model, ObjectOf objectOf);
    // Objects read from `role` of each item as a QObject pointer.
    static OutlineTree withObjectRole(const QAbstractItemModel *model, int role);

    const QAbstractItemModel *model() const { return m_model; }

    // The invisible root: the parent of the item at path 0.
    QModelIndex arrangedRoot() const { return {}; }

    // The item at a path; none for a path outside the tree (the empty path: the root).
    std::optional<QModelIndex> nodeAtArrangedIndexPath(const IndexPath &path) const;
    // The item at a path; invalid for the root and for a path outside the tree.
    QModelIndex outlineItemForArrangedIndexPath(const IndexPath &path) const;
    QList<QModelIndex> outlineItemsForArrangedIndexPaths(const QList<IndexPath> &paths) const;
    static IndexPath arrangedIndexPathForOutlineItem(const QModelIndex &item);

    QObject *objectForOutlineItem(const QModelIndex &item) const;
    QList<QObject *> objectsForOutlineItems(const QList<QModelIndex> &items) const;
    // Null for the root and for a path outside the tree.
    QObject *objectAtArrangedIndexPath(const IndexPath &path) const;
    // The objects of the item at the path and of its siblings, in order; none for the
    // root and for a path outside the tree.
    std::optional<QList<QObject *>> siblingsAtArrangedIndexPath(const IndexPath &path) const;

    // Depth-first search below `node` (children in order, each child's own subtree before
    // the next child). A child's path is `nodePath` plus its row, or just its row when
    // no path is given. The first item representing `object` answers.
    std::optional<IndexPath> arrangedIndexPathForObject(
        const QObject *object, const QModelIndex &node,
        const std::optional<IndexPath> &nodePath) const;
    // The same from the item at `start` (none: from the root); none when `start` lies
    // outside the tree.
    std::optional<IndexPath> arrangedIndexPathForObject(
        const QObject *object, const std::optional<IndexPath> &start = std::nullopt) const;
    // The item showing `object`, found from the root; invalid when it is not shown.
    QModelIndex outlineItemForObject(const QObject *object) const;
    QList<QModelIndex> outlineItemsForObjects(const QList<QObject *> &objects) const;

    // Paths of every child of the item's parent, the item's own included; none for the
    // root (it has no parent).
    std::optional<QList<IndexPath>> siblingIndexPaths(const QModelIndex &item) const;
    // Every item below `node`, in pre-order.
    QList<QModelIndex> childrenByDepthFirstSearch(const QModelIndex &node) const;
    QList<QModelIndex> childOutlineItemsByDepthFirstSearchUnderItem(
        const QModelIndex &item) const;
    // The objects of every item below the item at `start` (none: the root), in pre-order;
    // empty when `start` lies outside the tree.
    QList<QObject *> childObjectsByDepthFirstSearchStartingAt(
        const std::optional<IndexPath> &start = std::nullopt) const;

private:
    const QAbstractItemModel *m_model;
    ObjectOf m_objectOf;
};

} // namespace tessivar

/*
 * Breadth-first walks over column 0 of a tree model: save collects the URIs of expanded nodes,
 * find returns the first node with a given URI.
 */
#include "browser/TaxonExpansion.h"

#include <QAbstractItemModel>

#include <deque>

namespace tessivar::TaxonExpansion {

QStringList save(const QAbstractItemModel &model,
                 const std::function<bool(const QModelIndex &)> &isExpanded, const UriOf &uriOf)
{
    QStringList uris;
    std::deque<QModelIndex> queue{QModelIndex()};
    while (!queue.empty()) {
        const QModelIndex parent = queue.front();
        queue.pop_front();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            // Children of a collapsed node are never visited, so a node expanded under a collapsed
            // parent is not saved.
            if (!isExpanded(index))
                continue;
            const QString uri = uriOf(index);
            // A node with no URI is not listed, but its expanded children still are.
            if (!uri.isEmpty())
                uris.append(uri);
            queue.push_back(index);
        }
    }
    return uris;
}

QModelIndex find(const QAbstractItemModel &model, const QString &uri, const UriOf &uriOf)
{
    std::deque<QModelIndex> queue;
    for (int row = 0; row < model.rowCount(); ++row)
        queue.push_back(model.index(row, 0));
    while (!queue.empty()) {
        const QModelIndex index = queue.front();
        queue.pop_front();
        // The first match in breadth-first order wins, so among duplicate URIs the shallowest one
        // is returned.
        if (uriOf(index) == uri)
            return index;
        for (int row = 0; row < model.rowCount(index); ++row)
            queue.push_back(model.index(row, 0, index));
    }
    return {};
}

} // namespace tessivar::TaxonExpansion

#pragma once

#include <QModelIndex>
#include <QStringList>

#include <functional>

class QAbstractItemModel;

namespace tessivar {

// Which nodes of the call browser's species list are expanded, kept as the URIs of their
// taxa so that they survive a reload and a new session. Works on any tree model whose
// items answer their taxon's URI through `uriOf`. GUI thread.
namespace TaxonExpansion {

using UriOf = std::function<QString(const QModelIndex &index)>;

// The URIs of the expanded nodes, walking the tree from the top.
QStringList save(const QAbstractItemModel &model, const std::function<bool(const QModelIndex &)>
                                                      &isExpanded,
                 const UriOf &uriOf);

// The node whose URI is `uri`: the rows at the top first, then their children in turn
// (breadth first); invalid when none matches.
QModelIndex find(const QAbstractItemModel &model, const QString &uri, const UriOf &uriOf);

} // namespace TaxonExpansion
} // namespace tessivar

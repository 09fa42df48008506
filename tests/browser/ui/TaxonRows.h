#pragma once

// Finding a taxon's row in the species outlines of the browser's windows.

#include "browser/TaxonExpansion.h"
#include "taxa/TaxonTreeModel.h"

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QString>

namespace tessivar::test {

// The row of the taxon with `abbrev` in a taxon outline's model, searched level by level as
// the species list finds its expanded nodes; invalid when it has none.
inline QModelIndex taxonRowIn(const QAbstractItemModel &model, const QString &abbrev)
{
    return TaxonExpansion::find(model, abbrev, [](const QModelIndex &index) {
        return index.data(TaxonTreeModel::AbbrevRole).toString();
    });
}

} // namespace tessivar::test

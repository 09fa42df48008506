/*
 * Presents a SpeciesListTable as a Qt tree. Each index carries its table element in the internal
 * pointer: index() takes it from the parent's children or from the table's roots, and parent()
 * finds a parent's row by searching that parent's own siblings. Columns after 0 map to the table's
 * column keys, and data() turns each cell's presence and probability into an image through the
 * handed-in source. The table is shared and only read, so any change of table goes through a full
 * model reset.
 */
#include "taxa/SpeciesListModel.h"

#include <algorithm>

namespace tessivar {

SpeciesListModel::SpeciesListModel(ImageSource images, QObject *parent)
    : QAbstractItemModel(parent), m_images(std::move(images))
{
}

void SpeciesListModel::setTable(std::shared_ptr<const SpeciesListTable> table)
{
    // The reset must bracket the swap, because existing indexes hold raw element pointers that
    // belong to the old table.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

void SpeciesListModel::setIncludeProbs(bool on)
{
    if (m_includeProbs == on)
        return;
    m_includeProbs = on;
    if (!m_table)
        return;
    // Only the pictures change.
    const std::function<void(const QModelIndex &)> repaint = [&](const QModelIndex &parent) {
        const int rows = rowCount(parent);
        if (rows == 0)
            return;
        Q_EMIT dataChanged(index(0, 1, parent), index(rows - 1, columnCount() - 1, parent),
                           {Qt::DecorationRole});
        for (int row = 0; row < rows; ++row)
            repaint(index(row, 0, parent));
    };
    repaint({});
}

QString SpeciesListModel::columnKey(int column) const
{
    if (column == 0)
        return TaxonColumn;
    // Model columns run from 1 to the number of table columns, so model column 3 reads the key of
    // table column 2.
    if (!m_table || column < 0 || column > m_table->columns().size())
        return {};
    return m_table->columns().at(column - 1).key;
}

const SpeciesListElement *SpeciesListModel::element(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<const SpeciesListElement *>(index.internalPointer())
                           : nullptr;
}

const std::vector<SpeciesListElement *> &SpeciesListModel::childrenOf(
    const QModelIndex &parent) const
{
    // The empty list used when there is no table; it is static so the returned reference outlives
    // the call.
    static const std::vector<SpeciesListElement *> none;
    if (!m_table)
        return none;
    if (const SpeciesListElement *e = element(parent))
        return e->children;
    return m_table->roots();
}

QModelIndex SpeciesListModel::index(int row, int column, const QModelIndex &parent) const
{
    const auto &children = childrenOf(parent);
    if (row < 0 || row >= int(children.size()) || column < 0 || column >= columnCount())
        return {};
    // The internal pointer is the element itself, so element() reads it back without a lookup.
    return createIndex(row, column, children[std::size_t(row)]);
}

QModelIndex SpeciesListModel::parent(const QModelIndex &child) const
{
    const SpeciesListElement *e = element(child);
    if (!e || !e->parent)
        return {};
    const SpeciesListElement *up = e->parent;
    // The parent's row is its place among its own siblings, or among the roots for a top row; the
    // linear search costs more as the sibling count grows.
    const auto &siblings = up->parent ? up->parent->children : m_table->roots();
    const auto found = std::find(siblings.begin(), siblings.end(), up);
    return createIndex(int(found - siblings.begin()), 0, const_cast<SpeciesListElement *>(up));
}

int SpeciesListModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, matching the column-0 indexes that parent() creates.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(parent).size());
}

int SpeciesListModel::columnCount(const QModelIndex &) const
{
    return 1 + (m_table ? int(m_table->columns().size()) : 0);
}

QVariant SpeciesListModel::data(const QModelIndex &index, int role) const
{
    const SpeciesListElement *e = element(index);
    if (!e)
        return {};
    if (index.column() == 0)
        return role == Qt::DisplayRole ? QVariant(e->name) : QVariant();
    const QString key = columnKey(index.column());
    const SpeciesListImage image =
        SpeciesListTable::imageFor(e->isPresent(key), e->probability(key), m_includeProbs);
    if (role == Qt::DecorationRole && m_images)
        return m_images(image);
    // Shown for present cells only when probabilities are on, with two decimals: 0.5923 shows as
    // "0.59".
    if (role == Qt::ToolTipRole && m_includeProbs && e->isPresent(key))
        return QString::number(double(e->probability(key)), 'f', 2);
    return {};
}

QVariant SpeciesListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return tr("Taxon");
    if (!m_table || section > m_table->columns().size())
        return {};
    return m_table->columns().at(section - 1).title;
}

} // namespace tessivar

/*
 * Presents taxa as a one-column tree whose rows are Node records owned by m_nodes. Each index
 * carries a pointer to its Node, and m_byTaxon maps taxa back to nodes for indexOf. build fetches
 * all taxa, groups them under their parent, sorts each level with TaxonTree::lessByGenus and links
 * the nodes breadth first. On each context change a fresh tree is built and its shape compared
 * with the current one. A different shape or a failed build resets the model through reload; an
 * equal shape only signals dataChanged for every row. Edits go through TaxonEditing, and their
 * error text is kept for lastError.
 */
#include "taxa/TaxonTreeModel.h"

#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "taxa/TaxonColors.h"
#include "taxa/TaxonEditing.h"
#include "taxa/TaxonTree.h"

#include <QSet>

#include <algorithm>

namespace tessivar {

// One row of the tree. `row` is its position among its parent's children, or among the roots when
// parent is null. The children point to nodes owned by the same m_nodes.
struct TaxonTreeModel::Node {
    Taxon *taxon = nullptr;
    Node *parent = nullptr;
    int row = 0;
    QList<Node *> children;
};

namespace {

// Maps the text roles to Taxon attribute keys. Any other role gives an empty key, which data and
// setData treat as unsupported.
QString keyForRole(int role)
{
    switch (role) {
    case TaxonTreeModel::NameRole:
        return QStringLiteral("name");
    case TaxonTreeModel::AbbrevRole:
        return QStringLiteral("abbrev");
    case TaxonTreeModel::GenusRole:
        return QStringLiteral("genus");
    case TaxonTreeModel::SpeciesRole:
        return QStringLiteral("species");
    case TaxonTreeModel::GroupRole:
        return QStringLiteral("group");
    default:
        return QString();
    }
}

} // namespace

TaxonTreeModel::TaxonTreeModel(ObjectContext *context, QObject *parent)
    : QAbstractItemModel(parent), m_context(context)
{
    // m_context is a QPointer, so a context destroyed later reads as null, and build then gives an
    // empty tree.
    if (m_context) {
        connect(m_context, &ObjectContext::changesMade, this, &TaxonTreeModel::contextChanged);
        // Rollbacks and merges come without an edit of this context.
        connect(m_context, &ObjectContext::objectsDidChange, this,
                &TaxonTreeModel::contextChanged);
    }
    // The initial build; its Status is not kept, so a failed first fetch just leaves the model
    // empty.
    reload();
}

TaxonTreeModel::~TaxonTreeModel() = default;

// Deleted taxa and non-Taxon objects are skipped. Only children of nodes already placed are
// visited, so a taxon whose parent never got a node also gets none, and taxa in a parent cycle
// with no root never appear. `placed` keeps a taxon that is reached twice from getting a second
// node.
bool TaxonTreeModel::build(std::vector<std::unique_ptr<Node>> &nodes, QList<Node *> &roots,
                           QString *error) const
{
    // No context counts as success with an empty tree.
    if (!m_context)
        return true;
    auto fetched = m_context->fetch(FetchRequest(Taxon::EntityName));
    if (!fetched) {
        *error = fetched.errorMessage();
        return false;
    }
    QList<Taxon *> top;
    QHash<const Taxon *, QList<Taxon *>> childrenOf;
    for (ManagedObject *object : *fetched) {
        auto *taxon = dynamic_cast<Taxon *>(object);
        if (!taxon || taxon->isDeleted())
            continue;
        if (Taxon *parentTaxon = taxon->parent())
            childrenOf[parentTaxon].append(taxon);
        else
            top.append(taxon);
    }
    std::stable_sort(top.begin(), top.end(), TaxonTree::lessByGenus);
    QSet<const Taxon *> placed;
    // Breadth first with an explicit list, so that a damaged tree cannot recurse for ever.
    QList<Node *> pending;
    for (Taxon *taxon : top) {
        nodes.push_back(std::make_unique<Node>());
        Node *node = nodes.back().get();
        node->taxon = taxon;
        node->row = int(roots.size());
        roots.append(node);
        pending.append(node);
        placed.insert(taxon);
    }
    // pending grows while it is read, which gives breadth-first order. The loop indexes by i
    // rather than using iterators because appending can reallocate the list.
    for (qsizetype i = 0; i < pending.size(); ++i) {
        Node *node = pending.at(i);
        QList<Taxon *> children = childrenOf.value(node->taxon);
        std::stable_sort(children.begin(), children.end(), TaxonTree::lessByGenus);
        for (Taxon *child : children) {
            if (placed.contains(child))
                continue;
            placed.insert(child);
            nodes.push_back(std::make_unique<Node>());
            Node *childNode = nodes.back().get();
            childNode->taxon = child;
            childNode->parent = node;
            childNode->row = int(node->children.size());
            node->children.append(childNode);
            pending.append(childNode);
        }
    }
    return true;
}

// Lists (taxon, parent taxon) pairs breadth first from the roots. Two trees give equal lists only
// with the same taxa, the same parents and the same order at every level, so reordered siblings
// also count as a change of shape.
QList<QPair<const Taxon *, const Taxon *>> TaxonTreeModel::shape(const QList<Node *> &roots)
{
    QList<QPair<const Taxon *, const Taxon *>> pairs;
    QList<Node *> pending = roots;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const Node *node = pending.at(i);
        const Taxon *parentTaxon = node->parent ? node->parent->taxon : nullptr;
        pairs.append(QPair<const Taxon *, const Taxon *>(node->taxon, parentTaxon));
        pending.append(node->children);
    }
    return pairs;
}

// Everything is cleared inside beginResetModel/endResetModel, so views never hold stale Node
// pointers. On failure the partial nodes are dropped as well, and the error is returned only after
// the reset completes.
Status TaxonTreeModel::reload()
{
    beginResetModel();
    m_nodes.clear();
    m_roots.clear();
    m_byTaxon.clear();
    QString error;
    const bool built = build(m_nodes, m_roots, &error);
    if (!built) {
        m_nodes.clear();
        m_roots.clear();
    }
    for (const auto &node : m_nodes)
        m_byTaxon.insert(node->taxon, node.get());
    endResetModel();
    if (!built)
        return Error(error);
    return {};
}

// The freshly built tree is used only for the comparison and is then discarded. The current nodes
// go on serving the views, which is sound because an equal shape means the same Taxon pointers in
// the same places.
void TaxonTreeModel::contextChanged()
{
    std::vector<std::unique_ptr<Node>> nodes;
    QList<Node *> roots;
    QString error;
    if (!build(nodes, roots, &error) || shape(roots) != shape(m_roots)) {
        reload();
        return;
    }
    // Same tree: only values changed.
    if (!m_roots.isEmpty())
        emitAllChanged(QModelIndex());
}

// Signals the whole row range under parent in one dataChanged for column 0, then recurses into
// each row, so every level is covered.
void TaxonTreeModel::emitAllChanged(const QModelIndex &parent)
{
    const int rows = rowCount(parent);
    if (rows == 0)
        return;
    Q_EMIT dataChanged(index(0, 0, parent), index(rows - 1, 0, parent));
    for (int row = 0; row < rows; ++row)
        emitAllChanged(index(row, 0, parent));
}

TaxonTreeModel::Node *TaxonTreeModel::nodeOf(const QModelIndex &index) const
{
    // The internal pointer was set by createIndex in index, parent or indexOf.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

Taxon *TaxonTreeModel::taxon(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    return node ? node->taxon : nullptr;
}

QModelIndex TaxonTreeModel::indexOf(const Taxon *taxon) const
{
    // A taxon that has no node gives an invalid index.
    Node *node = m_byTaxon.value(taxon);
    return node ? createIndex(node->row, 0, node) : QModelIndex();
}

// Example: a child at row 2 under the root at row 0 gives [0, 2]; an invalid index gives an empty
// list.
QList<int> TaxonTreeModel::indexPath(const QModelIndex &index) const
{
    QList<int> path;
    for (const Node *node = nodeOf(index); node; node = node->parent)
        path.prepend(node->row);
    return path;
}

int TaxonTreeModel::taxonCount() const
{
    return int(m_nodes.size());
}

QModelIndex TaxonTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    // A valid parent is assumed to come from this model, since its internal pointer is read as a
    // Node.
    const QList<Node *> &siblings = parent.isValid() ? nodeOf(parent)->children : m_roots;
    if (row >= siblings.size())
        return {};
    return createIndex(row, 0, siblings.at(row));
}

QModelIndex TaxonTreeModel::parent(const QModelIndex &child) const
{
    const Node *node = nodeOf(child);
    if (!node || !node->parent)
        return {};
    return createIndex(node->parent->row, 0, node->parent);
}

int TaxonTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return int(parent.isValid() ? nodeOf(parent)->children.size() : m_roots.size());
}

int TaxonTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TaxonTreeModel::data(const QModelIndex &index, int role) const
{
    const Taxon *t = taxon(index);
    if (!t)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Joins genus and species with a space and trims the result, so a missing part leaves no
        // stray space: genus "Parus" with an empty species shows "Parus".
        return QStringLiteral("%1 %2").arg(t->genus(), t->species()).trimmed();
    case Qt::ToolTipRole:
        return t->name();
    case SpeciesColorRole:
        return TaxonColors::read(t->speciesColor());
    case GenusColorRole:
        return TaxonColors::read(t->genusColor());
    case GroupColorRole:
        return TaxonColors::read(t->groupColor());
    case DepthRole:
        return TaxonTree::depth(*t);
    case CanDeleteRole:
        // A taxon without a stored canDelete counts as deletable.
        return t->canDelete().value_or(true);
    default:
        break;
    }
    // The text roles fall through to the attribute value for their key.
    const QString key = keyForRole(role);
    return key.isEmpty() ? QVariant() : t->value(key);
}

// The species colour goes to TaxonEditing::setSpeciesColor, and the text roles go to setField with
// the attribute key. Any other role, a missing taxon or a missing context returns false without
// touching lastError. This method emits no dataChanged itself.
bool TaxonTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Taxon *t = taxon(index);
    if (!t || !m_context)
        return false;
    Status done;
    if (role == SpeciesColorRole)
        done = TaxonEditing::setSpeciesColor(*m_context, *t, value.value<QColor>());
    else if (const QString key = keyForRole(role); !key.isEmpty())
        done = TaxonEditing::setField(*m_context, *t, key, value.toString());
    else
        return false;
    // Replaced on every edit that reaches TaxonEditing.
    m_lastError = done.errorMessage();
    return done.ok();
}

Qt::ItemFlags TaxonTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QHash<int, QByteArray> TaxonTreeModel::roleNames() const
{
    // CanDeleteRole gets no name here, so it is reachable only by its number.
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(AbbrevRole, "abbrev");
    names.insert(GenusRole, "genus");
    names.insert(SpeciesRole, "species");
    names.insert(GroupRole, "group");
    names.insert(SpeciesColorRole, "speciesColor");
    names.insert(GenusColorRole, "genusColor");
    names.insert(GroupColorRole, "groupColor");
    names.insert(DepthRole, "depth");
    return names;
}

} // namespace tessivar

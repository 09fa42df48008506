/*
 * Builds a tree of Node records from every Group the context fetches and serves it as a one-column
 * QAbstractItemModel. Each index's internal pointer is a Node, and an invalid index stands for the
 * invisible root. buildTree keeps all nodes in a flat vector with the root first, linked by parent
 * and children pointers. reload rebuilds the tree and compares it with sameShape: the same shape
 * only repaints, a different one resets the model. Session counts are cached lazily in m_counts
 * and dropped when a group reports changed sessions or the tree reloads; location groups are
 * counted in bulk by primeLocationCounts.
 */
#include "mainwindow/sidebar/SidebarTreeModel.h"

#include "base/Log.h"
#include "model/Group.h"
#include "store/ChangeSet.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace tessivar {

namespace {

// An unset optional flag reads as false.
bool flagOf(const std::optional<bool> &flag)
{
    return flag.value_or(false);
}

} // namespace

SidebarTreeModel::SidebarTreeModel(ObjectContext *context, QObject *parent)
    : QAbstractItemModel(parent), m_context(context)
{
    // The tree exists before any signal is connected, so the model is valid from the start.
    m_nodes = buildTree(&m_root);
    if (context)
        connect(context, &ObjectContext::objectsDidChange, this,
                &SidebarTreeModel::contextChanged);
    // Connects each group's count signal and fills the group-to-node lookup.
    watchCounts();
}

SidebarTreeModel::~SidebarTreeModel() = default;

std::vector<std::unique_ptr<SidebarTreeModel::Node>> SidebarTreeModel::buildTree(
    Node **root) const
{
    std::vector<std::unique_ptr<Node>> nodes;
    // The root is always the vector's first node and has no group.
    nodes.push_back(std::make_unique<Node>());
    *root = nodes.front().get();
    // Without a context, or when the fetch fails, the tree is just the root.
    if (!m_context)
        return nodes;
    auto fetched = m_context->fetch(FetchRequest(Group::EntityName));
    if (!fetched) {
        // An unreadable tree shows an empty sidebar rather than half of one.
        qCWarning(lcApp).noquote() << fetched.errorMessage();
        return nodes;
    }
    const QList<Group *> groups = recordsOf<Group>(*fetched);
    QHash<const Group *, Node *> nodeOf;
    // Nodes are created in a first pass and linked in a second, so a parent may come after its
    // children in the fetch.
    for (Group *group : groups) {
        nodes.push_back(std::make_unique<Node>());
        nodes.back()->group = group;
        nodeOf.insert(group, nodes.back().get());
    }
    for (Group *group : groups) {
        Node *node = nodeOf.value(group);
        // A group whose parent is gone (or not a group) is shown at the top level.
        Node *parent = nodeOf.value(group->myParent(), *root);
        node->parent = parent;
        parent->children.push_back(node);
    }
    // Orders by sortBy with unset values last, then by name (case-sensitive), then by objectId, so
    // no two groups compare equal.
    const auto before = [](const Node *a, const Node *b) {
        const qint64 sa = a->group->sortBy().value_or(std::numeric_limits<qint64>::max());
        const qint64 sb = b->group->sortBy().value_or(std::numeric_limits<qint64>::max());
        if (sa != sb)
            return sa < sb;
        const int byName = a->group->name().compare(b->group->name());
        if (byName != 0)
            return byName < 0;
        return a->group->objectId() < b->group->objectId();
    };
    // The root's children are sorted too; each row is set after sorting, so it matches the child's
    // position.
    for (auto &node : nodes) {
        std::stable_sort(node->children.begin(), node->children.end(), before);
        for (int row = 0; row < int(node->children.size()); ++row)
            node->children[row]->row = row;
    }
    return nodes;
}

bool SidebarTreeModel::sameShape(const Node *a, const Node *b)
{
    // Same group pointers in the same positions, checked recursively.
    if (a->group != b->group || a->children.size() != b->children.size())
        return false;
    for (size_t i = 0; i < a->children.size(); ++i)
        if (!sameShape(a->children[i], b->children[i]))
            return false;
    return true;
}

void SidebarTreeModel::reload()
{
    Node *root = nullptr;
    auto nodes = buildTree(&root);
    // An unchanged shape keeps the old nodes and indexes; the new ones are discarded when `nodes`
    // goes out of scope.
    if (sameShape(root, m_root)) {
        // Same groups in the same places: names, flags or counts may have changed.
        m_counts.clear();
        m_locationCountsPrimed = false;
        for (auto &node : m_nodes)
            if (!node->children.empty())
                Q_EMIT dataChanged(createIndex(0, 0, node->children.front()),
                                   createIndex(int(node->children.size()) - 1, 0,
                                               node->children.back()));
        return;
    }
    // The old nodes are destroyed by the move-assignment inside the reset, while views hold no
    // indexes into them.
    beginResetModel();
    m_nodes = std::move(nodes);
    m_root = root;
    m_counts.clear();
    m_locationCountsPrimed = false;
    watchCounts();
    endResetModel();
}

void SidebarTreeModel::contextChanged(const ChangeSet &changes)
{
    // An empty change set also triggers a reload.
    if (changes.touches(Group::EntityName) || changes.isEmpty())
        reload();
}

void SidebarTreeModel::watchCounts()
{
    // The lookup is rebuilt every time, while m_watched only grows, so each group is connected at
    // most once.
    m_nodeOfGroup.clear();
    for (auto &node : m_nodes) {
        Group *group = node->group;
        if (!group)
            continue;
        m_nodeOfGroup.insert(group, node.get());
        if (m_watched.contains(group))
            continue;
        m_watched.insert(group);
        // A count change for a group that has left the tree finds no node in countChanged and
        // emits nothing.
        connect(group, &Group::sessionCountChanged, this, [this, group] { countChanged(group); });
    }
}

void SidebarTreeModel::primeLocationCounts() const
{
    // One read of every session's location counts all location groups at once, instead
    // of one count query per group (there may be thousands).
    m_locationCountsPrimed = true;
    if (!m_context)
        return;
    // One value per session: its location; sessions without one are skipped.
    auto rows = m_context->fetchValues(FetchRequest(QStringLiteral("Session")),
                                       {QStringLiteral("myLocation")});
    if (!rows) {
        qCWarning(lcApp).noquote() << rows.errorMessage();
        return;
    }
    QHash<ObjectId, qint64> perLocation;
    for (const QVariantList &row : std::as_const(*rows))
        if (const QVariant &value = row.value(0); value.isValid())
            ++perLocation[value.value<ObjectId>()];
    for (const auto &node : m_nodes) {
        const Group *group = node->group;
        // Only location groups without a stored count and not yet counted are filled in.
        if (!group || group->identifier() != QLatin1String("locationChild")
            || group->cachedSessionCount() || m_counts.contains(group))
            continue;
        const QByteArray filter = group->filterPredicate();
        if (filter.isEmpty())
            continue;
        auto archived = ArchivedFilter::unarchive(filter, group->name());
        if (!archived || !archived->isUri())
            continue;
        // A location with no sessions gets 0 through the hash's default value.
        m_counts.insert(group, perLocation.value(ObjectId::fromUri(archived->uri())));
    }
}

void SidebarTreeModel::countChanged(Group *group)
{
    // Forgetting the count and unpriming makes the next request count again; only SessionCountRole
    // is announced.
    m_counts.remove(group);
    m_locationCountsPrimed = false;
    if (Node *node = m_nodeOfGroup.value(group)) {
        const QModelIndex at = createIndex(node->row, 0, node);
        Q_EMIT dataChanged(at, at, {SessionCountRole});
    }
}

SidebarTreeModel::Node *SidebarTreeModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index stands for the invisible root.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root;
}

QModelIndex SidebarTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 exists, for both the item and its parent.
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const Node *node = nodeOf(parent);
    if (row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[row]);
}

QModelIndex SidebarTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Node *parent = nodeOf(child)->parent;
    // Top-level groups have an invalid parent index.
    if (!parent || parent == m_root)
        return {};
    // The parent's row is its position among its own siblings, as set in buildTree.
    return createIndex(parent->row, 0, const_cast<Node *>(parent));
}

int SidebarTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int SidebarTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool SidebarTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags SidebarTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Node *node = nodeOf(index);
    const Group *group = node->group;
    // Section titles stay selectable for the program (a restored selection, PROJECTS
    // listing its projects' sessions); the view keeps clicks off them (IsHeaderRole).
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!group)
        return flags;
    if (isEditable(node))
        flags |= Qt::ItemIsEditable;
    // Only non-top-level filters and projects can be dragged.
    if (group->myParent() && (flagOf(group->isFilter()) || flagOf(group->isProject())))
        flags |= Qt::ItemIsDragEnabled;
    if (flagOf(group->canDD()))
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

bool SidebarTreeModel::isEditable(const Node *node) const
{
    const Group *group = node->group;
    // Top-level sections and location groups are never editable.
    if (!group || node->parent == m_root)
        return false;
    const QString identifier = group->identifier();
    if (identifier == QLatin1String("locationChild")
        || identifier == QLatin1String("projectLocation"))
        return false;
    // Nothing below ALL SESSIONS is dressed or edited.
    const Node *top = node;
    // Climbs to the top-level ancestor; the section in row 0 is excluded.
    while (top->parent && top->parent != m_root)
        top = top->parent;
    if (top->row == 0)
        return false;
    const Group *parent = group->myParent();
    // Flag groups are editable, either as children of "flagged" or by an identifier ending in
    // "flagged".
    if ((parent && parent->identifier() == QLatin1String("flagged"))
        || identifier.endsWith(QLatin1String("flagged")))
        return true;
    return flagOf(group->isFolder()) || flagOf(group->isProject())
           || flagOf(group->isFilter());
}

QString SidebarTreeModel::imageOf(const Node *node) const
{
    const Group *group = node->group;
    // Top-level rows and everything under the first section have no image.
    if (!group || node->parent == m_root)
        return {};
    const Node *top = node;
    while (top->parent && top->parent != m_root)
        top = top->parent;
    if (top->row == 0)
        return {};
    const QString identifier = group->identifier();
    if (identifier == QLatin1String("locationChild")
        || identifier == QLatin1String("projectLocation")) {
        // A country folder sits right below LOCATIONS; the locations one level deeper.
        if (node->parent->parent != m_root)
            return QStringLiteral("network");
        const QString code = m_countryCodes.value(group->name()).toString();
        return code.isEmpty() ? QStringLiteral("network") : QStringLiteral("country:") + code;
    }
    const Group *parent = group->myParent();
    if ((parent && parent->identifier() == QLatin1String("flagged"))
        || identifier.endsWith(QLatin1String("flagged")))
        return QStringLiteral("flag:") + QString::number(identifier.toInt());
    if (flagOf(group->isFolder()))
        return QStringLiteral("FolderIcon");
    if (flagOf(group->isProject()))
        return {};
    if (flagOf(group->isFilter()))
        return QStringLiteral("action");
    return {};
}

void SidebarTreeModel::setCountryCodes(const QVariantMap &codes)
{
    m_countryCodes = codes;
    // Announces ImageRole over the range of top-level rows; an empty tree emits nothing.
    if (!m_root->children.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_root->children.size()) - 1, 0),
                           {ImageRole});
}

bool SidebarTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only EditRole on this model's own indexes, and only with a context.
    if (role != Qt::EditRole || !index.isValid() || index.model() != this || !m_context)
        return false;
    Node *node = nodeOf(index);
    Group *group = node->group;
    const QString name = value.toString();
    // A blank name is refused; an accepted name is stored untrimmed.
    if (!group || !isEditable(node) || name.trimmed().isEmpty())
        return false;
    // An unchanged name makes no undo step, but still returns true and emits groupRenamed.
    if (name != group->name()) {
        m_context->beginUndoGroup(QCoreApplication::translate("SidebarTreeModel",
                                                              "Rename Group"));
        group->setName(name);
        m_context->endUndoGroup();
        Q_EMIT dataChanged(index, index);
    }
    Q_EMIT groupRenamed(group);
    return true;
}

QHash<int, QByteArray> SidebarTreeModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(IdentifierRole, "identifier");
    names.insert(SessionCountRole, "sessionCount");
    names.insert(IsLeafRole, "isLeaf");
    names.insert(IsFolderRole, "isFolder");
    names.insert(IsProjectRole, "isProject");
    names.insert(IsFilterRole, "isFilter");
    names.insert(AllowFoldersRole, "allowFolders");
    names.insert(CanDDRole, "canDD");
    names.insert(CanDeleteRole, "canDelete");
    names.insert(SortByRole, "sortBy");
    names.insert(ObjectIdRole, "objectId");
    names.insert(ImageRole, "image");
    names.insert(IsHeaderRole, "isHeader");
    return names;
}

QVariant SidebarTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    const Group *group = nodeOf(index)->group;
    if (!group)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return group->name();
    case IdentifierRole:
        return group->identifier();
    case SessionCountRole: {
        // A count the sidebar stored wins; otherwise count once and keep it until the
        // group reports that its sessions changed.
        if (const auto cached = group->cachedSessionCount())
            return *cached;
        if (const auto it = m_counts.constFind(group); it != m_counts.cend())
            return *it;
        // Priming runs once until a count change or reload unprimes it; a group it could not count
        // falls through to its own query.
        if (!m_locationCountsPrimed && group->identifier() == QLatin1String("locationChild")
            && !group->filterPredicate().isEmpty()) {
            primeLocationCounts();
            if (const auto it = m_counts.constFind(group); it != m_counts.cend())
                return *it;
        }
        // An unset count is taken as 0 and cached like any other.
        const qint64 count = group->sessionCount().value_or(0);
        m_counts.insert(group, count);
        return count;
    }
    case IsLeafRole: return flagOf(group->isLeaf());
    case IsFolderRole: return flagOf(group->isFolder());
    case IsProjectRole: return flagOf(group->isProject());
    case IsFilterRole: return flagOf(group->isFilter());
    case AllowFoldersRole: return flagOf(group->allowFolders());
    case CanDDRole: return flagOf(group->canDD());
    case CanDeleteRole: return flagOf(group->canDelete());
    case SortByRole: {
        const auto sortBy = group->sortBy();
        return sortBy ? QVariant(*sortBy) : QVariant();
    }
    case ObjectIdRole:
        return QVariant::fromValue(group->objectId());
    case ImageRole:
        return imageOf(nodeOf(index));
    case IsHeaderRole: {
        const Node *node = nodeOf(index);
        // Every top-level row except the first is a section title.
        return node->parent == m_root && node->row != 0;
    }
    default:
        return {};
    }
}

Group *SidebarTreeModel::groupAt(const QModelIndex &index) const
{
    // QPointer::data() gives null for a group that has been destroyed.
    return index.isValid() && index.model() == this ? nodeOf(index)->group.data() : nullptr;
}

QModelIndex SidebarTreeModel::indexOf(const Group *group) const
{
    // Only groups in the current tree are found; others give an invalid index.
    Node *node = m_nodeOfGroup.value(group);
    return node ? createIndex(node->row, 0, node) : QModelIndex();
}

QList<int> SidebarTreeModel::indexPath(const QModelIndex &index) const
{
    QList<int> path;
    // Builds the path from the item upward: a third child of the second top-level row gives [1,
    // 2].
    for (QModelIndex at = index; at.isValid(); at = at.parent())
        path.prepend(at.row());
    return path;
}

QModelIndex SidebarTreeModel::indexForPath(const QList<int> &path) const
{
    QModelIndex at;
    for (int row : path) {
        const int rows = rowCount(at);
        if (rows == 0)
            break;
        // A path [5, 2] with three top-level rows picks row 2 at the top; the walk stops at a node
        // without children.
        at = index(std::clamp(row, 0, rows - 1), 0, at);
    }
    return at;
}

} // namespace tessivar

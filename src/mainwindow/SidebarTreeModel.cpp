#include "mainwindow/SidebarTreeModel.h"

#include "base/Log.h"
#include "model/Group.h"
#include "store/ChangeSet.h"
#include "store/ObjectContext.h"

#include <algorithm>
#include <limits>

namespace tessivar {

namespace {

bool flagOf(const std::optional<bool> &flag)
{
    return flag.value_or(false);
}

} // namespace

SidebarTreeModel::SidebarTreeModel(ObjectContext *context, QObject *parent)
    : QAbstractItemModel(parent), m_context(context)
{
    m_nodes = buildTree(&m_root);
    if (context)
        connect(context, &ObjectContext::objectsDidChange, this,
                &SidebarTreeModel::contextChanged);
    watchCounts();
}

SidebarTreeModel::~SidebarTreeModel() = default;

std::vector<std::unique_ptr<SidebarTreeModel::Node>> SidebarTreeModel::buildTree(
    Node **root) const
{
    std::vector<std::unique_ptr<Node>> nodes;
    nodes.push_back(std::make_unique<Node>());
    *root = nodes.front().get();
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
    for (auto &node : nodes) {
        std::stable_sort(node->children.begin(), node->children.end(), before);
        for (int row = 0; row < int(node->children.size()); ++row)
            node->children[row]->row = row;
    }
    return nodes;
}

bool SidebarTreeModel::sameShape(const Node *a, const Node *b)
{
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
    if (sameShape(root, m_root)) {
        // Same groups in the same places: names, flags or counts may have changed.
        m_counts.clear();
        for (auto &node : m_nodes)
            if (!node->children.empty())
                Q_EMIT dataChanged(createIndex(0, 0, node->children.front()),
                                   createIndex(int(node->children.size()) - 1, 0,
                                               node->children.back()));
        return;
    }
    beginResetModel();
    m_nodes = std::move(nodes);
    m_root = root;
    m_counts.clear();
    watchCounts();
    endResetModel();
}

void SidebarTreeModel::contextChanged(const ChangeSet &changes)
{
    if (changes.touches(Group::EntityName) || changes.isEmpty())
        reload();
}

void SidebarTreeModel::watchCounts()
{
    m_nodeOfGroup.clear();
    for (auto &node : m_nodes) {
        Group *group = node->group;
        if (!group)
            continue;
        m_nodeOfGroup.insert(group, node.get());
        if (m_watched.contains(group))
            continue;
        m_watched.insert(group);
        connect(group, &Group::sessionCountChanged, this, [this, group] { countChanged(group); });
    }
}

void SidebarTreeModel::countChanged(Group *group)
{
    m_counts.remove(group);
    if (Node *node = m_nodeOfGroup.value(group)) {
        const QModelIndex at = createIndex(node->row, 0, node);
        Q_EMIT dataChanged(at, at, {SessionCountRole});
    }
}

SidebarTreeModel::Node *SidebarTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root;
}

QModelIndex SidebarTreeModel::index(int row, int column, const QModelIndex &parent) const
{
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
    if (!parent || parent == m_root)
        return {};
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
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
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
    default:
        return {};
    }
}

Group *SidebarTreeModel::groupAt(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this ? nodeOf(index)->group.data() : nullptr;
}

QModelIndex SidebarTreeModel::indexOf(const Group *group) const
{
    Node *node = m_nodeOfGroup.value(group);
    return node ? createIndex(node->row, 0, node) : QModelIndex();
}

QList<int> SidebarTreeModel::indexPath(const QModelIndex &index) const
{
    QList<int> path;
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
        at = index(std::clamp(row, 0, rows - 1), 0, at);
    }
    return at;
}

} // namespace tessivar

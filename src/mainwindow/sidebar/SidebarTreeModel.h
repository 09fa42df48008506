#pragma once

#include "mainwindow/sidebar/SidebarDrop.h"
#include "store/ObjectContext.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

class QMimeData;

#include <memory>
#include <vector>

namespace tessivar {

class Group;
struct ChangeSet;

// The sidebar's tree of groups: top-level groups and children ordered by `sortBy`, with
// names, session counts and the flags that say what a group is. Rebuilds itself when its
// context reports changed groups: a changed tree resets the model, changed names or counts
// only repaint. Owned by the document's window side; main thread only.
class SidebarTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        IdentifierRole = Qt::UserRole + 1, // QString
        SessionCountRole,                  // qint64, counted when first asked
        IsLeafRole,                        // bool roles: the group's flags, false when unset
        IsFolderRole,
        IsProjectRole,
        IsFilterRole,
        AllowFoldersRole,
        CanDDRole,
        CanDeleteRole,
        SortByRole,                        // qint64
        ObjectIdRole,                      // the group's ObjectId
        // The row's image: "flag:<n>", "country:<ISO code>", "network", "FolderIcon",
        // "action", or empty for none.
        ImageRole,
        IsHeaderRole                       // a top-level section title (no clicks select it)
    };

    explicit SidebarTreeModel(ObjectContext *context, QObject *parent = nullptr);
    ~SidebarTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Renames the group in one undo step and announces groupRenamed.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Drags of projects, folders and filters; drops of sessions and groups. The view
    // refuses drags from other windows before asking; see also validateDrop().
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    // A drop of `data` at (row, parent) as the outline proposes it: on `parent` when row
    // is -1, else between its children.
    SidebarDropDecision validateDrop(const QMimeData *data, int row, const QModelIndex &parent,
                                     bool sameWindow) const;

    // Country names to ISO codes, for the images of the country folders.
    void setCountryCodes(const QVariantMap &codes);

    Group *groupAt(const QModelIndex &index) const;
    QModelIndex indexOf(const Group *group) const;
    // Rows from the top level down; the empty path for an invalid index.
    QList<int> indexPath(const QModelIndex &index) const;
    // The index at a path, each row clamped to the rows that exist (the path stops where a
    // group has no children); invalid for an empty path or an empty tree.
    QModelIndex indexForPath(const QList<int> &path) const;
    // Whether the tree holds any group at all.
    bool isEmpty() const { return m_root->children.empty(); }

    // Reads the groups again from the context.
    void reload();

Q_SIGNALS:
    // A group's name was edited in place (after the change).
    void groupRenamed(tessivar::Group *group);
    // Sessions were dropped on a group and saved.
    void sessionsDropped(tessivar::SidebarDrop::SessionDropKind kind);
    // A group was moved by a drop (not saved).
    void groupMoved(tessivar::Group *group);
    // A drop could not be carried out; `message` says why.
    void dropFailed(const QString &message);

private:
    struct Node {
        QPointer<Group> group;
        Node *parent = nullptr;
        int row = 0;
        std::vector<Node *> children;
    };

    void contextChanged(const ChangeSet &changes);
    std::vector<std::unique_ptr<Node>> buildTree(Node **root) const;
    static bool sameShape(const Node *a, const Node *b);
    void watchCounts();
    void countChanged(Group *group);
    void primeLocationCounts() const;
    Node *nodeOf(const QModelIndex &index) const;

    QString imageOf(const Node *node) const;
    bool isEditable(const Node *node) const;

    QPointer<ObjectContext> m_context;
    QVariantMap m_countryCodes;
    std::vector<std::unique_ptr<Node>> m_nodes;
    Node *m_root = nullptr;
    QHash<const Group *, Node *> m_nodeOfGroup;
    QSet<const Group *> m_watched; // groups whose count changes we follow
    mutable QHash<const Group *, qint64> m_counts; // counts asked for since their change
    mutable bool m_locationCountsPrimed = false;
};

} // namespace tessivar

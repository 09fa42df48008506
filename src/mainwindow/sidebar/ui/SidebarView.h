#pragma once

#include <QHash>
#include <QIcon>
#include <QTreeView>

#include "store/ObjectId.h"

namespace tessivar {

class SidebarExpansion;

// The sidebar outline of groups: top-level groups as section titles, rows 22 points high
// for groups and 26 for folders, each group with its image and the number of its sessions
// in a badge at the right. Takes drags of sessions and groups from its own window only,
// forwards the Delete key, and keeps the open folders across restarts. Reads a
// SidebarTreeModel. Owned by the document window; GUI thread only.
class SidebarView : public QTreeView {
    Q_OBJECT
public:
    // Row heights (points) of groups and of folders and titles.
    static constexpr int LeafRowHeight = 22;
    static constexpr int FolderRowHeight = 26;
    // Badge sizes (points): up to 999 sessions, more, and the height.
    static constexpr int BadgeWidth = 28;
    static constexpr int WideBadgeWidth = 34;
    static constexpr int BadgeHeight = 14;

    explicit SidebarView(QWidget *parent = nullptr);
    ~SidebarView() override;

    void setModel(QAbstractItemModel *model) override;
    // A rebuilt tree keeps the selection the selection chain gave it again (the base
    // class would clear it after the chain).
    void reset() override;
    // Where the open folders are kept; null keeps nothing (top-level groups open).
    void setExpansionStore(SidebarExpansion *store);

    // The badge width for a session count; 0 for no badge.
    static int badgeWidth(qint64 count);
    // The image of a row's ImageRole value ("flag:3", "country:DE", ...); null for none.
    QIcon imageNamed(const QString &name) const;

    // Ids (as URI text) of the groups whose rows are open.
    QStringList expandedGroups() const;

Q_SIGNALS:
    // Delete or forward delete with a row selected.
    void deleteRequested();
    // A double click on the selected row when it is a saved filter or lies under PROJECTS:
    // edit it. Other rows keep the outline's own double click (open or close).
    void editRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Section titles (all top-level groups but the first) cannot be chosen by the user.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void restoreExpansion();
    void keepSelection();
    void storeExpansion();
    bool fromThisWindow(const QDropEvent *event) const;

    SidebarExpansion *m_expansion = nullptr;
    bool m_restoring = false;
    ObjectId m_keptSelection;
    mutable QHash<QString, QIcon> m_icons;
};

} // namespace tessivar

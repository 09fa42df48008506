#pragma once

#include <QTreeView>

namespace tessivar {

// The sidebar outline of groups: top-level groups as section titles, each group with the
// number of its sessions in a badge at the right. Reads a SidebarTreeModel. Owned by the
// document window; GUI thread only.
class SidebarView : public QTreeView {
    Q_OBJECT
public:
    explicit SidebarView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

private:
    void expandTopLevel();
};

} // namespace tessivar

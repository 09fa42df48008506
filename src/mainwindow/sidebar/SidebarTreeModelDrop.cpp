/*
 * Implements SidebarTreeModel's part in drag and drop. mimeData packs the ids of dragged filter or
 * project groups into the group format. validateDrop turns a drop position into a
 * SidebarDropProposal and leaves the verdict to SidebarDrop::validateDrop, which both
 * canDropMimeData and dropMimeData consult. dropMimeData then picks the target group from that
 * verdict, decodes the payload and hands it to SidebarDrop's session or group acceptor. It reports
 * the outcome through dropFailed, sessionsDropped or groupMoved.
 */
#include "mainwindow/sidebar/SidebarTreeModel.h"

#include "base/Log.h"
#include "mainwindow/tables/SessionTableDrag.h"
#include "model/Group.h"
#include "store/ObjectContext.h"

#include <QMimeData>

// The sidebar model's side of drag and drop: what a drag of groups carries, which drops
// it takes, and carrying them out.

namespace tessivar {

namespace {

// An unset flag counts as false, so a group whose flag is unknown is treated as not a filter,
// project or folder, and as refusing drops.
bool flagOf(const std::optional<bool> &flag)
{
    return flag.value_or(false);
}

} // namespace

QStringList SidebarTreeModel::mimeTypes() const
{
    // Both formats are listed so the model can take sessions dragged from the tables as well as
    // groups dragged within the sidebar.
    return {SessionTableDrag::MimeType, GroupDragAndDropType::MimeType};
}

QMimeData *SidebarTreeModel::mimeData(const QModelIndexList &indexes) const
{
    QList<ObjectId> ids;
    // Only groups below the top level that are filters or projects can be dragged; the parent
    // check keeps section titles out. Several indexes for the same group add its id once, in the
    // order first seen.
    for (const QModelIndex &at : indexes) {
        const Group *group = groupAt(at);
        if (group && group->myParent()
            && (flagOf(group->isFilter()) || flagOf(group->isProject()))
            && !ids.contains(group->objectId()))
            ids << group->objectId();
    }
    // A null result means there is nothing to drag; SidebarView::startDrag then starts no drag.
    if (ids.isEmpty())
        return nullptr;
    auto bytes = GroupDragAndDropType::encode(ids);
    // A failed encoding is logged and cancels the drag rather than starting one with no payload.
    if (!bytes) {
        qCWarning(lcApp).noquote() << bytes.errorMessage();
        return nullptr;
    }
    auto *data = new QMimeData;
    data->setData(GroupDragAndDropType::MimeType, *bytes);
    return data;
}

Qt::DropActions SidebarTreeModel::supportedDragActions() const
{
    // Groups can only be moved by dragging, never copied or linked.
    return Qt::MoveAction;
}

Qt::DropActions SidebarTreeModel::supportedDropActions() const
{
    // Link is offered because the view switches session drops to it; the real decision for any
    // action is validateDrop's.
    return Qt::MoveAction | Qt::LinkAction | Qt::CopyAction;
}

namespace {

SidebarDragKind dragKindOf(const QMimeData *data)
{
    // A drag carrying both formats counts as sessions, because that format is checked first.
    if (!data)
        return SidebarDragKind::None;
    if (data->hasFormat(SessionTableDrag::MimeType))
        return SidebarDragKind::Sessions;
    if (data->hasFormat(GroupDragAndDropType::MimeType))
        return SidebarDragKind::Groups;
    return SidebarDragKind::None;
}

} // namespace

SidebarDropDecision SidebarTreeModel::validateDrop(const QMimeData *data, int row,
                                                   const QModelIndex &parent,
                                                   bool sameWindow) const
{
    // An absent group, as when dropping on empty space, leaves hasGroup false and the group fields
    // at their defaults.
    SidebarDropProposal proposal;
    proposal.sameWindow = sameWindow;
    proposal.kind = dragKindOf(data);
    const Group *group = groupAt(parent);
    proposal.hasGroup = group != nullptr;
    if (group) {
        proposal.canDD = flagOf(group->canDD());
        proposal.isFolder = flagOf(group->isFolder());
        // This is the target group's own row under its parent, not the insertion row passed in.
        proposal.row = parent.row();
    }
    // Any negative row (Qt passes -1 for a drop onto an item) becomes -1; 0 or more means a place
    // between children.
    proposal.childIndex = row < 0 ? -1 : row;
    return SidebarDrop::validateDrop(proposal);
}

bool SidebarTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                       const QModelIndex &parent) const
{
    // Drags from other windows never get this far: the view refuses them.
    return validateDrop(data, row, parent, true).accepted();
}

bool SidebarTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                    const QModelIndex &parent)
{
    // The rules are checked again before anything changes, and a model without a context has
    // nothing to apply the drop to.
    const SidebarDropDecision decision = validateDrop(data, row, parent, true);
    if (!decision.accepted() || !m_context)
        return false;
    Group *proposed = groupAt(parent);
    // The verdict says whether the drop lands on the proposed group itself or on its parent, as
    // for a drop between rows. With no proposed group there is no parent either, and the drop
    // fails.
    Group *target = decision.target == SidebarDropDecision::Target::Proposed
                        ? proposed
                        : (proposed ? proposed->myParent() : nullptr);
    if (!target)
        return false;
    if (dragKindOf(data) == SidebarDragKind::Sessions) {
        auto ids = SessionTableDrag::decode(data->data(SessionTableDrag::MimeType));
        // A decoding failure is wrapped in the same Result type so that one error path emits
        // dropFailed for both causes.
        auto kind = ids ? SidebarDrop::acceptSessionDrop(*m_context, *target, *ids)
                        : Result<SidebarDrop::SessionDropKind>(ids.error());
        if (!kind) {
            Q_EMIT dropFailed(kind.errorMessage());
            return false;
        }
        Q_EMIT sessionsDropped(*kind);
        return true;
    }
    auto ids = GroupDragAndDropType::decode(data->data(GroupDragAndDropType::MimeType));
    // As with sessions, a decoding error and a refused move share one Status and one failure path.
    Status moved = ids ? SidebarDrop::acceptGroupDrop(*m_context, *target,
                                                      decision.childIndex, *ids)
                       : Status(ids.error());
    if (!moved) {
        Q_EMIT dropFailed(moved.errorMessage());
        return false;
    }
    // Unsaved moves send no change report: read the tree now.
    reload();
    // The last dragged id is looked up again after the reload and announced through groupMoved; an
    // id that no longer resolves to a Group is not announced.
    if (!ids->isEmpty())
        if (auto *group = dynamic_cast<Group *>(m_context->objectWithId(ids->last())))
            Q_EMIT groupMoved(group);
    return true;
}

} // namespace tessivar

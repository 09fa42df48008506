/*
 * Encodes and decodes the private group drag type, decides whether a proposed sidebar drop is
 * allowed, and carries out accepted drops on the object context. validateDrop looks only at its
 * argument. acceptSessionDrop classifies the target group, resolves the dragged ids, writes the
 * change in one undo group and then saves. acceptGroupDrop checks the move, then reparents and
 * renumbers siblings in one undo group without saving. DropUndoStep ties endUndoGroup to leaving
 * scope, so every early return still closes the group.
 */
#include "mainwindow/sidebar/SidebarDrop.h"

#include "base/Archive.h"
#include "mainwindow/groups/LocationGroups.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"

#include <QCoreApplication>
#include <QUrl>
#include <QVariantList>

#include <limits>

namespace tessivar {

namespace {

// Free functions have no QObject::tr, so undo names are translated in the "SidebarDrop" context
// here.
QString tr(const char *text)
{
    return QCoreApplication::translate("SidebarDrop", text);
}

// Closes the undo group however the drop ends.
class DropUndoStep {
public:
    // Opens the undo group at construction; the destructor closes it on every path out of the
    // scope.
    DropUndoStep(ObjectContext &context, const QString &name) : m_context(context)
    {
        context.beginUndoGroup(name);
    }
    ~DropUndoStep() { m_context.endUndoGroup(); }

private:
    ObjectContext &m_context;
};

} // namespace

Result<QByteArray> GroupDragAndDropType::encode(const QList<ObjectId> &groups)
{
    // Each id is stored as its URI in a QVariantList, archived under TypeName, which decode passes
    // back to Archive::unarchive.
    QVariantList uris;
    uris.reserve(groups.size());
    for (const ObjectId &id : groups)
        uris << QVariant(id.uri());
    return Archive::archive(uris, TypeName);
}

Result<QList<ObjectId>> GroupDragAndDropType::decode(const QByteArray &bytes)
{
    auto value = Archive::unarchive(bytes, TypeName);
    if (!value)
        return value.error();
    // A readable archive that holds anything other than a list is refused.
    if (value.value().typeId() != QMetaType::QVariantList)
        return Error(QStringLiteral("%1: the dragged data is not a list of groups.")
                         .arg(TypeName));
    QList<ObjectId> ids;
    for (const QVariant &item : value.value().toList()) {
        const ObjectId id = ObjectId::fromUri(item.toUrl());
        // Invalid URIs and ids of other entities are dropped silently, so the result may be empty.
        if (id.isValid() && id.entityName() == Group::EntityName)
            ids << id;
    }
    return ids;
}

namespace SidebarDrop {

SidebarDropDecision validateDrop(const SidebarDropProposal &p)
{
    using Operation = SidebarDropDecision::Operation;
    using Target = SidebarDropDecision::Target;
    SidebarDropDecision refused;
    // A default decision is Refused; any missing precondition returns it.
    if (!p.sameWindow || !p.hasGroup || !p.canDD || p.kind == SidebarDragKind::None)
        return refused;
    if (p.kind == SidebarDragKind::Sessions) {
        if (p.isFolder)
            return refused;
        // Sessions are linked into the proposed group itself at the proposed index; folders never
        // take sessions.
        return {Operation::Link, Target::Proposed, p.childIndex};
    }
    if (p.isFolder)
        return {Operation::Move, Target::Proposed, -1};
    // Elsewhere a group lands in the proposed group's parent, just after it: a proposed row 3
    // gives child index 4.
    return {Operation::Move, Target::ParentOfProposed, p.row + 1};
}

Group *topLevelOf(Group *group)
{
    // Climbs to the ancestor without a parent; a null group gives null.
    while (group && group->myParent())
        group = group->myParent();
    return group;
}

Result<SessionDropKind> acceptSessionDrop(ObjectContext &context, Group &target,
                                          const QList<ObjectId> &ids)
{
    const Group *parent = target.myParent();
    SessionDropKind kind;
    Location *location = nullptr;
    // The target is tested in order: a child of the "flagged" group, then a "locationChild" group,
    // then a project.
    if (parent && parent->identifier() == QStringLiteral("flagged")) {
        kind = SessionDropKind::Flag;
    } else if (target.identifier() == QStringLiteral("locationChild")) {
        // A location group names its location through an archived URI filter; any other filter is
        // an error.
        auto filter = ArchivedFilter::unarchive(target.filterPredicate(), target.name());
        if (!filter || !filter->isUri())
            return Error(QStringLiteral("The group “%1” names no location.").arg(target.name()));
        auto found = context.existingObject(ObjectId::fromUri(filter->uri()));
        // dynamic_cast rejects an id that now names something other than a Location.
        location = found ? dynamic_cast<Location *>(*found) : nullptr;
        if (!location)
            return Error(QStringLiteral("The location of the group “%1” no longer exists.")
                             .arg(target.name()));
        kind = SessionDropKind::Location;
    } else if (target.isProject().value_or(false) && !target.isFolder().value_or(false)
               && !target.identifier().isEmpty()) {
        kind = SessionDropKind::Project;
    } else {
        return Error(QStringLiteral("Sessions cannot be dropped on “%1”.").arg(target.name()));
    }

    bool flagOk = false;
    // The flag value is the target's identifier read as a number, e.g. "3" gives 3; only flag
    // drops need it to parse.
    const qint64 flag = target.identifier().toLongLong(&flagOk);
    if (kind == SessionDropKind::Flag && !flagOk)
        return Error(QStringLiteral("The flag group “%1” has no flag value.").arg(target.name()));

    QList<Session *> sessions;
    for (const ObjectId &id : ids) {
        // A URI of a session deleted since the drag started is skipped.
        auto found = context.existingObject(id);
        if (auto *session = found ? dynamic_cast<Session *>(*found) : nullptr)
            sessions << session;
    }
    // No surviving session means success with no undo step and no save.
    if (sessions.isEmpty())
        return kind;
    {
        const QString name = kind == SessionDropKind::Flag       ? tr("Set Flag")
                             : kind == SessionDropKind::Location ? tr("Set Location")
                                                                 : tr("Set Project");
        DropUndoStep step(context, name);
        for (Session *session : std::as_const(sessions)) {
            switch (kind) {
            case SessionDropKind::Flag:
                session->setFlagged(flag);
                break;
            case SessionDropKind::Location:
                session->setMyLocation(location);
                break;
            case SessionDropKind::Project:
                session->setProject(target.name());
                session->setProjectID(target.identifier());
                break;
            }
        }
    }
    // A failed save is returned as the error, after the undo step has already been recorded.
    if (Status s = context.save(); !s)
        return s.error();
    return kind;
}

Status acceptGroupDrop(ObjectContext &context, Group &target, int childIndex,
                       const QList<ObjectId> &ids)
{
    // An empty drag is an error here, not a no-op.
    if (ids.isEmpty())
        return Error(QStringLiteral("No group was dragged."));
    // Only the last dragged group moves.
    auto found = context.existingObject(ids.last());
    auto *dragged = found ? dynamic_cast<Group *>(*found) : nullptr;
    if (!dragged)
        return Error(QStringLiteral("The dragged group no longer exists."));
    // Walks from the target up to the root; meeting the dragged group means the target is the
    // group itself or one of its descendants.
    for (Group *at = &target; at; at = at->myParent())
        if (at == dragged)
            return Error(QStringLiteral("The group “%1” cannot go inside itself.")
                             .arg(dragged->name()));
    // A project never lands among the flags or the locations.
    if (!dragged->myParent() || topLevelOf(&target) != topLevelOf(dragged))
        return Error(QStringLiteral("The group “%1” cannot leave “%2”.")
                         .arg(dragged->name(), topLevelOf(dragged)->name()));

    DropUndoStep step(context, tr("Move Group"));
    // Reparents only on a change of parent; the maximum sortBy keeps the group last until it is
    // renumbered below.
    if (dragged->myParent() != &target) {
        dragged->setMyParent(&target);
        dragged->setSortBy(std::numeric_limits<qint64>::max());
    }
    // Children at and after the insertion point move up one: with children A, B, C and child index
    // 1, B gets 2 and C gets 3, leaving 1 for the dragged group. With index -1 the loop starts at
    // 0 and the dragged group gets -1, ahead of all.
    const QList<Group *> children = LocationGroups::orderedChildren(target);
    for (int position = std::max(childIndex, 0); position < children.size(); ++position)
        if (children.at(position) != dragged)
            children.at(position)->setSortBy(position + 1);
    dragged->setSortBy(qint32(childIndex));
    LocationGroups::cleanUpSortByForItem(target);
    return {};
}

} // namespace SidebarDrop
} // namespace tessivar

#pragma once

#include "base/Result.h"
#include "store/ObjectId.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessivar {

class Group;
class ObjectContext;

// The private drag type of sidebar groups (projects, folders and filters moved in the
// sidebar): an archive of the groups' id URIs. Stateless; any thread.
class GroupDragAndDropType {
public:
    static inline const QString TypeName = QStringLiteral("GroupDragAndDropType");
    static inline const QString MimeType =
        QStringLiteral("application/x-tessivar-GroupDragAndDropType");

    static Result<QByteArray> encode(const QList<ObjectId> &groups);
    // Fails on bytes that are no such archive; URIs that name no group id are dropped.
    static Result<QList<ObjectId>> decode(const QByteArray &bytes);
};

// What is dragged over the sidebar: the first of the two types the drag offers.
enum class SidebarDragKind { None, Sessions, Groups };

// A drop proposed by the outline: on a group (childIndex -1) or between the children of a
// group (childIndex >= 0). A proposal onto the invisible root has no group.
struct SidebarDropProposal {
    bool sameWindow = false;   // the drag started in the sidebar's own window
    SidebarDragKind kind = SidebarDragKind::None;
    bool hasGroup = false;     // the proposed group exists
    bool canDD = false;        // the proposed group's flags
    bool isFolder = false;
    int row = 0;               // the proposed group's position among its siblings
    int childIndex = -1;
};

// The answer: refused, or accepted with the operation and where the drop really lands.
struct SidebarDropDecision {
    enum class Operation { Refused, Link, Move };
    enum class Target { Proposed, ParentOfProposed };
    Operation operation = Operation::Refused;
    Target target = Target::Proposed;
    int childIndex = -1;       // the child index in the target

    bool accepted() const { return operation != Operation::Refused; }
    friend bool operator==(const SidebarDropDecision &, const SidebarDropDecision &) = default;
};

// Drags and drops in the sidebar: which drops are allowed, and what a session drop or a
// group drop does to the records. Each accepted drop is one undo step. Stateless; GUI
// thread (works on the document's main context).
namespace SidebarDrop {

// Decides a proposal; depends on nothing but its argument.
SidebarDropDecision validateDrop(const SidebarDropProposal &proposal);

// What a session drop onto `target` changed.
enum class SessionDropKind { Flag, Location, Project };

// Sessions dropped on a flag group (their `flagged` becomes the group's value), a location
// group (their location becomes the group's location) or a project (their project and
// projectID become the project's). URIs that name no session are skipped. One undo step,
// then saved; fails without changing anything when the target is none of these.
Result<SessionDropKind> acceptSessionDrop(ObjectContext &context, Group &target,
                                          const QList<ObjectId> &sessions);

// Moves the last of the dragged groups into `target` at `childIndex` (-1: before all) and
// renumbers the target's children 0 to n-1. Fails, changing nothing, when the group is
// missing, would go inside itself, or would leave the top-level group it belongs to.
// One undo step; nothing is saved.
Status acceptGroupDrop(ObjectContext &context, Group &target, int childIndex,
                       const QList<ObjectId> &groups);

// The top-level group a group lies under (the group itself at the top level).
Group *topLevelOf(Group *group);

} // namespace SidebarDrop
} // namespace tessivar

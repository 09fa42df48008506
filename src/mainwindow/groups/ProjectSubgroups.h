#pragma once

#include "base/Result.h"
#include "store/FetchRequest.h"

#include <QStringList>

namespace tessivar {

class Group;
class ObjectContext;

// The subgroups of a project in the sidebar: one per location its sessions were recorded
// at and one per flag they carry, each narrowing the project's filter. They are derived
// from the sessions and made again whenever asked, so they are no edit of the user's:
// nothing here registers undo. Stateless; GUI thread (works on the document's main
// context, reading the sessions as values, without loading them).
namespace ProjectSubgroups {

// The identifier of a location subgroup; a flag subgroup's is "<flag> flagged".
QString locationIdentifier();
// Flags from this value up get no subgroup.
constexpr int FlagLimit = 7;

// Whether the group is a subgroup: its parent is a project that is not a folder.
bool isSubgroup(const Group *group);
// The group a command on `group` acts on: a subgroup stands for its project.
Group *projectOf(Group *group);
// Whether subgroups can be made for the group: a project (not a folder) whose parent is a
// project folder (PROJECTS or a folder inside it). Subgroups themselves cannot.
bool canHaveSubGroups(const Group *group);

// Replaces the project's subgroups with fresh ones from its sessions: locations by name,
// then city; then the flags below FlagLimit in ascending order, named by `flagLabels`.
// When the sessions cannot be read or there are none, only the old subgroups go (and the
// error is answered). Refused for a group that cannot have subgroups.
Status createSubGroups(ObjectContext &context, Group *project, const QStringList &flagLabels);

// A folder under PROJECTS (or PROJECTS itself) opens: with the preference on, every
// project directly in it gets fresh subgroups; a project whose sessions cannot be read or
// that has none keeps what it has. Answers whether anything changed.
bool itemIsExpanding(ObjectContext &context, Group *expanding, bool showSubprojects,
                     const QStringList &flagLabels);

// Deletes the project's subgroups. Refused for a subgroup or anything that is not a
// project.
Status deleteSubGroups(ObjectContext &context, Group *project);

// The fetch of the sessions whose project identifier is one of `ids`: the subgroups and
// the project commands read a project's sessions the same way.
Result<FetchRequest> sessionsOfProjectsRequest(ObjectContext &context, const QStringList &ids);

} // namespace ProjectSubgroups
} // namespace tessivar

/*
 * Builds the generated subgroups of sidebar projects from the sessions each project's filter
 * selects. A project's archived filter is read and rebased to now; the matching sessions are read
 * as value rows (location, location name, city, flag). foundIn reduces those rows to the distinct
 * locations and flags, and makeSubgroups creates one leaf per location and per flag, each
 * filtering by the project filter ANDed with a narrowing condition. Old subgroups are deleted
 * before new ones are made, all under WithoutUndo. When a project folder expands, projects whose
 * filter is exactly "projectID == string" are fetched together with one IN query; every other
 * project is fetched with its own filter.
 */
#include "mainwindow/groups/ProjectSubgroups.h"

#include "model/Group.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/ObjectId.h"
#include "store/Predicate.h"
#include "store/PredicateArchive.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace tessivar::ProjectSubgroups {

namespace {

// A missing boolean attribute counts as false.
bool flag(std::optional<bool> value)
{
    return value.value_or(false);
}

struct LocationKey {
    ObjectId id;
    QString name;
    // Kept as a QVariant so that a missing city passes through as a null value into the narrowing
    // predicate.
    QVariant city;  // nil when the location has none
};

struct Found {
    QList<LocationKey> locations;
    QList<qint64> flags;
    // True whenever any session matched, even if none of them had a usable location or flag.
    bool anySession = false;
};

// Suspends undo registration for derived changes.
class WithoutUndo {
public:
    // Saves the previous state so that the destructor restores it, not simply switches
    // registration back on.
    explicit WithoutUndo(ObjectContext &context)
        : m_context(context), m_was(context.isUndoRegistrationEnabled())
    {
        context.setUndoRegistrationEnabled(false);
    }
    ~WithoutUndo() { m_context.setUndoRegistrationEnabled(m_was); }

private:
    ObjectContext &m_context;
    bool m_was;
};

Result<Predicate> projectPredicate(const Group &project)
{
    auto predicate = unarchivePredicate(project.filterPredicate());
    if (!predicate)
        return Error(QStringLiteral("The filter of the project “%1” cannot be read: %2")
                         .arg(project.name(), predicate.errorMessage()));
    // Relative dates in the stored filter are fixed against the current moment, so the subgroups
    // and the project select the same sessions.
    return rebasedToNow(*predicate, QDateTime::currentDateTime());
}

// The keys read of each session: its location, the location's name and city, its flag.
QStringList sessionKeys()
{
    return {QStringLiteral("myLocation"), QStringLiteral("myLocation.locationName"),
            QStringLiteral("myLocation.city"), QStringLiteral("flagged")};
}

// The distinct locations (by name, then city) and flags (ascending) of these rows of
// sessionKeys(), from `first` on.
Found foundIn(const QList<QVariantList> &rows, int first = 0)
{
    // first is the index of the location column: 0 for rows of one project, 1 when a projectID
    // column comes first.
    Found found;
    QSet<ObjectId> seen;
    QSet<qint64> flags;
    for (const QVariantList &row : rows) {
        const ObjectId id = row.value(first).value<ObjectId>();
        // Locations are deduplicated by record, so two distinct records with the same name and
        // city are both kept.
        if (id.isValid() && !seen.contains(id)) {
            seen.insert(id);
            found.locations.append({id, row.value(first + 1).toString(), row.value(first + 2)});
        }
        // A session without a flag has none to group by.
        const QVariant flag = row.value(first + 3);
        if (flag.isValid() && !flag.isNull())
            flags.insert(flag.toLongLong());
    }
    found.anySession = !rows.isEmpty();
    // Ordered by name, then by the city's text. The sort is stable, so full ties keep the order of
    // the rows.
    std::stable_sort(found.locations.begin(), found.locations.end(),
                     [](const LocationKey &a, const LocationKey &b) {
                         if (a.name != b.name)
                             return a.name < b.name;
                         return a.city.toString() < b.city.toString();
                     });
    // The set removes duplicates and the sort fixes the order. For example, flags 3, null, 1 and 3
    // give [1, 3].
    found.flags = QList<qint64>(flags.cbegin(), flags.cend());
    std::sort(found.flags.begin(), found.flags.end());
    return found;
}

// The distinct locations and flags of the project's sessions, read as values.
Result<Found> sessionsOf(ObjectContext &context, const Predicate &predicate)
{
    auto request = fetchRequest(Session::EntityName, predicate, context.store()->schema());
    if (!request)
        return request.error();
    // The value columns are sessionKeys(), so foundIn reads them starting at index 0.
    auto rows = context.fetchValues(*request, sessionKeys(), true);
    if (!rows)
        return rows.error();
    return foundIn(*rows);
}

// The project identifier of a plain project filter ("projectID == id"), else none.
std::optional<QString> plainProjectId(const Predicate &predicate)
{
    // Any other form, such as a case-insensitive comparison (options != 0), a non-string constant
    // or a compound predicate, is not treated as plain and gets its own fetch.
    if (predicate.kind() != Predicate::Kind::Comparison
        || predicate.op() != PredicateOperator::Equal
        || predicate.modifier() != PredicateModifier::Direct || predicate.options() != 0
        || !predicate.left().isKeyPath()
        || predicate.left().keyPath() != QStringLiteral("projectID")
        || !predicate.right().isConstant()
        || predicate.right().constantValue().typeId() != QMetaType::QString)
        return std::nullopt;
    return predicate.right().constantValue().toString();
}

// The sessions of many plain projects in one fetch, by project identifier.
Result<QHash<QString, Found>> sessionsOfProjects(ObjectContext &context, const QStringList &ids)
{
    auto request = sessionsOfProjectsRequest(context, ids);
    if (!request)
        return request.error();
    auto rows = context.fetchValues(*request, QStringList{QStringLiteral("projectID")}
                                                  + sessionKeys(),
                                    true);
    if (!rows)
        return rows.error();
    QHash<QString, QList<QVariantList>> byProject;
    // Rows are bucketed by their leading projectID value. A project with no sessions gets no
    // bucket, so a lookup for it yields an empty Found with anySession false.
    for (const QVariantList &row : std::as_const(*rows))
        byProject[row.value(0).toString()].append(row);
    QHash<QString, Found> found;
    for (auto it = byProject.cbegin(); it != byProject.cend(); ++it)
        found.insert(it.key(), foundIn(it.value(), 1));
    return found;
}

void removeChildren(ObjectContext &context, Group &project)
{
    // Deletion results are not checked; the children are derived data.
    for (Group *child : project.children())
        context.deleteObject(child);
}

Group *newSubgroup(ObjectContext &context, Group &project, const QString &name,
                   const QString &identifier, qint64 sortBy, const Predicate &predicate)
{
    auto archived = archivePredicate(predicate);
    // If the predicate cannot be archived, no group is inserted at all.
    if (!archived)
        return nullptr;
    Group *group = Group::insert(context);
    group->setName(name);
    group->setIdentifier(identifier);
    group->setSortBy(sortBy);
    group->setMyParent(&project);
    group->setCanDD(false);
    group->setCanDelete(false);
    group->setIsFolder(false);
    group->setIsFilter(false);
    group->setAllowFolders(false);
    group->setIsLeaf(true);
    // Subgroups are marked as project leaves that are not folders; isSubgroup recognises them by
    // that flag combination on their parent.
    group->setIsProject(true);
    group->setFilterPredicate(*archived);
    return group;
}

void makeSubgroups(ObjectContext &context, Group &project, const Predicate &base,
                   const Found &found, const QStringList &flagLabels)
{
    // One counter for both kinds, so location subgroups come first and flag subgroups follow. For
    // example, locations A and B with flags 0 and 2 get sortBy 0, 1, 2 and 3.
    qint64 sortBy = 0;
    for (const LocationKey &location : found.locations) {
        auto narrowed = Predicate::fromFormat(
            QStringLiteral("myLocation.locationName == %@ AND myLocation.city == %@"),
            {location.name.isNull() ? QVariant() : QVariant(location.name), location.city});
        if (!narrowed)
            continue;
        newSubgroup(context, project, location.name, locationIdentifier(), sortBy++,
                    Predicate::andPredicate({base, *narrowed}));
    }
    for (const qint64 value : found.flags) {
        // Only flags 0 to FlagLimit − 1 get a subgroup.
        if (value >= FlagLimit || value < 0)
            continue;
        auto narrowed = Predicate::fromFormat(QStringLiteral("flagged == %d"), {value});
        if (!narrowed)
            continue;
        // A flag with no label at its index is named by its number. The label is then looked up as
        // a translation in the "ProjectSubgroups" context.
        const QString label = value < flagLabels.size() ? flagLabels.at(value)
                                                         : QString::number(value);
        newSubgroup(context, project, QCoreApplication::translate("ProjectSubgroups",
                                                                  label.toUtf8().constData()),
                    QStringLiteral("%1 flagged").arg(value), sortBy++,
                    Predicate::andPredicate({base, *narrowed}));
    }
    // The project is marked expandable even when every narrowing was skipped.
    project.setIsLeaf(false);
}

} // namespace

QString locationIdentifier()
{
    return QStringLiteral("projectLocation");
}

bool isSubgroup(const Group *group)
{
    const Group *parent = group ? group->myParent() : nullptr;
    // Requiring the parent to have a parent excludes children of the top-level PROJECTS group
    // itself.
    return parent && flag(parent->isProject()) && !flag(parent->isFolder())
        && parent->myParent();
}

Group *projectOf(Group *group)
{
    return isSubgroup(group) ? group->myParent() : group;
}

bool canHaveSubGroups(const Group *group)
{
    if (!group || flag(group->isFolder()) || isSubgroup(group))
        return false;
    const Group *parent = group->myParent();
    // The parent must be both a folder and a project, as PROJECTS and folders inside it are.
    return parent && flag(parent->isFolder()) && flag(parent->isProject());
}

Status createSubGroups(ObjectContext &context, Group *project, const QStringList &flagLabels)
{
    if (!canHaveSubGroups(project))
        return Error(QStringLiteral("Only a project can be split into subgroups."));
    WithoutUndo quiet(context);
    auto base = projectPredicate(*project);
    // The fetch runs only if the filter could be read; otherwise the filter error is carried in
    // found.
    auto found = base ? sessionsOf(context, *base) : Result<Found>(base.error());
    // Done before the error checks, so the old subgroups are removed even when the sessions cannot
    // be read or none match.
    removeChildren(context, *project);
    if (!found)
        return found.error();
    if (!found->anySession)
        return {};
    makeSubgroups(context, *project, *base, *found, flagLabels);
    return {};
}

bool itemIsExpanding(ObjectContext &context, Group *expanding, bool showSubprojects,
                     const QStringList &flagLabels)
{
    if (!showSubprojects || !expanding)
        return false;
    // PROJECTS is recognised as the parentless group with the identifier "projects"; its
    // subfolders by their folder-and-project flags.
    const bool isProjects = !expanding->myParent()
        && expanding->identifier() == QStringLiteral("projects");
    const bool isProjectFolder = expanding->myParent() && flag(expanding->isFolder())
        && flag(expanding->isProject());
    if (!isProjects && !isProjectFolder)
        return false;
    WithoutUndo quiet(context);
    // Plain projects are read with one fetch together; others each with its own.
    QList<std::pair<Group *, Predicate>> projects;
    QStringList plainIds;
    for (Group *child : expanding->children()) {
        // Nested folders are skipped here; they get their own pass when they expand.
        if (flag(child->isFolder()))
            continue;
        // Projects whose filter cannot be read are skipped and keep their existing children.
        auto base = projectPredicate(*child);
        if (!base)
            continue;
        projects.append({child, *base});
        if (auto id = plainProjectId(*base))
            plainIds << *id;
    }
    QHash<QString, Found> plain;
    if (!plainIds.isEmpty()) {
        auto together = sessionsOfProjects(context, plainIds);
        if (together)
            plain = std::move(*together);
        else
            plainIds.clear();
    }
    bool changed = false;
    for (const auto &[child, base] : std::as_const(projects)) {
        Found found;
        if (auto id = plainProjectId(base); id && !plainIds.isEmpty()) {
            found = plain.value(*id);
        } else {
            auto own = sessionsOf(context, base);
            if (!own)
                continue;
            found = *own;
        }
        // An empty project keeps its old subgroups; only projects with sessions are rebuilt.
        if (!found.anySession)
            continue;
        removeChildren(context, *child);
        makeSubgroups(context, *child, base, found, flagLabels);
        changed = true;
    }
    return changed;
}

Status deleteSubGroups(ObjectContext &context, Group *project)
{
    // The check accepts any non-folder project with a parent that is not itself a subgroup.
    if (!project || !project->myParent() || !flag(project->isProject())
        || flag(project->isFolder()) || isSubgroup(project))
        return Error(QStringLiteral("Only a project's subgroups can be removed."));
    WithoutUndo quiet(context);
    removeChildren(context, *project);
    return {};
}

Result<FetchRequest> sessionsOfProjectsRequest(ObjectContext &context, const QStringList &ids)
{
    QVariantList values;
    // Each identifier becomes one element of the list bound to the IN operator.
    for (const QString &id : ids)
        values << id;
    auto predicate = Predicate::fromFormat(QStringLiteral("projectID IN %@"), {QVariant(values)});
    if (!predicate)
        return predicate.error();
    return fetchRequest(Session::EntityName, *predicate, context.store()->schema());
}

} // namespace ProjectSubgroups

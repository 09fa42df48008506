/*
 * Rebuilds the LOCATIONS part of the sidebar from the stored locations and keeps sibling groups
 * numbered in display order. updateLocationsInSidebar finds the top-level group through
 * topLevelGroup, deletes its children, fetches every location once, buckets them by country and
 * creates a folder per country and a leaf per location with makeGroup, all inside an UndoPause and
 * committed by a single saveLogged. Each leaf's filter is the archived URI of its location record,
 * which the session-set code turns back into a location match. orderedChildren defines the sidebar
 * order; the cleanup and alphabetical sorts both end in renumber.
 */
#include "mainwindow/groups/LocationGroups.h"

#include "base/Log.h"
#include "model/Group.h"
#include "model/Location.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/Store.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace tessivar::LocationGroups {

namespace {

// Folders and location leaves share this identifier; the folders carry no filter, so only the
// leaves are read as locations.
const QString LocationChild = QStringLiteral("locationChild");

// Folders are expandable and not draggable; leaves are draggable. Neither kind can be deleted by
// the user, because every rebuild replaces them.
Group *makeGroup(ObjectContext &context, Group *parent, const QString &name, qint64 sortBy,
                 bool folder)
{
    Group *group = Group::insert(context);
    if (!group)
        return nullptr;
    group->setName(name);
    group->setIdentifier(LocationChild);
    group->setSortBy(sortBy);
    group->setIsFolder(folder);
    group->setIsLeaf(!folder);
    group->setCanDD(!folder);
    group->setCanDelete(false);
    group->setIsFilter(false);
    group->setIsProject(false);
    group->setAllowFolders(false);
    group->setMyParent(parent);
    return group;
}

void saveLogged(ObjectContext &context)
{
    // A failed save is only logged; callers still report success.
    if (Status s = context.save(); !s)
        qCWarning(lcApp).noquote() << "Location groups:" << s.errorMessage();
}

// Restores undo registration however the rebuild ends.
class UndoPause {
public:
    // Remembers the previous setting so that nested or already-disabled contexts are left as they
    // were when the pause ends.
    explicit UndoPause(ObjectContext &context)
        : m_context(context), m_was(context.isUndoRegistrationEnabled())
    {
        context.setUndoRegistrationEnabled(false);
    }
    // Runs on every return path of the rebuild, including the early error returns.
    ~UndoPause() { m_context.setUndoRegistrationEnabled(m_was); }

private:
    ObjectContext &m_context;
    bool m_was;
};

// Setting sortBy only where it differs leaves groups that already sit at their index untouched.
void renumber(const QList<Group *> &ordered)
{
    for (int i = 0; i < ordered.size(); ++i)
        if (ordered.at(i)->sortBy() != i)
            ordered.at(i)->setSortBy(i);
}

} // namespace

// Fetches every group and filters in memory; a fetch error is logged and reads as "not found".
Group *topLevelGroup(ObjectContext &context, const QString &identifier)
{
    FetchRequest request(Group::EntityName);
    auto found = context.fetch(request);
    if (!found) {
        qCWarning(lcApp).noquote() << found.errorMessage();
        return nullptr;
    }
    Group *last = nullptr;
    for (ManagedObject *object : *found) {
        auto *group = dynamic_cast<Group *>(object);
        // Only parentless groups count, so a nested group with the same identifier is never
        // returned.
        if (group && !group->myParent() && group->identifier() == identifier)
            last = group;
    }
    return last;
}

QList<Group *> orderedChildren(const Group &group)
{
    QList<Group *> children = group.children();
    // An unset sortBy is treated as the largest value. For example, sortBy values 2, unset and 0
    // give the order 0, 2, unset; two unset children are then ordered by name, and identical names
    // by record id.
    std::stable_sort(children.begin(), children.end(), [](const Group *a, const Group *b) {
        const qint64 sa = a->sortBy().value_or(std::numeric_limits<qint64>::max());
        const qint64 sb = b->sortBy().value_or(std::numeric_limits<qint64>::max());
        if (sa != sb)
            return sa < sb;
        const int byName = a->name().compare(b->name());
        if (byName != 0)
            return byName < 0;
        return a->objectId() < b->objectId();
    });
    return children;
}

void cleanUpSortByForItem(Group &group)
{
    renumber(orderedChildren(group));
}

void sortChildrenAlphabetically(Group &group)
{
    QList<Group *> children = orderedChildren(group);
    // The input is already in sidebar order and the sort is stable, so children with equal names
    // keep their previous relative order.
    std::stable_sort(children.begin(), children.end(), [](const Group *a, const Group *b) {
        return a->name().compare(b->name()) < 0;
    });
    renumber(children);
}

void sortProjectsinSidebar(Group &projects)
{
    sortChildrenAlphabetically(projects);
    // Only folders directly under PROJECTS are sorted; folders nested deeper keep their numbering.
    for (Group *child : projects.children())
        if (child->isFolder().value_or(false))
            sortChildrenAlphabetically(*child);
}

Status updateLocationsInSidebar(ObjectContext &context, const Options &options)
{
    Group *locations = topLevelGroup(context, QStringLiteral("locations"));
    if (!locations) {
        // Without it the countries would become top-level groups; better none at all.
        const QString message = QStringLiteral("The sidebar has no LOCATIONS group; the "
                                               "location groups are not rebuilt.");
        qCWarning(lcApp).noquote() << message;
        return Error(message);
    }
    // The check for LOCATIONS comes first, so a read-only view still reports a missing group.
    if (options.readOnly)
        return {};
    // Created before the deletes so that neither the removals nor the new groups register undo.
    UndoPause pause(context);

    // The old groups go and the new ones come in one save: one write to the file and one
    // change report for the sidebar.
    const QList<Group *> old = locations->children();
    for (Group *folder : old)
        if (Status s = context.deleteObject(folder); !s)
            qCWarning(lcApp).noquote() << s.errorMessage();

    FetchRequest request(Location::EntityName);
    request.sortDescriptors = options.locationSortOrder;
    // With no order given, locations are sorted by name, ascending.
    if (request.sortDescriptors.isEmpty())
        request.sortDescriptors = {SortDescriptor{QStringLiteral("locationName"), true}};
    auto fetched = context.fetch(request);
    if (!fetched) {
        // If the fetch fails after the old folders were deleted, the deletion is still saved,
        // leaving LOCATIONS empty rather than half-built.
        if (!old.isEmpty())
            saveLogged(context);
        return Error(QStringLiteral("The locations cannot be read: %1")
                         .arg(fetched.errorMessage()));
    }

    // One fetch in the chosen order, split by country; a country compares by equality, so
    // a name holding pattern characters keeps to itself.
    QHash<QString, QList<Location *>> byCountry;
    QStringList countries;
    bool hasCountryless = false;
    for (ManagedObject *object : std::as_const(*fetched)) {
        auto *location = dynamic_cast<Location *>(object);
        if (!location)
            continue;
        const QString country = location->country();
        // Null and empty country strings both count as "no country" and share one bucket.
        if (country.isEmpty()) {
            hasCountryless = true;
            byCountry[QString()].append(location);
            continue;
        }
        auto it = byCountry.find(country);
        if (it == byCountry.end()) {
            // countries records each country once, in first-seen order, before it is sorted.
            countries.append(country);
            it = byCountry.insert(country, {});
        }
        it->append(location);
    }
    // Plain code-unit comparison, so the sort is case-sensitive. The countryless bucket is
    // appended after sorting so that it is always last. For example, Spain, France and no country
    // become France (0), Spain (1), then "---" (2).
    std::sort(countries.begin(), countries.end(),
              [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    if (hasCountryless)
        countries.append(QString());

    qint64 c = 0;
    for (const QString &country : std::as_const(countries)) {
        Group *folder = makeGroup(context, locations,
                                  country.isEmpty() ? NoCountryName : country, c++, true);
        if (!folder)
            return Error(QStringLiteral("The location groups cannot be created."));
        qint64 k = 0;
        // Inside a country, locations keep the order of the fetch, numbered 0, 1, 2, and so on.
        for (Location *location : std::as_const(byCountry[country])) {
            Group *group = makeGroup(context, folder, location->locationName(), k++, false);
            auto uri = ArchivedFilter::archive(location->objectId().uri());
            if (!group || !uri)
                return Error(QStringLiteral("The group of the location “%1” cannot be made.")
                                 .arg(location->locationName()));
            group->setFilterPredicate(*uri);
        }
    }
    // Nothing is saved when there was nothing to delete and nothing was created.
    if (!old.isEmpty() || !countries.isEmpty())
        saveLogged(context);
    return {};
}

} // namespace tessivar::LocationGroups

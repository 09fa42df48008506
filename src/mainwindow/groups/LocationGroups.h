#pragma once

#include "base/Result.h"
#include "store/FetchRequest.h"

#include <QList>
#include <QString>

namespace tessivar {

class Group;
class ObjectContext;

// The LOCATIONS subtree of the sidebar (one folder per country, one group per location in
// it) and the numbering of sidebar siblings that projects, filters and drops rely on. The
// subtree is derived data: every rebuild replaces it whole, without undo. Stateless; GUI
// thread (works on the document's main context).
namespace LocationGroups {

// The folder of the locations that carry no country.
inline const QString NoCountryName = QStringLiteral("---");

struct Options {
    // The order of the locations inside a country; empty: by "locationName".
    QList<SortDescriptor> locationSortOrder;
    // The read-only view of an older version: the stored subtree stays as it is.
    bool readOnly = false;
};

// Rebuilds the LOCATIONS subtree: deletes the country folders (their groups go with them)
// and saves, then makes one folder per country in ascending order of the country text
// (countries match by equality; locations without a country come last, under "---") and,
// inside each, one group per location holding the archived URI of its record, then saves
// again. Undo registration is off meanwhile. Save errors are logged and ignored; a
// document without LOCATIONS is logged and left alone (the answer is that error).
Status updateLocationsInSidebar(ObjectContext &context, const Options &options = {});

// The top-level group with `identifier` ("projects", "locations", ...); the last found when
// there are several; null when there is none.
Group *topLevelGroup(ObjectContext &context, const QString &identifier);
// The children of `group` in the sidebar's order: sortBy ascending (unset last), then by
// name, then by record.
QList<Group *> orderedChildren(const Group &group);
// Renumbers the children 0, 1, 2, ... in the sidebar's current order; a child given the
// largest sortBy thus becomes the last.
void cleanUpSortByForItem(Group &group);
// Renumbers the children 0, 1, 2, ... in the order of their names (plain, case-sensitive).
void sortChildrenAlphabetically(Group &group);
// Sorts the projects and folders below PROJECTS by name, and the children of each folder
// one level down.
void sortProjectsinSidebar(Group &projects);

} // namespace LocationGroups
} // namespace tessivar

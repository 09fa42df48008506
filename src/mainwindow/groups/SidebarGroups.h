#pragma once

#include "base/Result.h"
#include "store/Predicate.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace tessivar {

class Group;
class ObjectContext;

// The fixed part of the sidebar's group tree that every database carries: the six
// top-level groups at fixed positions, the history groups and the seven flag groups. Builds
// it in a new database and renews its date-bound groups in an opened one; the document
// decides when. Stateless; GUI thread (works on the document's main context).
namespace SidebarGroups {

// Top-level positions, in sortBy order; other code addresses the groups by them.
enum TopLevelRow { AllSessions = 0, Projects, Locations, History, Filter, Flagged };

// "Done", "Check!", ..., "Marked", localised.
QStringList defaultLabelNames();
// The names of the seven flag groups: `labelNames` where it has a name, else the default.
QStringList flagLabelNames(const std::optional<QStringList> &labelNames);

// Sessions changed in the last `days` days: "changedate > <date>" with the fixed date
// `days` calendar days before `now`. The date does not move by itself: refreshTree renews
// it each time the database is opened.
Predicate historyPredicate(int days, const QDateTime &now);

// Inserts the 17 fixed groups into `context` (nothing is saved) and answers the
// "Last Import" group.
Result<Group *> createTree(ObjectContext &context, const std::optional<QStringList> &labelNames,
                           const QDateTime &now);

// Gives the "Last Week" and "Last Month" groups fresh predicates measured from `now` and
// answers the "Last Import" group (null when the database has none). A missing group
// changes nothing; the last of several with one identifier is the one used.
Group *refreshTree(ObjectContext &context, const QDateTime &now);

} // namespace SidebarGroups
} // namespace tessivar

/*
 * Turns the group selected in the sidebar into a SessionSet: the predicate that picks its
 * sessions, where that predicate came from, and the moment used for relative dates. generateSet
 * branches on the group. The first top-level group shows every session. A project folder without a
 * filter ORs the filters of its subtree, gathered by predicatesInChildTreeOf. A location leaf
 * resolves its archived URI through locationSet. Any other group uses its stored predicate. The
 * time comes from an injectable clock, m_clock, when one is set. Failures yield an empty set
 * carrying a problem text, logged once here.
 */
#include "mainwindow/groups/SessionSetBuilder.h"

#include "base/Log.h"
#include "model/Group.h"
#include "model/Location.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"

#include <QUrl>

namespace tessivar {

namespace {

// Must equal the identifier LocationGroups gives its groups. Its folders carry no filter, so only
// its leaves reach the location branch.
const QString locationChild = QStringLiteral("locationChild");

QString filterName(const Group &group)
{
    // Passed to unarchive so that its error message names the group.
    return QStringLiteral("the filter of the group “%1”").arg(group.name());
}

// The empty set, with the problem logged once here so that callers need not.
SessionSet emptyBecause(const QString &problem)
{
    qCWarning(lcApp).noquote() << problem;
    SessionSet set;
    set.problem = problem;
    return set;
}

Predicate sessionsAtLocation(const QUrl &uri)
{
    // Matches sessions whose location reference equals the location record's URI.
    return Predicate::comparison(PredicateExpression::keyPath(QStringLiteral("myLocation")),
                                 PredicateOperator::Equal, PredicateExpression::constant(uri));
}

} // namespace

SessionSetBuilder::SessionSetBuilder(ObjectContext &context) : m_context(context) {}

SessionSetBuilder::SessionSetBuilder(ObjectContext &context, Options options)
    : m_context(context), m_options(options)
{
}

QDateTime SessionSetBuilder::currentTime() const
{
    // A set clock lets callers fix "now" for every predicate the builder makes.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

Predicate SessionSetBuilder::predicateWithDateDaysAgo(int days, const QString &key,
                                                      const QDateTime &now)
{
    // A strict comparison in UTC: with days = 7, only values later than exactly seven days before
    // now match.
    return Predicate::comparison(PredicateExpression::keyPath(key), PredicateOperator::Greater,
                                 PredicateExpression::constant(now.addDays(-days).toUTC()));
}

Predicate SessionSetBuilder::predicateForLastImport(const QDateTime &now)
{
    // Sessions created within the last 60 seconds, including exactly 60 seconds ago.
    return Predicate::comparison(PredicateExpression::keyPath(QStringLiteral("creationdate")),
                                 PredicateOperator::GreaterOrEqual,
                                 PredicateExpression::constant(now.addSecs(-60).toUTC()));
}

Status SessionSetBuilder::predicatesInChildTreeOf(const Group &group, QList<Predicate> &predStore)
{
    // Only the first error is kept; later children are still collected.
    Status first;
    for (const Group *child : group.children()) {
        const QByteArray data = child->filterPredicate();
        if (data.isEmpty()) {
            // A child without a filter, such as a folder, is searched recursively for the filters
            // of its own children.
            Status nested = predicatesInChildTreeOf(*child, predStore);
            if (!nested && first)
                first = nested;
            continue;
        }
        auto filter = ArchivedFilter::unarchive(data, filterName(*child));
        if (!filter) {
            if (first)
                first = filter.error();
            continue;
        }
        // Location URIs become location comparisons, so they can be ORed with ordinary filters.
        predStore.append(filter->isUri() ? sessionsAtLocation(filter->uri())
                                         : filter->predicate());
    }
    return first;
}

SessionSet SessionSetBuilder::generateSet(const Group *group, bool isFirstTopLevel) const
{
    if (!group)
        return {};
    const QDateTime now = currentTime();
    if (isFirstTopLevel) {
        SessionSet set;
        set.source = SessionSet::Source::AllSessions;
        set.predicate = Predicate::truePredicate();
        set.now = now;
        return set;
    }

    const QByteArray data = group->filterPredicate();
    if (data.isEmpty()) {
        // Only project folders without a filter list their subtree, and only when the option for
        // showing just the children is off.
        if (m_options.projectsShowChildsOnly || !group->isProject().value_or(false)
            || !group->isFolder().value_or(false))
            return {};
        QList<Predicate> predicates;
        // A child with an unreadable filter is logged and left out; the other projects
        // below the folder are still listed.
        if (Status s = predicatesInChildTreeOf(*group, predicates); !s)
            qCWarning(lcApp).noquote() << s.errorMessage();
        if (predicates.isEmpty())
            return {};
        SessionSet set;
        set.source = SessionSet::Source::Children;
        // The union of the children's filters, rebased once against the same now.
        set.predicate = rebasedToNow(Predicate::orPredicate(predicates), now);
        set.now = now;
        return set;
    }

    auto filter = ArchivedFilter::unarchive(data, filterName(*group));
    if (!filter)
        return emptyBecause(QStringLiteral("The group “%1” shows no sessions: %2")
                                .arg(group->name(), filter.errorMessage()));
    // Checked before the predicate case because location leaves store a URI, not a predicate.
    if (group->identifier() == locationChild) {
        if (!filter->isUri())
            return emptyBecause(QStringLiteral("The location group “%1” names no location.")
                                    .arg(group->name()));
        return locationSet(*group, filter->uri());
    }
    if (!filter->isPredicate())
        return emptyBecause(QStringLiteral("The group “%1” holds no session filter.")
                                .arg(group->name()));
    SessionSet set;
    set.source = SessionSet::Source::Filter;
    // Relative dates mean "before the moment of selecting", at any depth of the filter.
    set.predicate = rebasedToNow(filter->predicate(), now);
    set.now = now;
    return set;
}

SessionSet SessionSetBuilder::locationSet(const Group &group, const QUrl &uri) const
{
    const ObjectId id = ObjectId::fromUri(uri);
    // A URI naming another entity counts as a missing location.
    auto found = id.entityName() == Location::EntityName ? m_context.existingObject(id)
                                                         : Result<ManagedObject *>(Error());
    // A deleted location is treated like a missing one. This is logged at info level only, and the
    // set's source is left at its default.
    if (!found || found.value()->isDeleted()) {
        qCInfo(lcApp).noquote() << QStringLiteral("The location of the group “%1” no longer "
                                                  "exists; the location groups need a rebuild.")
                                       .arg(group.name());
        SessionSet set;
        set.locationMissing = true;
        set.problem = QStringLiteral("The location of the group “%1” no longer exists.")
                          .arg(group.name());
        return set;
    }
    SessionSet set;
    set.source = SessionSet::Source::Location;
    set.location = found.value()->objectId();
    set.predicate = sessionsAtLocation(set.location.uri());
    // The clock is read again here, separately from the value taken in generateSet.
    set.now = currentTime();
    return set;
}

} // namespace tessivar

/*
 * Builds the records a paste makes, either from archived entries of another database or as copies
 * of this database's own records, and leaves them unsaved in the context. A paste checks the
 * entries' shape with checkEntries first. It then builds one Links and calls load, which fetches
 * every taxon and location once; before load, taxon() finds nothing and locationFor matches
 * nothing. sessionFromEntry and recordingFromEntry share that Links, so a location made for one
 * entry is matched by later entries of the same paste. Pasted groups go last under the FILTER
 * group, and duplicated groups go last among their source's siblings.
 */
#include "operations/PasteRecords.h"

#include "mainwindow/groups/LocationGroups.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "operations/PasteboardEntries.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace tessivar::PasteRecords {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PasteRecords", text);
}

// Saved records by primary key, then unsaved ones in the order they were made.
bool byKey(const ManagedObject *a, const ManagedObject *b)
{
    // Keys above zero count as saved and come first, ascending; the others come after, descending.
    // For example, keys 7, -2, 3, -1 sort as 3, 7, -1, -2.
    const qint64 x = a->objectId().primaryKey();
    const qint64 y = b->objectId().primaryKey();
    if ((x > 0) != (y > 0))
        return x > 0;
    return x > 0 ? x < y : x > y;
}

// Same text, nil apart from "".
bool sameText(const QVariant &wanted, const QString &have)
{
    // An invalid or null wanted value matches only a null string. Otherwise a null string never
    // matches, even when the wanted text is empty.
    if (!wanted.isValid() || wanted.isNull())
        return have.isNull();
    return !have.isNull() && wanted.toString() == have;
}

// Each entry makes a new Species, even when its attributes equal an existing one. The taxon is set
// only for a non-empty abbreviation; an abbreviation this database lacks sets a null taxon.
void addSpecies(ObjectContext &context, Links &links, const QVariantList &entries,
                Recording *recording)
{
    for (const QVariant &value : entries) {
        const QVariantMap entry = value.toMap();
        Species *species = Species::insert(context);
        PasteboardEntries::restoreAttributes(*species, entry.value(QStringLiteral("species")).toMap());
        const QString abbrev = entry.value(QStringLiteral("taxon")).toString();
        if (!abbrev.isEmpty())
            species->setMyTaxon(links.taxon(abbrev));
        species->setMyRecording(recording);
    }
}

} // namespace

// A missing optional flag counts as false. A null group, a non-project, or a project that refuses
// drops all give an unset target; a folder sets only folderSelected.
ProjectTarget projectTarget(const Group *selected)
{
    ProjectTarget target;
    if (!selected || !selected->isProject().value_or(false))
        return target;
    if (selected->isFolder().value_or(false)) {
        target.folderSelected = true;
        return target;
    }
    if (!selected->canDD().value_or(false))
        return target;
    target.set = true;
    target.name = selected->name();
    target.identifier = selected->identifier();
    return target;
}

// In list mode an empty list passes, and only the first entry that is not a map is reported.
Status checkEntries(const QVariant &entries, bool list)
{
    if (!list) {
        if (entries.typeId() != QMetaType::QVariantMap)
            return Error(tr("The copied group is not a dictionary of values."));
        return {};
    }
    if (entries.typeId() != QMetaType::QVariantList)
        return Error(tr("The copied records are not a list."));
    for (const QVariant &entry : entries.toList())
        if (entry.typeId() != QMetaType::QVariantMap)
            return Error(tr("A copied record is not a dictionary of values."));
    return {};
}

Links::Links(ObjectContext &context) : m_context(context) {}

Status Links::load()
{
    auto taxa = PasteboardEntries::taxonMap(m_context);
    if (!taxa)
        return taxa.error();
    m_taxa = taxa.value();
    auto locations = m_context.fetch(FetchRequest(Location::EntityName));
    if (!locations)
        return locations.error();
    QList<ManagedObject *> objects = locations.value();
    // The ascending order lets locationFor's reverse scan try unsaved locations first, then saved
    // ones from the highest key down.
    std::sort(objects.begin(), objects.end(), byKey);
    m_locations = recordsOf<Location>(objects);
    return {};
}

Location *Links::locationFor(const QVariantMap &values)
{
    const QVariant name = values.value(QStringLiteral("locationName"));
    const QVariant city = values.value(QStringLiteral("city"));
    // Deleted locations are skipped, so a match is never linked to a location that is being
    // removed.
    for (auto it = m_locations.crbegin(); it != m_locations.crend(); ++it)
        if (!(*it)->isDeleted() && sameText(name, (*it)->locationName())
            && sameText(city, (*it)->city()))
            return *it;
    Location *location = Location::insert(m_context);
    PasteboardEntries::restoreAttributes(*location, values);
    // Appending the new location lets a later entry of the same paste with this name and city
    // reuse it instead of making a second one.
    m_locations.append(location);
    return location;
}

Session *sessionFromEntry(ObjectContext &context, Links &links, const QVariantMap &entry,
                          const ProjectTarget &target)
{
    Session *session = Session::insert(context);
    PasteboardEntries::restoreAttributes(*session, entry.value(QStringLiteral("session")).toMap());
    // Without a target, project and projectID are set to empty strings, so a pasted session never
    // keeps the project restored from its source.
    session->setProject(target.set ? target.name : QStringLiteral(""));
    session->setProjectID(target.set ? target.identifier : QStringLiteral(""));
    // Details are restored only when the inserted session already has a details record; otherwise
    // the "sessionDetails" map is ignored.
    if (SessionDetails *details = session->myDetails())
        PasteboardEntries::restoreAttributes(
            *details, entry.value(QStringLiteral("sessionDetails")).toMap());
    // Only an absent "myLocation" key leaves the location unset; an empty map still goes through
    // locationFor.
    const auto location = entry.constFind(QStringLiteral("myLocation"));
    if (location != entry.cend())
        session->setMyLocation(links.locationFor(location->toMap()));
    for (const QVariant &recording : entry.value(QStringLiteral("recordings")).toList())
        recordingFromEntry(context, links, recording.toMap(), session);
    return session;
}

Recording *recordingFromEntry(ObjectContext &context, Links &links, const QVariantMap &entry,
                              Session *session)
{
    Recording *recording = Recording::insert(context);
    PasteboardEntries::restoreAttributes(*recording,
                                         entry.value(QStringLiteral("recording")).toMap());
    // The species are created and linked to the recording before the recording is attached to its
    // session.
    addSpecies(context, links, entry.value(QStringLiteral("species")).toList(), recording);
    recording->setMySession(session);
    return recording;
}

Group *filterGroup(ObjectContext &context)
{
    auto groups = context.fetch(FetchRequest(Group::EntityName));
    if (!groups)
        return nullptr;
    QList<Group *> top;
    // Only groups that are not deleted and have no parent count as the sidebar's top level. A
    // failed fetch gives null.
    for (Group *group : recordsOf<Group>(groups.value()))
        if (!group->isDeleted() && !group->myParent())
            top.append(group);
    // Groups without a sortBy sort last, and the stable sort keeps equal values in fetch order. If
    // there are fewer top groups than the Filter index, value() gives null.
    std::stable_sort(top.begin(), top.end(), [](const Group *a, const Group *b) {
        return a->sortBy().value_or(std::numeric_limits<qint64>::max())
               < b->sortBy().value_or(std::numeric_limits<qint64>::max());
    });
    return top.value(SidebarGroups::Filter, nullptr);
}

Group *groupFromValues(ObjectContext &context, const QVariantMap &values)
{
    Group *group = Group::insert(context);
    PasteboardEntries::restoreAttributes(*group, values);
    // Without a FILTER group the new group stays at the top level, and no sort cleanup runs.
    Group *parent = filterGroup(context);
    group->setMyParent(parent);
    // The largest sortBy places the group after every sibling until cleanUpSortByForItem runs on
    // the parent.
    group->setSortBy(std::numeric_limits<qint64>::max());
    if (parent)
        LocationGroups::cleanUpSortByForItem(*parent);
    return group;
}

Session *duplicateSession(const Session &source, const ProjectTarget &target,
                          const QDateTime &now)
{
    // The copy goes into the source's own context. The location is shared, not copied. Unlike a
    // paste, the project is kept unless a target replaces it.
    Session *session = Session::insert(*source.context());
    session->copyFromManagedObject(source);
    if (session->myDetails() && source.myDetails())
        session->myDetails()->copyFromManagedObject(*source.myDetails());
    session->setMyLocation(source.myLocation());
    if (target.set) {
        session->setProject(target.name);
        session->setProjectID(target.identifier);
    }
    // changedate is set after the attributes are copied, so the copy records when it was made
    // rather than the source's time.
    session->setChangedate(now);
    for (const Recording *recording : source.myRecordings())
        duplicateRecording(*recording, session);
    return session;
}

Recording *duplicateRecording(const Recording &source, Session *session)
{
    Recording *recording = Recording::insert(*source.context());
    recording->copyFromManagedObject(source);
    // Each species is copied and linked to the same taxon; the taxa themselves are never
    // duplicated.
    for (const Species *species : source.mySpecies()) {
        Species *copy = Species::insert(*source.context());
        copy->copyFromManagedObject(*species);
        copy->setMyTaxon(species->myTaxon());
        copy->setMyRecording(recording);
    }
    recording->setMySession(session);
    return recording;
}

Group *duplicateGroup(const Group &source)
{
    Group *group = Group::insert(*source.context());
    group->copyFromManagedObject(source);
    // The suffix goes through tr, so a translated " copy" is appended to the source's name.
    group->setName(source.name() + tr(" copy"));
    Group *parent = source.myParent();
    group->setMyParent(parent);
    group->setSortBy(std::numeric_limits<qint64>::max());
    if (parent)
        LocationGroups::cleanUpSortByForItem(*parent);
    return group;
}

} // namespace tessivar::PasteRecords

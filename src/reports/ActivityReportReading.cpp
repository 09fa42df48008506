/*
 * Reads what the activity report needs from the store through an ObjectContext. sessionKeys
 * filters a list of object ids down to session keys, and sessions fetches those sessions a slice
 * at a time together with their details and locations. Further reads fetch every taxon, the flag
 * names under the sidebar's flag folder, and the recording and species rows of a set of sessions.
 * The keys sessionKeys yields are the form recordings expects. Key lists are written straight into
 * SQL IN clauses by keyList, and every failed fetch returns its error to the caller.
 */
#include "reports/ActivityReportReading.h"

#include "mainwindow/groups/SidebarGroups.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace tessivar::ActivityReportReading {

namespace {

// Sessions per query: keeps each statement's list of keys short.
constexpr qsizetype SessionsPerQuery = 200;

// Primary keys are integers, so writing them into the statement is safe and spares a
// binding per key.
QString keyList(const QList<qint64> &keys)
{
    // Joins the keys with commas and no spaces: {3, 17, 42} gives "3,17,42". recordings returns
    // before reaching here when it has no sessions, and sessions never calls it on an empty slice.
    QStringList parts;
    parts.reserve(keys.size());
    for (qint64 key : keys)
        parts.append(QString::number(key));
    return parts.join(QLatin1Char(','));
}

// The sort is ascending and is only added when a key is given; `where` is used as raw SQL.
FetchRequest byKeys(const QString &entity, const QString &where, const QString &sortKey = {})
{
    FetchRequest request(entity);
    request.whereSql = where;
    // Sorted by the column the statement searches through its index, so that SQLite need not
    // sort the rows again.
    if (!sortKey.isEmpty())
        request.sortDescriptors = {SortDescriptor{sortKey, true}};
    return request;
}

// An invalid variant, such as a null relationship column, gives 0, the same value the hit structs
// start with. Otherwise it gives the primary key of the ObjectId it holds.
qint64 keyOf(const QVariant &value)
{
    return value.isValid() ? value.value<ObjectId>().primaryKey() : 0;
}

// Groups without a sortBy count as the largest value, so they go last and, the sort being stable,
// keep their fetched order among themselves. For example, sortBy 2, none, 1 gives 1, 2, none.
QList<Group *> sortedBySortBy(QList<Group *> groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const Group *a, const Group *b) {
        return a->sortBy().value_or(std::numeric_limits<qint64>::max())
               < b->sortBy().value_or(std::numeric_limits<qint64>::max());
    });
    return groups;
}

} // namespace

// An id is kept only when it names a Session of this store, is saved and valid, and its key was
// not seen before. So {A, B, A} gives the keys of A and B once each, in first-seen order.
QList<qint64> sessionKeys(const ObjectContext &context, const QList<ObjectId> &ids)
{
    const QString storeId = context.store()->uuid();
    QList<qint64> keys;
    QSet<qint64> seen;
    for (const ObjectId &id : ids) {
        if (id.entityName() != Session::EntityName || id.storeId() != storeId
            || id.isTemporary() || !id.isValid() || seen.contains(id.primaryKey()))
            continue;
        seen.insert(id.primaryKey());
        keys.append(id.primaryKey());
    }
    return keys;
}

Result<QList<Session *>> sessions(ObjectContext &context, const QList<ObjectId> &ids,
                                  const CancellationToken &token)
{
    const QList<qint64> keys = sessionKeys(context, ids);
    QHash<qint64, Session *> found;
    // Works in slices of SessionsPerQuery keys: with 450 keys the slices start at 0, 200 and 400,
    // and the last holds 50. Cancellation is checked before each slice and gives an empty list
    // rather than an error.
    for (qsizetype start = 0; start < keys.size(); start += SessionsPerQuery) {
        if (token.isCancelled())
            return QList<Session *>();
        const QString list = keyList(keys.mid(start, SessionsPerQuery));
        auto fetched = context.fetch(
            byKeys(Session::EntityName, QStringLiteral("t0.\"Z_PK\" IN (%1)").arg(list)));
        if (!fetched)
            return fetched.error();
        // Loaded now, so that reading a session's details and location costs no query.
        auto details = context.fetch(byKeys(
            SessionDetails::EntityName,
            QStringLiteral("t0.\"Z_PK\" IN (SELECT \"myDetails\" FROM \"Session\" "
                           "WHERE \"Z_PK\" IN (%1))").arg(list)));
        if (!details)
            return details.error();
        auto locations = context.fetch(byKeys(
            Location::EntityName,
            QStringLiteral("t0.\"Z_PK\" IN (SELECT \"myLocation\" FROM \"Session\" "
                           "WHERE \"Z_PK\" IN (%1))").arg(list)));
        if (!locations)
            return locations.error();
        // Only objects that cast to Session are kept, keyed by primary key, because the fetch
        // answers in the store's order and not in the order of the ids.
        for (ManagedObject *object : std::as_const(*fetched))
            if (auto *session = dynamic_cast<Session *>(object))
                found.insert(object->objectId().primaryKey(), session);
    }
    // Rebuilds the caller's order from keys; a key whose session is no longer stored has no entry
    // in found and is skipped.
    QList<Session *> ordered;
    ordered.reserve(found.size());
    for (qint64 key : std::as_const(keys))
        if (Session *session = found.value(key))
            ordered.append(session);
    return ordered;
}

Result<QList<Taxon *>> taxa(ObjectContext &context)
{
    auto fetched = context.fetch(FetchRequest(Taxon::EntityName));
    if (!fetched)
        return fetched.error();
    return recordsOf<Taxon>(*fetched);
}

Result<QHash<qint64, QString>> flagNames(ObjectContext &context)
{
    auto topLevel = context.fetch(
        byKeys(Group::EntityName, QStringLiteral("t0.\"myParent\" IS NULL")));
    if (!topLevel)
        return topLevel.error();
    const QList<Group *> groups = sortedBySortBy(recordsOf<Group>(*topLevel));
    QHash<qint64, QString> names;
    // The flag folder is the top-level group at index SidebarGroups::Flagged after sorting by
    // sortBy. With too few top-level groups there is no such folder, and the answer is an empty
    // map, not an error.
    if (groups.size() <= SidebarGroups::Flagged)
        return names;
    // A child counts only when its trimmed identifier parses as an integer, so " 7 " gives 7 and
    // "x" is skipped. When two children share a number, the earlier one in sortBy order keeps it.
    for (const Group *flag : sortedBySortBy(groups.at(SidebarGroups::Flagged)->children())) {
        bool ok = false;
        const qint64 number = flag->identifier().trimmed().toLongLong(&ok);
        if (ok && !names.contains(number))
            names.insert(number, flag->name());
    }
    return names;
}

Result<RecordingChunk> recordings(ObjectContext &context, const QList<qint64> &sessions)
{
    RecordingChunk chunk;
    // No sessions means no query and an empty chunk.
    if (sessions.isEmpty())
        return chunk;
    const QString list = keyList(sessions);
    // One row per recording holding its session, length and callCount, ordered by session. The
    // call count is read as an integer and stored as a float.
    auto rows = context.fetchValues(
        byKeys(Recording::EntityName, QStringLiteral("t0.\"mySession\" IN (%1)").arg(list),
               QStringLiteral("mySession")),
        {QStringLiteral("mySession"), QStringLiteral("length"), QStringLiteral("callCount")});
    if (!rows)
        return rows.error();
    chunk.recordings.reserve(rows->size());
    for (const QVariantList &row : std::as_const(*rows))
        chunk.recordings.push_back({keyOf(row.at(0)), row.at(1).toFloat(),
                                    float(row.at(2).toLongLong())});

    // Species rows reach through their recording for its session, time and length, and the query
    // leaves out rows without a taxon. Rows are ordered by recording.
    auto species = context.fetchValues(
        byKeys(Species::EntityName,
               QStringLiteral("t0.\"myRecording\" IN (SELECT \"Z_PK\" FROM \"Recording\" "
                              "WHERE \"mySession\" IN (%1)) AND t0.\"myTaxon\" IS NOT NULL")
                   .arg(list),
               QStringLiteral("myRecording")),
        {QStringLiteral("myRecording.mySession"), QStringLiteral("myRecording"),
         QStringLiteral("myTaxon"), QStringLiteral("myRecording.recordingTime"),
         QStringLiteral("myRecording.length")});
    if (!species)
        return species.error();
    chunk.species.reserve(species->size());
    for (const QVariantList &row : std::as_const(*species)) {
        SpeciesHit hit;
        hit.session = keyOf(row.at(0));
        hit.recording = keyOf(row.at(1));
        hit.taxon = keyOf(row.at(2));
        const QDateTime time = row.at(3).toDateTime();
        // A missing recording time gives an invalid QDateTime, so hasTime is false and timeMs
        // stays 0.
        hit.hasTime = time.isValid();
        hit.timeMs = hit.hasTime ? time.toMSecsSinceEpoch() : 0;
        hit.length = row.at(4).toFloat();
        chunk.species.push_back(hit);
    }
    return chunk;
}

} // namespace tessivar::ActivityReportReading

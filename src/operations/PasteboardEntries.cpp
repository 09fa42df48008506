/*
 * Turns sessions, recordings and species into nested maps of attribute dictionaries for the
 * pasteboard, archives them, and reads archives back within a size limit. The single-record entry
 * functions read species through each recording's own relationship. The batch functions first try
 * prefetchSpecies, which reads the species of all given recordings with SQL in chunks. When that
 * gives nothing, they fall back to the per-recording path. taxonMap supplies the abbreviation
 * look-up that a paste uses to relink species.
 */
#include "operations/PasteboardEntries.h"

#include "base/Archive.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QLocale>

#include <optional>

namespace tessivar::PasteboardEntries {

namespace {

using SpeciesByRecording = QHash<const Recording *, QList<Species *>>;

// The species of `recordings`, fetched in chunks by their recordings' keys. Only for a
// context without unsaved changes (the SQL sees the stored rows alone); empty otherwise.
std::optional<SpeciesByRecording> prefetchSpecies(const QList<Recording *> &recordings)
{
    // An empty list gives nullopt, so callers take the per-recording path, which has nothing to
    // do.
    if (recordings.isEmpty())
        return std::nullopt;
    ObjectContext *context = recordings.constFirst()->context();
    // The SQL sees only stored rows, so pending changes would make the species lists wrong;
    // nullopt sends every caller to the relationship path instead.
    if (!context || context->hasChanges())
        return std::nullopt;
    // A recording listed twice collapses to one key, so its species are fetched once.
    QHash<qint64, const Recording *> byKey;
    for (const Recording *recording : recordings)
        byKey.insert(recording->objectId().primaryKey(), recording);
    SpeciesByRecording result;
    const QList<qint64> keys = byKey.keys();
    // For example, 1,200 keys make three queries of 500, 500 and 200 keys.
    constexpr qsizetype chunk = 500;
    for (qsizetype at = 0; at < keys.size(); at += chunk) {
        QStringList list;
        for (qint64 key : keys.mid(at, chunk))
            list << QString::number(key);
        FetchRequest request(Species::EntityName);
        request.whereSql = QStringLiteral("t0.\"myRecording\" IN (%1)").arg(list.join(u','));
        auto species = context->fetch(request);
        // A failed chunk discards the whole result, including chunks already read, so callers
        // never mix the two paths.
        if (!species)
            return std::nullopt;
        // Species whose owner key is not in byKey are skipped. Within a recording, species keep
        // the order the fetches return.
        for (Species *s : recordsOf<Species>(species.value()))
            if (const Recording *owner = byKey.value(s->toOneId(QStringLiteral("myRecording"))
                                                         .primaryKey()))
                result[owner].append(s);
    }
    return result;
}

QVariantMap recordingEntryWith(const Recording &recording,
                               const std::optional<SpeciesByRecording> &prefetched)
{
    if (!prefetched)
        return recordingEntry(recording);
    QVariantList species;
    // A recording that the prefetch found no species for gets an empty list.
    for (const Species *s : prefetched->value(&recording))
        species.append(speciesEntry(*s));
    return {{QStringLiteral("recording"), attributeDictionary(recording)},
            {QStringLiteral("species"), species}};
}

QVariantMap sessionEntryWith(const Session &session, const QList<Recording *> &recordings,
                             const std::optional<SpeciesByRecording> &prefetched)
{
    QVariantMap entry{{QStringLiteral("session"), attributeDictionary(session)}};
    const SessionDetails *details = session.myDetails();
    // "sessionDetails" is always present, as an empty map for a session without details, while
    // "myLocation" is left out when there is no location.
    entry.insert(QStringLiteral("sessionDetails"),
                 details ? attributeDictionary(*details) : QVariantMap());
    if (const Location *location = session.myLocation())
        entry.insert(QStringLiteral("myLocation"), attributeDictionary(*location));
    QVariantList list;
    for (const Recording *recording : recordings)
        list.append(recordingEntryWith(*recording, prefetched));
    entry.insert(QStringLiteral("recordings"), list);
    return entry;
}

} // namespace

QVariantMap attributeDictionary(const ManagedObject &record)
{
    return record.attributeValues();
}

void restoreAttributes(Record &record, const QVariantMap &values)
{
    record.setAttributeValues(values);
}

QVariantMap speciesEntry(const Species &species)
{
    const Taxon *taxon = species.myTaxon();
    const QString abbrev = taxon ? taxon->abbrev() : QString();
    return {{QStringLiteral("species"), attributeDictionary(species)},
            {QStringLiteral("taxon"), abbrev.isNull() ? QStringLiteral("") : abbrev}};
}

QVariantMap recordingEntry(const Recording &recording)
{
    QVariantList species;
    for (const Species *s : recording.mySpecies())
        species.append(speciesEntry(*s));
    return {{QStringLiteral("recording"), attributeDictionary(recording)},
            {QStringLiteral("species"), species}};
}

QVariantMap sessionEntry(const Session &session)
{
    return sessionEntryWith(session, session.myRecordings(), std::nullopt);
}

QVariantList sessionEntries(const QList<Session *> &sessions)
{
    QList<QList<Recording *>> recordings;
    QList<Recording *> all;
    for (const Session *session : sessions) {
        // Each session's recordings are read once and kept, so the same lists feed both the
        // prefetch and the entries.
        recordings.append(session->myRecordings());
        all += recordings.constLast();
    }
    const auto prefetched = prefetchSpecies(all);
    QVariantList entries;
    for (qsizetype i = 0; i < sessions.size(); ++i)
        entries.append(sessionEntryWith(*sessions[i], recordings[i], prefetched));
    return entries;
}

QVariantList recordingEntries(const QList<Recording *> &recordings)
{
    const auto prefetched = prefetchSpecies(recordings);
    QVariantList entries;
    for (const Recording *recording : recordings)
        entries.append(recordingEntryWith(*recording, prefetched));
    return entries;
}

Result<QByteArray> archiveEntries(const QVariant &entries)
{
    return Archive::archive(entries, QStringLiteral("the copied records"));
}

Result<QVariant> unarchiveEntries(const QByteArray &bytes, const QString &what,
                                  qsizetype maxBytes)
{
    // The size is checked before any decoding. The error shows the archive's size with one decimal
    // place and the limit with none, both in the current locale's traditional units.
    if (bytes.size() > maxBytes) {
        const QLocale locale;
        return Error(QCoreApplication::translate(
                         "tessivar::PasteboardEntries",
                         "%1 is too large to paste: %2, more than the %3 a paste takes.")
                         .arg(what,
                              locale.formattedDataSize(bytes.size(), 1,
                                                       QLocale::DataSizeTraditionalFormat),
                              locale.formattedDataSize(maxBytes, 0,
                                                       QLocale::DataSizeTraditionalFormat)));
    }
    return Archive::unarchive(bytes, what);
}

Result<QHash<QString, Taxon *>> taxonMap(ObjectContext &context)
{
    FetchRequest request(Taxon::EntityName);
    auto taxa = context.fetch(request);
    if (!taxa)
        return taxa.error();
    QHash<QString, Taxon *> map;
    // Objects that are not Taxon are skipped. When two taxa share an abbreviation, the later
    // insert replaces the earlier one.
    for (ManagedObject *object : taxa.value())
        if (auto *taxon = dynamic_cast<Taxon *>(object))
            map.insert(taxon->abbrev(), taxon);
    return map;
}

} // namespace tessivar::PasteboardEntries

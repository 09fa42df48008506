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

namespace tessivar::PasteboardEntries {

QVariantMap attributeDictionary(const ManagedObject &record)
{
    QVariantMap values;
    for (const AttributeDescription &attribute : record.entity().attributes)
        values.insert(attribute.name, record.value(attribute.name));
    return values;
}

void restoreAttributes(Record &record, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (record.entity().attribute(it.key()))
            record.setAttributeValue(it.key(), it.value());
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
    QVariantMap entry{{QStringLiteral("session"), attributeDictionary(session)}};
    if (const SessionDetails *details = session.myDetails())
        entry.insert(QStringLiteral("sessionDetails"), attributeDictionary(*details));
    else
        entry.insert(QStringLiteral("sessionDetails"), QVariantMap());
    if (const Location *location = session.myLocation())
        entry.insert(QStringLiteral("myLocation"), attributeDictionary(*location));
    QVariantList recordings;
    for (const Recording *recording : session.myRecordings())
        recordings.append(recordingEntry(*recording));
    entry.insert(QStringLiteral("recordings"), recordings);
    return entry;
}

Result<QByteArray> archiveEntries(const QVariant &entries)
{
    return Archive::archive(entries, QStringLiteral("the copied records"));
}

Result<QVariant> unarchiveEntries(const QByteArray &bytes, const QString &what)
{
    return Archive::unarchive(bytes, what);
}

Result<QHash<QString, Taxon *>> taxonMap(ObjectContext &context)
{
    FetchRequest request(Taxon::EntityName);
    auto taxa = context.fetch(request);
    if (!taxa)
        return taxa.error();
    QHash<QString, Taxon *> map;
    for (ManagedObject *object : taxa.value())
        if (auto *taxon = dynamic_cast<Taxon *>(object))
            map.insert(taxon->abbrev(), taxon);
    return map;
}

} // namespace tessivar::PasteboardEntries

/*
 * Holds the recording's typed accessors, its links to a session and species, and the upkeep of two
 * text summaries of its identification results. updateCaches() and the static batch form read the
 * species and hand them to updateCachesFrom(), which stamps resultsOn, sets the count and turns
 * each species' taxon and probability into the two caches through cachesOf(). cachesOf() and
 * speciesCacheEntry() need no record, so writers without records build the same text.
 * cleanDerivedValues() and removeResults() clear those values and delete the species records
 * through the context, logging each deletion that fails.
 */
#include "model/Recording.h"

#include "base/Log.h"
#include "base/Percent.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"

#include <QStringList>

namespace tessivar {

Recording::Recording(std::shared_ptr<const ModelEnvironment> environment)
    : Record(std::move(environment))
{
}

// Null when the context makes no Recording for this entity name; callers must check before using
// the result.
Recording *Recording::insert(ObjectContext &context)
{
    return dynamic_cast<Recording *>(context.insertObject(EntityName));
}

Session *Recording::mySession() const
{
    return dynamic_cast<Session *>(toOne(QStringLiteral("mySession")));
}

void Recording::setMySession(Session *session)
{
    setToOne(QStringLiteral("mySession"), session);
}

QList<Species *> Recording::mySpecies() const
{
    return recordsOf<Species>(toMany(QStringLiteral("mySpecies")));
}

// The percentage is whatever wholePercent(prob) gives, so if it turns 0.87 into 87 and the abbrev
// is "Ab", the entry is "Ab 87%".
QString Recording::speciesCacheEntry(const QString &abbrev, float prob)
{
    return abbrev + QLatin1Char(' ') + QString::number(wholePercent(prob)) + QLatin1Char('%');
}

void Recording::updateCaches()
{
    updateCachesFrom(mySpecies());
}

void Recording::updateCaches(const QList<Recording *> &recordings)
{
    // All look-ups first, then the changes: the species lists come from the file in one
    // pass over the recordings, before any of them has an unsaved change.
    QList<QList<Species *>> species;
    // The species lists are kept in the same order as `recordings`, so index i of both loops names
    // the same recording.
    species.reserve(recordings.size());
    for (const Recording *r : recordings)
        species.append(r->mySpecies());
    for (qsizetype i = 0; i < recordings.size(); ++i)
        recordings.at(i)->updateCachesFrom(species.at(i));
}

void Recording::updateCachesFrom(const QList<Species *> &species)
{
    // The results time is stamped even when the list is empty, so "no species" still counts as a
    // result.
    setResultsOn(environment().currentTime());
    setSpeciesCount(species.size());
    QList<std::pair<const Taxon *, float>> taxa;
    taxa.reserve(species.size());
    for (const Species *s : species)
        taxa.append({s->myTaxon(), s->prob().value_or(0.0f)});
    const Caches caches = cachesOf(taxa);
    setSpeciesCache(caches.species);
    setGenusCache(caches.genus);
}

Recording::Caches Recording::cachesOf(const QList<std::pair<const Taxon *, float>> &species)
{
    // Returning non-null empty text makes an empty result store as empty text rather than nil, so
    // readers can tell "no species found" from "never identified".
    if (species.isEmpty())
        return {QStringLiteral(""), QStringLiteral("")};
    QStringList entries;
    QStringList genera;
    entries.reserve(species.size());
    for (const auto &[taxon, prob] : species) {
        // A null taxon gives an empty abbrev, so its entry starts with the space. Example: taxa Ab
        // (genus G1, 0.87) and Bc (genus G1, 0.12) give "Ab 87%, Bc 12%" and, because contains()
        // skips the repeat, a genus cache of "G1".
        entries.append(speciesCacheEntry(taxon ? taxon->abbrev() : QString(), prob));
        // A taxon without a genus adds nothing rather than a placeholder.
        const QString genus = taxon ? taxon->genus() : QString();
        if (!genus.isEmpty() && !genera.contains(genus))
            genera.append(genus);
    }
    // join() of nothing is a null string, which would store absent instead of empty text.
    return {entries.join(QStringLiteral(", ")),
            genera.isEmpty() ? QStringLiteral("") : genera.join(QStringLiteral(", "))};
}

void Recording::deleteSpecies()
{
    // Outside a context there is nothing to delete from, so the species are left in place.
    ObjectContext *ctx = context();
    if (!ctx)
        return;
    // mySpecies() returns a list taken before any deletion starts, so deleting does not disturb
    // the loop; a failed deletion is logged and the remaining species are still deleted.
    for (Species *s : mySpecies())
        if (Status st = ctx->deleteObject(s); !st)
            qCWarning(lcModel) << "Recording" << filename() << ":" << st.errorMessage();
}

// The caches are cleared before the species are deleted, so no step ever rebuilds them from the
// species being removed.
void Recording::cleanDerivedValues()
{
    setAnalyzedOn(QDateTime());
    setResultsOn(QDateTime());
    setSpeciesCount(std::nullopt);
    setCallCount(std::nullopt);
    setPercentNight(std::nullopt);
    // Type and marked are written as 0 and false rather than nil, so a cleaned recording reads
    // back those values, not std::nullopt.
    setRecordingType(0);
    setMarked(false);
    setComment(QString());
    setSpeciesCache(QString());
    setGenusCache(QString());
    deleteSpecies();
}

// Unlike cleanDerivedValues(), analyzedOn, callCount, percentNight, type, mark and comment are
// kept.
void Recording::removeResults()
{
    setResultsOn(QDateTime());
    setSpeciesCount(std::nullopt);
    setSpeciesCache(QString());
    setGenusCache(QString());
    deleteSpecies();
}

QString Recording::filename() const
{
    return stringValue(QStringLiteral("filename"));
}

void Recording::setFilename(const QString &v)
{
    setStringValue(QStringLiteral("filename"), v);
}

QDateTime Recording::recordingTime() const
{
    return dateValue(QStringLiteral("recordingTime"));
}

void Recording::setRecordingTime(const QDateTime &v)
{
    setDateValue(QStringLiteral("recordingTime"), v);
}

std::optional<float> Recording::length() const
{
    return floatValue(QStringLiteral("length"));
}

void Recording::setLength(std::optional<float> v)
{
    setFloatValue(QStringLiteral("length"), v);
}

std::optional<qint64> Recording::callCount() const
{
    return integerValue(QStringLiteral("callCount"));
}

void Recording::setCallCount(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("callCount"), v);
}

QDateTime Recording::analyzedOn() const
{
    return dateValue(QStringLiteral("analyzedOn"));
}

void Recording::setAnalyzedOn(const QDateTime &v)
{
    setDateValue(QStringLiteral("analyzedOn"), v);
}

QDateTime Recording::resultsOn() const
{
    return dateValue(QStringLiteral("resultsOn"));
}

void Recording::setResultsOn(const QDateTime &v)
{
    setDateValue(QStringLiteral("resultsOn"), v);
}

std::optional<qint64> Recording::speciesCount() const
{
    return integerValue(QStringLiteral("speciesCount"));
}

void Recording::setSpeciesCount(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("speciesCount"), v);
}

QString Recording::speciesCache() const
{
    return stringValue(QStringLiteral("speciesCache"));
}

void Recording::setSpeciesCache(const QString &v)
{
    setStringValue(QStringLiteral("speciesCache"), v);
}

QString Recording::genusCache() const
{
    return stringValue(QStringLiteral("genusCache"));
}

void Recording::setGenusCache(const QString &v)
{
    setStringValue(QStringLiteral("genusCache"), v);
}

std::optional<qint64> Recording::recordingType() const
{
    return integerValue(QStringLiteral("recordingType"));
}

void Recording::setRecordingType(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("recordingType"), v);
}

// After cleanDerivedValues() this reads false, not std::nullopt.
std::optional<bool> Recording::marked() const
{
    return boolValue(QStringLiteral("marked"));
}

void Recording::setMarked(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("marked"), v);
}

std::optional<bool> Recording::audited() const
{
    return boolValue(QStringLiteral("audited"));
}

void Recording::setAudited(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("audited"), v);
}

std::optional<bool> Recording::unsafe() const
{
    return boolValue(QStringLiteral("unsafe"));
}

void Recording::setUnsafe(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("unsafe"), v);
}

std::optional<bool> Recording::split() const
{
    return boolValue(QStringLiteral("split"));
}

void Recording::setSplit(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("split"), v);
}

QString Recording::comment() const
{
    return stringValue(QStringLiteral("comment"));
}

void Recording::setComment(const QString &v)
{
    setStringValue(QStringLiteral("comment"), v);
}

// Stored as double, while length, temperature and windspeed go through the float helpers.
std::optional<double> Recording::percentNight() const
{
    return doubleValue(QStringLiteral("percentNight"));
}

void Recording::setPercentNight(std::optional<double> v)
{
    setDoubleValue(QStringLiteral("percentNight"), v);
}

std::optional<float> Recording::temperature() const
{
    return floatValue(QStringLiteral("temperature"));
}

void Recording::setTemperature(std::optional<float> v)
{
    setFloatValue(QStringLiteral("temperature"), v);
}

std::optional<float> Recording::windspeed() const
{
    return floatValue(QStringLiteral("windspeed"));
}

void Recording::setWindspeed(std::optional<float> v)
{
    setFloatValue(QStringLiteral("windspeed"), v);
}

QString Recording::latitude() const
{
    return stringValue(QStringLiteral("latitude"));
}

void Recording::setLatitude(const QString &v)
{
    setStringValue(QStringLiteral("latitude"), v);
}

QString Recording::longitude() const
{
    return stringValue(QStringLiteral("longitude"));
}

void Recording::setLongitude(const QString &v)
{
    setStringValue(QStringLiteral("longitude"), v);
}

} // namespace tessivar

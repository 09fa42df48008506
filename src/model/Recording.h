#pragma once

#include "model/Record.h"

#include <QList>

#include <utility>

namespace tessivar {

class ObjectContext;
class Session;
class Species;
class Taxon;

// One sound file of a session with its analysis and identification results. Owned by its
// ObjectContext; used only on the context's thread (batch jobs use it on their own
// worker context). No insertion defaults: its creators set every value. Keeps two text
// summaries of its identification results, rebuilt by updateCaches().
class Recording : public Record {
public:
    static inline const QString EntityName = QStringLiteral("Recording");

    explicit Recording(std::shared_ptr<const ModelEnvironment> environment = {});
    static Recording *insert(ObjectContext &context);

    QString filename() const;
    void setFilename(const QString &v);
    QDateTime recordingTime() const;
    void setRecordingTime(const QDateTime &v);
    std::optional<float> length() const;
    void setLength(std::optional<float> v);
    std::optional<qint64> callCount() const;
    void setCallCount(std::optional<qint64> v);
    QDateTime analyzedOn() const;
    void setAnalyzedOn(const QDateTime &v);
    QDateTime resultsOn() const;
    void setResultsOn(const QDateTime &v);
    std::optional<qint64> speciesCount() const;
    void setSpeciesCount(std::optional<qint64> v);
    QString speciesCache() const;
    void setSpeciesCache(const QString &v);
    QString genusCache() const;
    void setGenusCache(const QString &v);
    std::optional<qint64> recordingType() const;
    void setRecordingType(std::optional<qint64> v);
    std::optional<bool> marked() const;
    void setMarked(std::optional<bool> v);
    std::optional<bool> audited() const;
    void setAudited(std::optional<bool> v);
    std::optional<bool> unsafe() const;
    void setUnsafe(std::optional<bool> v);
    std::optional<bool> split() const;
    void setSplit(std::optional<bool> v);
    QString comment() const;
    void setComment(const QString &v);
    std::optional<double> percentNight() const;
    void setPercentNight(std::optional<double> v);
    std::optional<float> temperature() const;
    void setTemperature(std::optional<float> v);
    std::optional<float> windspeed() const;
    void setWindspeed(std::optional<float> v);
    QString latitude() const;
    void setLatitude(const QString &v);
    QString longitude() const;
    void setLongitude(const QString &v);

    Session *mySession() const;
    void setMySession(Session *session);
    QList<Species *> mySpecies() const;

    // Rebuilds the summaries after its species changed: `resultsOn` = now, `speciesCount`,
    // `speciesCache` ("Abbr 87%, Abbr2 12%", in the species' order; the percentage is
    // wholePercent(prob)) and `genusCache` (each genus once, in order of first appearance).
    // Without species both caches are the empty text. Only a change of the species calls
    // it: stored summaries are kept as they were written, never rebuilt on reading.
    void updateCaches();
    // The same for many recordings of one context (batch jobs): every recording's species
    // are looked up before any recording changes.
    static void updateCaches(const QList<Recording *> &recordings);
    // The same from the recording's species as its relationship lists them, for callers
    // that already hold that list (batch jobs that read the species of many recordings
    // at once).
    void updateCachesFrom(const QList<Species *> &species);
    // Clears everything call analysis and identification produced and deletes the species.
    void cleanDerivedValues();
    // Clears only the identification results and deletes the species; the analysis stays.
    void removeResults();

    // One entry of `speciesCache`: "<abbrev> <percent>%".
    static QString speciesCacheEntry(const QString &abbrev, float prob);
    // The two caches updateCaches() writes, for species of these taxa (null: none) and
    // probabilities in their order; for writers that make recordings without records.
    struct Caches {
        QString species;
        QString genus;
    };
    static Caches cachesOf(const QList<std::pair<const Taxon *, float>> &species);

private:
    void deleteSpecies();
};

} // namespace tessivar

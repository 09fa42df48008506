#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tessivar::test {

// Writes a synthetic store of the previous major version, as its platform's object store
// laid it out: Z_PRIMARYKEY naming the entities (Z_ENT, Z_NAME, Z_SUPER, Z_MAX), a table
// "Z" + upper-cased name per root entity with Z_PK, Z_ENT, Z_OPT and "Z"-prefixed columns,
// a sub-entity (custom taxa) in its root's table, to-one relations as Z_PK columns and
// dates as seconds since 2001-01-01 UTC. For the importer's tests and benchmark; no test
// framework. Indexes ("-1": none) refer to the lists of OldStoreContent.
struct OldTaxon {
    QString abbrev, genus, species, group, name;
    QByteArray speciesColor, groupColor, genusColor;
    bool custom = false;  // stored as the sub-entity "UserTaxon"
};
struct OldLocation {
    QVariant locationName, city, region, geoRange, habitat, structure, comment;
    QVariant eastingGK, northingGK, latitude, longitude, country;
};
struct OldSpecies {
    int taxon = -1;
    double prob = 0.9;
    qint64 orderBy = 0;
    QString preName;
    double preProb = 0;
};
struct OldRecording {
    QString filename;
    QDateTime recordingTime, analyzedOn, resultsOn;
    QVariant comment;
    qint64 callCount = 3;
    double length = 1.5;
    double percentNight = 0.25;
    bool marked = false;
    qint64 speciesCount = 0;
    qint64 recordingType = 0;
    QList<OldSpecies> species;
};
struct OldSession {
    QString filecode;
    QDateTime sampledate, starttime, stoptime, sunset, sunrise;
    QVariant editor, comment, state, filelocation;
    bool flagged = false;
    int location = -1;
    int project = -1;
    // details
    QVariant clouds, rainfall, thresholdUI, windUnit;
    qint64 samplerate = 500000, threshold = 27, posttrigger = 400, quality = 20;
    qint64 criticalFrequency = 16;
    double moon = 0.5, windMin = 0, windMax = 2, tempMin = 8, tempMax = 15;
    QList<OldRecording> recordings;
};
struct OldStoreContent {
    QList<OldTaxon> taxa;
    QList<OldLocation> locations;
    QStringList projects;
    QList<OldSession> sessions;
};
struct OldStoreOptions {
    bool wal = false;           // leave the store in WAL mode with an unmerged "-wal" file
    QString dropTable;          // e.g. "ZRECORDING": the table is not written
    QString dropColumn;         // "ZRECORDING.ZRECORDINGTIME": the column is left out
};

// Seconds since 2001-01-01 UTC.
double oldStoreSeconds(const QDateTime &date);

// Writes the store at `path` (which must not exist) in one transaction.
Status writeOldStore(const QString &path, const OldStoreContent &content,
                     const OldStoreOptions &options = {});

// A small survey: seven sessions at two locations, one project, one taxon; for the
// window's tests and pictures.
OldStoreContent exampleOldStore();

} // namespace tessivar::test

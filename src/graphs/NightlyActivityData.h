#pragma once

#include "graphs/SpeciesElement.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessivar {

// What the nightly rebuild reads of the store, as plain values (primary keys).
struct NightSession {
    qint64 key = 0;
    QDateTime sampledate;  // at noon of its day once normalised
    QDateTime sunset;      // invalid: none
    QDateTime sunrise;
};
struct NightRecording {
    qint64 key = 0;
    qint64 session = 0;
    qint64 utcMs = 0;
    float length = 0;      // seconds
};
struct NightAssignment {
    qint64 recording = 0;
    qint64 taxon = 0;
    qint64 orderBy = 0;
};
struct NightTaxon {
    qint64 key = 0;
    QString abbrev;
    QString genus;
    QString group;
    QByteArray speciesColor;
    QByteArray genusColor;
    QByteArray groupColor;
};
struct NightlyInput {
    QList<NightSession> sessions;
    std::vector<NightRecording> recordings;
    std::vector<NightAssignment> assignments;
    QList<NightTaxon> taxa;  // in abbrev order
};

// Which key a taxon gives its series, and which colour.
enum class NightSeriesLevel { Species = 0, Genus = 1, Group = 2 };
// Where a recording's bin is counted from: noon of the sample date, three hours before
// sunset, or the share of the night between sunset and sunrise.
enum class NightTimeBase { Clock, Sunset, Percentage };

// The series table of the nightly chart: "All" first, then the series by name.
struct NightlySeries {
    QList<SpeciesElement> series;
    // The visibility memory after the rebuild: names of visible series.
    QStringList memory;
    int visibleSpecies = 0;
    int missingGroups = 0;       // taxa without a group, in group mode
    int sessionsWithoutSun = 0;  // left out of the sunset and percentage time bases
    // "All" as rebuilt, so that taking series out and back restores it exactly.
    std::vector<double> allSeconds;
    std::vector<quint64> allCounts;
    int indexOf(const QString &name) const;
};

// The nightly activity data: the rebuild of the series from plain values, the bins of the
// three time bases and the exclusion of a series from "All". Pure functions; any thread.
namespace NightlyActivityData {

// The localised name of the series of all taxa.
QString allName();

// Bin of an instant under a time base, from the session's reference instant (see
// referenceOf) and, for the share of the night, its length in seconds.
int clockBin(qint64 utcMs, qint64 referenceMs);
int percentageBin(qint64 utcMs, qint64 referenceMs, double nightSeconds);
// The reference instant of a session under a time base: noon of the sample date's local
// day; three hours before sunset (seconds dropped); sunset (seconds dropped). nullopt when
// the base needs sun times the session lacks (or a sunrise not after its sunset).
std::optional<qint64> referenceOf(const NightSession &session, NightTimeBase base,
                                  const QTimeZone &zone);

// Rebuilds the series. `memory` (nullopt: read from `previous`) names the series to show
// when `visibleBefore` is above 0. Assignments of a recording are taken in orderBy order;
// every series keeps its own last bin for the minutes, and so does "All"; each resets at
// every change of session. No session or no taxon: an empty table.
NightlySeries rebuild(const NightlyInput &input, NightSeriesLevel level, NightTimeBase base,
                      const QTimeZone &zone, const std::optional<QStringList> &memory,
                      const QList<SpeciesElement> &previous, int visibleBefore);

// Takes the series at `index` out of "All" (the first series) or puts it back; the minute
// counters and the maxima of "All" stay.
void setExcluded(NightlySeries &table, int index, bool excluded);

} // namespace NightlyActivityData
} // namespace tessivar

/*
 * Turns plain session, recording, assignment and taxon values into the per-series bin table of the
 * nightly chart, and recomputes the "All" row when a series is taken out of it or put back.
 * rebuild makes one series per species, genus or group key among the taxa that some assignment
 * uses, and gives each session a reference instant from referenceOf. It then walks the recordings
 * in sample-date and time order, bins each one with clockBin or percentageBin, and adds its
 * length, a count and, on a change of bin, a minute to each assigned series and to "All". The
 * rebuilt "All" arrays are kept so that setExcluded recomputes "All" from them rather than from
 * its current values.
 */
#include "graphs/NightlyActivityData.h"

#include "model/ColorArchive.h"

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessivar {

// Linear search by name; -1 when no series has that name.
int NightlySeries::indexOf(const QString &name) const
{
    for (int i = 0; i < series.size(); ++i)
        if (series.at(i).name == name)
            return i;
    return -1;
}

namespace NightlyActivityData {

namespace {

constexpr qint64 MsPerMinute = 60'000;
constexpr int MinutesPerDay = 1440;

// Division rounding toward negative infinity, where C++ truncates: floorDiv(-1, 60000) is -1, but
// -1 / 60000 is 0. An instant just before the reference therefore falls in the minute before it.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Species level keys by abbreviation; rebuild skips any taxon whose key here is empty.
QString keyOf(const NightTaxon &taxon, NightSeriesLevel level)
{
    switch (level) {
    case NightSeriesLevel::Genus:
        return taxon.genus;
    case NightSeriesLevel::Group:
        return taxon.group;
    case NightSeriesLevel::Species:
        break;
    }
    return taxon.abbrev;
}

// A missing or unreadable stored colour gives black rather than failing the rebuild.
QColor colourOf(const NightTaxon &taxon, NightSeriesLevel level)
{
    const QByteArray &data = level == NightSeriesLevel::Genus   ? taxon.genusColor
                             : level == NightSeriesLevel::Group ? taxon.groupColor
                                                                : taxon.speciesColor;
    if (data.isEmpty())
        return Qt::black;
    const Result<QColor> colour = ColorArchive::readColor(data);
    return colour.ok() ? colour.value() : QColor(Qt::black);
}

// What binning needs of a session: reference is empty when the time base cannot apply to it, and
// nightSeconds is set only under the percentage base.
struct SessionFrame {
    QDateTime sampledate;
    std::optional<qint64> reference;
    double nightSeconds = 0;
};

} // namespace

QString allName()
{
    return QCoreApplication::translate("NightlyActivity", "All");
}

int clockBin(qint64 utcMs, qint64 referenceMs)
{
    // Whole minutes after the reference, floored; with noon as the reference, a recording at 21:30
    // local time gives 570 before the clamp into 0..Bins-1.
    qint64 m = floorDiv(utcMs - referenceMs, MsPerMinute);
    // A recording a day or more later is first reduced by whole days.
    m += MinutesPerDay;
    m -= MinutesPerDay;
    while (m > MinutesPerDay)
        m -= MinutesPerDay;
    return int(std::clamp<qint64>(m, 0, SpeciesElement::Bins - 1));
}

int percentageBin(qint64 utcMs, qint64 referenceMs, double nightSeconds)
{
    // Tenths of the night elapsed, shifted up by one so that bin 1 starts at sunset and bin 0
    // takes recordings before it. Halfway through the night gives floor(5.0) + 1 = 6; a quarter
    // night before sunset gives floor(-2.5) + 1 = -2, raised to 0.
    const float share = float(double(utcMs - referenceMs) / 1000.0 / nightSeconds);
    int b = int(std::floor(double(share) * 10.0)) + 1;
    while (b > 16)
        b -= 16;
    return std::max(b, 0);
}

std::optional<qint64> referenceOf(const NightSession &session, NightTimeBase base,
                                  const QTimeZone &zone)
{
    if (base == NightTimeBase::Clock) {
        if (!session.sampledate.isValid())
            return std::nullopt;
        // Noon of the local day the sample date falls on, built in the same zone.
        return QDateTime(session.sampledate.toTimeZone(zone).date(), QTime(12, 0), zone)
            .toMSecsSinceEpoch();
    }
    // The sun-based bases need both sun times, with sunrise strictly after sunset so that the
    // night length used by percentageBin is positive.
    if (!session.sunset.isValid() || !session.sunrise.isValid()
        || session.sunrise <= session.sunset)
        return std::nullopt;
    const qint64 sunset =
        floorDiv(session.sunset.toMSecsSinceEpoch(), MsPerMinute) * MsPerMinute;
    return base == NightTimeBase::Sunset ? sunset - 3 * 3600 * 1000 : sunset;
}

NightlySeries rebuild(const NightlyInput &input, NightSeriesLevel level, NightTimeBase base,
                      const QTimeZone &zone, const std::optional<QStringList> &memory,
                      const QList<SpeciesElement> &previous, int visibleBefore)
{
    NightlySeries out;
    const QString all = allName();
    QStringList working;
    // The visibility memory is the one passed in, or else the names of the previous table's
    // visible series other than "All"; with no sessions it is returned as it is.
    if (memory) {
        working = *memory;
    } else {
        for (const SpeciesElement &s : previous)
            if (s.name != all && !s.isHidden)
                working.append(s.name);
    }
    out.memory = working;
    if (input.sessions.isEmpty())
        return out;

    // Only taxa that some assignment names give a series. Taxa sharing a genus or group key merge
    // into one series, and the colour and hidden state of the last such taxon in the taxa list
    // win.
    QSet<qint64> usedTaxa;
    for (const NightAssignment &a : input.assignments)
        usedTaxa.insert(a.taxon);
    QMap<QString, SpeciesElement> byKey;
    for (const NightTaxon &taxon : input.taxa) {
        if (!usedTaxa.contains(taxon.key))
            continue;
        const QString key = keyOf(taxon, level);
        if (key.isEmpty()) {
            if (level == NightSeriesLevel::Group)
                ++out.missingGroups;
            continue;
        }
        SpeciesElement series;
        series.name = key;
        series.displayColor = colourOf(taxon, level);
        // A series is shown only when something was visible before and the memory names it; with
        // visibleBefore 0, every series starts hidden.
        series.isHidden = !(visibleBefore > 0 && working.contains(key));
        byKey.insert(key, series);
    }
    // No usable key at all: the table stays empty and the missing-group count is dropped.
    if (byKey.isEmpty()) {
        out.missingGroups = 0;
        return out;
    }
    // Names of series absent from this table are dropped from the memory.
    working.removeIf([&byKey](const QString &name) { return !byKey.contains(name); });

    // The table: "All" first, then the series by name; taxa find their series by index.
    out.series.reserve(byKey.size() + 1);
    SpeciesElement allSeries;
    allSeries.name = all;
    allSeries.isHidden = false;
    out.series.append(allSeries);
    QHash<QString, int> indexOfKey;
    // QMap iterates in key order, which gives the series their name order and fixes the row index
    // stored for each key.
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        indexOfKey.insert(it.key(), int(out.series.size()));
        out.series.append(it.value());
    }
    QHash<qint64, int> seriesOfTaxon;
    for (const NightTaxon &taxon : input.taxa) {
        const int index = indexOfKey.value(keyOf(taxon, level), -1);
        // A key without a series gives -1, and 0 is "All", so only positive indices are stored.
        if (index > 0)
            seriesOfTaxon.insert(taxon.key, index);
    }

    QHash<qint64, SessionFrame> frames;
    for (const NightSession &s : input.sessions) {
        SessionFrame frame;
        frame.sampledate = s.sampledate;
        frame.reference = referenceOf(s, base, zone);
        // The night length comes from the unrounded sun times, while the reference uses the sunset
        // floored to the minute.
        if (base == NightTimeBase::Percentage && frame.reference)
            frame.nightSeconds = double(s.sunrise.toMSecsSinceEpoch()
                                        - s.sunset.toMSecsSinceEpoch()) / 1000.0;
        // Only the sun-based bases count sessions without a reference; under the clock base,
        // recordings of a session without a valid sample date are skipped without a count.
        if (!frame.reference && base != NightTimeBase::Clock)
            ++out.sessionsWithoutSun;
        frames.insert(s.key, frame);
    }

    // The assignments of each recording, in their order.
    std::vector<NightAssignment> assignments = input.assignments;
    // Sorting by recording, then orderBy, puts each recording's assignments in one contiguous run
    // that lower_bound finds below.
    std::sort(assignments.begin(), assignments.end(),
              [](const NightAssignment &a, const NightAssignment &b) {
                  return a.recording != b.recording ? a.recording < b.recording
                                                    : a.orderBy < b.orderBy;
              });
    // Sorted by sample date, then time: the keys are looked up once, not per comparison.
    struct Ordered {
        qint64 sampledateMs;
        qint64 utcMs;
        qint64 key;
        std::size_t index;
    };
    std::vector<Ordered> order;
    order.reserve(input.recordings.size());
    for (std::size_t i = 0; i < input.recordings.size(); ++i) {
        const NightRecording &r = input.recordings[i];
        const auto frame = frames.constFind(r.session);
        // Recordings whose session is unknown or lacks a valid sample date sort first, with the
        // lowest possible date.
        const qint64 date = frame != frames.cend() && frame->sampledate.isValid()
                                ? frame->sampledate.toMSecsSinceEpoch()
                                : std::numeric_limits<qint64>::min();
        order.push_back({date, r.utcMs, r.key, i});
    }
    // Ordering by sample date keeps a session's recordings together for the per-session reset
    // below; ties fall back to time, then key, so the order is deterministic.
    std::sort(order.begin(), order.end(), [](const Ordered &a, const Ordered &b) {
        if (a.sampledateMs != b.sampledateMs)
            return a.sampledateMs < b.sampledateMs;
        return a.utcMs != b.utcMs ? a.utcMs < b.utcMs : a.key < b.key;
    });

    // The last bin credited to each series, with index 0 for "All". A minute is counted only when
    // the bin changes, so two recordings in bin 570 followed by one in 571 add one minute to each
    // of the two bins.
    std::vector<int> lastBin(std::size_t(out.series.size()), 0);
    qint64 previousSession = -1;
    SessionFrame frame;
    SpeciesElement &allOut = out.series[0];
    for (const Ordered &o : order) {
        const NightRecording &r = input.recordings[o.index];
        if (r.session != previousSession) {
            previousSession = r.session;
            // A new session loads its frame (a default frame without a reference when the session
            // is unknown) and clears every last bin.
            frame = frames.value(r.session);
            std::fill(lastBin.begin(), lastBin.end(), 0);
        }
        if (!frame.reference)
            continue;
        const int b = base == NightTimeBase::Percentage
                          ? percentageBin(r.utcMs, *frame.reference, frame.nightSeconds)
                          : clockBin(r.utcMs, *frame.reference);
        // Finds this recording's first assignment; a recording without assignments adds nothing,
        // not even to "All".
        auto first = std::lower_bound(assignments.begin(), assignments.end(), r.key,
                                      [](const NightAssignment &a, qint64 key) {
                                          return a.recording < key;
                                      });
        for (; first != assignments.end() && first->recording == r.key; ++first) {
            const int index = seriesOfTaxon.value(first->taxon, -1);
            if (index <= 0)
                continue;
            SpeciesElement &s = out.series[index];
            s.secondsArray[std::size_t(b)] += double(r.length);
            ++s.countsArray[std::size_t(b)];
            if (b != lastBin[std::size_t(index)]) {
                ++s.minutesArray[std::size_t(b)];
                lastBin[std::size_t(index)] = b;
            }
            // "All" is credited inside the assignment loop, so a recording with two mapped taxa
            // adds its length and its count to "All" twice.
            allOut.secondsArray[std::size_t(b)] += double(r.length);
            ++allOut.countsArray[std::size_t(b)];
            if (b != lastBin[0]) {
                ++allOut.minutesArray[std::size_t(b)];
                lastBin[0] = b;
            }
        }
    }
    // Maxima are found for every series, "All" included, before the "All" arrays are copied for
    // setExcluded.
    for (SpeciesElement &s : out.series)
        s.findMaxValues();
    out.allSeconds = allOut.secondsArray;
    out.allCounts = allOut.countsArray;
    out.memory = working;
    out.visibleSpecies = int(working.size());
    return out;
}

void setExcluded(NightlySeries &table, int index, bool excluded)
{
    // Row 0 and rows out of range are ignored.
    if (index <= 0 || index >= table.series.size())
        return;
    table.series[index].isExcluded = excluded;
    SpeciesElement &all = table.series[0];
    // "All" is rebuilt from its stored copy minus every excluded series, so exclusions made in any
    // order give the same totals, and putting a series back restores the exact values.
    all.secondsArray = table.allSeconds;
    all.countsArray = table.allCounts;
    // Only arrays of exactly Bins entries are subtracted from; otherwise "All" keeps the copied
    // values.
    if (all.secondsArray.size() != std::size_t(SpeciesElement::Bins))
        return;
    for (int s = 1; s < table.series.size(); ++s) {
        const SpeciesElement &out = table.series.at(s);
        if (!out.isExcluded)
            continue;
        for (std::size_t i = 0; i < std::size_t(SpeciesElement::Bins); ++i) {
            all.secondsArray[i] -= out.secondsArray[i];
            all.countsArray[i] -= out.countsArray[i];
        }
    }
}

} // namespace NightlyActivityData
} // namespace tessivar

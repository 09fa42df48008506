/*
 * Checks how NightlyActivityData turns recording times into minute bins and builds per-series
 * arrays from them. The first test gets a session's reference with referenceOf and passes it to
 * clockBin or percentageBin for each row of a table. The fixture fills a NightlyInput with taxa,
 * sessions, recordings and their ordered taxon assignments, then calls rebuild at species, genus
 * or group level. It checks the "All" series at index 0 and each taxon series after it. It also
 * checks how setExcluded moves a series' values out of All and back, and how rebuild carries
 * visibility from an earlier result.
 */
#include "graphs/NightlyActivityData.h"

#include "model/ColorArchive.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// All dates below are wall-clock times in this zone, so the clock change of 26 March 2023 and the
// expected bins do not depend on the machine's own zone.
const QTimeZone Berlin("Europe/Berlin");

// Seconds default to zero; only the 18:00:30 row uses them, and it must still fall in the 18:00
// bin.
QDateTime local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Berlin);
}

// One row of the bin table: the time base, the recording's wall-clock time and the bin it must
// land in; name labels a failing row.
struct BinCase {
    const char *name;
    NightTimeBase base;
    QDateTime recording;
    int bin;
};

TEST(NightlyBins, ClockSunsetAndShareOfTheNight)
{
    // Sample date 25 March 2023, the night the clocks go forward; sunset 20:47:30 (for the
    // sunset base), sunset 21:00 and sunrise 05:00 (for the share of the night).
    NightSession clock{1, local(2023, 3, 25, 12, 0), {}, {}};
    // In the sunset base the test expects a recording at 20:47:00, half a minute before the exact
    // sunset, in bin 180, the bin of the sunset minute.
    NightSession sunset{2, local(2023, 6, 10, 12, 0), local(2023, 6, 10, 20, 47, 30),
                        local(2023, 6, 11, 5, 0)};
    // Eight hours from sunset to sunrise: the share rows give bin 1 at sunset, bin 6 at 01:00 (4
    // of 8 hours, 50 %) and bin 11 at sunrise, so bin 1 starts at sunset and each bin spans a
    // tenth of the night.
    NightSession share{3, local(2023, 6, 10, 12, 0), local(2023, 6, 10, 21, 0),
                       local(2023, 6, 11, 5, 0)};
    // Clock bins count elapsed minutes from noon of the sample date: 18:00:30 is 360.5 minutes and
    // drops to 360, and 12:30 the next day stays at 1379. 22:00 summer time on 27 March is 2 days
    // and 9 hours after the winter-time noon, and its expected 540 is the 9 hours left over.
    const std::vector<BinCase> cases = {
        {"18:00:30", NightTimeBase::Clock, local(2023, 3, 25, 18, 0, 30), 360},
        {"midnight", NightTimeBase::Clock, local(2023, 3, 26, 0, 0), 720},
        // Elapsed minutes: 03:00 summer time is 14 hours after noon in winter time.
        {"03:00 after the change", NightTimeBase::Clock, local(2023, 3, 26, 3, 0), 840},
        // An hour shorter night: 11:59 is the last minute, 23 hours after noon.
        {"11:59 the next day", NightTimeBase::Clock, local(2023, 3, 26, 11, 59), 1379},
        {"12:30 the next day", NightTimeBase::Clock, local(2023, 3, 26, 12, 30), 1379},
        {"09:00 of the sample date", NightTimeBase::Clock, local(2023, 3, 25, 9, 0), 0},
        {"two days later at 22:00", NightTimeBase::Clock, local(2023, 3, 27, 22, 0), 540},
        {"the minute of sunset", NightTimeBase::Sunset, local(2023, 6, 10, 20, 47), 180},
        {"sunset", NightTimeBase::Percentage, local(2023, 6, 10, 21, 0), 1},
        {"01:00", NightTimeBase::Percentage, local(2023, 6, 11, 1, 0), 6},
        {"sunrise", NightTimeBase::Percentage, local(2023, 6, 11, 5, 0), 11},
        {"an hour before sunset", NightTimeBase::Percentage, local(2023, 6, 10, 20, 0), 0},
        {"11:00 the next day wraps", NightTimeBase::Percentage, local(2023, 6, 11, 11, 0), 2},
    };
    for (const BinCase &c : cases) {
        // Clock rows need no sun times; sunset and share rows each need the session holding the
        // matching sunset.
        const NightSession &s = c.base == NightTimeBase::Clock    ? clock
                                : c.base == NightTimeBase::Sunset ? sunset
                                                                  : share;
        // ASSERT stops the test for this row before *reference is read when referenceOf gives
        // nothing.
        const auto reference = NightlyActivityData::referenceOf(s, c.base, Berlin);
        ASSERT_TRUE(reference) << c.name;
        const qint64 t = c.recording.toMSecsSinceEpoch();
        // percentageBin takes the night length in seconds: here 21:00 to 05:00 across midnight, 8
        // hours or 28800 s.
        const int bin = c.base == NightTimeBase::Percentage
                            ? NightlyActivityData::percentageBin(
                                  t, *reference,
                                  double(s.sunrise.toMSecsSinceEpoch()
                                         - s.sunset.toMSecsSinceEpoch()) / 1000.0)
                            : NightlyActivityData::clockBin(t, *reference);
        EXPECT_EQ(bin, c.bin) << c.name;
    }
    // Without sun times, or with a sunrise not after the sunset, no reference.
    EXPECT_FALSE(NightlyActivityData::referenceOf(clock, NightTimeBase::Sunset, Berlin));
    // A sunrise equal to the sunset makes a night of zero length, which referenceOf refuses as it
    // does a missing sunset.
    NightSession backwards = share;
    backwards.sunrise = backwards.sunset;
    EXPECT_FALSE(NightlyActivityData::referenceOf(backwards, NightTimeBase::Percentage, Berlin));
}

// A small night: taxa, sessions, recordings with their species in order.
class NightlyMeasures : public ::testing::Test {
protected:
    // Four taxa as {key, code, genus, group, archived colour, …}: taxa 3 and 4 have no colour, so
    // their series come out black, and taxon 3 has an empty group, which the group level counts as
    // missing.
    void SetUp() override
    {
        m_input.taxa = {
            {1, QStringLiteral("Enil"), QStringLiteral("Eptesicus"), QStringLiteral("Nyctaloid"),
             ColorArchive::archive(QColor(200, 0, 0)), {}, {}},
            {2, QStringLiteral("Mdau"), QStringLiteral("Myotis"), QStringLiteral("Myotis"),
             ColorArchive::archive(QColor(0, 0, 200)), {}, {}},
            {3, QStringLiteral("Mmyo"), QStringLiteral("Myotis"), QString(), {}, {}, {}},
            {4, QStringLiteral("Ppip"), QStringLiteral("Pipistrellus"), QStringLiteral("Pip"),
             {}, {}, {}},
        };
    }
    // These sessions have no sun times, so only the clock base gives them a reference.
    void session(qint64 key, int day)
    {
        m_input.sessions.append({key, local(2023, 7, day, 12, 0), {}, {}});
    }
    // A recording `minutes` after noon of the session's day, with taxa in this order.
    void recording(qint64 session, int day, int minutes, float length,
                   const QList<qint64> &taxa)
    {
        // Recording keys run 100, 101, … in insertion order, apart from the small session and
        // taxon keys.
        const qint64 key = qint64(m_input.recordings.size()) + 100;
        // The extra 10 seconds put the time inside its minute, so under the clock base `minutes`
        // is exactly the bin.
        m_input.recordings.push_back(
            {key, session, local(2023, 7, day, 12, 0).addSecs(minutes * 60 + 10).toMSecsSinceEpoch(),
             length});
        // order numbers the taxa of one recording from 0 in the order given.
        qint64 order = 0;
        for (qint64 taxon : taxa)
            m_input.assignments.push_back({key, taxon, order++});
    }
    // Clock base with no remembered names, no earlier series and no visible count, so visibility
    // starts from rebuild's defaults.
    NightlySeries build(NightSeriesLevel level = NightSeriesLevel::Species)
    {
        return NightlyActivityData::rebuild(m_input, level, NightTimeBase::Clock, Berlin,
                                            std::nullopt, {}, 0);
    }
    NightlyInput m_input;
};

TEST_F(NightlyMeasures, TwoTaxaInOneMinuteAndOneBinTwice)
{
    session(1, 1);
    recording(1, 1, 600, 2.0f, {1, 2});   // both taxa in one minute
    recording(1, 1, 600, 1.5f, {1});      // the same bin again
    recording(1, 1, 0, 1.0f, {4});        // bin 0 first in the session: no minute
    const NightlySeries t = build();
    ASSERT_EQ(t.series.size(), 4);
    EXPECT_EQ(t.series[0].name, NightlyActivityData::allName());
    EXPECT_EQ(t.series[1].name, QStringLiteral("Enil"));
    EXPECT_EQ(t.series[1].displayColor, QColor(200, 0, 0));
    EXPECT_EQ(t.series[3].displayColor, QColor(Qt::black)) << "no colour: black";
    const SpeciesElement &all = t.series[0];
    const SpeciesElement &enil = t.series[1];
    const SpeciesElement &mdau = t.series[2];
    // Enil: two recordings in bin 600 give 2 counts and 2.0 + 1.5 = 3.5 s, but one minute, since
    // the bin repeats within one session.
    EXPECT_EQ(enil.countsArray[600], 2u);
    EXPECT_DOUBLE_EQ(enil.secondsArray[600], 3.5);
    EXPECT_EQ(enil.minutesArray[600], 1u);
    EXPECT_EQ(mdau.countsArray[600], 1u);
    EXPECT_EQ(mdau.minutesArray[600], 1u) << "each taxon gains its minute";
    // All adds each taxon assignment: the two-taxon recording counts twice, giving 3 counts and
    // 2.0 + 2.0 + 1.5 = 5.5 s.
    EXPECT_EQ(all.countsArray[600], 3u);
    EXPECT_DOUBLE_EQ(all.secondsArray[600], 5.5);
    EXPECT_EQ(all.minutesArray[600], 1u) << "All gains one minute";
    EXPECT_EQ(all.countsArray[0], 1u);
    EXPECT_EQ(all.minutesArray[0], 0u);
    EXPECT_EQ(all.count, 3u);
    EXPECT_DOUBLE_EQ(all.seconds, 5.5);
}

TEST_F(NightlyMeasures, InterleavedSessionsResetTheLastBin)
{
    session(1, 1);
    session(2, 1);
    recording(1, 1, 500, 1.0f, {1});
    recording(2, 1, 500, 1.0f, {1});
    recording(1, 1, 500, 1.0f, {1});
    const NightlySeries t = build();
    // Sessions alternate 1, 2, 1, so each recording follows a session change and adds a minute,
    // although all three share bin 500.
    EXPECT_EQ(t.series[1].countsArray[500], 3u);
    EXPECT_EQ(t.series[1].minutesArray[500], 3u);
    EXPECT_EQ(t.series[0].minutesArray[500], 3u);
}

TEST_F(NightlyMeasures, GenusMergeGroupsMissingExcludeAndEmpty)
{
    session(1, 1);
    recording(1, 1, 400, 1.0f, {2});
    recording(1, 1, 401, 2.0f, {3});
    recording(1, 1, 402, 4.0f, {1, 4});
    const NightlySeries genus = build(NightSeriesLevel::Genus);
    const int myotis = genus.indexOf(QStringLiteral("Myotis"));
    ASSERT_GT(myotis, 0);
    // Taxa 2 and 3 share the genus Myotis, so their recordings at 400 and 401 merge into one
    // series.
    EXPECT_EQ(genus.series[myotis].countsArray[400] + genus.series[myotis].countsArray[401], 2u);

    const NightlySeries groups = build(NightSeriesLevel::Group);
    EXPECT_EQ(groups.missingGroups, 1);
    EXPECT_EQ(groups.indexOf(QString()), -1);
    EXPECT_EQ(groups.series[0].countsArray[401], 0u) << "the taxon without group is left out";

    NightlySeries t = build();
    const SpeciesElement before = t.series[0];
    const int enil = t.indexOf(QStringLiteral("Enil"));
    NightlyActivityData::setExcluded(t, enil, true);
    // Excluding Enil takes its share out of All at 402: counts drop from 2 to 1 and seconds from 8
    // to 4, while All's minutes stay unchanged.
    EXPECT_EQ(t.series[0].countsArray[402], 1u);
    EXPECT_DOUBLE_EQ(t.series[0].secondsArray[402], 4.0);
    EXPECT_EQ(t.series[0].minutesArray, before.minutesArray);
    NightlyActivityData::setExcluded(t, t.indexOf(QStringLiteral("Ppip")), true);
    NightlyActivityData::setExcluded(t, enil, false);
    NightlyActivityData::setExcluded(t, t.indexOf(QStringLiteral("Ppip")), false);
    // After excluding two series and bringing them back in another order, All's counts and seconds
    // match the first build exactly.
    EXPECT_EQ(t.series[0].secondsArray, before.secondsArray);
    EXPECT_EQ(t.series[0].countsArray, before.countsArray);

    // No session, or no taxon: an empty table.
    EXPECT_TRUE(NightlyActivityData::rebuild({}, NightSeriesLevel::Species, NightTimeBase::Clock,
                                             Berlin, std::nullopt, {}, 0)
                    .series.isEmpty());
    m_input.assignments.clear();
    // With no taxon assignments no series is built, not even All.
    EXPECT_TRUE(build().series.isEmpty());
}

TEST_F(NightlyMeasures, VisibilityMemoryAndSessionsWithoutSun)
{
    session(1, 1);
    recording(1, 1, 400, 1.0f, {1, 2});
    NightlySeries first = build();
    first.series[1].isHidden = false;  // Enil shown in the table
    // Passing the earlier series with one visible species makes rebuild keep Enil shown and Mdau
    // hidden, and remember Enil's name.
    const NightlySeries again = NightlyActivityData::rebuild(
        m_input, NightSeriesLevel::Species, NightTimeBase::Clock, Berlin, std::nullopt,
        first.series, 1);
    EXPECT_FALSE(again.series[1].isHidden);
    EXPECT_TRUE(again.series[2].isHidden);
    EXPECT_EQ(again.memory, QStringList{QStringLiteral("Enil")});
    EXPECT_EQ(again.visibleSpecies, 1);
    // Another level: the old names match nothing and are dropped.
    const NightlySeries genus = NightlyActivityData::rebuild(
        m_input, NightSeriesLevel::Genus, NightTimeBase::Clock, Berlin, again.memory, {}, 1);
    // At genus level the remembered species names match no series, so memory empties and the
    // series stay hidden.
    EXPECT_TRUE(genus.memory.isEmpty());
    EXPECT_TRUE(genus.series[1].isHidden);
    // The sunset base leaves out the session without sun times, and says so.
    const NightlySeries sunset = NightlyActivityData::rebuild(
        m_input, NightSeriesLevel::Species, NightTimeBase::Sunset, Berlin, std::nullopt, {}, 0);
    // The one session has no sun times, so the sunset base counts it in sessionsWithoutSun and All
    // gets no counts.
    EXPECT_EQ(sunset.sessionsWithoutSun, 1);
    EXPECT_EQ(sunset.series[0].count, 0u);
}

} // namespace
} // namespace tessivar::test

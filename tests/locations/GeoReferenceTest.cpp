// Matching recordings to track points by time: exact within a second, interpolation between
// points, the ends of the track, the clock difference field, and points of two tracks
// selected together.
#include "locations/geodata/GeoReference.h"
#include "locations/geodata/GpxTime.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tessivar::test {
namespace {

// Seconds since the epoch of a clock time on 1 May 2024 (UTC); "20:00:59.001" allowed.
double at(const char *clock)
{
    // GpxTime::readIso yields milliseconds since the epoch, so dividing by 1000 keeps the
    // fraction. For example, "20:00:59.001" lies 0.999 s before "20:01:00".
    return double(*GpxTime::readIso(QStringLiteral("2024-05-01T%1Z").arg(clock))) / 1000.0;
}

// A coordinate pair, used both for what a case expects and for what a match returned; latitudes
// and longitudes are compared with a tolerance.
struct Position {
    double latitude;
    double longitude;
};

// One table row: the recordings are clock times read through at(), and `expected` holds one entry
// per recording, where an empty entry means no match is returned for it.
struct Case {
    const char *name;
    std::vector<GeoTrackPoint> points;
    std::vector<const char *> recordings;  // clock times, in any order
    QString offset;
    std::vector<std::optional<Position>> expected;  // per recording, in the given order
};

// One track, a point a minute.
const std::vector<GeoTrackPoint> track{{at("20:00:00"), 49.0, 11.0},
                                       {at("20:01:00"), 49.1, 11.2},
                                       {at("20:02:00"), 49.3, 11.6}};
const Position p0{49.0, 11.0}, p1{49.1, 11.2}, p2{49.3, 11.6};
const Position mid01{49.05, 11.1};

TEST(GeoReferenceTest, MatchesRecordingsToTheTrack)
{
    // A named nullopt lets the braced `expected` lists mix "none" with positions.
    const std::nullopt_t none = std::nullopt;
    // Worked cases. 20:00:59 is 59 of 60 s into the first step, so it takes 59/60 of the way.
    // 20:01:30 is half of the second step: 49.1 + 0.2/2 = 49.2 and 11.2 + 0.4/2 = 11.4. Offsets
    // move 19:00:30 + 3600, 20:00:28 + 2 and 20:01:30 − 60 all onto 20:00:30. In the interleaved
    // case, 20:01:00 and 20:03:00 hit the second track's points exactly.
    const Case cases[] = {
        {"equal time and up to 0.999 s before take the point exactly",
         track, {"20:01:00", "20:00:59.001", "20:00:00"}, "", {p1, p1, p0}},
        {"a full second before is interpolated", track, {"20:00:59"}, "",
         {Position{49.0 + 0.1 * 59 / 60, 11.0 + 0.2 * 59 / 60}}},
        {"the midpoint of a 60 s step", track, {"20:00:30"}, "", {mid01}},
        {"before the first point: none, later ones still match", track,
         {"19:59:58.5", "19:59:00", "20:00:30"}, "", {none, none, mid01}},
        {"the run ends after the last point, even within a second", track,
         {"20:02:00.5", "20:01:30", "21:00:00"}, "",
         {none, Position{49.2, 11.4}, none}},
        {"a positive offset moves the recordings later", track, {"19:00:30"}, "3600", {mid01}},
        {"an empty offset counts 0", track, {"20:00:30"}, "", {mid01}},
        {"a non-numeric offset counts 0", track, {"20:00:30"}, "abc", {mid01}},
        {"a fraction is cut to its whole seconds", track, {"20:00:28"}, "2.7", {mid01}},
        {"a negative offset", track, {"20:01:30"}, "-60", {mid01}},
        // Two tracks selected together arrive one after the other, not in time order.
        {"two interleaved tracks", 
         {{at("20:00:00"), 49.0, 11.0}, {at("20:02:00"), 49.2, 11.2},
          {at("20:01:00"), 48.0, 10.0}, {at("20:03:00"), 48.2, 10.2}},
         {"20:01:00", "20:03:00", "20:02:00"}, "",
         {Position{48.0, 10.0}, Position{48.2, 10.2}, Position{49.2, 11.2}}},
        {"no points", {}, {"20:00:00"}, "", {none}},
    };
    for (const Case &c : cases) {
        std::vector<double> times;
        for (const char *clock : c.recordings)
            times.push_back(at(clock));
        // Indexed by the match's recording number, so a recording that gets no match stays empty.
        std::vector<std::optional<Position>> got(times.size());
        // Matches must come out ordered by recording time even though the recordings are given in
        // any order. `previous` holds the last match's recording index, and -1 means none yet.
        qsizetype previous = -1;
        bool inTimeOrder = true;
        for (const GeoMatch &m :
             geoRefRecordings(c.points, times, geoRefOffset(c.offset))) {
            got[std::size_t(m.recording)] = Position{m.latitude, m.longitude};
            if (previous >= 0 && times[std::size_t(previous)] > times[std::size_t(m.recording)])
                inTimeOrder = false;
            previous = m.recording;
        }
        EXPECT_TRUE(inTimeOrder) << c.name;
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Presence is checked first, so the dereferences below only run when both sides hold a
            // position.
            ASSERT_EQ(got[i].has_value(), c.expected[i].has_value()) << c.name << " #" << i;
            if (!got[i])
                continue;
            EXPECT_NEAR(got[i]->latitude, c.expected[i]->latitude, 1e-9) << c.name << " #" << i;
            EXPECT_NEAR(got[i]->longitude, c.expected[i]->longitude, 1e-9)
                << c.name << " #" << i;
        }
    }
}

TEST(GeoReferenceTest, OffsetFieldReadsItsLeadingWholeNumber)
{
    // Only the leading whole number counts. "2.7" gives 2 and "-2.7" gives -2 (cut toward zero), a
    // leading blank and a "+" sign are accepted, and text without digits gives 0.
    const std::pair<const char *, qint64> cases[] = {
        {"", 0}, {"abc", 0}, {"2.7", 2}, {"-2.7", -2}, {" 3600 s", 3600}, {"+15", 15}};
    for (const auto &[text, seconds] : cases)
        EXPECT_EQ(geoRefOffset(QString::fromLatin1(text)), seconds) << text;
}

} // namespace
} // namespace tessivar::test

// The settings field of a session header and the temperatures of its recordings.
#include "import/RecorderSettings.h"
#include "import/TemperatureInterpolation.h"

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// settingsDictFromString accepts the field bare or wrapped in double quotes, and ignores any parts
// after the fourth. It turns the second part into negative decibel text, so 27 becomes "-27 dB".
TEST(RecorderSettingsTest, FieldWithOrWithoutQuotesAndDefaults)
{
    const RecorderSettings expected{20, QStringLiteral("-27 dB"), 400, 16};
    EXPECT_EQ(settingsDictFromString(QStringLiteral("20;27;400;16")), expected);
    EXPECT_EQ(settingsDictFromString(QStringLiteral("\"20;27;400;16\"")), expected);
    EXPECT_EQ(settingsDictFromString(OldLogSettings), expected);
    EXPECT_EQ(settingsDictFromString(QStringLiteral("20;27;400;16;9;9")), expected);

    const RecorderSettings defaults{20, QStringLiteral("-36 dB"), 600, 16};
    // With fewer than four parts, none of the parts is used. "20;27;400" gives the defaults 20,
    // "-36 dB", 600 and 16, not its own 27 and 400.
    EXPECT_EQ(settingsDictFromString(QStringLiteral("20;27;400")), defaults);
    // A null string falls back to the same defaults.
    EXPECT_EQ(settingsDictFromString(QString()), defaults);
    // Parts that are not numbers count as 0; leading digits count.
    EXPECT_EQ(settingsDictFromString(QStringLiteral("q;30dB;x;18k")),
              (RecorderSettings{0, QStringLiteral("-30 dB"), 0, 18}));
}

// Builds a recording record named "r.raw" at a time of day on a "dd.MM.yy" date, 1 May 2019 unless
// another is given. Its last field is left empty.
RecordingImportRecord at(const char *time, const char *date = "01.05.19")
{
    return {QStringLiteral("r.raw"), QString::fromLatin1(date), QString::fromLatin1(time),
            QStringLiteral("1s"), {}};
}

// Builds a temperature reading from the same date and time texts as at(), plus degrees Celsius.
TemperatureReading reading(const char *time, float celsius, const char *date = "01.05.19")
{
    return {QString::fromLatin1(date), QString::fromLatin1(time), celsius};
}

// Collects each record's temperature in list order, so a whole case is compared against one
// expected vector.
std::vector<std::optional<float>> temperaturesOf(const QList<RecordingImportRecord> &recs)
{
    std::vector<std::optional<float>> t;
    for (const auto &r : recs)
        t.push_back(r.temperature);
    return t;
}

// One row of the table: the readings, the recordings to fill, and the temperature each recording
// should get, in the same order. std::nullopt marks a recording that should get none.
struct InterpolationCase {
    const char *name;
    QList<TemperatureReading> readings;
    QList<RecordingImportRecord> recordings;
    std::vector<std::optional<float>> expected;
};

// Lets GoogleTest print a failing case by its name instead of the struct's raw bytes.
void PrintTo(const InterpolationCase &c, std::ostream *os)
{
    *os << c.name;
}

class InterpolationTable : public ::testing::TestWithParam<InterpolationCase> {};

TEST_P(InterpolationTable, GivesEachRecordingItsTemperature)
{
    const InterpolationCase &c = GetParam();
    // GetParam() is const, so the recordings are copied before interpolateTemperatures fills them
    // in place. UTC keeps these cases free of clock changes.
    QList<RecordingImportRecord> recordings = c.recordings;
    interpolateTemperatures(c.readings, recordings, QTimeZone::utc());
    const auto got = temperaturesOf(recordings);
    // Checked with ASSERT first, so the loop below never indexes past either vector.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // Presence is compared before the value, so a missing temperature fails here instead of
        // being dereferenced. The values may differ by up to 1e-4 from float arithmetic.
        ASSERT_EQ(got[i].has_value(), c.expected[i].has_value()) << "recording " << i;
        if (got[i]) {
            EXPECT_NEAR(*got[i], *c.expected[i], 1e-4) << "recording " << i;
        }
    }
}

// 22:30 lies halfway between 10 at 22:00 and 20 at 23:00, giving 15. After the last reading its
// value holds. Before the first reading the first segment is extended, so 21:00 gives 10 − 10 = 0.
// Once 23:15 has moved on to the segment 23:00 (20) to 23:30 (30), the earlier 22:30 is extended
// back from that segment: 20 − 0.5 h × 20 per hour = 10. Over midnight, 01:00 lies halfway between
// 8 and 4 and gets 6. The lambda names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Readings, InterpolationTable,
    ::testing::Values(
        InterpolationCase{"BetweenAtAndAfterTheReadings",
                          {reading("22:00:00", 10.0f), reading("23:00:00", 20.0f)},
                          {at("22:30:00"), at("23:00:00"), at("23:30:00")},
                          {15.0f, 20.0f, 20.0f}},
        InterpolationCase{"BeforeTheFirstReadingExtrapolated",
                          {reading("22:00:00", 10.0f), reading("23:00:00", 20.0f)},
                          {at("21:00:00")},
                          {0.0f}},
        InterpolationCase{"OneReadingForAll",
                          {reading("22:00:00", 7.5f)},
                          {at("21:00:00"), at("23:00:00")},
                          {7.5f, 7.5f}},
        InterpolationCase{"AcrossSeveralSegmentsAndMidnight",
                          {reading("23:00:00", 10.0f), reading("00:00:00", 8.0f, "02.05.19"),
                           reading("02:00:00", 4.0f, "02.05.19")},
                          {at("23:30:00"), at("01:00:00", "02.05.19"),
                           at("03:00:00", "02.05.19")},
                          {9.0f, 6.0f, 4.0f}},
        InterpolationCase{"SegmentOnlyMovesForward",
                          {reading("22:00:00", 10.0f), reading("23:00:00", 20.0f),
                           reading("23:30:00", 30.0f)},
                          {at("23:15:00"), at("22:30:00")},
                          {25.0f, 10.0f}},
        // Two readings at one time: the later one counts, nothing is divided by zero.
        InterpolationCase{"ReadingsAtTheSameTime",
                          {reading("22:00:00", 10.0f), reading("22:00:00", 12.0f),
                           reading("23:00:00", 22.0f)},
                          {at("21:00:00"), at("22:00:00"), at("22:30:00")},
                          {12.0f, 12.0f, 17.0f}},
        InterpolationCase{"UnreadableTimesAreSkipped",
                          {reading("22:00:00", 10.0f), reading("2x:00:00", 99.0f),
                           reading("23:00:00", 20.0f)},
                          {at("22:30:00"), at("22:45:00", "3x.05.19"), at("23:00:00")},
                          {15.0f, std::nullopt, 20.0f}},
        InterpolationCase{"NoReadings", {}, {at("22:00:00")}, {std::nullopt}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tessivar::test

namespace tessivar::test {
namespace {

// Times are instants of the zone: the night the clocks go forward lasts an hour less.
TEST(InterpolationTest, ReadsTimesInTheZoneAcrossTheChangeToSummerTime)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    QList<RecordingImportRecord> recordings{at("03:00:00", "31.03.19"),
                                            at("02:30:00", "31.03.19")};
    // The readings are 5 wall-clock hours apart but only 4 real hours, because the clocks jump
    // from 02:00 to 03:00 that night. 03:00 is 3 real hours after 23:00, so it gets 10 + 3/4 × 10
    // = 17.5.
    interpolateTemperatures({reading("23:00:00", 10.0f, "30.03.19"),
                             reading("04:00:00", 20.0f, "31.03.19")},
                            recordings, berlin);
    ASSERT_TRUE(recordings.at(0).temperature.has_value());
    EXPECT_NEAR(*recordings.at(0).temperature, 17.5f, 1e-4);  // 3 of 4 hours
    // 02:30 does not exist that night; it is read as 01:30 standard time (CET).
    ASSERT_TRUE(recordings.at(1).temperature.has_value());
    EXPECT_NEAR(*recordings.at(1).temperature, 16.25f, 1e-4);  // 2.5 of 4 hours
}

} // namespace
} // namespace tessivar::test

/*
 * Checks the per-session activity measures against hand-worked recordings in Berlin local time. It
 * also covers the rate factor, how a column folds its sessions' values, the local-minute clock and
 * calendar-day comparison. The helpers build MeasuredRecording lists whose fields are used here as
 * epoch milliseconds, a has-time flag, a length in seconds and the number of matched taxa. at()
 * places recordings at offsets after 21:00 on 10 July 2021, and minutes() places them at given
 * local clock times. Each row of the parameterised table goes through sessionValue with a
 * LocalClock and names its expected number.
 */
#include "reports/ActivityMeasures.h"
#include "reports/ActivityReportDates.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tessivar {
namespace {

// Every helper time is Berlin local time, so minutes and calendar days follow its summer and
// winter time.
const QTimeZone berlin("Europe/Berlin");

QDateTime local(int day, int hour, int minute, int second)
{
    return QDateTime(QDate(2021, 7, day), QTime(hour, minute, second), berlin);
}

// Recordings at `offsets` seconds after 21:00 local, each `length` seconds long.
std::vector<MeasuredRecording> at(std::initializer_list<double> offsets, float length)
{
    // Offsets are given in seconds and turned into milliseconds; the qint64 cast drops any
    // fractional millisecond.
    const qint64 base = local(10, 21, 0, 0).toMSecsSinceEpoch();
    std::vector<MeasuredRecording> list;
    for (double s : offsets)
        list.push_back({base + qint64(s * 1000), true, length, 1});
    return list;
}

// One case: the measure, the recordings, the time base in seconds, the session's two rate factors
// and the value sessionValue must give.
struct MeasureCase {
    const char *name;
    ReportMeasure measure;
    std::vector<MeasuredRecording> recordings;
    unsigned base;
    SessionRates rates;
    float expected;
};

class MeasureTable : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureTable, SessionValue)
{
    const MeasureCase &c = GetParam();
    LocalClock clock(berlin);
    EXPECT_FLOAT_EQ(ActivityMeasures::sessionValue(c.measure, c.recordings, c.rates, c.base,
                                                   clock),
                    c.expected);
}

std::vector<MeasuredRecording> twoSpecies()
{
    auto list = at({0, 60}, 3.0f);
    // With matches 2 on the first recording and 1 on the second, the two recordings count as 3
    // sequences.
    list[0].matches = 2;  // two species of the row's genus on the first recording
    return list;
}

std::vector<MeasuredRecording> minutes(std::initializer_list<std::array<int, 3>> times)
{
    std::vector<MeasuredRecording> list;
    for (const auto &t : times)
        list.push_back({local(10, t[0], t[1], t[2]).toMSecsSinceEpoch(), true, 1.0f, 1});
    return list;
}

const SessionRates noRates;
// The first factor scales night rates and the second sample rates: in the table, 4 sequences give
// 2 per night hour and 1 per sample hour.
const SessionRates halfHourly{0.5f, 0.25f};

// Worked numbers: for offsets 0, 30, 59, 60 and 119 s, a 10 s base gives 4 classes, where whole 10
// s bins from 21:00 would give 5 (bins 0, 3, 5, 6, 11). Seconds is length times matches, 3 × (2 +
// 1) = 9. The rate cases multiply by the factors: 3 local minutes (21:00, 21:01, 21:03) × 0.25 =
// 0.75, and 3 time-base classes × 0.5 = 1.5. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Measures, MeasureTable,
    ::testing::Values(
        MeasureCase{"FiveSecondsOverlapping", ReportMeasure::FiveSecondClasses,
                    at({0, 3}, 2.0f), 60, noRates, 1},
        MeasureCase{"FiveSecondsOneLong", ReportMeasure::FiveSecondClasses, at({0}, 8.0f), 60,
                    noRates, 2},
        MeasureCase{"FiveSecondsApart", ReportMeasure::FiveSecondClasses, at({0, 20}, 2.0f),
                    60, noRates, 2},
        // The anchor stays the chain's first member: 7 s from it a new class opens.
        MeasureCase{"FiveSecondsChain", ReportMeasure::FiveSecondClasses,
                    at({0, 4, 8, 12}, 2.0f), 60, noRates, 2},
        // 7 s after a 2 s anchor: not less than 2 + 5, so a class of its own.
        MeasureCase{"FiveSecondsStrict", ReportMeasure::FiveSecondClasses, at({0, 7}, 2.0f),
                    60, noRates, 2},
        MeasureCase{"MinuteSame", ReportMeasure::MinutesWithActivity,
                    minutes({{21, 14, 5}, {21, 14, 59}}), 60, noRates, 1},
        MeasureCase{"MinuteNext", ReportMeasure::MinutesWithActivity,
                    minutes({{21, 14, 59}, {21, 15, 0}}), 60, noRates, 2},
        MeasureCase{"MinutesEmpty", ReportMeasure::MinutesWithActivity, {}, 60, noRates, 0},
        MeasureCase{"TimeBase60", ReportMeasure::TimeBaseClasses,
                    at({0, 30, 59, 60, 119}, 1.0f), 60, noRates, 2},
        MeasureCase{"TimeBase10", ReportMeasure::TimeBaseClasses,
                    at({0, 30, 59, 60, 119}, 1.0f), 10, noRates, 4},
        MeasureCase{"SequencesTwoSpeciesOfOneGenus", ReportMeasure::Sequences, twoSpecies(),
                    60, noRates, 3},
        MeasureCase{"SecondsTwoSpeciesOfOneGenus", ReportMeasure::Seconds, twoSpecies(), 60,
                    noRates, 9},
        MeasureCase{"SequencesPerNightHour", ReportMeasure::SequencesPerHourNight,
                    at({0, 10, 20, 30}, 1.0f), 60, halfHourly, 2},
        MeasureCase{"SequencesPerSampleHour", ReportMeasure::SequencesPerHourSample,
                    at({0, 10, 20, 30}, 1.0f), 60, halfHourly, 1},
        MeasureCase{"SecondsPerNightHour", ReportMeasure::SecondsPerHourNight,
                    at({0, 10}, 3.0f), 60, halfHourly, 3},
        MeasureCase{"MinutesPerSampleHour", ReportMeasure::MinutesPerHourSample,
                    at({0, 61, 200}, 1.0f), 60, halfHourly, 0.75f},
        MeasureCase{"TimeBasePerNightHour", ReportMeasure::TimeBaseClassesPerHourNight,
                    at({0, 61, 200}, 1.0f), 60, halfHourly, 1.5f},
        // No sunset: the factor is 1, so the rate equals the plain count.
        MeasureCase{"NoSunset", ReportMeasure::SequencesPerHourNight, at({0, 10, 20}, 1.0f),
                    60, noRates, 3}),
    [](const ::testing::TestParamInfo<MeasureCase> &info) { return info.param.name; });

TEST(ActivityMeasures, RecordingsWithoutTimeStayOutOfTimeClasses)
{
    auto list = at({0, 100}, 1.0f);
    // An untimed recording at epoch 0 is put first. It adds to the sequence count (3) but to none
    // of the time classes, which each count 2 for the timed recordings at 0 and 100 s.
    list.insert(list.begin(), MeasuredRecording{0, false, 1.0f, 1});
    LocalClock clock(berlin);
    EXPECT_EQ(ActivityMeasures::timeBaseClasses(list, 60), 2);
    EXPECT_EQ(ActivityMeasures::fiveSecondClasses(list), 2);
    EXPECT_EQ(ActivityMeasures::minutesWithActivity(list, clock), 2);
    EXPECT_FLOAT_EQ(ActivityMeasures::sequences(list), 3);
}

TEST(ActivityMeasures, RateFactors)
{
    const QDateTime sunset = local(10, 21, 30, 0);
    // Eight hours from sunset to sunrise give a factor of 1/8.
    EXPECT_FLOAT_EQ(ActivityMeasures::rateFactor(sunset, sunset.addSecs(8 * 3600)), 0.125f);
    // Order does not matter: the hours between the two.
    EXPECT_FLOAT_EQ(ActivityMeasures::rateFactor(sunset.addSecs(8 * 3600), sunset), 0.125f);
    // An invalid time at either end gives a factor of 1.
    EXPECT_FLOAT_EQ(ActivityMeasures::rateFactor(QDateTime(), sunset), 1.0f);
    EXPECT_FLOAT_EQ(ActivityMeasures::rateFactor(sunset, QDateTime()), 1.0f);
    // A night of no length has no rate: shown as the plain value, never as infinity.
    EXPECT_FLOAT_EQ(ActivityMeasures::rateFactor(sunset, sunset), 1.0f);
}

TEST(ActivityMeasures, ColumnsSumOrAverageTheirSessions)
{
    // Per-hour measures average their sessions' values: (4 + 6) / 2 = 5, and 10 / 4 = 2.5 below.
    // Plain counts are summed, so the total passes through unchanged.
    EXPECT_FLOAT_EQ(ActivityMeasures::columnValue(ReportMeasure::SequencesPerHourNight,
                                                  4.0f + 6.0f, 2), 5.0f);
    EXPECT_FLOAT_EQ(ActivityMeasures::columnValue(ReportMeasure::Sequences, 40.0f + 60.0f, 2),
                    100.0f);
    for (ReportMeasure plain : {ReportMeasure::Seconds, ReportMeasure::FiveSecondClasses,
                                ReportMeasure::MinutesWithActivity,
                                ReportMeasure::TimeBaseClasses})
        EXPECT_FLOAT_EQ(ActivityMeasures::columnValue(plain, 10.0f, 4), 10.0f);
    for (ReportMeasure rate : {ReportMeasure::SecondsPerHourSample,
                               ReportMeasure::MinutesPerHourNight,
                               ReportMeasure::TimeBaseClassesPerHourSample})
        EXPECT_FLOAT_EQ(ActivityMeasures::columnValue(rate, 10.0f, 4), 2.5f);
}

TEST(ActivityMeasures, MinutesFollowTheLocalClockAcrossDaylightSaving)
{
    // 2021-10-31 02:30 happens twice in Berlin: an hour apart, the same local minute.
    const qint64 first = QDateTime(QDate(2021, 10, 31), QTime(0, 30), QTimeZone::utc())
                             .toMSecsSinceEpoch();
    const qint64 second = first + 3600 * 1000;
    LocalClock clock(berlin);
    // 00:30 UTC is 02:30 in summer time (UTC+2), and one hour later it is 02:30 in winter time
    // (UTC+1); Minute holds day, hour and minute.
    EXPECT_EQ(clock.minuteOf(first), (LocalClock::Minute{31, 2, 30}));
    EXPECT_EQ(clock.minuteOf(second), (LocalClock::Minute{31, 2, 30}));
    // Another hour on, 02:30 UTC reads as 03:30 winter time.
    EXPECT_EQ(clock.minuteOf(second + 3600 * 1000), (LocalClock::Minute{31, 3, 30}));
    // Back in summer time after going forward in time again.
    const qint64 july = local(10, 23, 59, 0).toMSecsSinceEpoch();
    EXPECT_EQ(clock.minuteOf(july), (LocalClock::Minute{10, 23, 59}));
    // One minute after 23:59 the minute rolls over into the next day, 11 July at 0:00.
    EXPECT_EQ(clock.minuteOf(july + 60 * 1000), (LocalClock::Minute{11, 0, 0}));
}

TEST(ActivityReportDates, CompareDateOrdersByCalendarDay)
{
    struct Case {
        QDateTime a, b;
        int expected;
    };
    // Only the Berlin calendar day counts. 23:59:58 against 00:00:01 of the next day gives -1
    // although they are three seconds apart, while 08:00 against 20:00 on one day gives 0.
    const Case cases[] = {
        {local(10, 23, 59, 58), local(11, 0, 0, 1), -1},
        {local(11, 0, 0, 1), local(10, 23, 59, 58), 1},
        {local(10, 8, 0, 0), local(10, 20, 0, 0), 0},
        {local(10, 20, 0, 0), local(10, 8, 0, 0), 0},
        {local(10, 12, 0, 0), local(10, 12, 0, 0), 0},
        {local(1, 12, 0, 0), local(30, 12, 0, 0), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compareDate(c.a, c.b, berlin), c.expected)
            << c.a.toString(Qt::ISODate).toStdString() << " vs "
            << c.b.toString(Qt::ISODate).toStdString();
}

} // namespace
} // namespace tessivar

/*
 * Checks the pixel images YearlyActivityImage draws for a year of recordings, and the recorder
 * runs it builds from session schedules. A time-bin image has two pixel columns per day of the
 * year and covers the night from 16:00 to 09:00 in rows, two per five minutes. setPixels reads
 * back the fully opaque pixels and cellPixels builds the cells a case expects; joined sorts both
 * into the same row-major order. The bar image draws one bar per night scaled to the busiest
 * night, and runs groups consecutive nights with matching schedules.
 */
#include "graphs/YearlyActivityImage.h"

#include "reports/ActivityMeasures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace tessivar::test {
namespace {

// A fixed zone keeps the day of year and the clock rows the same on every machine.
const QTimeZone Berlin("Europe/Berlin");

// Milliseconds since the epoch, the unit timeBinImage takes.
qint64 at(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Berlin)
        .toMSecsSinceEpoch();
}

// The pixels that differ from an empty cell, as (column, row, grey, alpha).
struct Pixel {
    int x = 0;
    int y = 0;
    int grey = 0;
    int alpha = 0;
    friend bool operator==(const Pixel &, const Pixel &) = default;
};
// RGBA8888 stores the bytes of a pixel as R, G, B, A. A pixel counts as set when it is fully
// opaque, and its red byte is taken as the grey.
std::vector<Pixel> setPixels(const QImage &image)
{
    std::vector<Pixel> pixels;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (line[4 * x + 3] == 255)
                pixels.push_back({x, y, line[4 * x], 255});
    }
    return pixels;
}
// The pixels of column pair `pair` in the row pair at 16:00 + 5 k minutes.
std::vector<Pixel> cellPixels(int pair, int firstRow, int rows, int grey)
{
    // Row 144 is 22:00: 360 minutes after 16:00 are 72 bins of 5 minutes at two rows each. A cell
    // covers both columns of its pair.
    std::vector<Pixel> pixels;
    for (int y = firstRow; y < firstRow + rows; ++y)
        for (int x = 2 * pair; x < 2 * pair + 2; ++x)
            pixels.push_back({x, y, grey, 255});
    return pixels;
}
std::vector<Pixel> joined(std::vector<Pixel> a, const std::vector<Pixel> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    // Rows first, then columns, the order setPixels scans in, so joined cells compare equal
    // however a case lists them.
    std::sort(a.begin(), a.end(), [](const Pixel &p, const Pixel &q) {
        return p.y != q.y ? p.y < q.y : p.x < q.x;
    });
    return a;
}

std::vector<qint64> repeated(qint64 time, int count)
{
    // The same time `count` times, to put many recordings into one bin.
    return std::vector<qint64>(std::size_t(count), time);
}

struct BufferCase {
    const char *name;
    std::vector<qint64> recordings;
    // Bin width in minutes; each bin takes 2·binMinutes/5 rows, so 60 minutes take 24.
    int binMinutes;
    std::vector<Pixel> expected;
};

class TimeBinBuffer : public ::testing::TestWithParam<BufferCase> {};

TEST_P(TimeBinBuffer, SetsExactlyTheCellsOfItsBins)
{
    // Bins start on the grid from 16:00, not at the first recording: with 10-minute bins, 22:09
    // fills rows 144–147 and 22:22 fills rows 152–155.
    const BufferCase &c = GetParam();
    LocalClock clock(Berlin);
    // A morning recording goes to the pair one less than its own day of year. So 6 March 02:30
    // lands in pair 64 and 1 January 03:00 in pair 0, while 31 December 22:00 would need pair 365
    // and is not drawn.
    const QImage image = YearlyActivityImage::timeBinImage(c.recordings, 365, c.binMinutes,
                                                           false, clock);
    // 365 days give 730 columns; 408 rows are the 1020 minutes from 16:00 to 09:00 at two rows per
    // five minutes.
    ASSERT_EQ(image.size(), QSize(730, 408));
    ASSERT_EQ(image.format(), QImage::Format_RGBA8888);
    std::vector<Pixel> expected = c.expected;
    // Sorts the expected pixels the way setPixels reports them.
    expected = joined(expected, {});
    // The greys expected for n recordings in a bin fit floor(255·n/60), capped at 255: 1 → 4, 2 →
    // 8, 59 → 250, 60 and 61 → 255.
    EXPECT_EQ(setPixels(image), expected) << c.name;
}

// 5 March 2023 is day 64 of a 365-day year; its night is column pair 64.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeBinBuffer,
    ::testing::Values(
        BufferCase{"one recording at 22:07", {at(2023, 3, 5, 22, 7)}, 5,
                   cellPixels(64, 146, 2, 4)},
        BufferCase{"the morning after shares the evening's column",
                   {at(2023, 3, 5, 22, 0), at(2023, 3, 6, 2, 30)}, 5,
                   joined(cellPixels(64, 144, 2, 4), cellPixels(64, 252, 2, 4))},
        BufferCase{"59 recordings", repeated(at(2023, 3, 5, 23, 1), 59), 5,
                   cellPixels(64, 168, 2, 250)},
        BufferCase{"60 recordings", repeated(at(2023, 3, 5, 23, 1), 60), 5,
                   cellPixels(64, 168, 2, 255)},
        BufferCase{"61 recordings", repeated(at(2023, 3, 5, 23, 1), 61), 5,
                   cellPixels(64, 168, 2, 255)},
        BufferCase{"noon and half past nine are off the grid",
                   {at(2023, 3, 5, 9, 30), at(2023, 3, 5, 12, 0)}, 5, {}},
        BufferCase{"an hour's bin from 08:00 fills the last 24 rows",
                   {at(2023, 3, 6, 8, 40)}, 60, cellPixels(64, 384, 24, 4)},
        BufferCase{"a recording on the boundary opens the next bin",
                   {at(2023, 3, 5, 22, 0), at(2023, 3, 5, 22, 5)}, 5,
                   joined(cellPixels(64, 144, 2, 4), cellPixels(64, 146, 2, 4))},
        BufferCase{"a second before the boundary stays in the bin",
                   {at(2023, 3, 5, 22, 0), at(2023, 3, 5, 22, 4, 59)}, 5,
                   cellPixels(64, 144, 2, 8)},
        BufferCase{"a gap of two bins leaves one bin empty",
                   {at(2023, 3, 5, 22, 0), at(2023, 3, 5, 22, 10)}, 5,
                   joined(cellPixels(64, 144, 2, 4), cellPixels(64, 148, 2, 4))},
        BufferCase{"a first recording in the middle of a bin keeps the bin's start",
                   {at(2023, 3, 5, 22, 9), at(2023, 3, 5, 22, 22)}, 10,
                   joined(cellPixels(64, 144, 4, 4), cellPixels(64, 152, 4, 4))},
        // 31 December: its morning belongs to pair 364, its evening to a pair the image
        // does not have; counting goes on with what follows.
        BufferCase{"31 December",
                   {at(2023, 12, 31, 2, 0), at(2023, 12, 31, 2, 1), at(2023, 12, 31, 22, 0),
                    at(2024, 1, 1, 3, 0)},
                   5,
                   joined(cellPixels(364, 240, 2, 8), cellPixels(0, 264, 2, 4))},
        // 5 March 2024 is day 65 of its leap year.
        BufferCase{"another year at its own day of year",
                   {at(2023, 3, 5, 22, 7), at(2024, 3, 5, 22, 7)}, 5,
                   joined(cellPixels(64, 146, 2, 4), cellPixels(65, 146, 2, 4))}),
    [](const ::testing::TestParamInfo<BufferCase> &info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // the case name becomes an underscore.
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(TimeBinImage, SonagramLookFillsEmptyCellsBlackAtAlpha200)
{
    LocalClock clock(Berlin);
    const std::vector<qint64> one{at(2023, 3, 5, 22, 7)};
    // 366 days give 732 columns; 22:07 on 5 March is pair 64, columns 128–129, row 146.
    const QImage image = YearlyActivityImage::timeBinImage(one, 366, 5, true, clock);
    EXPECT_EQ(image.width(), 732);
    // In the sonagram look, empty cells are black at alpha 200 and set cells are opaque.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0, 200));
    EXPECT_EQ(image.pixelColor(128, 146), QColor(4, 4, 4, 255));
    const QImage none = YearlyActivityImage::timeBinImage({}, 365, 5, false, clock);
    // In the plain look, an image with no recordings is fully transparent.
    EXPECT_EQ(none.pixelColor(300, 300).alpha(), 0);
}

TEST(BarImage, BarsRiseFromTheBottomScaledToTheLargestNight)
{
    // Day n of 2023 has day of year n, the pair of its bar.
    const auto session = [](int day, qint64 count) {
        YearSession s;
        s.sampleDate = QDate(2023, 1, 1).addDays(day - 1);
        s.recordingCount = count;
        return s;
    };
    // More than 408 recordings a night: every bar keeps its height in proportion.
    const QImage image = YearlyActivityImage::barImage(
        {session(100, 500), session(101, 250), session(102, 0)}, 365);
    // Counts the opaque rows in the first column of a pair.
    const auto barRows = [&image](int pair) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += image.pixelColor(2 * pair, y).alpha() == 255 ? 1 : 0;
        return rows;
    };
    // Heights scale to the largest night: 500 fills all 408 rows, half of it gets 205, and a night
    // with 0 still shows one row.
    EXPECT_EQ(barRows(100), 408);
    EXPECT_EQ(barRows(101), 205);
    EXPECT_EQ(barRows(102), 1);
    // Column 203 is the second column of pair 101; bars grow up from the bottom row, 407, in
    // yellow.
    EXPECT_EQ(image.pixelColor(203, 407), QColor(228, 228, 0, 255));
    // Pair 101's bar covers rows 203 to 407, so row 202 just above it is empty.
    EXPECT_EQ(image.pixelColor(202, 202).alpha(), 0);
    // No recordings at all: an empty image.
    const QImage empty = YearlyActivityImage::barImage({session(100, 0)}, 365);
    // With no recordings at all there is nothing to scale to, and not even the one-row minimum is
    // drawn.
    EXPECT_EQ(setPixels(empty).size(), 0u);
}

struct RunCase {
    const char *name;
    // Times of day of two nights, the date of the second night, and how many runs are expected.
    QTime firstStart, firstStop, secondStart, secondStop;
    QDate second;
    int runs;
};

TEST(RecorderRuns, ConsecutiveNightsWithTheSameScheduleFormOneRun)
{
    const QDate first(2023, 5, 10);
    // A drift of 9 minutes in start and stop still joins the nights, while 10 minutes splits them.
    // 20:58 and 21:03, only five minutes apart but in different hours, also split. So does a
    // second night two days on.
    const std::vector<RunCase> cases = {
        {"drift of 9 minutes", {21, 0}, {5, 0}, {21, 9}, {5, 9}, first.addDays(1), 1},
        {"drift of 10 minutes", {21, 0}, {5, 0}, {21, 10}, {5, 0}, first.addDays(1), 2},
        {"another start hour", {20, 58}, {5, 0}, {21, 3}, {5, 0}, first.addDays(1), 2},
        {"a night left out", {21, 0}, {5, 0}, {21, 0}, {5, 0}, first.addDays(2), 2},
    };
    for (const RunCase &c : cases) {
        // A stop earlier than the start is taken as the next morning.
        const auto session = [](QDate day, QTime start, QTime stop) {
            YearSession s;
            s.sampleDate = day;
            s.starttime = QDateTime(day, start, Berlin);
            s.stoptime = QDateTime(day.addDays(stop < start ? 1 : 0), stop, Berlin);
            return s;
        };
        // The nights are passed latest first; the runs come back ordered from the first date.
        const QList<RecorderRun> runs = YearlyActivityImage::runs(
            {session(c.second, c.secondStart, c.secondStop),
             session(first, c.firstStart, c.firstStop)},
            Berlin);
        ASSERT_EQ(runs.size(), c.runs) << c.name;
        EXPECT_EQ(runs.first().startdate, first) << c.name;
        // Start times are hours with the minutes as a fraction: 20:58 → 20 + 58/60.
        EXPECT_DOUBLE_EQ(runs.first().starttime,
                         c.firstStart.hour() + c.firstStart.minute() / 60.0) << c.name;
        if (c.runs == 1) {
            EXPECT_EQ(runs.first().enddate, c.second) << c.name;
            // A joined run keeps the first night's stop time, 5.0, even when the second night
            // stopped at 05:09.
            EXPECT_DOUBLE_EQ(runs.first().stoptime, 5.0) << c.name;
        } else {
            EXPECT_EQ(runs.first().enddate, first) << c.name;
        }
    }
}

TEST(RecorderRuns, TheNightOfTheClockChangeStillFollowsAndGapsEndRuns)
{
    // 25 and 26 March 2023: noon to noon is 23 hours across the change to summer time.
    YearSession a;
    a.sampleDate = QDate(2023, 3, 25);
    a.starttime = QDateTime(a.sampleDate, QTime(20, 0), Berlin);
    a.stoptime = QDateTime(a.sampleDate.addDays(1), QTime(6, 0), Berlin);
    YearSession b = a;
    b.sampleDate = QDate(2023, 3, 26);
    b.starttime = QDateTime(b.sampleDate, QTime(20, 0), Berlin);
    b.stoptime = QDateTime(b.sampleDate.addDays(1), QTime(6, 0), Berlin);
    YearSession missing;
    missing.sampleDate = QDate(2023, 3, 27);
    YearSession c = b;
    c.sampleDate = QDate(2023, 3, 28);
    // The 27th has no start or stop and ends the first run; the 28th then opens a run of its own,
    // although it has the same schedule as the 26th.
    const QList<RecorderRun> runs = YearlyActivityImage::runs({a, b, missing, c}, Berlin);
    ASSERT_EQ(runs.size(), 2);
    // The clock change makes noon to noon 23 hours, yet 25 and 26 March still join into one run.
    EXPECT_EQ(runs[0], (RecorderRun{a.sampleDate, b.sampleDate, 20.0, 6.0}));
    EXPECT_EQ(runs[1], (RecorderRun{c.sampleDate, c.sampleDate, 20.0, 6.0}));
}

} // namespace
} // namespace tessivar::test

/*
 * Draws the two layers of the yearly activity graph and groups sessions into recorder runs.
 * timeBinImage turns sorted UTC timestamps into local (day, bin) pairs through the LocalClock and
 * counts consecutive equal pairs. It places each pair with cellOf, shades it with greyOf and
 * paints it onto a two-pixel-wide column pair. barImage uses the same blank image and the same
 * 8-bytes-per-pair layout for per-session bars. runs works on sessions alone, and no function
 * keeps state between calls.
 */
#include "graphs/YearlyActivityImage.h"

#include "reports/ActivityMeasures.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tessivar::YearlyActivityImage {

namespace {

constexpr qint64 MsPerDay = 86'400'000;
constexpr int EveningStart = 16 * 60;  // 16:00
constexpr int MorningEnd = 9 * 60;     // 09:00

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds toward negative infinity rather than toward zero: floorDiv(-1, MsPerDay) is 0 - 1 =
    // -1, so an instant just before 1970 lands on the previous day and not on day 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

QImage emptyImage(int days, bool sonagramLike)
{
    // Two pixels per day, at least one pair even for zero or negative `days`, so the image is
    // never null.
    QImage image(2 * std::max(days, 1), Height, QImage::Format_RGBA8888);
    image.fill(sonagramLike ? QColor(0, 0, 0, 200) : QColor(0, 0, 0, 0));
    return image;
}

// A column pair is 8 bytes (two RGBA pixels), and `rows` are pixel rows clipped to 0..Height-1, so
// a bin reaching past 09:00 is cut off at the bottom.
void fillCells(QImage &image, int pair, int firstRow, int rows, int grey)
{
    const int lastRow = std::min(firstRow + rows, Height);
    for (int y = std::max(firstRow, 0); y < lastRow; ++y) {
        uchar *line = image.scanLine(y) + 8 * pair;
        for (int i = 0; i < 2; ++i) {
            line[4 * i] = uchar(grey);
            line[4 * i + 1] = uchar(grey);
            line[4 * i + 2] = uchar(grey);
            line[4 * i + 3] = 255;
        }
    }
}

} // namespace

// Example with 10-minute bins: 16:43 (minute 1003) starts at 1000, row (1000 - 960) / 5 = 8; 02:05
// (minute 125) starts at 120, row (120 + 480) / 5 = 120 of the previous day's pair, 480 being the
// minutes from 16:00 to midnight.
Cell cellOf(int dayOfYear, int minuteOfDay, int binMinutes)
{
    const int b = std::max(binMinutes, 1);
    const int start = minuteOfDay / b * b;
    if (start >= EveningStart)
        return {dayOfYear, (start - EveningStart) / 5};
    if (start < MorningEnd)
        return {dayOfYear - 1, (start + 480) / 5};
    return {};
}

int greyOf(int count)
{
    // About 60 recordings reach full white: 60 × 4.25 = 255, while 10 give 42.
    return std::min(255, int(count * 4.25));
}

QImage timeBinImage(std::span<const qint64> sortedUtcMs, int days, int binMinutes,
                    bool sonagramLike, LocalClock &clock)
{
    QImage image = emptyImage(days, sonagramLike);
    const int b = std::max(binMinutes, 1);
    // Each five minutes is two pixel rows, so a bin covers b / 2.5 rows, rounded up: 10 minutes
    // give 4 rows, 1 minute gives 1.
    const int rows = std::max(1, int(std::ceil(b / 2.5)));
    // Local days since 1970 and bin of the day: a bin is one (day, bin) pair.
    qint64 currentDay = 0;
    // -1 marks "no bin yet", so the first timestamp never matches, even one on day 0, and its day
    // of year is always computed.
    int currentBin = -1;
    int count = 0;
    int currentDayOfYear = 0;
    // Flushes the bin just finished; currentBin * b is a minute inside the bin, so cellOf finds
    // the same start again.
    const auto draw = [&] {
        if (count == 0)
            return;
        const Cell cell = cellOf(currentDayOfYear, currentBin * b, b);
        // Morning bins of 1 January give pair 0; pairs at or past `days` fall off the right edge
        // and are skipped.
        if (cell.pair >= 0 && cell.pair < days)
            fillCells(image, cell.pair, 2 * cell.row, rows, greyOf(count));
    };
    for (const qint64 utcMs : sortedUtcMs) {
        const qint64 local = utcMs + qint64(clock.offsetAt(utcMs)) * 1000;
        const qint64 day = floorDiv(local, MsPerDay);
        const int minute = int((local - day * MsPerDay) / 60'000);
        const int bin = minute / b;
        // Counting relies on the sort: a bin only grows while its timestamps arrive together, and
        // one that comes back later is drawn again with its new count over the earlier grey.
        if (day == currentDay && bin == currentBin) {
            ++count;
            continue;
        }
        draw();
        // The day of year, 1 for 1 January, is recomputed only when the local day changes.
        if (day != currentDay || currentBin < 0) {
            const std::chrono::sys_days sys{std::chrono::days{day}};
            const std::chrono::year_month_day ymd{sys};
            const std::chrono::sys_days newYear{ymd.year() / std::chrono::January / 1};
            currentDayOfYear = int((sys - newYear).count()) + 1;
        }
        currentDay = day;
        currentBin = bin;
        count = 1;
    }
    draw();
    return image;
}

QImage barImage(const QList<YearSession> &sessions, int days)
{
    QImage image = emptyImage(days, false);
    qint64 largest = 0;
    for (const YearSession &s : sessions)
        largest = std::max(largest, s.recordingCount);
    if (largest <= 0)
        return image;
    // The scale is the largest count rounded up to ten: 23 gives 30.
    const double scaleTo = double((largest + 9) / 10 * 10);
    for (const YearSession &s : sessions) {
        if (!s.sampleDate.isValid())
            continue;
        const int pair = s.sampleDate.dayOfYear();
        if (pair < 0 || pair >= days)
            continue;
        // Example: 23 recordings against 30 give 23 × 408 / 30 = 312.8, truncated to 312, plus 1 =
        // 313 rows; a session with zero recordings still gets one row.
        const int rows = std::min(Height, int(double(s.recordingCount) * Height / scaleTo) + 1);
        for (int y = Height - rows; y < Height; ++y) {
            uchar *line = image.scanLine(y) + 8 * pair;
            for (int i = 0; i < 2; ++i) {
                line[4 * i] = 228;
                line[4 * i + 1] = 228;
                line[4 * i + 2] = 0;
                line[4 * i + 3] = 255;
            }
        }
    }
    return image;
}

QList<RecorderRun> runs(const QList<YearSession> &sessions, const QTimeZone &zone)
{
    QList<YearSession> sorted = sessions;
    // A stable sort keeps sessions of the same date in their given order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const YearSession &a, const YearSession &b) {
        return a.sampleDate < b.sampleDate;
    });
    QList<RecorderRun> result;
    bool open = false;
    QDate previous;
    QTime refStart;
    QTime refStop;
    for (const YearSession &s : sorted) {
        const bool complete =
            s.sampleDate.isValid() && s.starttime.isValid() && s.stoptime.isValid();
        // An incomplete session closes any open run but still becomes the previous date, so the
        // next complete session always opens a new run.
        if (!complete) {
            open = false;
            previous = s.sampleDate;
            continue;
        }
        const QTime start = s.starttime.toTimeZone(zone).time();
        const QTime stop = s.stoptime.toTimeZone(zone).time();
        // Hours must match exactly: 21:55 and 22:02 are seven minutes apart but not near.
        const auto near = [](const QTime &a, const QTime &b) {
            return a.hour() == b.hour() && std::abs(a.minute() - b.minute()) <= 9;
        };
        // The reference moves with each session, so starts at 21:00, 21:08 and 21:16 stay one run
        // though first and last are 16 minutes apart.
        if (open && previous.isValid() && previous.addDays(1) == s.sampleDate
            && near(start, refStart) && near(stop, refStop)) {
            result.last().enddate = s.sampleDate;
        } else {
            // A new run records the first session's hours, 21:30 giving 21.5.
            result.append({s.sampleDate, s.sampleDate, start.hour() + start.minute() / 60.0,
                           stop.hour() + stop.minute() / 60.0});
            open = true;
        }
        refStart = start;
        refStop = stop;
        previous = s.sampleDate;
    }
    return result;
}

} // namespace tessivar::YearlyActivityImage

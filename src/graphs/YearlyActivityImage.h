#pragma once

#include <QDate>
#include <QImage>
#include <QList>
#include <QTimeZone>

#include <span>

namespace tessivar {

class LocalClock;

// One session as the yearly graph sees it: its night, its run and its recordings.
struct YearSession {
    QDate sampleDate;        // the evening's local day; invalid: none
    QDateTime starttime;     // invalid: none
    QDateTime stoptime;
    qint64 recordingCount = 0;
};

// Consecutive nights the recorder ran with the same schedule (start and stop in hours,
// hour + minute / 60, of the run's first session).
struct RecorderRun {
    QDate startdate;
    QDate enddate;
    double starttime = 0;
    double stoptime = 0;
    friend bool operator==(const RecorderRun &, const RecorderRun &) = default;
};

// The yearly activity image: a column pair per night of the year (pair d holds the night
// that begins on day of year d; pair 0 the morning of 1 January) and a row pair per five
// minutes from 16:00 (row 0) to 09:00, each cell grey by the recordings in its time bin.
// RGBA8888, not premultiplied; 2 x days wide, 408 high. Pure functions; any thread.
namespace YearlyActivityImage {

constexpr int Height = 408;
constexpr int RowPairs = 204;
// The bin widths the window offers, in minutes.
inline constexpr int BinWidths[] = {5, 10, 15, 30, 60};

// Where a recording's bin lands: column pair and first row pair; pair -1 when the bin lies
// outside the grid (09:00 to 15:59).
struct Cell {
    int pair = -1;
    int row = 0;
};
// The bin of a local instant: the bin starts at floor(minute of day / B) * B; a bin in the
// evening belongs to the pair of its day of year, one in the morning to the pair before.
Cell cellOf(int dayOfYear, int minuteOfDay, int binMinutes);
// Grey of a bin of `count` recordings: 4.25 per recording, at most 255.
int greyOf(int count);

// The time-bin image of recordings sorted by time (milliseconds since 1970 UTC), with
// days = the number of days of the graph's year. Bins whose pair is `days` or more (the
// evening of 31 December, another year's last night) are skipped, and counting goes on.
// Empty cells are transparent, or black at alpha 200 when `sonagramLike`.
QImage timeBinImage(std::span<const qint64> sortedUtcMs, int days, int binMinutes,
                    bool sonagramLike, LocalClock &clock);

// The bar image: per session a bar rising from the bottom row at its sample date's column
// pair, count x 408 / S + 1 rows high (S the largest count rounded up to ten), at most
// 408, yellow (228, 228, 0). No session with a recording: an empty image.
QImage barImage(const QList<YearSession> &sessions, int days);

// The runs of sessions (any order; sorted by sample date here). A session continues the
// run when its night follows the previous one's on the next calendar day and its start and
// stop hours equal the run's reference hours with minutes at most 9 apart; the reference
// follows the last session. A session without start or stop time, or without sample
// date, ends the run and starts none.
QList<RecorderRun> runs(const QList<YearSession> &sessions, const QTimeZone &zone);

} // namespace YearlyActivityImage
} // namespace tessivar

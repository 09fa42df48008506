#pragma once

#include "reports/ActivityReportSettings.h"

#include <QDateTime>
#include <QTimeZone>

#include <limits>
#include <span>

namespace tessivar {

// One recording of one session as a row of the report sees it.
struct MeasuredRecording {
    qint64 timeMs = 0;     // recordingTime, milliseconds since 1970 UTC
    bool hasTime = false;  // false: no recordingTime; left out of the time-based measures
    float length = 0;      // seconds; 0 when missing
    // How many of the recording's species belong to the row (at least 1): two species of
    // one genus count the recording twice in the genus row.
    int matches = 1;
};

// The local day of the month, hour and minute of instants in one time zone. Keeps the
// zone's offset for the stretch between two of its transitions, so that a season of
// recordings costs a few zone look-ups rather than one per recording. One per thread.
class LocalClock {
public:
    explicit LocalClock(QTimeZone zone);

    struct Minute {
        int day = 0;  // of the month
        int hour = 0;
        int minute = 0;
        friend bool operator==(const Minute &, const Minute &) = default;
    };
    Minute minuteOf(qint64 utcMs);
    // Offset from UTC in seconds at that instant.
    int offsetAt(qint64 utcMs);

private:
    QTimeZone m_zone;
    bool m_transitions = false;
    qint64 m_from = std::numeric_limits<qint64>::max();  // the offset holds in [from, to)
    qint64 m_to = std::numeric_limits<qint64>::min();
    int m_offset = 0;
};

// The per-hour factors of one session (reciprocal hours of night and of sample time).
struct SessionRates {
    float night = 1.0f;
    float sampleTime = 1.0f;
};

// The thirteen measures of one session's recordings of one row, and how a column combines
// its sessions. Pure functions over recordings sorted by time, earliest first; any thread.
namespace ActivityMeasures {

// Sum of lengths, each counted `matches` times (seconds).
float seconds(std::span<const MeasuredRecording> recordings);
// Number of recordings, each counted `matches` times.
float sequences(std::span<const MeasuredRecording> recordings);
// Five-second classes: a recording joins its anchor's class while it starts less than
// 5 s plus its own length, 5 s plus both lengths and 5 s plus the anchor's length after
// the anchor; a new class counts 1, and 1 more when the recording is longer than 5 s.
int fiveSecondClasses(std::span<const MeasuredRecording> recordings);
// Number of changes of the local (day of month, hour, minute), the first recording
// counting 1.
int minutesWithActivity(std::span<const MeasuredRecording> recordings, LocalClock &clock);
// Classes of `baseSeconds`: a recording `baseSeconds` or more after the anchor counts 1
// and becomes the anchor.
int timeBaseClasses(std::span<const MeasuredRecording> recordings, unsigned baseSeconds);

// 1 / hours between the two times, in double rounded to float. A missing time, or two
// equal times (a night or a run of no length), give 1.0: a rate cannot be formed, and
// the plain value is shown as for a missing time.
float rateFactor(const QDateTime &from, const QDateTime &to);

// The measure's value for one session.
float sessionValue(ReportMeasure measure, std::span<const MeasuredRecording> recordings,
                   const SessionRates &rates, unsigned baseSeconds, LocalClock &clock);
// A column's value from the float sum of its sessions' values: per-hour measures are
// the mean over `sessionCount`, the others stay sums.
float columnValue(ReportMeasure measure, float sum, int sessionCount);

} // namespace ActivityMeasures
} // namespace tessivar

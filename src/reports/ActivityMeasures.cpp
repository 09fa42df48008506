/*
 * Turns one session's recordings of one row into a measure value, and combines session values into
 * a column value. sessionValue picks a base counter by the measure's base, then scales it by the
 * session's night or sample-time factor, which rateFactor computes. columnValue turns per-hour
 * sums into means over the column's sessions. LocalClock keeps a zone offset between calls, so one
 * instance is passed by reference into minutesWithActivity; it changes its state without locking,
 * so each thread needs its own.
 */
#include "reports/ActivityMeasures.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tessivar {

namespace {

constexpr qint64 MsPerDay = 86'400'000;

// Division rounding toward negative infinity rather than C++'s truncation. floorDiv(-1,
// 86'400'000) first gives q = 0; the remainder is nonzero and the signs differ, so the result is
// -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

LocalClock::LocalClock(QTimeZone zone)
    : m_zone(std::move(zone)), m_transitions(m_zone.isValid() && m_zone.hasTransitions())
{
}

int LocalClock::offsetAt(qint64 utcMs)
{
    // The header's defaults put from above to, so the first call always misses this cache and
    // looks the zone up.
    if (utcMs >= m_from && utcMs < m_to)
        return m_offset;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone::utc());
    m_offset = m_zone.isValid() ? m_zone.offsetFromUtc(at) : 0;
    if (!m_transitions) {
        // A fixed offset (or UTC): it holds for every instant.
        m_from = std::numeric_limits<qint64>::min();
        m_to = std::numeric_limits<qint64>::max();
        return m_offset;
    }
    // The stretch between the transition at or before the instant and the next one.
    const QTimeZone::OffsetData previous = m_zone.previousTransition(at.addMSecs(1));
    const QTimeZone::OffsetData next = m_zone.nextTransition(at);
    m_from = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch()
                                      : std::numeric_limits<qint64>::min();
    m_to = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch()
                                : std::numeric_limits<qint64>::max();
    if (utcMs < m_from || utcMs >= m_to) {
        // A zone whose transitions do not bracket the instant: do not cache.
        m_from = utcMs;
        m_to = utcMs + 1;
    }
    return m_offset;
}

LocalClock::Minute LocalClock::minuteOf(qint64 utcMs)
{
    // Local wall time as milliseconds since the epoch. Floor division keeps instants before the
    // epoch on the correct day: local -1 ms gives day -1 and 86,399,999 ms of the day, the last
    // minute of the previous day.
    const qint64 local = utcMs + qint64(offsetAt(utcMs)) * 1000;
    const qint64 days = floorDiv(local, MsPerDay);
    const qint64 msOfDay = local - days * MsPerDay;
    // sys_days counts days from the Unix epoch, so the day count maps straight to a civil date.
    const std::chrono::year_month_day date{
        std::chrono::sys_days{std::chrono::days{days}}};
    Minute m;
    m.day = int(unsigned(date.day()));
    m.hour = int(msOfDay / 3'600'000);
    m.minute = int((msOfDay / 60'000) % 60);
    return m;
}

namespace ActivityMeasures {

float seconds(std::span<const MeasuredRecording> recordings)
{
    // Each length is added once, then again matches - 1 times for recordings matched more than
    // once. Length 2 with matches 3 gives 2 + 4 = 6. A matches of 1 or less adds only the single
    // length.
    float sum = 0;
    for (const MeasuredRecording &r : recordings)
        sum += r.length;
    for (const MeasuredRecording &r : recordings)
        if (r.matches > 1)
            sum += float(r.matches - 1) * r.length;
    return sum;
}

float sequences(std::span<const MeasuredRecording> recordings)
{
    qint64 count = 0;
    // max keeps a recording whose matches is below 1 counting once.
    for (const MeasuredRecording &r : recordings)
        count += std::max(r.matches, 1);
    return float(count);
}

int fiveSecondClasses(std::span<const MeasuredRecording> recordings)
{
    int count = 0;
    const MeasuredRecording *anchor = nullptr;
    // The anchor is the first recording of the current class, and members that join do not move
    // it. Example: anchor at 0 s with length 3; a recording at 6 s with length 2 gives thresholds
    // 7, 10 and 8, so it joins. One at 9 s with length 2 fails 9 < 7 and opens a class.
    for (const MeasuredRecording &r : recordings) {
        if (!r.hasTime)
            continue;
        if (anchor) {
            const double d = double(r.timeMs - anchor->timeMs) / 1000.0;
            // The sums are formed in float, as the lengths are stored, and compared in double.
            const float own = r.length + 5.0f;
            const float both = anchor->length + r.length + 5.0f;
            const float anchors = anchor->length + 5.0f;
            if (d < double(own) && d < double(both) && d < double(anchors))
                continue;
        }
        // A class whose first recording is longer than 5 s counts twice.
        count += r.length > 5.0f ? 2 : 1;
        anchor = &r;
    }
    return count;
}

int minutesWithActivity(std::span<const MeasuredRecording> recordings, LocalClock &clock)
{
    int count = 0;
    bool first = true;
    LocalClock::Minute reference;
    // Only a change from the last counted minute counts, so sorted recordings within one minute
    // count once. Untimed recordings neither count nor reset the reference.
    for (const MeasuredRecording &r : recordings) {
        if (!r.hasTime)
            continue;
        const LocalClock::Minute m = clock.minuteOf(r.timeMs);
        if (!first && m == reference)
            continue;
        ++count;
        reference = m;
        first = false;
    }
    return count;
}

int timeBaseClasses(std::span<const MeasuredRecording> recordings, unsigned baseSeconds)
{
    int count = 0;
    const MeasuredRecording *anchor = nullptr;
    const qint64 base = qint64(baseSeconds) * 1000;
    for (const MeasuredRecording &r : recordings) {
        if (!r.hasTime)
            continue;
        // With baseSeconds 60, recordings at 0, 30, 59, 60, 100 and 121 s open classes at 0, 60
        // and 121, giving 3. A baseSeconds of 0 makes every timed recording count.
        if (anchor && r.timeMs - anchor->timeMs < base)
            continue;
        ++count;
        anchor = &r;
    }
    return count;
}

float rateFactor(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return 1.0f;
    // abs makes the order of the two times irrelevant; two times 10 hours apart give 0.1.
    const double hours = std::abs(double(from.msecsTo(to)) / 1000.0) / 3600.0;
    if (hours == 0.0)
        return 1.0f;
    return float(1.0 / hours);
}

float sessionValue(ReportMeasure measure, std::span<const MeasuredRecording> recordings,
                   const SessionRates &rates, unsigned baseSeconds, LocalClock &clock)
{
    float value = 0;
    // The base counter comes first, then the rate: a night-rate measure of 12 sequences over a
    // 10-hour night gives 12 × 0.1 = 1.2.
    switch (measureBase(measure)) {
    case MeasureBase::Seconds:
        value = seconds(recordings);
        break;
    case MeasureBase::Sequences:
        value = sequences(recordings);
        break;
    case MeasureBase::FiveSecondClasses:
        value = float(fiveSecondClasses(recordings));
        break;
    case MeasureBase::Minutes:
        value = float(minutesWithActivity(recordings, clock));
        break;
    case MeasureBase::TimeBaseClasses:
        value = float(timeBaseClasses(recordings, baseSeconds));
        break;
    }
    switch (measureRate(measure)) {
    case MeasureRate::None:
        return value;
    case MeasureRate::Night:
        return value * rates.night;
    case MeasureRate::SampleTime:
        return value * rates.sampleTime;
    }
    return value;
}

float columnValue(ReportMeasure measure, float sum, int sessionCount)
{
    // Per-hour measures become the mean of the session values: a sum of 12 over 3 sessions gives
    // 4. With one session, or a count of 0, the sum is returned as it is, so there is never a
    // division by zero.
    if (isPerHour(measure) && sessionCount > 1)
        return sum / float(sessionCount);
    return sum;
}

} // namespace ActivityMeasures
} // namespace tessivar

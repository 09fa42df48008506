/*
 * Keeps the nightly window's start and end hours and their span, switches them between the clock,
 * sunset and night-share bases, and decides whether a new session range replaces the clock range.
 * Turning on a non-clock base while the clock base is in use saves the clock range in m_saved and
 * installs fixed hours. Leaving the last non-clock base restores the saved range. Every
 * clock-range change recounts the span, which wraps past midnight.
 */
#include "graphs/NightlyRange.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace tessivar {

NightlyRange::Base NightlyRange::base() const
{
    // Percentage wins when both flags are set.
    return m_percentage ? Base::Percentage : m_sunset ? Base::Sunset : Base::Clock;
}

NightlyRange::Range NightlyRange::rangeOf(const QList<SessionTimes> &sessions,
                                          const QTimeZone &zone)
{
    // Local time in fractional hours, seconds ignored: 21:45 gives 21.75.
    const auto hours = [&zone](const QDateTime &t) {
        const QTime clock = t.toTimeZone(zone).time();
        return clock.hour() + clock.minute() / 60.0;
    };
    Range range;
    if (sessions.size() == 1) {
        const SessionTimes &s = sessions.first();
        if (s.starttime.isValid()) {
            // One session uses whole hours: a start at 20:40 gives 20, and a stop at 05:10 gives 5
            // + 1 = 6.
            const int hour = s.starttime.toTimeZone(zone).time().hour();
            range.start = hour >= 13 ? hour : 18;
        }
        if (s.stoptime.isValid()) {
            const int hour = s.stoptime.toTimeZone(zone).time().hour();
            range.end = hour >= 1 && hour <= 10 ? hour + 1 : 6;
        }
        return range;
    }
    // Several sessions: starts at 19:30 and 17:10 give min(18, 19.5, 17.17), floored to 17; a stop
    // at 06:20 gives max(6, 6.33), rounded up to 7.
    double start = 18.0;
    double end = 6.0;
    for (const SessionTimes &s : sessions) {
        // A start before noon says nothing about the evening.
        if (s.starttime.isValid() && hours(s.starttime) >= 12.0)
            start = std::min(start, hours(s.starttime));
        if (s.stoptime.isValid() && s.stoptime.toTimeZone(zone).time().hour() <= 12)
            end = std::max(end, hours(s.stoptime));
    }
    return {qint64(std::floor(start)), qint64(std::ceil(end))};
}

void NightlyRange::recount()
{
    // 18 to 6 gives 6 - 18 + 24 = 12; equal hours give 0.
    m_hours = m_end - m_start + (m_end < m_start ? 24 : 0);
}

void NightlyRange::setRange(qint64 start, qint64 end)
{
    m_start = start;
    m_end = end;
    recount();
}

void NightlyRange::setStartHour(qint64 hour)
{
    // Counted from three hours before sunset, as the bins of that base are.
    m_start = m_sunset && !m_percentage ? hour + 15 : hour;
    recount();
}

void NightlyRange::setEndHour(qint64 hour)
{
    m_end = hour;
    recount();
}

void NightlyRange::setSunsetBased(bool on)
{
    if (on == m_sunset)
        return;
    if (on) {
        // The clock range is saved only while neither base was on, so going from percentage to
        // sunset keeps the earlier clock range.
        if (!m_percentage)
            m_saved = {m_start, m_end};
        m_sunset = true;
        // Fixed sunset range from 14 (offset -1 in the stored form) to 3; the span 3 - 14 + 24 =
        // 13 is set directly.
        m_end = 3;
        m_start = 14;
        m_hours = 13;
    } else {
        m_sunset = false;
        if (!m_percentage)
            setRange(m_saved.start, m_saved.end);
    }
}

void NightlyRange::setPercentageBased(bool on)
{
    if (on == m_percentage)
        return;
    if (on) {
        if (!m_sunset)
            m_saved = {m_start, m_end};
        m_percentage = true;
        m_start = -1;
        m_end = 3;
        // The span is set directly to 12, not recounted from -1 and 3.
        m_hours = 12;
    } else {
        m_percentage = false;
        // Leaving percentage while sunset is on returns to the fixed sunset range, not to the
        // saved clock range.
        if (m_sunset) {
            m_end = 3;
            m_start = 14;
            m_hours = 13;
        } else {
            setRange(m_saved.start, m_saved.end);
        }
    }
}

bool NightlyRange::takeSessionRange(const Range &range, Answers &answers,
                                    const std::function<bool(bool &suppress)> &ask)
{
    // Only the clock base takes a session range; the other bases keep their fixed hours.
    if (base() != Base::Clock)
        return false;
    const Range before{m_start, m_end};
    if (range == before)
        return false;
    bool fix = true;
    if (answers.suppressFix) {
        // With the question suppressed, the stored answer decides, and a missing answer counts as
        // fixing.
        fix = !(answers.fixTimeRange && !*answers.fixTimeRange);
    } else if (ask) {
        bool suppress = false;
        fix = ask(suppress);
        if (suppress)
            answers.suppressFix = true;
        answers.fixTimeRange = fix;
    }
    if (!fix)
        return false;
    setRange(range.start, range.end);
    return true;
}

} // namespace tessivar

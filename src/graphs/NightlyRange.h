#pragma once

#include <QDateTime>
#include <QList>

#include <optional>

namespace tessivar {

// The hour range and time base of the nightly activity window: derived from the selected
// sessions, saved while the sunset or night-share base is on and restored after, and the
// rule for a new selection whose range differs from the one the user had ("Hour range too
// short"). Plain state; GUI thread, but without any window.
class NightlyRange {
public:
    struct SessionTimes {
        QDateTime starttime;
        QDateTime stoptime;
    };
    enum class Base { Clock, Sunset, Percentage };

    qint64 startHour() const { return m_start; }
    qint64 endHour() const { return m_end; }
    qint64 numberOfHours() const { return m_hours; }
    Base base() const;
    bool sunsetBased() const { return m_sunset; }
    bool percentageBased() const { return m_percentage; }

    // The range of the sessions' times (local clock): one session from its start hour
    // (18 before 13:00) to its stop hour + 1 (6 unless the stop hour is 1 to 10); several
    // from the earliest start at 12:00 or later (at most 18) to the latest stop up to 12:59
    // (at least 6), whole hours outwards.
    struct Range {
        qint64 start = 18;
        qint64 end = 6;
        friend bool operator==(const Range &, const Range &) = default;
    };
    static Range rangeOf(const QList<SessionTimes> &sessions, const QTimeZone &zone);

    void setRange(qint64 start, qint64 end);
    // In the sunset base the given offset (-3 to -1) is stored as 15 + offset.
    void setStartHour(qint64 hour);
    void setEndHour(qint64 hour);
    void setSunsetBased(bool on);
    void setPercentageBased(bool on);

    // What a new selection does to the range, with the remembered answers: asks (through
    // `ask`, which answers true for "Fix it" and sets `suppress` when the box was ticked)
    // unless the question is suppressed. "FixTimeRange" is written both ways so that the
    // last answer holds. Answers whether the range changed.
    struct Answers {
        bool suppressFix = false;            // "NightGraphSupressFix"
        std::optional<bool> fixTimeRange;    // "FixTimeRange"
    };
    bool takeSessionRange(const Range &range, Answers &answers,
                          const std::function<bool(bool &suppress)> &ask);

private:
    void recount();

    qint64 m_start = 18;
    qint64 m_end = 6;
    qint64 m_hours = 12;
    bool m_sunset = false;
    bool m_percentage = false;
    Range m_saved{18, 6};
};

} // namespace tessivar

#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace tessivar {

// Moon phase of a calendar day by a simple synodic-month count: 0 at new moon, 1 at full
// moon, the waxing and waning halves folded together. Works on whole days in its time zone
// (by default the computer's), so it is good to about a day of the true phase.
// Stateless after construction; any thread.
class EVMoonPhase {
public:
    explicit EVMoonPhase(QTimeZone timeZone = QTimeZone::systemTimeZone());

    // 0 (new moon) to 1 (full moon) for the calendar day of `date`.
    float checkMoonPhaseForDate(const QDateTime &date) const;

    // Age of the moon in days, 0 to 29, from the epact table, for `month` 1-12; -1 for any
    // other month.
    static int moon_age(int month, int day, int year);

private:
    QTimeZone m_timeZone;
};

} // namespace tessivar

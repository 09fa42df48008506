#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariantMap>

namespace tessivar {

struct SolarPosition;

// The frame of one night: sunset of an evening and sunrise of the following morning.
struct SunTimes {
    QDateTime sunset;
    QDateTime sunrise;

    // {"sunset": date, "sunrise": date}
    QVariantMap toVariantMap() const;
};

// Sunset and sunrise for a place and a date from the solar-position routine. Dates are split
// and formed in one time zone, by default the computer's own, whose offset at the given date
// is also the clock the routine works in (so times elsewhere on Earth come out as instants
// in this computer's clock). Stateless after construction; any thread.
class EVSunTimes {
public:
    explicit EVSunTimes(QTimeZone timeZone = QTimeZone::systemTimeZone());

    QTimeZone timeZone() const { return m_timeZone; }

    // Ordinal day of the year (1 for 1 January) of `date` in this calculator's time zone.
    int dayOfYearForDate(const QDateTime &date) const;

    // Sunset on the evening of `datum` and sunrise on the following morning, computed for
    // that following day. `xcoord` is the longitude (east positive), `ycoord` the latitude
    // (north positive), both in decimal degrees. Hours and minutes are truncated; the second
    // of `datum` is kept. Where the sun does not rise or set the routine's +-2999 minute
    // markers are carried into neighbouring days like ordinary times.
    // Fails when the routine refuses the inputs (year outside 1950-2050, coordinates out of
    // range, a clock more than 12 h from GMT); the refusal also goes to standard error.
    Result<SunTimes> getSunTimesForLocation(const QDateTime &datum, float xcoord,
                                            float ycoord) const;
    // As above, but both times are computed for the day of `datum`; the sunrise is still
    // dated on the following day.
    Result<SunTimes> getSunTimesForLocationSameDate(const QDateTime &datum, float xcoord,
                                                    float ycoord) const;

    // Dictionary forms: {"datum": date, "xcoord": number, "ycoord": number} in, the
    // SunTimes dictionary out; a missing or unreadable key is an error.
    Result<QVariantMap> getSunTimesForLocation(const QVariantMap &location) const;
    Result<QVariantMap> getSunTimesForLocationSameDate(const QVariantMap &location) const;

private:
    Result<SunTimes> compute(const QDateTime &datum, float xcoord, float ycoord,
                             bool sunriseOfNextDay) const;
    Result<QVariantMap> compute(const QVariantMap &location, bool sunriseOfNextDay) const;
    Status run(SolarPosition *record, const QDateTime &datum) const;

    QTimeZone m_timeZone;
};

} // namespace tessivar

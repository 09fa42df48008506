/*
 * Turns epoch seconds into a local date and clock hour and answers the night test from sun hours
 * per day. sunHoursAt binds a sun service and a site into a function that asks for sunset and
 * sunrise at noon of each day. NightTest calls that function only when the day of the year
 * changes. RowClock rebuilds its QDate only when the local day number changes.
 */
#include "analyses/environment/RowClock.h"

#include "model/EVSunTimes.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace tessivar {

namespace {

constexpr qint64 Day = 86400;
// QDate's Julian day of 1970-01-01.
constexpr qint64 EpochJulianDay = 2440588;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    // Rounds toward negative infinity, so a local time one second before the epoch lands in day
    // -1, not day 0.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

double clockHoursOf(const QDateTime &instant, const QTimeZone &zone)
{
    const QTime t = instant.toTimeZone(zone).time();
    return t.hour() + t.minute() / 60.0;
}

} // namespace

SunHours SunHours::none()
{
    return {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
}

bool SunHours::isNone() const
{
    return std::isinf(sunset);
}

SunHoursOfDay sunHoursAt(const EVSunTimes &sun, const AnalysisSite &site)
{
    const AnalysisSite place = site.withDefaults();
    // The lambda holds a reference to sun, so the sun service must outlive the returned function.
    return [&sun, place](const QDate &day) {
        const QDateTime datum(day, QTime(12, 0), sun.timeZone());
        const Result<SunTimes> times = sun.getSunTimesForLocationSameDate(
            datum, float(place.longitude), float(place.latitude));
        if (!times.ok())
            return SunHours::none();
        return SunHours{clockHoursOf(times->sunset, sun.timeZone()),
                        clockHoursOf(times->sunrise, sun.timeZone())};
    };
}

RowClock::RowClock(QTimeZone zone) : m_offsets(std::move(zone)) {}

RowClock::Reading RowClock::at(qint64 secs)
{
    const qint64 local = secs + m_offsets.offsetAt(secs * 1000);
    const qint64 day = floorDiv(local, Day);
    if (day != m_day) {
        m_day = day;
        m_date = QDate::fromJulianDay(day + EpochJulianDay);
        m_dayOfYear = m_date.dayOfYear();
    }
    const qint64 second = local - day * Day;
    return {m_date, m_dayOfYear, double(second / 3600) + double(second % 3600 / 60) / 60.0};
}

bool NightTest::isNight(const RowClock::Reading &reading)
{
    if (reading.dayOfYear != m_dayOfYear) {
        m_dayOfYear = reading.dayOfYear;
        m_hours = m_sun ? m_sun(reading.date) : SunHours::none();
    }
    return reading.hours >= m_hours.sunset || reading.hours <= m_hours.sunrise;
}

} // namespace tessivar

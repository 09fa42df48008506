/*
 * Builds the day-by-day sun and moon data of the yearly graphs from a start date. sunData asks the
 * sun calculator for each day's times, and moonMarks samples the moon phase at noon and keeps full
 * and new moons. Two helpers turn an instant into clock hours and a year into its day count.
 */
#include "graphs/SunYear.h"

#include "model/EVMoonPhase.h"
#include "model/EVSunTimes.h"

namespace tessivar::SunYear {

QList<SunDay> sunData(const EVSunTimes &sun, const QDate &first, int days, double latitude,
                      double longitude)
{
    QList<SunDay> data;
    data.reserve(days);
    for (int i = 0; i < days; ++i) {
        SunDay day;
        day.date = first.addDays(i);
        // Midnight in the calculator's own zone, so the computed day matches day.date. A refused
        // day leaves both times invalid.
        const QDateTime datum(day.date, QTime(0, 0), sun.timeZone());
        const Result<SunTimes> times =
            sun.getSunTimesForLocationSameDate(datum, float(longitude), float(latitude));
        if (times.ok()) {
            day.sunset = times->sunset;
            day.sunrise = times->sunrise;
        }
        data.append(day);
    }
    return data;
}

QList<MoonMark> moonMarks(const EVMoonPhase &moon, const QDate &first, int days)
{
    QList<MoonMark> marks;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (int i = 0; i < days; ++i) {
        const float phase = moon.checkMoonPhaseForDate(
            QDateTime(first.addDays(i), QTime(12, 0), zone));
        // A phase of 0.98 on day 40 gives {40, true}; i becomes 50 and the loop's ++i makes day 51
        // the next tested.
        if (phase > 0.96f || phase < 0.05f) {
            marks.append({i, phase > 0.96f});
            i += 10;
        }
    }
    return marks;
}

double clockHours(const QDateTime &instant, const QTimeZone &zone)
{
    const QTime t = instant.toTimeZone(zone).time();
    return t.hour() + t.minute() / 60.0;
}

int daysInYear(int year)
{
    return QDate::isLeapYear(year) ? 366 : 365;
}

} // namespace tessivar::SunYear

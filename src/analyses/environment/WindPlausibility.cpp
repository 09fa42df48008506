/*
 * Counts the table rows that lie in the selected sessions' nights into wind, month and
 * tenth-of-night histograms, and turns the counts into chart points and axis lengths. count()
 * keeps one CurrentNight at a time, built by nightOf() from the sun times of a session date. It
 * moves only forward to the next session, so a row earlier than the current night is passed over.
 * The point functions divide counts by 6 to give hours.
 */
#include "analyses/environment/WindPlausibility.h"

#include "analyses/environment/RowClock.h"
#include "model/EVSunTimes.h"

#include <algorithm>
#include <cmath>

namespace tessivar::WindPlausibility {

namespace {

// Each night in epoch seconds, for comparing row times, and in clock hours in the zone, for the
// tenth formula.
struct CurrentNight {
    qint64 sunset = 0;
    qint64 sunrise = 0;
    double sunsetHours = 0;
    double sunriseHours = 0;
    int month = 0;  // 0 for January
};

CurrentNight nightOf(const QDateTime &sampleDate, const NightOfSession &night,
                     const QTimeZone &zone)
{
    CurrentNight n;
    n.month = sampleDate.toTimeZone(zone).date().month() - 1;
    const std::optional<SunTimes> times = night ? night(sampleDate) : std::nullopt;
    if (!times || !times->sunset.isValid() || !times->sunrise.isValid()) {
        // An empty night at the session's date: rows before it wait, rows after move on.
        n.sunrise = sampleDate.toSecsSinceEpoch();
        n.sunset = n.sunrise + 1;
        return n;
    }
    n.sunset = times->sunset.toSecsSinceEpoch();
    n.sunrise = times->sunrise.toSecsSinceEpoch();
    RowClock clock(zone);
    n.sunsetHours = clock.at(n.sunset).hours;
    n.sunriseHours = clock.at(n.sunrise).hours;
    return n;
}

QList<QPointF> points(const int *counts, int n, double x0)
{
    QList<QPointF> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.append({i + x0, counts[i] / 6.0});
    return list;
}

} // namespace

Result count(const AnalysisRows &rows, qsizetype column, qsizetype first,
             QList<QDateTime> sampleDates, const NightOfSession &night, const QTimeZone &zone)
{
    Result result;
    if (sampleDates.isEmpty()) {
        result.problem = Problem::NoSession;
        return result;
    }
    if (first < 0 || first + 1 >= rows.size()) {
        result.problem = Problem::TooFewRows;
        return result;
    }
    if (!rows.hasTime(first) || !rows.hasTime(first + 1)) {
        result.problem = Problem::DateFormat;
        return result;
    }
    std::sort(sampleDates.begin(), sampleDates.end());
    PlausibilityCounts &counts = result.counts;
    RowClock clock(zone);
    qsizetype session = 0;
    CurrentNight current = nightOf(sampleDates.first(), night, zone);
    for (qsizetype row = first; row < rows.size(); ++row) {
        if (rows.fields(row) == 0 || !rows.reaches(row, column))
            break;
        if (!rows.hasTime(row))
            continue;
        const qint64 time = rows.secs(row);
        // session is raised inside the condition, so after the last session it equals the list
        // size and the next check ends the walk.
        while (time > current.sunrise && ++session < sampleDates.size())
            current = nightOf(sampleDates.at(session), night, zone);
        if (session >= sampleDates.size())
            break;
        if (time < current.sunset)
            continue;
        const double t = clock.at(time).hours;
        const double S = current.sunsetHours;
        const double R = current.sunriseHours;
        if (!(t >= S || t <= R))
            continue;
        const double a = t > R ? -S : 24 - S;
        // With S = 20 and R = 6 the night is 10 hours: t = 23 gives floor(10 × 3/10) = 3, t = 2
        // gives floor(10 × 6/10) = 6, and t = 6 gives 10, the sunrise entry.
        const double tenth = std::floor(10 * (t + a) / ((24 - S) + R));
        if (!(tenth >= 0 && tenth <= 10))
            continue;
        if (rows.numeric(row)) {
            const double v = std::floor(double(rows.value(row)));
            // Classes by whole m/s: 3.7 counts in class 3, 30 in class 23, and a negative value in
            // class 0.
            ++counts.wind[size_t(std::clamp(v, 0.0, 23.0))];
        }
        ++counts.month[size_t(current.month)];
        ++counts.night[size_t(tenth)];
    }
    return result;
}

double axisLength(const int *counts, int n, double held)
{
    double m = held;
    for (int i = 0; i < n; ++i)
        m = std::max(m, double(counts[i]));
    // With a highest count of 650 rows and 100 held, floor(650/600) + 1 = 2 gives 200.
    return (std::floor(m / 600) + 1) * 100;
}

PlausibilityAxes axes(const PlausibilityCounts &counts, const PlausibilityAxes &held)
{
    return {axisLength(counts.wind.data(), int(counts.wind.size()), held.wind),
            axisLength(counts.month.data(), int(counts.month.size()), held.month),
            axisLength(counts.night.data(), int(counts.night.size()), held.night)};
}

QList<QPointF> windPoints(const PlausibilityCounts &counts)
{
    return points(counts.wind.data(), int(counts.wind.size()), 0.5);
}

QList<QPointF> monthPoints(const PlausibilityCounts &counts)
{
    return points(counts.month.data(), int(counts.month.size()), 1);
}

QList<QPointF> nightPoints(const PlausibilityCounts &counts)
{
    return points(counts.night.data(), 10, 0.5);
}

} // namespace tessivar::WindPlausibility

/*
 * Maps the yearly graph's data into drawing coordinates from a view size and a day count. Days run
 * left to right, one dayWidth each. The night is folded onto one 17-hour axis: evening hours from
 * 16:00 and morning hours up to 09:00. instantAt() inverts this mapping, and
 * recordingsInRectangle() uses it to select recordings by date range and night clock time.
 */
#include "graphs/YearGraphGeometry.h"

#include "reports/ActivityMeasures.h"

#include <algorithm>
#include <cmath>

namespace tessivar {

YearGraphGeometry::YearGraphGeometry(const QSizeF &viewSize, int days)
    : m_size(viewSize), m_days(std::max(days, 1))
{
}

QRectF YearGraphGeometry::plotRect() const
{
    return {LeftInset, 0, plotWidth(), m_size.height()};
}

double YearGraphGeometry::yOfClock(double hours) const
{
    const double h = hourHeight();
    // Evening hours are mirrored upward from 17 h: 20:00 maps to 13 h, while 03:00 maps to 6 h and
    // 09:00 to 0.
    if (hours >= 16.0)
        return (17.0 - (hours - 16.0)) * h;
    return (9.0 - hours) * h;
}

QList<YearGraphGeometry::Label> YearGraphGeometry::hourLines() const
{
    static const char *const names[] = {"17:00", "18:00", "19:00", "20:00", "21:00", "22:00",
                                        "23:00", "00:00", "01:00", "02:00", "03:00", "04:00",
                                        "05:00", "06:00", "07:00", "08:00", "09:00"};
    QList<Label> lines;
    // i runs from 2 to 17, giving 16 lines from y = h with names[15] "08:00" up to y = 16 h with
    // names[0] "17:00".
    for (int i = 2; i <= 17; ++i)
        lines.append({(i - 1) * hourHeight(), QString::fromLatin1(names[17 - i])});
    return lines;
}

QList<YearGraphGeometry::MonthLine> YearGraphGeometry::monthLines(int year) const
{
    const double w = dayWidth();
    QList<MonthLine> lines;
    // January gets only a label, 12.5 days in; each later month gets a line one unit left of its
    // first day.
    lines.append({-1, 12.5 * w + LeftInset, QStringLiteral("01")});
    for (int month = 2; month <= 12; ++month) {
        const int n = QDate(year, month, 1).dayOfYear();
        lines.append({n * w + LeftInset - 1, (n + 12.5) * w + LeftInset,
                      QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'))});
    }
    return lines;
}

namespace {

QList<QPointF> curveOf(const QList<SunDay> &days, const QTimeZone &zone, double w,
                       const std::function<double(double)> &yOf, bool sunset)
{
    QList<QPointF> points;
    const auto hoursOf = [&](const SunDay &day) -> std::optional<double> {
        const QDateTime &t = sunset ? day.sunset : day.sunrise;
        if (!t.isValid())
            return std::nullopt;
        return SunYear::clockHours(t, zone);
    };
    if (days.isEmpty())
        return points;
    // The first day's value is also placed at x = 0 so the curve starts at the left edge; day i is
    // drawn at (i + 1) × dayWidth, and invalid times leave gaps.
    if (const auto first = hoursOf(days.first()))
        points.append({0.0, yOf(*first)});
    for (int i = 0; i < days.size(); ++i)
        if (const auto hours = hoursOf(days.at(i)))
            points.append({(i + 1) * w, yOf(*hours)});
    return points;
}

} // namespace

QList<QPointF> YearGraphGeometry::sunsetCurve(const QList<SunDay> &days,
                                              const QTimeZone &zone) const
{
    const double h = hourHeight();
    return curveOf(days, zone, dayWidth(), [h](double t) { return (17.0 - (t - 16.0)) * h; },
                   true);
}

QList<QPointF> YearGraphGeometry::sunriseCurve(const QList<SunDay> &days,
                                               const QTimeZone &zone) const
{
    const double h = hourHeight();
    return curveOf(days, zone, dayWidth(), [h](double t) { return (9.0 - t) * h; }, false);
}

QRectF YearGraphGeometry::moonRect(int index) const
{
    return {index * dayWidth() - 4.0, m_size.height() - 10.0, 4.0, 4.0};
}

QRectF YearGraphGeometry::runRect(const RecorderRun &run) const
{
    const double w = dayWidth();
    const double h = hourHeight();
    // Afternoon and evening stops are shifted by -24 so that (9 - stop) × h fits every stop: 22
    // becomes -2, giving y = 11 h, the same as yOfClock(22).
    const double stop = run.stoptime > 12 ? run.stoptime - 24 : run.stoptime;
    const int a = run.startdate.dayOfYear();
    const int b = run.enddate.dayOfYear();
    // A run that starts after midnight on a single night belongs to the night before.
    const bool early = run.starttime < 12 && a == b;
    const double x = early ? (a - 1) * w : a * w;
    const double width = early ? 1.5 * w : (b - a + 1.5) * w;
    // The height runs from the start hour through midnight to the stop: a start of 20 and a stop
    // of 5 give 9 hours.
    const double height = early ? (stop - run.starttime) * h : (24 - run.starttime + stop) * h;
    return {x, (9 - stop) * h, width, height};
}

QDateTime YearGraphGeometry::instantAt(const QPointF &viewPoint, int year,
                                       const QTimeZone &zone) const
{
    const double w = dayWidth();
    const double h = hourHeight();
    const int day = int(std::floor((viewPoint.x() - 31) / w));
    // View y runs downward from 16:00 at the top: y = 0 gives -8 + 24 = 16, and y = 8 h gives
    // 00:00.
    double t = viewPoint.y() / h - 8;
    if (t < 0)
        t += 24;
    const int hour = std::clamp(int(std::floor(t)), 0, 23);
    const int minute = std::clamp(int((t - std::floor(t)) * 60), 0, 59);
    QDate date = QDate(year, 1, 1).addDays(day - 1);
    // Morning hours fall on the next calendar date, because a column stands for the evening's day.
    if (hour < 12)
        date = date.addDays(1);
    return QDateTime(date, QTime(hour, minute), zone);
}

QList<qint64> recordingsInRectangle(const QList<RecordingTime> &recordings,
                                    const QRectF &viewRect, const YearGraphGeometry &geometry,
                                    int year, LocalClock &clock, const QTimeZone &zone)
{
    const QRectF r = viewRect.normalized();
    const QDateTime first = geometry.instantAt(r.topLeft(), year, zone);
    const QDateTime last = geometry.instantAt(r.bottomRight(), year, zone);
    // Hours before 11 are moved past 24, so a night is one rising range: 02:00 compares as 26,
    // above 22:00.
    const auto nightHour = [](int hour) { return hour < 11 ? hour + 24 : hour; };
    const int h1 = nightHour(first.time().hour());
    const int m1 = first.time().minute();
    const int h2 = nightHour(last.time().hour());
    const int m2 = last.time().minute();
    const qint64 from = first.toMSecsSinceEpoch();
    const qint64 to = last.toMSecsSinceEpoch();
    QList<qint64> kept;
    for (const RecordingTime &rec : recordings) {
        // The instant range limits the dates; the clock check then keeps only the rectangle's band
        // of hours on each night.
        if (rec.utcMs < from || rec.utcMs > to)
            continue;
        const LocalClock::Minute m = clock.minuteOf(rec.utcMs);
        const int hr = nightHour(m.hour);
        if ((hr > h1 && hr < h2) || (hr == h1 && m.minute >= m1 && (hr != h2 || m.minute <= m2))
            || (hr == h2 && m.minute <= m2 && hr != h1))
            kept.append(rec.id);
    }
    return kept;
}

} // namespace tessivar

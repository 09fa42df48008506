/*
 * Computes the positions of the sun-times graph and tracks the ten-day band that selects the
 * table's days. The free functions map clock hours to heights, days to widths and dates to
 * indices. SunBand keeps the band's left edge in view coordinates and turns presses and drags into
 * whole-day steps, answering the first table index after each change. setGeometry must run first,
 * because the band width and every index come from the view width and entry count it stores.
 */
#include "graphs/SunGraphGeometry.h"

#include <algorithm>
#include <cmath>

namespace tessivar {

namespace SunGraphGeometry {

QStringList hourLabels()
{
    QStringList labels;
    for (int j = 0; j < 24; ++j) {
        const int hour = (12 + j) % 24;
        // Hour 0 is written as 24, so the label after 23:00 reads "24:00".
        labels.append(QStringLiteral("%1:00").arg(hour == 0 ? 24 : hour, 2, 10, QLatin1Char('0')));
    }
    return labels;
}

double sunsetY(double clockHours, double hourHeight)
{
    // With h as one 24th of the height, sunset at 20:00 lies 8 h up and sunrise at 06:00 lies 18 h
    // up.
    return (clockHours - 12.0) * hourHeight;
}

double sunriseY(double clockHours, double hourHeight)
{
    return (clockHours + 12.0) * hourHeight;
}

namespace {

QList<QPointF> curve(const QList<SunDay> &days, const QSizeF &size, const QTimeZone &zone,
                     bool sunset)
{
    QList<QPointF> points;
    if (days.isEmpty())
        return points;
    // w is one day's width. Since day i sits at (i + 1) * w, the first day is also placed at x = 0
    // so that the line starts at the left edge.
    const double w = size.width() / double(days.size());
    const double h = size.height() / 24.0;
    const auto yOf = [&](const SunDay &day) -> std::optional<double> {
        const QDateTime &t = sunset ? day.sunset : day.sunrise;
        if (!t.isValid())
            return std::nullopt;
        const double hours = SunYear::clockHours(t, zone);
        return sunset ? sunsetY(hours, h) : sunriseY(hours, h);
    };
    if (const auto y = yOf(days.first()))
        points.append({0.0, *y});
    for (int i = 0; i < days.size(); ++i)
        if (const auto y = yOf(days.at(i)))
            points.append({(i + 1) * w, *y});
    return points;
}

} // namespace

QList<QPointF> sunsetCurve(const QList<SunDay> &days, const QSizeF &size, const QTimeZone &zone)
{
    return curve(days, size, zone, true);
}

QList<QPointF> sunriseCurve(const QList<SunDay> &days, const QSizeF &size,
                            const QTimeZone &zone)
{
    return curve(days, size, zone, false);
}

QRectF moonRect(int index, double dayWidth, double height)
{
    // The mark is centred on the day's x, with its lower edge 10 points below the top.
    return {index * dayWidth - 2.0, height - 10.0, 4.0, 4.0};
}

QList<int> monthLines(int year)
{
    QList<int> lines;
    // dayOfYear counts from 1, so in a non-leap year February gives 32 and December gives 335.
    for (int month = 2; month <= 12; ++month)
        lines.append(QDate(year, month, 1).dayOfYear());
    return lines;
}

int firstTableIndex(int requested, int entries)
{
    // With 366 entries, a request of 360 reaches 356 and becomes 355, while a request of 355 stays
    // as it is.
    int first = std::max(requested, 0);
    if (first >= entries - TableDays)
        first = entries - TableDays - 1;
    return std::max(first, 0);
}

int todayIndex(const QDate &today)
{
    // January 5 gives day 5 and index 0; the first four days of the year give negative indices.
    return today.dayOfYear() - 5;
}

} // namespace SunGraphGeometry

void SunBand::setGeometry(double viewWidth, int entries)
{
    // The index is read under the old geometry first, so a resize keeps the band on the same day.
    const int index = tableIndex();
    m_viewWidth = viewWidth;
    // At least one entry, so dayWidth never divides by zero.
    m_entries = std::max(entries, 1);
    m_left = clamped(index * dayWidth());
}

double SunBand::dayWidth() const
{
    return m_viewWidth / double(m_entries);
}

double SunBand::clamped(double left) const
{
    // The left edge stays between 0 and the view width less the band; when the band is wider than
    // the view, 0 wins.
    const double right = m_viewWidth - width();
    if (left >= right)
        left = right;
    return std::max(left, 0.0);
}

int SunBand::tableIndex() const
{
    const double w = dayWidth();
    // A left edge a whole number of days in must not fall a day short by rounding.
    return w > 0 ? int(m_left / w + 1e-9) : 0;
}

std::optional<int> SunBand::press(double x)
{
    // A press inside the band only starts tracking and answers no index. A press outside centres
    // the band on x and answers its new index.
    if (contains(x)) {
        m_tracking = true;
        m_lastX = x;
        return std::nullopt;
    }
    m_left = clamped(x - width() / 2.0);
    return tableIndex();
}

std::optional<int> SunBand::drag(double x)
{
    if (!m_tracking)
        return std::nullopt;
    const double w = dayWidth();
    // With 3-point days, a 4-point move steps one day (3 points) and a 1-point move steps none.
    // m_lastX takes the new x either way.
    const double step = w > 0 ? std::round((x - m_lastX) / w) * w : 0.0;
    m_left = clamped(m_left + step);
    m_lastX = x;
    return tableIndex();
}

int SunBand::placeAt(int firstIndex)
{
    // Clamping can pull the band back, so the answered index may differ from firstIndex.
    m_left = clamped(firstIndex * dayWidth());
    return tableIndex();
}

} // namespace tessivar

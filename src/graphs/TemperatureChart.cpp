/*
 * Turns a TemperatureData into plain layout values for the temperature chart: axes, titles, a time
 * format and point lists in seconds from the data's reference moment. line() builds either the
 * one-session readings plot or the several-session plot of daily minima, maxima, activity bars and
 * missing-day bands. timeLabel() and zoomed() map plot positions back to times and rebuild ticks
 * for a dragged stretch.
 */
#include "graphs/TemperatureChart.h"

#include "export/ExportFormat.h"

#include <QCoreApplication>

#include <cmath>

namespace tessivar::TemperatureChart {

namespace {

// Seconds per day; a major interval of at least this tells zoomed() the axis is a several-session
// one.
constexpr double Day = 86400;

TemperatureAxis oneSessionTicks(double location, double length)
{
    // The smallest multiple of a quarter hour that gives at most 20 intervals.
    const double span = std::max(0.0, length);
    // A 6 h span (21600 s) gives 21600 / 20 / 900 = 1.2, rounded up to 2, so 1800 s ticks and 12
    // intervals; a zero or negative length still gets 900 s.
    const double interval = std::max(1.0, std::ceil(span / 20.0 / 900.0)) * 900.0;
    return {location, length, interval, 0};
}

TemperatureAxis severalSessionTicks(double location, double length, int days)
{
    // Major ticks widen with the number of calendar days covered, and the minor count puts one
    // tick on each day, e.g. 7-day steps with 6 minor ticks.
    if (days < 10)
        return {location, length, Day, 0};
    if (days < 30)
        return {location, length, 2 * Day, 1};
    if (days < 100)
        return {location, length, 7 * Day, 6};
    return {location, length, 14 * Day, 13};
}

TemperatureAxis valueAxis(int min, int max, int minorTicks)
{
    const int interval = TemperatureData::yInterval(min, max);
    // Always ten intervals from min, so the top may lie above max: min -2 and max 23 give an
    // interval of 3 and a range from -2 to 28.
    return {double(min), 10.0 * interval, double(interval), minorTicks};
}

} // namespace

TemperatureAxis timeAxis(const TemperatureData &data, const QTimeZone &zone)
{
    const double span = double(data.span());
    if (!data.multipleSessions())
        return oneSessionTicks(0, span > 0 ? span : 900);
    // Days are counted between calendar dates in `zone`, so sessions on consecutive evenings give
    // 1 even when less than 24 h apart.
    const int days = data.isEmpty()
        ? 0
        : TemperatureData::daysBetween(data.entries().first().date, data.entries().last().date,
                                       zone);
    return severalSessionTicks(-SessionLead, span + SessionTrail, days);
}

QString axisTitle(const TemperatureData &data, const QLocale &locale, const QTimeZone &zone)
{
    const TemperatureSession *first = data.firstSession();
    const TemperatureSession *last = data.lastSession();
    if (!first)
        return QString();
    if (first == last)
        return first->identifierLabel;
    return QCoreApplication::translate("TemperatureChart", "Sampling from %1 to %2")
        .arg(ExportFormat::mediumDate(first->sampleDate, locale, zone),
             ExportFormat::mediumDate(last->sampleDate, locale, zone));
}

TemperatureChartLayout line(const TemperatureData &data, TemperatureActivity activity,
                            const QLocale &locale, const QTimeZone &zone)
{
    TemperatureChartLayout layout;
    layout.x = timeAxis(data, zone);
    layout.y = valueAxis(data.tempMin(), data.tempMax(), 4);
    layout.xTitle = axisTitle(data, locale, zone);
    layout.reference = data.reference();
    layout.timeFormat = data.multipleSessions() ? QStringLiteral("dd.MM.")
                                                : QStringLiteral("HH:mm");
    const QDateTime reference = data.reference();
    if (!data.multipleSessions()) {
        for (const TemperaturePoint &reading : data.readings())
            layout.temperatures.append({double(reference.secsTo(reading.date)), reading.celsius});
        return layout;
    }
    layout.activityScale = true;
    layout.activity = valueAxis(0, data.batMax(), 2);
    layout.activityTitle = activity == TemperatureActivity::RecordingTime
        ? QCoreApplication::translate("TemperatureChart", "overall recording time")
        : QCoreApplication::translate("TemperatureChart", "bat recordings");
    layout.bands = data.limitBands();
    for (const TemperatureEntry &entry : data.entries()) {
        const double x = double(reference.secsTo(entry.date));
        if (entry.tempMin)
            layout.temperatures.append({x, *entry.tempMin});
        if (entry.tempMax)
            layout.maxima.append({x, *entry.tempMax});
        if (entry.recordings)
            layout.bars.append({x, *entry.recordings});
    }
    return layout;
}

TemperatureHistogramLayout histogram(const TemperatureData::Histogram &counters,
                                     const QString &xTitle)
{
    TemperatureHistogramLayout layout;
    layout.x = {-10, 50, 4, 3};
    // The counter array always holds HistogramSize elements, so a maximum exists.
    const int highest = *std::max_element(counters.cbegin(), counters.cend());
    // A highest counter of 0 still gets a count axis.
    const double length = highest > 0 ? highest : 5;
    if (highest > 1000)
        layout.y = {0, length, 100, 25};
    else if (highest > 250)
        layout.y = {0, length, 25, 5};
    else
        layout.y = {0, length, 5, 0};
    layout.xTitle = xTitle;
    for (int i = 0; i < TemperatureData::HistogramSize; ++i)
        layout.bars.append({i * 0.5 - 10, double(counters[i])});
    return layout;
}

QString timeLabel(double seconds, const QDateTime &reference, const QString &format,
                  const QTimeZone &zone)
{
    if (!reference.isValid())
        return QString();
    // Fractional plot positions are rounded to whole milliseconds before being added to the
    // reference.
    return reference.addMSecs(qint64(std::llround(seconds * 1000)))
        .toTimeZone(zone)
        .toString(format);
}

std::optional<TemperatureAxis> zoomed(const TemperatureAxis &whole, double a, double b)
{
    if (a == b)
        return std::nullopt;
    const double from = std::min(a, b);
    const double length = std::abs(b - a);
    // A drag from 0 to 1,000,000 s on a day-scale axis covers 11 whole days, which gives two-day
    // ticks.
    if (whole.major >= Day)
        return severalSessionTicks(from, length, int(length / Day));
    return oneSessionTicks(from, length);
}

} // namespace tessivar::TemperatureChart

#pragma once

#include "graphs/TemperatureData.h"

#include <QLocale>
#include <QPointF>

namespace tessivar {

// One axis of the temperature chart: the shown range and its ticks.
struct TemperatureAxis {
    double location = 0;
    double length = 1;
    double major = 1;
    int minorTicks = 0;
};

// What the temperature chart draws, in plot units (seconds from the first point along x,
// degrees up, activity on its own scale). Built by TemperatureChart; a plain value.
struct TemperatureChartLayout {
    TemperatureAxis x;
    TemperatureAxis y;
    bool activityScale = false;       // several sessions: bars on a right-hand scale
    TemperatureAxis activity;
    QString xTitle;
    QString activityTitle;
    QString timeFormat;               // "HH:mm" or "dd.MM." from `reference`
    QDateTime reference;
    QList<QPointF> temperatures;      // readings, or daily minima
    QList<QPointF> maxima;            // daily maxima
    QList<QPointF> bars;              // (position, activity)
    QList<TemperatureBand> bands;
};

// The histogram chart: −10 … 40 degrees, the count axis by the highest counter.
struct TemperatureHistogramLayout {
    TemperatureAxis x;
    TemperatureAxis y;
    QString xTitle;
    QList<QPointF> bars;              // (class temperature, count)
};

// Ranges, ticks, labels and plots of the temperature chart. Pure; any thread.
namespace TemperatureChart {

inline constexpr double BarWidth = 20000;    // seconds on the time axis
inline constexpr double BarOffset = 10000;
inline constexpr double SessionLead = 21600; // several sessions: six hours before the first
inline constexpr double SessionTrail = 43200;
inline constexpr double HistogramBarWidth = 0.5;
inline constexpr double HistogramBarOffset = 0.25;

// The whole time range: 0 … span for one session (900 s when the span is 0), −21600 …
// span + 43200 for several; with its ticks.
TemperatureAxis timeAxis(const TemperatureData &data, const QTimeZone &zone);
// The horizontal title: the one session's label, or "Sampling from <first> to <last>".
QString axisTitle(const TemperatureData &data, const QLocale &locale, const QTimeZone &zone);
TemperatureChartLayout line(const TemperatureData &data, TemperatureActivity activity,
                            const QLocale &locale, const QTimeZone &zone);
TemperatureHistogramLayout histogram(const TemperatureData::Histogram &counters,
                                     const QString &xTitle);
// The tick label of `seconds` from `reference` in `format`, in `zone`.
QString timeLabel(double seconds, const QDateTime &reference, const QString &format,
                  const QTimeZone &zone);
// The time axis zoomed to the stretch between two plot positions; nullopt when they are
// equal (a click, not a drag). Ticks follow the shown length.
std::optional<TemperatureAxis> zoomed(const TemperatureAxis &whole, double a, double b);

} // namespace TemperatureChart
} // namespace tessivar

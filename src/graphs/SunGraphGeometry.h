#pragma once

#include "graphs/SunYear.h"

#include <QDate>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessivar {

// Where the sun-times graph draws: the days of the year left to right, the 24 hours from
// noon (y = 0) to noon upwards, in a y-up frame of the graph's size (the painter flips).
// Pure functions; any thread.
namespace SunGraphGeometry {

// The ten days shown in the window's tables.
constexpr int TableDays = 10;

// "12:00", "13:00", ... "24:00", "01:00", ... "11:00": label j belongs to y = j * h.
QStringList hourLabels();
// Sunset at a clock time (hours) lies at (hours - 12) * h; sunrise at (hours + 12) * h.
double sunsetY(double clockHours, double hourHeight);
double sunriseY(double clockHours, double hourHeight);
// The polylines: the first point at x = 0 with the first day, then day i at (i + 1) * w.
// Days without a time leave their point out.
QList<QPointF> sunsetCurve(const QList<SunDay> &days, const QSizeF &size,
                           const QTimeZone &zone);
QList<QPointF> sunriseCurve(const QList<SunDay> &days, const QSizeF &size,
                            const QTimeZone &zone);
// The 4 x 4 rectangle of a moon mark at the top of the graph, y-up.
QRectF moonRect(int index, double dayWidth, double height);
// Day-of-year ordinals of the 1st of February to the 1st of December of `year`.
QList<int> monthLines(int year);

// The first table index for a requested one: at least 0, and the ten days end before
// the last entry (with 366 entries at most 355).
int firstTableIndex(int requested, int entries);
// The band's first day for `today`: four days before it.
int todayIndex(const QDate &today);

} // namespace SunGraphGeometry

// The ten-day band of the sun-times graph under the pointer: a press outside the band
// centres it there, a press inside starts a drag that moves it by whole days (a move of
// less than half a day per event is dropped). Positions are view x coordinates; every
// change answers the first table index (band left edge / day width, truncated). GUI
// thread, but without any window.
class SunBand {
public:
    void setGeometry(double viewWidth, int entries);
    double dayWidth() const;
    double width() const { return SunGraphGeometry::TableDays * dayWidth(); }
    double left() const { return m_left; }
    bool isTracking() const { return m_tracking; }
    bool contains(double x) const { return x >= m_left && x <= m_left + width(); }

    std::optional<int> press(double x);
    std::optional<int> drag(double x);
    void release() { m_tracking = false; }
    // The band on the ten days starting at `firstIndex`.
    int placeAt(int firstIndex);
    int tableIndex() const;

private:
    double clamped(double left) const;

    double m_viewWidth = 0;
    int m_entries = 366;
    double m_left = 0;
    bool m_tracking = false;
    double m_lastX = 0;
};

} // namespace tessivar

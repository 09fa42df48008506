#pragma once

#include "graphs/SunYear.h"
#include "graphs/YearlyActivityImage.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace tessivar {

class LocalClock;

// Where the yearly graph draws, in the y-up frame of its view (the painter flips): a plot
// area from x = 32 to view width - 33 over the full height, 17 hours from 09:00 (y = 0) up
// to 16:00 (y = H), one day width per day of the year. Pure functions; any thread.
class YearGraphGeometry {
public:
    static constexpr double LeftInset = 32;
    static constexpr double RightInset = 33;

    YearGraphGeometry(const QSizeF &viewSize, int days);

    double hourHeight() const { return m_size.height() / 17.0; }
    double plotWidth() const { return m_size.width() - LeftInset - RightInset; }
    double dayWidth() const { return plotWidth() / double(m_days); }
    QRectF plotRect() const;  // in view coordinates, y-up
    int days() const { return m_days; }
    const QSizeF &size() const { return m_size; }

    // A clock time in hours (16 to 24 or 0 to 9) to y.
    double yOfClock(double hours) const;

    struct Label {
        double y = 0;
        QString text;
    };
    // The hour lines "08:00" at y = h up to "17:00" at y = 16 h.
    QList<Label> hourLines() const;
    struct MonthLine {
        double x = 0;      // the line, view coordinates
        double labelX = 0; // where its two-digit month number is written
        QString text;
    };
    // "01" without a line, then the 1st of each later month with its line.
    QList<MonthLine> monthLines(int year) const;

    // Curves in plot coordinates (x from the plot's left edge).
    QList<QPointF> sunsetCurve(const QList<SunDay> &days, const QTimeZone &zone) const;
    QList<QPointF> sunriseCurve(const QList<SunDay> &days, const QTimeZone &zone) const;
    // The 4 x 4 rectangle of a moon mark, plot coordinates.
    QRectF moonRect(int index) const;
    // The bar of a run, plot coordinates.
    QRectF runRect(const RecorderRun &run) const;

    // A view point (Qt's y-down coordinates) to the night's date and clock time it shows:
    // the column's day, or the following day for the morning hours.
    QDateTime instantAt(const QPointF &viewPoint, int year, const QTimeZone &zone) const;

private:
    QSizeF m_size;
    int m_days;
};

// The recordings inside a selection rectangle of the yearly graph: recorded between the
// rectangle's earliest and latest instant, at a clock time between its top and bottom
// hours (on the night axis, 11:00 to 10:59 of the next day). The rectangle is normalised,
// so dragging either way selects the same. Pure; any thread.
struct RecordingTime {
    qint64 id = 0;      // primary key
    qint64 utcMs = 0;
};
QList<qint64> recordingsInRectangle(const QList<RecordingTime> &recordings,
                                    const QRectF &viewRect, const YearGraphGeometry &geometry,
                                    int year, LocalClock &clock, const QTimeZone &zone);

} // namespace tessivar

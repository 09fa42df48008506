#pragma once

#include "reports/ActivityReportTable.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace tessivar {

// The activity report chart's numbers, worked out without a window: the value scale, bar
// widths and offsets, stacked bases and tips, the column labels, the time line's span,
// gap bands and axis, the value-axis title and the zoom ranges. The chart view only paints
// what these answer. Stateless; any thread.
namespace ActivityChartGeometry {

// A range of the horizontal or vertical axis (plot units: columns or seconds).
struct AxisRange {
    double location = 0;
    double length = 0;
    friend bool operator==(const AxisRange &, const AxisRange &) = default;
};

// A largest value rounded up for the value axis: above 100 to a multiple of 100, otherwise
// to a multiple of 10. With `manual` set (automatic maximum off) that integer replaces it.
double roundedMaximum(double largest, std::optional<qint64> manual = std::nullopt);
// The value axis's major interval: ceil(maximum / 10); 1 for a maximum of 0.
double majorInterval(double maximum);

// The largest value of the "Sum s" row (the last row) over the data columns; 0 without.
double initialLargest(const ActivityReportTable &table);
// The largest value for the displayed rows (indices into tableRows): one row, its largest;
// several side by side, the largest of all; several stacked, the largest column sum.
// nullopt for no displayed rows (the scale stays as it is).
std::optional<double> displayedLargest(const ActivityReportTable &table,
                                       const QList<int> &displayed, bool stacked);

// Width and per-series offsets of the bars: `count` displayed series, side by side or
// stacked, in bar form (columns) or on the time line (seconds).
struct BarLayout {
    double width = 0;
    QList<double> offsets;  // one per series, in the order the series are added
};
BarLayout barLayout(int count, bool stacked, bool timeLine);

// The value of a row (its label) in a column; 0 when absent.
double cellValue(const ActivityReportTable &table, const QString &rowLabel,
                 const QString &column);
// Base and tip of series `plots[series]` in `column`: stacked bars start on the sum of the
// series added before it; bars side by side start at 0.
struct BarExtent {
    double base = 0;
    double tip = 0;
};
BarExtent barExtent(const ActivityReportTable &table, const QStringList &plots, int series,
                    const QString &column, bool stacked);

// The column labels of the bar form. `measure` answers a text's width in pixels in the
// label font (12 pt), so tests can fix it.
struct ColumnLabel {
    double tick = 0;  // column index, 1-based
    QString text;
};
struct ColumnLabelLayout {
    QList<ColumnLabel> labels;
    bool turned = false;       // turned by 90 degrees
    double bottomPadding = 30; // room below the plot area for the labels
    double majorInterval = 1;
    AxisRange range;           // horizontal range after labelling
};
ColumnLabelLayout columnLabels(const QStringList &columns, double viewWidth,
                               const std::function<double(const QString &)> &measure);

// Whole calendar days between the starts of the two instants' days in `zone`.
int daysBetween(const QDateTime &from, const QDateTime &to, const QTimeZone &zone);

// The time line of the selected sessions' sample dates.
struct TimeLineLayout {
    QList<QDateTime> sessionDates;   // distinct, ascending
    double span = 0;                 // seconds from the first to the last date
    QList<AxisRange> bands;          // runs of days without a session (seconds from first)
    AxisRange range;                 // half a day before the first to half after the last
    double majorInterval = 86400;    // seconds
    int minorTicks = 0;              // per major interval
    bool turned = false;
    double bottomPadding = 30;
};
// `dates` in any order; `columnCount` counts the label column too. No dates give empty
// axes of one day.
TimeLineLayout timeLine(QList<QDateTime> dates, int columnCount, const QTimeZone &zone);
// Seconds of column `index` (0-based) on the time line.
// nullopt for a column without a date.
std::optional<double> timeLineLocation(const TimeLineLayout &layout, int index);

// The value-axis title: the manual one when chosen and not empty; the row's label when one
// row is shown and it is "# of Recs" or "Sum s"; otherwise nullopt (left as it is).
std::optional<QString> valueAxisTitle(bool manual, const QString &manualTitle,
                                      const QList<ActivityReportTableRow> &rows,
                                      const QList<int> &displayed);

// The value-axis title the value scale of the displayed rows sets: the manual one when
// chosen and not empty; the first displayed row's label when it is one of the last three
// rows ("# of Calls", "# of Recs", "Sum s"); otherwise the measure's title. nullopt with
// no row displayed (left as it is).
std::optional<QString> valueScaleTitle(bool manual, const QString &manualTitle,
                                       const QList<ActivityReportTableRow> &rows,
                                       const QList<int> &displayed,
                                       const QString &measureTitle);

// The horizontal range of a zoom from press to release (plot units); nullopt when both
// have the same horizontal position (such a zoom is ignored).
std::optional<AxisRange> zoomInRange(double pressX, double releaseX);
// The full horizontal range: bar form over `columnCount` table columns.
AxisRange barRange(int columnCount);
AxisRange timeLineRange(double span);

// A click changed row `r`'s "display" in the row list; keeps taxa and the four count rows
// apart.
void toogleDisplayedRow(QList<ActivityReportTableRow> &rows, int r);
// The series of a freshly built chart: "Sum s" alone, whatever is ticked.
QStringList firstPlots();
// The series for the displayed rows (indices into tableRows), named by their labels.
QStringList plotsFor(const ActivityReportTable &table, const QList<int> &displayed);
// The indices of the rows ticked, ascending.
QList<int> displayedIndices(const QList<ActivityReportTableRow> &rows);

} // namespace ActivityChartGeometry
} // namespace tessivar

/*
 * Turns the report table, the displayed rows and the session dates into the chart's numbers, with
 * no state. The value scale runs from displayedLargest or initialLargest through roundedMaximum
 * and majorInterval. Bar positions come from barLayout and barExtent, and the horizontal axis from
 * columnLabels, or from timeLine and timeLineRange in seconds. A displayed index i addresses
 * tableRows directly but is read from tableData at i + 1. Missing cells count as 0, and
 * out-of-range indices are skipped.
 */
#include "reports/ActivityChartGeometry.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessivar::ActivityChartGeometry {

namespace {

constexpr double Day = 86400.0;
constexpr double HalfDay = 43200.0;

// When the row lacks the column, the variant is invalid and the value counts as 0.
double rowValue(const ActivityReportRow &row, const QString &column)
{
    const QVariant v = row.values.value(column);
    return v.isValid() ? v.toDouble() : 0.0;
}

} // namespace

double roundedMaximum(double largest, std::optional<qint64> manual)
{
    if (manual)
        return double(*manual);
    // Single precision as the value is read from the table's float cells.
    const double step = largest > 100 ? 100.0 : 10.0;
    // For example, 347 uses step 100 and gives 400; 100 uses step 10 and stays 100; 42.3 gives 50.
    return std::ceil(float(largest) / step) * step;
}

double majorInterval(double maximum)
{
    const double interval = std::ceil(maximum / 10.0);
    // A maximum of 0 gives ceil(0) = 0, so the interval never drops below 1.
    return interval >= 1 ? interval : 1.0;
}

double initialLargest(const ActivityReportTable &table)
{
    if (table.tableData.isEmpty())
        return 0;
    double largest = 0;
    // The last row is the sum row. Starting at 0 keeps the answer at 0 or above, even when every
    // sum is negative.
    const ActivityReportRow &sum = table.tableData.last();
    for (const ActivityReportColumn &c : table.columns)
        largest = std::max(largest, double(float(rowValue(sum, c.identifier))));
    return largest;
}

std::optional<double> displayedLargest(const ActivityReportTable &table,
                                       const QList<int> &displayed, bool stacked)
{
    QList<const ActivityReportRow *> rows;
    for (int i : displayed) {
        // Index i of tableRows is read from tableData at i + 1; indices outside the data are
        // dropped.
        if (i >= 0 && i + 1 < table.tableData.size())
            rows.append(&table.tableData[i + 1]);
    }
    if (rows.isEmpty())
        return std::nullopt;
    double largest = 0;
    for (const ActivityReportColumn &c : table.columns) {
        double columnSum = 0;
        for (const ActivityReportRow *row : rows) {
            const double v = float(rowValue(*row, c.identifier));
            columnSum += v;
            // Side by side, or with one row alone, the tallest single bar counts; stacked, the
            // column total counts. For example, rows of 3 and 5 give 5 side by side and 8 stacked.
            if (!stacked || rows.size() == 1)
                largest = std::max(largest, v);
        }
        if (stacked && rows.size() > 1)
            largest = std::max(largest, columnSum);
    }
    return largest;
}

BarLayout barLayout(int count, bool stacked, bool timeLine)
{
    BarLayout layout;
    layout.width = timeLine ? 60000.0 : 0.8;
    double offset = timeLine ? 0.0 : 1.0;
    // Side by side, the series share the width: four series get width 0.2 and offsets 0.7, 0.9,
    // 1.1 and 1.3. Stacked series all keep one offset.
    if (!stacked && count >= 2) {
        layout.width /= count;
        offset = layout.width * 0.5 + 0.6;
    }
    for (int i = 0; i < count; ++i) {
        layout.offsets.append(offset);
        if (!stacked)
            offset += layout.width;
    }
    return layout;
}

double cellValue(const ActivityReportTable &table, const QString &rowLabel,
                 const QString &column)
{
    const int index = table.rowIndex(rowLabel);
    // A label that rowIndex does not find, or a row past the data, gives 0.
    if (index < 0 || index >= table.tableData.size())
        return 0;
    return rowValue(table.tableData[index], column);
}

BarExtent barExtent(const ActivityReportTable &table, const QStringList &plots, int series,
                    const QString &column, bool stacked)
{
    BarExtent extent;
    if (series < 0 || series >= plots.size())
        return extent;
    const QString &identifier = plots[series];
    if (stacked) {
        // Up to the first plot of the same name, as a repeated row stacks on its first.
        for (const QString &earlier : plots) {
            if (earlier == identifier)
                break;
            extent.base += cellValue(table, earlier, column);
        }
    }
    extent.tip = extent.base + cellValue(table, identifier, column);
    return extent;
}

ColumnLabelLayout columnLabels(const QStringList &columns, double viewWidth,
                               const std::function<double(const QString &)> &measure)
{
    ColumnLabelLayout layout;
    const int n = int(columns.size());
    double widest = 5;
    for (const QString &c : columns) {
        const double w = measure(c);
        if (w > widest)
            widest = std::trunc(w);
    }
    const double room = widest + 20;
    int step = 0;
    // Up to 20 columns, labels turn when a label plus 20 pixels is at least a column wide. For
    // example, 10 columns in 500 pixels with a widest label of 63 give 83 against 50: turned, with
    // padding 83.
    if (n < 21) {
        const double columnWidth = n > 0 ? viewWidth / n : viewWidth;
        layout.turned = room >= columnWidth;
        layout.bottomPadding = layout.turned ? room : 30;
    } else {
        // With more columns, labels always turn and every step-th column is labelled: 60 columns
        // label 1, 3, 5 and so on, while 21 to 26 give step 0, used as 1.
        step = n / 27;
        layout.turned = true;
        layout.bottomPadding = room;
    }
    const int s = std::max(step, 1);
    layout.range = {0, double(n + 1)};
    layout.majorInterval = s;
    for (int c = 1; c < n + 1; c += s)
        layout.labels.append({double(c), columns[c - 1]});
    return layout;
}

int daysBetween(const QDateTime &from, const QDateTime &to, const QTimeZone &zone)
{
    // Counts calendar dates in zone, not elapsed time: 23:00 to 01:00 the next day is one day.
    return int(from.toTimeZone(zone).date().daysTo(to.toTimeZone(zone).date()));
}

TimeLineLayout timeLine(QList<QDateTime> dates, int columnCount, const QTimeZone &zone)
{
    TimeLineLayout layout;
    dates.removeIf([](const QDateTime &d) { return !d.isValid(); });
    std::stable_sort(dates.begin(), dates.end());
    if (!dates.isEmpty()) {
        const QDateTime &first = dates.first();
        layout.span = double(first.msecsTo(dates.last())) / 1000.0;
        for (const QDateTime &d : dates) {
            // Because the dates are sorted, this drops every duplicate.
            if (layout.sessionDates.isEmpty() || layout.sessionDates.last() != d)
                layout.sessionDates.append(d);
        }
        for (qsizetype i = 1; i < dates.size(); ++i) {
            const int d = daysBetween(dates[i - 1], dates[i], zone);
            // Only a gap with at least one empty day becomes a band. It starts half a day after
            // the earlier session and lasts d - 1 days: the 1st and the 4th give a band two days
            // long.
            if (d >= 2) {
                const double location =
                    std::trunc(double(first.msecsTo(dates[i - 1])) / 1000.0 + HalfDay);
                layout.bands.append({location, std::trunc((d - 1) * Day)});
            }
        }
    }
    layout.range = timeLineRange(layout.span);
    const int c = columnCount;
    // For example, 100 columns give major ticks every 3 days with 2 minor ticks and turned labels.
    if (c <= 20) {
        layout.majorInterval = Day;
    } else if (c <= 40) {
        layout.majorInterval = 2 * Day;
        layout.minorTicks = 1;
    } else if (c <= 60) {
        layout.majorInterval = 7 * Day;
        layout.minorTicks = 6;
    } else if (c <= 80) {
        layout.majorInterval = 10 * Day;
        layout.minorTicks = 9;
    } else {
        layout.majorInterval = (c / 27) * Day;
        layout.minorTicks = c / 27 - 1;
        layout.turned = true;
        layout.bottomPadding = 60;
    }
    return layout;
}

std::optional<double> timeLineLocation(const TimeLineLayout &layout, int index)
{
    if (index < 0 || index >= layout.sessionDates.size())
        return std::nullopt;
    return double(layout.sessionDates.first().msecsTo(layout.sessionDates[index])) / 1000.0;
}

std::optional<QString> valueAxisTitle(bool manual, const QString &manualTitle,
                                      const QList<ActivityReportTableRow> &rows,
                                      const QList<int> &displayed)
{
    if (manual && !manualTitle.isEmpty())
        return manualTitle;
    if (displayed.size() == 1) {
        const int i = displayed.first();
        // Only the last two rows qualify: with 10 rows, index 8 or 9.
        if (i >= 0 && i < rows.size() && i >= rows.size() - 2)
            return rows[i].taxonCol;
    }
    return std::nullopt;
}

std::optional<QString> valueScaleTitle(bool manual, const QString &manualTitle,
                                       const QList<ActivityReportTableRow> &rows,
                                       const QList<int> &displayed,
                                       const QString &measureTitle)
{
    if (displayed.isEmpty())
        return std::nullopt;
    if (manual && !manualTitle.isEmpty())
        return manualTitle;
    const int first = displayed.first();
    // Only the first displayed row decides, and it must be among the last three rows: with 10
    // rows, index 7, 8 or 9.
    if (first >= 0 && first < rows.size() && rows.size() - first <= 3)
        return rows[first].taxonCol;
    return measureTitle;
}

std::optional<AxisRange> zoomInRange(double pressX, double releaseX)
{
    // Non-finite positions are refused as well. For example, press 5 and release 2 give location 2
    // and length 3.
    if (pressX == releaseX || !std::isfinite(pressX) || !std::isfinite(releaseX))
        return std::nullopt;
    const double low = std::min(pressX, releaseX);
    return AxisRange{low, std::max(pressX, releaseX) - low};
}

AxisRange barRange(int columnCount)
{
    return {0, columnCount - 0.5};
}

AxisRange timeLineRange(double span)
{
    return {-HalfDay, span + Day};
}

void toogleDisplayedRow(QList<ActivityReportTableRow> &rows, int r)
{
    const int count = int(rows.size());
    if (r < 0 || r >= count)
        return;
    // The last four rows are the count rows. Ticking one unticks every taxon row; a click on a
    // taxon row, ticking or unticking it, unticks all four count rows.
    if (r >= count - 4) {
        if (rows[r].display && count >= 5) {
            for (int i = 0; i < count - 4; ++i)
                rows[i].display = false;
        }
        return;
    }
    for (int i = std::max(0, count - 4); i < count; ++i)
        rows[i].display = false;
}

QStringList firstPlots()
{
    return {ActivityReportTable::sumLabel()};
}

QStringList plotsFor(const ActivityReportTable &table, const QList<int> &displayed)
{
    QStringList plots;
    for (int i : displayed) {
        if (i >= 0 && i + 1 < table.tableData.size())
            plots.append(table.tableData[i + 1].taxonCol);
    }
    return plots;
}

QList<int> displayedIndices(const QList<ActivityReportTableRow> &rows)
{
    QList<int> indices;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].display)
            indices.append(i);
    }
    return indices;
}

} // namespace tessivar::ActivityChartGeometry

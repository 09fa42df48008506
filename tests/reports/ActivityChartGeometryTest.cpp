// The chart's numbers without a window: value scale, bars, labels, time line, titles, zoom
// and the row list's rules.
#include "reports/ActivityChartGeometry.h"
#include "reports/QtPrinters.h"

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

using namespace ActivityChartGeometry;

// Taxa "Mdau" and "Ppip" over `columns`, values per row given column by column.
ActivityReportTable chartTable(int columns, const QList<QList<double>> &rows = {})
{
    // withTaxonRows gives the two taxon rows followed by the count rows; the tests below treat
    // them as Mdau, Ppip, # Sessions, # Calls, # Recs and Sum s.
    ActivityReportTable t = ActivityReportTable::withTaxonRows(
        {QStringLiteral("Mdau"), QStringLiteral("Ppip")});
    for (int c = 0; c < columns; ++c) {
        const QString id = QStringLiteral("C%1").arg(c + 1);
        // Each column's id is also its label, "C1" to "C<columns>".
        t.columns.append({id, id});
        // Value row r is written to tableData[r + 1], one place further along. Rows beyond the
        // table are ignored, and a row shorter than the column count leaves those cells without a
        // value.
        for (int r = 0; r < rows.size() && r + 1 < t.tableData.size(); ++r) {
            if (c < rows[r].size())
                t.tableData[r + 1].values.insert(id, rows[r][c]);
        }
    }
    return t;
}

// Traced cases: 100 stays 100, 100.5 becomes 200, 7 becomes 10, 999 becomes 1000, and 0 stays 0. A
// manual value such as 250 replaces the rounding.
TEST(ActivityChartGeometryTest, MaximaRoundUpOrTakeTheManualValue)
{
    struct Case {
        double largest;
        std::optional<qint64> manual;
        double maximum;
        double interval;
    };
    const Case cases[] = {
        {100, {}, 100, 10}, {100.5, {}, 200, 20}, {7, {}, 10, 1},
        {0, {}, 0, 1},      {3, 250, 250, 25},    {999.0, {}, 1000, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.largest);
        EXPECT_DOUBLE_EQ(roundedMaximum(c.largest, c.manual), c.maximum);
        // The major interval is a tenth of the rounded maximum (200 gives 20), except that a
        // maximum of 0 gives 1.
        EXPECT_DOUBLE_EQ(majorInterval(roundedMaximum(c.largest, c.manual)), c.interval);
    }
}

TEST(ActivityChartGeometryTest, LargestValuesOfTheSumRowAndOfTheDisplayedRows)
{
    // Rows: Mdau, Ppip, # Sessions, # Calls, # Recs, Sum s.
    const ActivityReportTable t =
        chartTable(3, {{5, 50, 1}, {60, 10, 2}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {65, 60, 3}});
    // The start value comes from the Sum row's 65, not from the 60 in the Ppip row.
    EXPECT_DOUBLE_EQ(initialLargest(t), 65);
    EXPECT_DOUBLE_EQ(initialLargest(chartTable(0)), 0);
    // With no displayed rows the result is nullopt, while an empty table with rows chosen gives 0.
    EXPECT_EQ(displayedLargest(t, {}, false), std::nullopt);
    EXPECT_DOUBLE_EQ(*displayedLargest(t, {0}, true), 50);
    EXPECT_DOUBLE_EQ(*displayedLargest(t, {0, 1}, false), 60);
    // With the flag set, values in a column add up: in C1, 5 + 60 = 65. Without it, the largest
    // single value, 60, counts.
    EXPECT_DOUBLE_EQ(*displayedLargest(t, {0, 1}, true), 65);
    EXPECT_DOUBLE_EQ(*displayedLargest(chartTable(0), {0, 1}, true), 0);
}

// Side-by-side bars share a width of 0.8 around each column's position. Two bars are 0.4 wide,
// centred at 0.8 and 1.2, which is 1 minus and plus 0.2.
TEST(ActivityChartGeometryTest, BarWidthsAndOffsets)
{
    struct Case {
        int count;
        bool stacked;
        bool timeLine;
        double width;
        QList<double> offsets;
    };
    const Case cases[] = {
        {1, false, false, 0.8, {1.0}},
        {2, false, false, 0.4, {0.8, 1.2}},
        {3, false, true, 20000, {10000.6, 30000.6, 50000.6}},
        {2, true, false, 0.8, {1.0, 1.0}},
        {3, true, true, 60000, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        const BarLayout layout = barLayout(c.count, c.stacked, c.timeLine);
        EXPECT_DOUBLE_EQ(layout.width, c.width);
        ASSERT_EQ(layout.offsets.size(), c.offsets.size());
        for (int i = 0; i < c.offsets.size(); ++i)
            EXPECT_NEAR(layout.offsets[i], c.offsets[i], 1e-9);
    }
}

TEST(ActivityChartGeometryTest, StackedBarsStartOnTheSeriesBeforeThem)
{
    // In column C1, Mdau is 5 and Ppip is 60; in column C2, Mdau is 50 and Ppip is 10.
    const ActivityReportTable t = chartTable(2, {{5, 50}, {60, 10}});
    const QStringList plots = {QStringLiteral("Mdau"), QStringLiteral("Ppip")};
    const BarExtent stacked = barExtent(t, plots, 1, QStringLiteral("C1"), true);
    // A stacked Ppip bar starts on Mdau's 5 and ends at 5 + 60 = 65.
    EXPECT_DOUBLE_EQ(stacked.base, 5);
    EXPECT_DOUBLE_EQ(stacked.tip, 65);
    const BarExtent beside = barExtent(t, plots, 1, QStringLiteral("C2"), false);
    EXPECT_DOUBLE_EQ(beside.base, 0);
    EXPECT_DOUBLE_EQ(beside.tip, 10);
    // A row without a value in a column is a bar of height 0 there.
    EXPECT_DOUBLE_EQ(barExtent(t, plots, 0, QStringLiteral("C9"), true).tip, 0);
}

TEST(ActivityChartGeometryTest, ColumnLabelsByNumberOfColumns)
{
    // Every label measures 40 px: room 60.
    const auto measure = [](const QString &) { return 40.5; };
    // With an existing comment giving each label a width of 40 px and 60 px of room, the cases
    // check when labels lie flat, when they turn, and when columns are skipped.
    struct Case {
        int columns;
        double viewWidth;
        bool turned;
        double padding;
        int labels;
        double interval;
    };
    const Case cases[] = {
        {20, 1600, false, 30, 20, 1},  // 80 px a column: flat
        {20, 1000, true, 60, 20, 1},   // 50 px a column: turned
        {21, 4000, true, 60, 21, 1},   {26, 4000, true, 60, 26, 1},
        {54, 4000, true, 60, 27, 2},   // every second column
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.columns);
        QStringList ids;
        for (int i = 1; i <= c.columns; ++i)
            ids.append(QStringLiteral("C%1").arg(i));
        const ColumnLabelLayout layout = columnLabels(ids, c.viewWidth, measure);
        EXPECT_EQ(layout.turned, c.turned);
        EXPECT_DOUBLE_EQ(layout.bottomPadding, c.padding);
        EXPECT_EQ(layout.labels.size(), c.labels);
        EXPECT_DOUBLE_EQ(layout.majorInterval, c.interval);
        // The axis runs from 0 to one past the last column, leaving half a slot of margin around
        // each bar position.
        EXPECT_EQ(layout.range, (AxisRange{0, double(c.columns + 1)}));
        EXPECT_DOUBLE_EQ(layout.labels.first().tick, 1);
        EXPECT_EQ(layout.labels.first().text, QStringLiteral("C1"));
        EXPECT_DOUBLE_EQ(layout.labels.last().tick, 1 + (c.labels - 1) * c.interval);
    }
    // Without columns no labels are made, and the call still returns normally.
    EXPECT_TRUE(columnLabels({}, 0, measure).labels.isEmpty());
}

QDateTime noonOn(int day)
{
    // Noon in UTC on the given day of one fixed month, so that differences between days are whole
    // multiples of 86400 seconds.
    return QDateTime(QDate(2024, 6, day), QTime(12, 0), QTimeZone::utc());
}

TEST(ActivityChartGeometryTest, TimeLineSpanBandsAndAxisTable)
{
    const QTimeZone utc = QTimeZone::utc();
    // Sessions on the 4th, 1st, 5th and 5th: one gap band over the 2nd and 3rd.
    const TimeLineLayout t = timeLine({noonOn(4), noonOn(1), noonOn(5), noonOn(5)}, 4, utc);
    // The session times are sorted and duplicates removed, giving days 1, 4 and 5. The span is day
    // 5 minus day 1, 4 days.
    EXPECT_DOUBLE_EQ(t.span, 4 * 86400.0);
    EXPECT_EQ(t.sessionDates, (QList<QDateTime>{noonOn(1), noonOn(4), noonOn(5)}));
    ASSERT_EQ(t.bands.size(), 1);
    // AxisRange holds a start and a length. Time 0 is the first session's noon, so the band starts
    // at the following midnight (43200) and covers two days: the 2nd and the 3rd.
    EXPECT_EQ(t.bands[0], (AxisRange{43200, 2 * 86400.0}));
    // The axis starts half a day before the first session and lasts the span plus one day.
    EXPECT_EQ(t.range, (AxisRange{-43200, 5 * 86400.0}));
    EXPECT_EQ(timeLineLocation(t, 1), 3 * 86400.0);
    // The index counts distinct session dates: index 1 is day 4, 3 days after day 1. Index 3 is
    // past the three dates, so it gives nullopt.
    EXPECT_EQ(timeLineLocation(t, 3), std::nullopt);

    struct Case {
        int columns;
        double days;
        int minor;
        bool turned;
        double padding;
    };
    const Case cases[] = {
        {20, 1, 0, false, 30},  {21, 2, 1, false, 30}, {60, 7, 6, false, 30},
        {80, 10, 9, false, 30}, {81, 3, 2, true, 60},  {135, 5, 4, true, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.columns);
        const TimeLineLayout axis = timeLine({noonOn(1)}, c.columns, utc);
        // Traced cases: the major step in days grows with the column count but not steadily (81
        // columns give 3 days, 80 give 10). There is always one minor tick fewer than there are
        // days in a step, and labels turn, with padding 60, above 80 columns.
        EXPECT_DOUBLE_EQ(axis.majorInterval, c.days * 86400);
        EXPECT_EQ(axis.minorTicks, c.minor);
        EXPECT_EQ(axis.turned, c.turned);
        EXPECT_DOUBLE_EQ(axis.bottomPadding, c.padding);
    }
    // No session selected: empty axes over one day.
    const TimeLineLayout empty = timeLine({}, 1, utc);
    EXPECT_TRUE(empty.bands.isEmpty());
    EXPECT_EQ(empty.range, (AxisRange{-43200, 86400}));
}

TEST(ActivityChartGeometryTest, DaysBetweenCountsCalendarDays)
{
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime late(QDate(2024, 6, 1), QTime(23, 59), utc);
    const QDateTime early(QDate(2024, 6, 2), QTime(0, 1), utc);
    // The result is signed and counts midnights crossed in the zone, so two minutes apart across
    // midnight makes 1.
    EXPECT_EQ(daysBetween(late, early, utc), 1);
    EXPECT_EQ(daysBetween(early, late, utc), -1);
    EXPECT_EQ(daysBetween(noonOn(1), noonOn(30), utc), 29);
    // In a zone two hours ahead both instants fall on the 2nd.
    EXPECT_EQ(daysBetween(late, early, QTimeZone(7200)), 0);
}

TEST(ActivityChartGeometryTest, ValueAxisTitleAndFirstPlots)
{
    ActivityReportTable t = chartTable(1);
    for (auto &row : t.tableRows)
        row.display = false;
    const QList<ActivityReportTableRow> &rows = t.tableRows;  // 2 taxa + 4 counts
    // With the flag set and a unit given, the unit is the title whatever rows are chosen.
    EXPECT_EQ(valueAxisTitle(true, QStringLiteral("Seconds"), rows, {0}),
              QStringLiteral("Seconds"));
    EXPECT_EQ(valueAxisTitle(true, QString(), rows, {5}), ActivityReportTable::sumLabel());
    EXPECT_EQ(valueAxisTitle(false, QString(), rows, {4}),
              ActivityReportTable::recordingsLabel());
    // The # Calls row alone, or # Recs together with Sum, has no common title, so none is given.
    EXPECT_EQ(valueAxisTitle(false, QString(), rows, {3}), std::nullopt);
    EXPECT_EQ(valueAxisTitle(false, QString(), rows, {4, 5}), std::nullopt);

    // The first chart shows "Sum s" even with nothing ticked; the pop-over's close then
    // shows exactly the ticked rows.
    EXPECT_EQ(displayedIndices(rows), QList<int>{});
    EXPECT_EQ(firstPlots(), QStringList{QStringLiteral("Sum s")});
    // plotsFor turns row indices into row names: 0 is Mdau and 5 is Sum s.
    EXPECT_EQ(plotsFor(t, {0, 5}), (QStringList{QStringLiteral("Mdau"), QStringLiteral("Sum s")}));
}

TEST(ActivityChartGeometryTest, RowTogglesKeepTaxaAndCountRowsApart)
{
    struct Case {
        const char *name;
        QList<bool> before;  // Mdau, Ppip, Sessions, Calls, Recs, Sum
        int clicked;         // its display already changed
        QList<bool> after;
    };
    // Ticking Sum clears every other row. Ticking a taxon clears the count rows but keeps other
    // taxa. Count rows can be shown together, so a second ticked count keeps the first.
    const Case cases[] = {
        {"sum ticked", {1, 1, 0, 0, 0, 1}, 5, {0, 0, 0, 0, 0, 1}},
        {"taxon ticked", {1, 0, 1, 0, 1, 1}, 0, {1, 0, 0, 0, 0, 0}},
        {"taxon unticked", {0, 1, 0, 1, 0, 0}, 0, {0, 1, 0, 0, 0, 0}},
        {"count unticked", {1, 0, 0, 1, 0, 0}, 4, {1, 0, 0, 1, 0, 0}},
        {"second count", {0, 0, 0, 1, 1, 0}, 4, {0, 0, 0, 1, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<ActivityReportTableRow> rows;
        for (bool b : c.before)
            rows.append({QStringLiteral("r"), b});
        // The clicked row has already been flipped by the caller; the function only clears the
        // rows that conflict with it.
        toogleDisplayedRow(rows, c.clicked);
        QList<bool> after;
        for (const auto &r : rows)
            after.append(r.display);
        EXPECT_EQ(after, c.after);
    }
    // Only the four count rows: nothing else to untick.
    QList<ActivityReportTableRow> counts(4, {QStringLiteral("c"), true});
    toogleDisplayedRow(counts, 0);
    // With only count rows, nothing conflicts, so all four stay displayed.
    EXPECT_EQ(displayedIndices(counts), (QList<int>{0, 1, 2, 3}));
}

TEST(ActivityChartGeometryTest, ZoomSpansFromPressAndRelease)
{
    // Press and release can come in either order. The range starts at the smaller point, and its
    // length is the distance between them, here 2.5.
    EXPECT_EQ(zoomInRange(3, 5.5), (AxisRange{3, 2.5}));
    EXPECT_EQ(zoomInRange(5.5, 3), (AxisRange{3, 2.5}));
    // A press and release at the same point give no range, so no zoom happens.
    EXPECT_EQ(zoomInRange(4, 4), std::nullopt);
    // For 11 bars the range starts at 0 and is 10.5 long.
    EXPECT_EQ(barRange(11), (AxisRange{0, 10.5}));
    // A one-day span gives a range half a day before time 0, lasting the span plus one day.
    EXPECT_EQ(timeLineRange(86400), (AxisRange{-43200, 172800}));
}

} // namespace
} // namespace tessivar::test

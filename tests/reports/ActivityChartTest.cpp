// The chart as built and changed: first showing, the pop-over's close, value scale, zoom.
#include "reports/ActivityChart.h"
#include "reports/ActivityReportChoices.h"
#include "reports/QtPrinters.h"

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

using AxisRange = ActivityChartGeometry::AxisRange;

// Builds a table with taxon rows Mdau and Ppip, the four count rows, and three columns C1 to C3.
// Each inner list is one table row across the columns, so Sum s gets 65, 60 and 3, the same as
// Mdau and Ppip stacked (5 + 60 = 65 in C1).
ActivityReportTable threeColumns()
{
    ActivityReportTable t = ActivityReportTable::withTaxonRows(
        {QStringLiteral("Mdau"), QStringLiteral("Ppip")});
    const QList<QList<double>> rows = {
        {5, 50, 1}, {60, 10, 2}, {1, 1, 1}, {0, 0, 0}, {3, 2, 1}, {65, 60, 3}};
    for (int c = 0; c < 3; ++c) {
        const QString id = QStringLiteral("C%1").arg(c + 1);
        t.columns.append({id, id});
        for (int r = 0; r < rows.size(); ++r)
            t.tableData[r + 1].values.insert(id, rows[r][c]);
    }
    return t;
}

// Label-width callback that makes every label 10 pixels wide; at the 600 pixel width passed to
// setupGraph, the three labels stay level rather than turned.
const auto tenPixels = [](const QString &) { return 10.0; };

TEST(ActivityChartTest, FirstChartShowsSumWithNothingTicked)
{
    ActivityReportTable t = threeColumns();
    // Every row is hidden here, unlike in the other tests. The first showing still plots the Sum
    // row but, with its display flag off, gives the value axis no title.
    for (auto &row : t.tableRows)
        row.display = false;
    ActivityChart chart;
    chart.setupGraph(t, {}, 600, tenPixels);
    EXPECT_EQ(chart.plots(), QStringList{QStringLiteral("Sum s")});
    // The Sum row peaks at 65 in C1. The axis top goes up to 70, and the major interval is a tenth
    // of that, 7.
    EXPECT_EQ(chart.yRange(), (AxisRange{0, 70}));
    EXPECT_DOUBLE_EQ(chart.yMajorInterval(), 7);
    EXPECT_EQ(chart.xRange(), (AxisRange{0, 4}));  // after the labels
    EXPECT_EQ(chart.labels().labels.size(), 3);
    EXPECT_FALSE(chart.labels().turned);
    EXPECT_EQ(chart.yTitle(), std::nullopt);

    // Closing the pop-over with nothing ticked shows no series; the scale stays.
    chart.rebuildPlots(t, {}, {});
    chart.applyValueScale(t, {}, {}, QStringLiteral("Seconds"));
    EXPECT_TRUE(chart.plots().isEmpty());
    EXPECT_EQ(chart.yRange(), (AxisRange{0, 70}));
}

TEST(ActivityChartTest, PopoverCloseBuildsTheDisplayedSeries)
{
    const ActivityReportTable t = threeColumns();
    ActivityChart chart;
    chart.setupGraph(t, {}, 600, tenPixels);
    ActivityChartOptions options;
    // Mdau and Ppip side by side: the highest single value is Ppip's 60 in C1, so the range stops
    // at 60. Each of the two bars takes half of the 0.8 that one stacked bar gets.
    chart.applyValueScale(t, {0, 1}, options, QStringLiteral("Seconds"));
    chart.rebuildPlots(t, {0, 1}, options);
    EXPECT_EQ(chart.plots(), (QStringList{QStringLiteral("Mdau"), QStringLiteral("Ppip")}));
    EXPECT_DOUBLE_EQ(chart.bars().width, 0.4);
    EXPECT_EQ(chart.yRange(), (AxisRange{0, 60}));

    // barBaseVary stacks the series, so C1 reaches 5 + 60 = 65 and the range goes up to 70, as it
    // does for the Sum row. The single stacked bar takes the full 0.8 width.
    options.barBaseVary = true;
    options.manualYTitel = true;
    options.yAxisTitel = QStringLiteral("Seconds");
    chart.applyValueScale(t, {0, 1}, options, QStringLiteral("Seconds"));
    chart.rebuildPlots(t, {0, 1}, options);
    EXPECT_EQ(chart.yRange(), (AxisRange{0, 70}));
    EXPECT_DOUBLE_EQ(chart.bars().width, 0.8);
    EXPECT_EQ(chart.yTitle(), QStringLiteral("Seconds"));

    // A manual maximum replaces the computed top: the text 250 sets the range and a tenth of it,
    // 25, the major interval, though row 4 peaks at only 3.
    options.autoMaximum = false;
    options.yAxisMaximum = QStringLiteral("250");
    chart.applyValueScale(t, {4}, options, QStringLiteral("Seconds"));
    EXPECT_EQ(chart.yRange(), (AxisRange{0, 250}));
    EXPECT_DOUBLE_EQ(chart.yMajorInterval(), 25);
}

TEST(ActivityChartTest, ValueAxisIsTitledByTheMeasureOrTheCountRowShown)
{
    const ActivityReportTable t = threeColumns();  // Mdau, Ppip, then the four count rows
    // Each case picks the measure and averaging pop-up entries and the title measureTitle should
    // give; in these cases the averaging entry never changes that title.
    struct Case {
        const char *name;
        int measureEntry;
        int averagingEntry;
        QString title;
    };
    const std::vector<Case> cases{
        {"seconds", 0, 0, QStringLiteral("Seconds")},
        {"seconds per hour of night", 0, 1, QStringLiteral("Seconds")},
        {"sequences per hour of sample time", 1, 2, QStringLiteral("Sequences")},
        {"five second classes", 3, 1, QStringLiteral("5 second classes")},
        {"minutes per hour of night", 4, 1, QStringLiteral("Minutes with activity")},
        {"time-base classes", 6, 0, QStringLiteral("Time base 90 seconds")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityReportChoices choices = ActivityReportChoices::firstShowing(std::nullopt);
        // A time base of 90 seconds, so the time-base title reads 90 rather than the default 60.
        choices.takeTimeBase(90);
        choices.changeMeasure(c.measureEntry, c.averagingEntry);
        EXPECT_EQ(choices.measureTitle(), c.title);

        ActivityChart chart;
        chart.setupGraph(t, {}, 600, tenPixels);  // "Sum s" ticked, as a new report has it
        // With the rows' display flags left as built, the new chart titles the axis with the Sum
        // row's label before any pop-over has closed.
        EXPECT_EQ(chart.yTitle(), ActivityReportTable::sumLabel());
        // Taxa, alone or together, and "# of Sessions": the measure.
        for (const QList<int> &rows : {QList<int>{1}, QList<int>{0, 1}, QList<int>{2}}) {
            chart.applyValueScale(t, rows, {}, choices.measureTitle());
            chart.rebuildPlots(t, rows, {});
            // The set's first row is streamed into the message so that a failure shows which set
            // it was.
            EXPECT_EQ(chart.yTitle(), c.title) << rows.first();
        }
        // One of the last three count rows: its own label.
        for (int row : {3, 4, 5}) {
            chart.applyValueScale(t, {row}, {}, choices.measureTitle());
            chart.rebuildPlots(t, {row}, {});
            EXPECT_EQ(chart.yTitle(), t.tableRows[row].taxonCol) << row;
        }
        // A manual title wins; nothing shown keeps the title.
        ActivityChartOptions manual;
        manual.manualYTitel = true;
        manual.yAxisTitel = QStringLiteral("Bat passes");
        // applyValueScale alone sets the manual title; no rebuildPlots call is needed for it.
        chart.applyValueScale(t, {1}, manual, choices.measureTitle());
        EXPECT_EQ(chart.yTitle(), QStringLiteral("Bat passes"));
        chart.applyValueScale(t, {}, {}, choices.measureTitle());
        EXPECT_EQ(chart.yTitle(), QStringLiteral("Bat passes"));
    }
}

TEST(ActivityChartTest, ZoomChangesOnlyTheHorizontalRange)
{
    const ActivityReportTable t = threeColumns();
    ActivityChart chart;
    chart.setupGraph(t, {}, 600, tenPixels);
    // Kept to show that no zoom or pan below moves the value axis.
    const AxisRange y = chart.yRange();
    // AxisRange reads as a start and a length here: selecting from 1.5 to 2.5 gives start 1.5 and
    // length 1.
    EXPECT_TRUE(chart.zoomIn(2.5, 1.5));
    EXPECT_EQ(chart.xRange(), (AxisRange{1.5, 1}));
    // A selection of no width is refused: zoomIn returns false and the range stays as it was.
    EXPECT_FALSE(chart.zoomIn(2, 2));
    EXPECT_EQ(chart.xRange(), (AxisRange{1.5, 1}));
    // Panning shifts the start by -0.5 and keeps the length.
    chart.pan(-0.5);
    EXPECT_EQ(chart.xRange(), (AxisRange{1, 1}));
    chart.zoomOut(4, {}, QTimeZone::utc());
    EXPECT_EQ(chart.xRange(), (AxisRange{0, 3.5}));
    EXPECT_EQ(chart.yRange(), y);
}

TEST(ActivityChartTest, TimeLineWithAndWithoutSessions)
{
    const ActivityReportTable t = threeColumns();
    ActivityChart chart;
    const QDateTime first(QDate(2024, 6, 1), QTime(12, 0), QTimeZone::utc());
    // Sessions at days 0, 3 and 4 from the first start place the columns at seconds since the
    // first, so the third sits at 4 × 86400.
    chart.setupTimelineGraph(t, {}, {first, first.addDays(3), first.addDays(4)},
                             QTimeZone::utc());
    EXPECT_TRUE(chart.isTimeLine());
    EXPECT_EQ(chart.location(2), 4 * 86400.0);
    EXPECT_EQ(chart.timeLine().bands.size(), 1);
    // The range runs from half a day (43200 s) before the first session to half a day after the
    // last: -0.5 to 4.5 days, a length of 5 days.
    EXPECT_EQ(chart.xRange(), (AxisRange{-43200, 5 * 86400.0}));
    chart.rebuildPlots(t, {0, 1, 5}, {});
    EXPECT_DOUBLE_EQ(chart.bars().width, 20000);
    chart.zoomIn(0, 86400);
    // Zooming out over two sessions a day apart keeps the same half-day margins: -0.5 to 1.5 days,
    // a length of 2 days.
    chart.zoomOut(4, {first, first.addDays(1)}, QTimeZone::utc());
    EXPECT_EQ(chart.xRange(), (AxisRange{-43200, 2 * 86400.0}));

    // No session selected: empty axes.
    ActivityChart empty;
    // With no sessions, no column has a location, and the axis spans one day starting from -43200.
    empty.setupTimelineGraph(t, {}, {}, QTimeZone::utc());
    EXPECT_EQ(empty.location(0), std::nullopt);
    EXPECT_EQ(empty.xRange(), (AxisRange{-43200, 86400}));
}

} // namespace
} // namespace tessivar::test

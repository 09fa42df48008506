/*
 * Tests the CorrelationChart model without drawing: initial axis ranges, bar and cumulative values
 * when leading classes are ignored, how series share a class's width, the threshold band, hiding
 * series, and axis titles. `outcome` builds an EnvironmentCorrelation::Outcome from named bin
 * counts, fills each total, and sets the first class and the class width. `withPeak` gives counts
 * that are zero except in one bin.
 */
#include "analyses/environment/CorrelationChart.h"

#include <gtest/gtest.h>

using namespace tessivar;
using EnvironmentCorrelation::BinCounts;
using EnvironmentCorrelation::Outcome;

namespace {

// BinCounts holds one slot per class plus a final slot for the total, which this helper fills as
// the sum of the class slots. `classes` holds the lower edge of class 0 and the class width.
Outcome outcome(const QList<std::pair<QString, BinCounts>> &series, qint64 minimum = 0,
                float width = 0.5f)
{
    Outcome o;
    for (const auto &[key, counts] : series) {
        o.keys.append(key);
        BinCounts c = counts;
        qint64 sum = 0;
        for (int i = 0; i < EnvironmentCorrelation::BinCount; ++i)
            sum += c[size_t(i)];
        c[EnvironmentCorrelation::BinCount] = sum;
        o.counts.push_back(c);
    }
    o.classes = {minimum, width};
    return o;
}

BinCounts withPeak(int bin, qint64 count)
{
    BinCounts c{};
    c[size_t(bin)] = count;
    return c;
}

} // namespace

// In bar style the y range ends at the next multiple of ten strictly above the highest count: 37
// gives 40, 40 gives 50 and 0 gives 10. In cumulative style it always spans 100 percent.
TEST(CorrelationChartTest, Ranges)
{
    EXPECT_DOUBLE_EQ(CorrelationChart::initialXRange(-10, 0.5).length, 20);
    EXPECT_DOUBLE_EQ(CorrelationChart::initialXRange(-10, 0.5).location, -10);
    EXPECT_DOUBLE_EQ(CorrelationChart::initialXRange(0, 1.0).length, 60);
    EXPECT_DOUBLE_EQ(CorrelationChart::initialXRange(-15, 1.25).length, 75);
    EXPECT_DOUBLE_EQ(CorrelationChart::yRangeFor(true, 37).length, 40);
    EXPECT_DOUBLE_EQ(CorrelationChart::yRangeFor(true, 40).length, 50);
    EXPECT_DOUBLE_EQ(CorrelationChart::yRangeFor(true, 0).length, 10);
    EXPECT_DOUBLE_EQ(CorrelationChart::yRangeFor(false, 37).length, 100);
}

// The highest count is 10, so the bar-style y range is 20. Ignored classes, the first three after
// setIgnoredClasses(3), have no bar value at all.
TEST(CorrelationChartTest, BarsAndCumulativeWithIgnoredClasses)
{
    BinCounts all{};
    all[0] = 2;
    all[1] = 3;
    all[2] = 5;
    all[3] = 10;
    all[59] = 10;
    CorrelationChart chart;
    chart.setBarStyle(true);
    chart.setResults(outcome({{"All", all}, {"Ppip", withPeak(3, 4)}, {"Nnoc", {}}}),
                     {Qt::blue, Qt::green}, Qt::red);
    EXPECT_DOUBLE_EQ(chart.maxCount(), 10);
    EXPECT_DOUBLE_EQ(chart.yRange().length, 20);
    EXPECT_EQ(chart.barValue("All", 0), 2.0);
    chart.setIgnoredClasses(3);
    EXPECT_EQ(chart.barValue("All", 2), std::nullopt);
    EXPECT_EQ(chart.barValue("All", 3), 10.0);

    chart.setBarStyle(false);
    chart.setIgnoredClasses(0);
    // A class's cumulative value is the share of all counted activity that lies in the classes
    // below it. Class 59 has 2 + 3 + 5 + 10 = 20 of the 30 below it.
    EXPECT_DOUBLE_EQ(chart.cumulativeValue("All", 0), 0);
    // Class 59 holds the classes below it only.
    EXPECT_DOUBLE_EQ(chart.cumulativeValue("All", 59), 20.0 / 30.0 * 100);
    chart.setIgnoredClasses(3);
    EXPECT_DOUBLE_EQ(chart.cumulativeValue("All", 3), 0);
    // With three classes ignored, they leave both the share and the total: class 4 has 10 (class
    // 3) of 30 - 10 = 20.
    EXPECT_DOUBLE_EQ(chart.cumulativeValue("All", 4), 10.0 / 20.0 * 100);
    // A series whose activity lies wholly in ignored classes draws 0, not NaN.
    chart.setResults(outcome({{"All", withPeak(1, 5)}}), {}, Qt::red);
    chart.setIgnoredClasses(3);
    EXPECT_DOUBLE_EQ(chart.cumulativeValue("All", 10), 0);
    // An unknown series key also gives 0.
    EXPECT_DOUBLE_EQ(chart.cumulativeValue("Nobody", 10), 0);
}

// With 0.5-wide classes starting at -4, the "All" bar spans the whole class at offset 0.25. The
// four other series split it into 0.125 each, and series k sits at (k - 0.5) * 0.125. classX(2) =
// -4 + 2 * 0.5 = -3.
TEST(CorrelationChartTest, SeriesGeometryFollowsBinWidth)
{
    CorrelationChart chart;
    // The colours go to the series after "All", and the invalid QColor() on series 2 draws black.
    chart.setResults(outcome({{"All", {}}, {"A", {}}, {"B", {}}, {"C", {}}, {"D", {}}}, -4),
                     {Qt::blue, QColor(), Qt::green, Qt::gray}, Qt::red);
    auto series = chart.series();
    ASSERT_EQ(series.size(), 5);
    EXPECT_DOUBLE_EQ(series[0].barWidth, 0.5);
    EXPECT_DOUBLE_EQ(series[0].barOffset, 0.25);
    EXPECT_DOUBLE_EQ(series[1].barWidth, 0.125);
    EXPECT_DOUBLE_EQ(series[3].barOffset, 2.5 * 0.125);
    EXPECT_EQ(series[2].color, QColor(Qt::black));  // no colour: black
    EXPECT_DOUBLE_EQ(chart.classX(2), -3);
    // Doubling the width to 1 doubles every bar width and offset, and classX(2) becomes -4 + 2 =
    // -2.
    chart.setBinWidth(1.0);
    series = chart.series();
    EXPECT_DOUBLE_EQ(series[0].barWidth, 1.0);
    EXPECT_DOUBLE_EQ(series[4].barOffset, 3.5 * 0.25);
    EXPECT_DOUBLE_EQ(chart.classX(2), -2);
    // Only "All": its bar spans the class.
    chart.setResults(outcome({{"All", {}}}), {}, Qt::red);
    EXPECT_DOUBLE_EQ(chart.series()[0].barWidth, 0.5);
}

// The band of the cumulative view: a second press replaces it, a style switch keeps it,
// new results drop it; in bar style a press does nothing.
TEST(CorrelationChartTest, ThresholdBandRules)
{
    CorrelationChart chart;
    chart.setResults(outcome({{"All", withPeak(4, 3)}}, -2), {}, Qt::red);
    // In cumulative style a press makes a band from the first class, at -2, to the pressed x, so
    // pressing at 3 gives a band 5 long.
    EXPECT_TRUE(chart.press(3.0));
    ASSERT_TRUE(chart.band());
    EXPECT_DOUBLE_EQ(chart.band()->location, -2);
    EXPECT_DOUBLE_EQ(chart.band()->length, 5);
    EXPECT_TRUE(chart.press(1.0));
    EXPECT_DOUBLE_EQ(chart.band()->length, 3);
    // In bar style a press is refused, but switching back shows the earlier band again.
    chart.toggleStyle();
    EXPECT_FALSE(chart.press(8.0));
    chart.toggleStyle();
    ASSERT_TRUE(chart.band());
    EXPECT_DOUBLE_EQ(chart.band()->length, 3);
    chart.setResults(outcome({{"All", withPeak(4, 3)}}, -2), {}, Qt::red);
    EXPECT_FALSE(chart.band());
}

// Hiding a series removes it from the legend, and showing it again appends it at the end without a
// duplicate. New results restore the original order and show every series, including the hidden
// "B".
TEST(CorrelationChartTest, HidingSeriesAndLegend)
{
    CorrelationChart chart;
    chart.setResults(outcome({{"All", {}}, {"A", {}}, {"B", {}}}), {Qt::blue, Qt::green},
                     Qt::red);
    chart.setSeriesHidden("All", true);
    EXPECT_EQ(chart.legendKeys(), (QStringList{"A", "B"}));
    EXPECT_TRUE(chart.series()[0].hidden);
    chart.setSeriesHidden("All", false);
    EXPECT_EQ(chart.legendKeys(), (QStringList{"A", "B", "All"}));
    chart.setSeriesHidden("All", false);
    EXPECT_EQ(chart.legendKeys().size(), 3);
    chart.setSeriesHidden("B", true);
    chart.setResults(outcome({{"All", {}}, {"A", {}}, {"B", {}}}), {Qt::blue, Qt::green},
                     Qt::red);
    EXPECT_EQ(chart.legendKeys(), (QStringList{"All", "A", "B"}));
}

TEST(CorrelationChartTest, SettingsAndTitles)
{
    CorrelationChart chart;
    // The default y title depends on the style and on the basis.
    chart.setBasis(EnvironmentCorrelation::Basis::Recordings);
    chart.setResults(outcome({{"All", withPeak(1, 5)}}, -4), {}, Qt::red);
    EXPECT_EQ(chart.yTitle(), QStringLiteral("cum. bat activity (%)"));
    chart.toggleStyle();
    EXPECT_EQ(chart.yTitle(), QStringLiteral("number of sequences"));
    // Setting the maximum keeps the x range starting at the first class, -4, so a maximum of 16
    // gives a length of 20.
    chart.setXMaximum(16);
    EXPECT_DOUBLE_EQ(chart.xRange().location, -4);
    EXPECT_DOUBLE_EQ(chart.xRange().length, 20);
    chart.setYMaximum(25);
    EXPECT_DOUBLE_EQ(chart.yRange().end(), 25);
    // A title set by hand survives style switches, unlike the defaults.
    chart.setYTitle(QStringLiteral("mine"));
    chart.toggleStyle();
    EXPECT_EQ(chart.yTitle(), QStringLiteral("mine"));
    EXPECT_EQ(CorrelationChart::defaultYTitle(true, EnvironmentCorrelation::Basis::Intervals),
              QStringLiteral("10 minute intervals with activity"));
}

/*
 * Checks NocturnalChartGeometry, which takes a view size, chart settings, a series list and a
 * selected name. From these it lays out the bin count and start, the gaps, the hour and value
 * labels, and the bars for All and for the visible series. It also places the outline of the
 * selected series and the night and sample shadings. The static yAxisMaximum is checked
 * separately.
 */
#include "graphs/NocturnalChartGeometry.h"

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// A view whose plot is 720 x 500 points.
const QSizeF View(720 + 70, 500 + 60);

// Series start visible, since the bar cases need them drawn.
SpeciesElement series(const QString &name, QColor colour = Qt::black)
{
    SpeciesElement s;
    s.name = name;
    s.displayColor = colour;
    s.isHidden = false;
    return s;
}

TEST(NocturnalChartGeometry, BinsGapsAndLabelsOfTheThreeTimeBases)
{
    struct Case {
        const char *name;
        NocturnalChartSettings settings;
        int n, s;
        double gap;
        QString firstLabel, lastLabel;
    };
    NocturnalChartSettings clock;
    NocturnalChartSettings oneHour;
    oneHour.numberOfHours = 1;
    NocturnalChartSettings sunset;
    sunset.sunsetBased = true;
    sunset.startHour = 14;
    sunset.numberOfHours = 13;
    NocturnalChartSettings percentage;
    percentage.percentageBased = true;
    percentage.startHour = -1;
    NocturnalChartSettings late;  // from 06:00 of the next day for 12 hours: past the end
    late.startHour = 30;
    // Defaults are 18:00 for 12 hours: 720 one-minute bins from bin 360 on 720 points, gap 0.75;
    // one hour is 60 bins of 12 points, gap 2. Sunset start 14 for 13 hours begins at bin 120,
    // labelled -1:00; start 30 begins at bin 1080.
    const std::vector<Case> cases = {
        {"clock from 18 for 12 hours", clock, 720, 360, 0.75, "18:00", "06:00"},
        {"clock for one hour", oneHour, 60, 360, 2.0, "18:00", "19:00"},
        {"an hour before sunset", sunset, 780, 120, 0.75, "-1:00", "12:00"},
        {"share of the night", percentage, 12, 0, 2.0, "  -10%", "  110%"},
        {"a range past the last bin keeps its start", late, 720, 1080, 0.75, "06:00", "18:00"},
    };
    for (const Case &c : cases) {
        const NocturnalChartGeometry g(View, c.settings, {}, {});
        EXPECT_EQ(g.binCount(), c.n) << c.name;
        EXPECT_EQ(g.startBin(), c.s) << c.name;
        EXPECT_DOUBLE_EQ(g.gap(), c.gap) << c.name;
        EXPECT_EQ(g.hourLabels().first().text, c.firstLabel) << c.name;
        EXPECT_EQ(g.hourLabels().last().text, c.lastLabel) << c.name;
    }
    const NocturnalChartGeometry shares(View, percentage, {series(QStringLiteral("All"))}, {});
    EXPECT_EQ(shares.allBars().size(), 12);
    // The share base draws no night shading.
    EXPECT_TRUE(shares.nightRect().isNull());
    // Past the last bin the bars stay empty.
    SpeciesElement all = series(QStringLiteral("All"));
    std::fill(all.countsArray.begin(), all.countsArray.end(), 1);
    // By 60 minutes from 06:00, group 4 covers 10:00, bins 1320 to 1379; group 5 would start at
    // 1380, past the last bin, so it stays empty though every bin holds 1.
    late.binWidth = 60;
    const NocturnalChartGeometry pastEnd(View, late, {all}, {});
    ASSERT_EQ(pastEnd.allBars().size(), 12);
    EXPECT_GT(pastEnd.allBars()[4].rect.height(), 0) << "10:00, bins 1320 to 1379";
    EXPECT_EQ(pastEnd.allBars()[5].rect.height(), 0) << "11:00, past the last bin";
}

TEST(NocturnalChartGeometry, YMaxima)
{
    struct Case {
        double x;
        bool user;
        const char *userText;
        double expected;
    };
    // The automatic maximum is the next multiple of 5 strictly above x: 12 and 14.2 give 15, 15
    // gives 20, 0 gives 5; a user value of 0 or one that is no number falls back to 5 for x = 3.
    for (const Case &c : {Case{0, false, "", 5}, {12, false, "", 15}, {15, false, "", 20},
                          {14.2, false, "", 15}, {3, true, "25", 25}, {3, true, "0", 5},
                          {3, true, "abc", 5}})
        EXPECT_DOUBLE_EQ(NocturnalChartGeometry::yAxisMaximum(c.x, c.user,
                                                              QString::fromLatin1(c.userText)),
                         c.expected)
            << c.x << " " << c.userText;

    NocturnalChartSettings s;
    s.binWidth = 1;
    SpeciesElement all = series(QStringLiteral("All"));
    all.countsArray[100] = 12;  // outside the shown range: still the maximum
    all.findMaxValues();
    EXPECT_DOUBLE_EQ(NocturnalChartGeometry(View, s, {all}, {}).maxYValue(), 15);
    s.selectedValues = 2;
    s.binWidth = 10;
    EXPECT_DOUBLE_EQ(NocturnalChartGeometry(View, s, {all}, {}).maxYValue(), 15);
    // Minutes over three sessions: up to three per bin, so a group may hold 30.
    for (int i = 360; i < 370; ++i)
        all.minutesArray[std::size_t(i)] = 3;
    // Bins 360 to 369 form one 10-minute group summing to 30 minutes, and 35 is the next multiple
    // of 5 above it.
    EXPECT_DOUBLE_EQ(NocturnalChartGeometry(View, s, {all}, {}).maxYValue(), 35);
    s.hasUserYMax = true;
    s.userYMax = QStringLiteral("25");
    const NocturnalChartGeometry user(View, s, {all}, {});
    QStringList labels;
    for (const auto &label : user.valueLabels())
        labels << label.text;
    // With a user maximum of 25 the value labels run from 0 in steps of 5.
    EXPECT_EQ(labels, (QStringList{"0", "5", "10", "15", "20", "25"}));
}

TEST(NocturnalChartGeometry, BarsSideBySideStackedHiddenAndExcluded)
{
    NocturnalChartSettings s;
    s.numberOfHours = 1;  // 60 bins of 12 points
    s.binWidth = 10;
    s.visibleSpecies = 2;
    s.hasUserYMax = true;
    s.userYMax = QStringLiteral("10");  // 50 points per unit
    SpeciesElement all = series(QStringLiteral("All"));
    SpeciesElement a = series(QStringLiteral("Enil"), Qt::red);
    SpeciesElement b = series(QStringLiteral("Mdau"), Qt::blue);
    SpeciesElement hidden = series(QStringLiteral("Nnoc"));
    hidden.isHidden = true;
    a.countsArray[360] = 2;
    b.countsArray[361] = 3;
    hidden.countsArray[362] = 4;
    all.countsArray[360] = 2;
    all.countsArray[361] = 3;
    all.countsArray[362] = 4;
    const QList<SpeciesElement> table{all, a, b, hidden};

    const NocturnalChartGeometry side(View, s, table, QStringLiteral("Mdau"));
    ASSERT_EQ(side.allBars().size(), 6);
    // Group 360–369 holds 2 + 3 + 4 = 9 in All, the hidden series included, so at 50 points a unit
    // the bar is 450 high; bars sit 2 points inside each 120-point group, 118 wide, from x = 2.5.
    EXPECT_EQ(side.allBars()[0].rect, QRectF(2.5, 0, 118, 9 * 50));
    ASSERT_EQ(side.seriesBars().size(), 12) << "two visible series, six groups each";
    // Side by side the two visible series split 118 into bars of 59: Enil at 2.5 with 2 × 50 =
    // 100, and Mdau at 61.5 with 150; one series' six groups come before the next series.
    EXPECT_EQ(side.seriesBars()[0].rect, QRectF(2.5, 0, 59, 100));
    EXPECT_EQ(side.seriesBars()[0].color, QColor(Qt::red));
    EXPECT_EQ(side.seriesBars()[6].rect, QRectF(61.5, 0, 59, 150));
    ASSERT_EQ(side.outline().size(), 6);
    // The outline of the selected Mdau spans the whole group width at its own height.
    EXPECT_EQ(side.outline()[0], QRectF(2.5, 0, 118, 150));

    s.stapledBars = true;
    const NocturnalChartGeometry stacked(View, s, table, QStringLiteral("Enil"));
    // Stacked, each bar takes the full width and Mdau starts at 100, on top of Enil.
    EXPECT_EQ(stacked.seriesBars()[0].rect, QRectF(2.5, 0, 118, 100));
    EXPECT_EQ(stacked.seriesBars()[6].rect, QRectF(2.5, 100, 118, 150));

    // Minutes of a series: the bins with a sequence.
    s.selectedValues = 2;
    const NocturnalChartGeometry minutes(View, s, table, QStringLiteral("Enil"));
    // Enil has one bin with a sequence in the group, so its minute bar is 1 × 50 points.
    EXPECT_DOUBLE_EQ(minutes.seriesBars()[0].rect.height(), 50);

    // An excluded series: no bar, and no outline when selected.
    QList<SpeciesElement> excluded = table;
    excluded[1].isExcluded = true;
    const NocturnalChartGeometry out(View, s, excluded, QStringLiteral("Enil"));
    EXPECT_TRUE(out.outline().isEmpty());
    // Only Mdau's six bars remain.
    EXPECT_EQ(out.seriesBars().size(), 6);
}

TEST(NocturnalChartGeometry, ShadingsAndTheSampleTimeOfOneEvening)
{
    NocturnalChartSettings s;  // 18:00 for 12 hours: 60 points an hour
    s.sunset = 21.5;
    s.sunrise = 5.25;
    s.sampleStart = 20;
    s.sampleEnd = 23;  // start and end the same evening
    const NocturnalChartGeometry g(View, s, {}, {});
    EXPECT_DOUBLE_EQ(g.hourWidth(), 60);
    // Night runs 21:30 to 05:15, 3.5 and 11.25 hours after 18:00 at 60 points an hour: x = 0.5 +
    // 210, width 675 − 210 = 465.
    EXPECT_EQ(g.nightRect(), QRectF(210.5, 0, 465, 500));
    EXPECT_EQ(g.sampleRect(), QRectF(120.5, 0, 180, 500)) << "20:00 to 23:00 only";
    // An end of 4, earlier than the start of 20, reaches into the morning: 2 to 10 hours after
    // 18:00, 480 points wide.
    s.sampleEnd = 4;
    EXPECT_EQ(NocturnalChartGeometry(View, s, {}, {}).sampleRect(),
              QRectF(120.5, 0, 480, 500));
    s.sunsetBased = true;
    // In the sunset base no sample shading is drawn.
    EXPECT_TRUE(NocturnalChartGeometry(View, s, {}, {}).sampleRect().isNull());
}

} // namespace
} // namespace tessivar::test

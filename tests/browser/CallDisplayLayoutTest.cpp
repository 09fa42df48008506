#include "browser/BrowserCallList.h"
#include "browser/CallDisplayLayout.h"

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

QVariantMap callDictionary(int number, double start, double size, bool withTrack = true)
{
    QVariantMap d{{QStringLiteral("Call"), number},
                  {QStringLiteral("Start"), start},
                  {QStringLiteral("Size"), size},
                  {QStringLiteral("SFreq"), 80.0},
                  {QStringLiteral("EFreq"), 40.0}};
    if (withTrack)
        for (int i = 1; i <= int(size * 10); ++i) {
            d.insert(QStringLiteral("Time%1").arg(i), i * 0.1);
            d.insert(QStringLiteral("Freq%1").arg(i), 80.0 - i);
        }
    return d;
}

std::vector<BrowserCall> threeCalls()
{
    return BrowserCallList::fromDictionaries(
        {callDictionary(1, 100.0, 2.0), callDictionary(2, 163.4, 3.0),
         callDictionary(3, 250.0, 4.0)});
}

CallDisplayLayout laidOut(double viewWidth, std::vector<BrowserCall> calls = threeCalls())
{
    CallDisplayLayout layout;
    layout.setViewSize(viewWidth, 300.0);
    layout.setCalls(std::move(calls));
    return layout;
}

} // namespace

TEST(CallDisplayLayout, CallsFollowEachOtherWithThirtyPixelGaps)
{
    const CallDisplayLayout layout = laidOut(100.0);
    ASSERT_EQ(layout.count(), 3);
    const double xs[] = {30.0, 80.0, 140.0};
    const double widths[] = {20.0, 30.0, 40.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(layout.items()[i].frame.x(), xs[i]) << i;
        EXPECT_DOUBLE_EQ(layout.items()[i].frame.width(), widths[i]) << i;
    }
    // 3 + 2 + 3 + 3 + 3 + 4 + 5 ms at 10 pixels per ms, unless the view is wider.
    EXPECT_DOUBLE_EQ(layout.width(), 230.0);
    EXPECT_DOUBLE_EQ(laidOut(900.0).width(), 900.0);
    EXPECT_DOUBLE_EQ(layout.pixelPerHz(), 2.0);
}

TEST(CallDisplayLayout, IntervalLabelsFromTheSecondCallOnAndSpeciesLabels)
{
    QVariantMap first = callDictionary(1, 100.0, 2.0);
    first.insert(QStringLiteral("DiscrSpecies"), QStringLiteral("Pipistrellus pipistrellus"));
    first.insert(QStringLiteral("DiscrProb"), 0.876);
    const CallDisplayLayout layout = laidOut(
        100.0, BrowserCallList::fromDictionaries(
                   {first, callDictionary(2, 163.4, 3.0), callDictionary(3, 250.0, 4.0)}));
    const auto &items = layout.items();
    EXPECT_FALSE(items[0].hasInterval);
    ASSERT_TRUE(items[1].hasInterval);
    EXPECT_EQ(items[1].intervalText, QStringLiteral("63"));
    EXPECT_EQ(items[2].intervalText, QStringLiteral("87"));
    EXPECT_DOUBLE_EQ(items[1].intervalLabel.x(), 30.0); // 5 ms before the call
    EXPECT_DOUBLE_EQ(items[1].intervalLabel.y(), 15.0);
    ASSERT_TRUE(items[0].hasSpecies);
    EXPECT_FALSE(items[1].hasSpecies);
    EXPECT_EQ(items[0].speciesText, QStringLiteral("Pipistrellus pipistrellus\n87 %"));
    EXPECT_EQ(items[0].speciesLabel, QRectF(15.0, 300.0 - 40.0, 50.0, 25.0));
}

TEST(CallDisplayLayout, ACallWithoutTrackHasItsStartAndEndPointsOnly)
{
    const BrowserCall bare = BrowserCallList::fromDictionary(callDictionary(1, 0, 2.5, false));
    ASSERT_EQ(bare.pointCount(), 2);
    EXPECT_EQ(bare.points, (std::vector<double>{0.0, 80.0, 2.5, 40.0}));
    // A track written short of ceil(Size x 10) ends at its last "Freq%d".
    QVariantMap shortTrack = callDictionary(1, 0, 0.4);
    shortTrack.insert(QStringLiteral("Size"), 0.75);
    const BrowserCall call = BrowserCallList::fromDictionary(shortTrack);
    EXPECT_EQ(call.pointCount(), 5); // start, Time1..3, end
    EXPECT_DOUBLE_EQ(call.points.back() - 40.0, 0.0);
    EXPECT_DOUBLE_EQ(call.points[call.points.size() - 2], 0.75);
    // Points land in the view: time right of the column's left edge, frequency upwards.
    const CallDisplayLayout layout = laidOut(100.0);
    const auto [x, y] = layout.point(0, 0);
    EXPECT_DOUBLE_EQ(x, 30.0);
    EXPECT_DOUBLE_EQ(y, 300.0 - 2.0 * 80.0);
}

TEST(CallDisplayLayout, ZoomMovesEveryCallAsAFreshLayoutWouldPlaceIt)
{
    CallDisplayLayout zoomed = laidOut(100.0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(zoomed.zoomIn());
    EXPECT_DOUBLE_EQ(zoomed.pixelPerMS(), 80.0);
    CallDisplayLayout reference = laidOut(100.0);
    while (reference.pixelPerMS() < 80.0)
        reference.zoomIn();
    reference.setCalls(threeCalls()); // laid out afresh at 80
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(zoomed.items()[i].frame, reference.items()[i].frame) << i;
    // The interval labels span from the end of one call to the end of the next.
    EXPECT_DOUBLE_EQ(zoomed.items()[1].intervalLabel.x(), zoomed.items()[0].frame.right());
    EXPECT_DOUBLE_EQ(zoomed.items()[1].intervalLabel.width(),
                     zoomed.items()[1].frame.right() - zoomed.items()[0].frame.center().x());

    CallDisplayLayout out = laidOut(100.0);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(out.zoomOut());
    EXPECT_DOUBLE_EQ(out.pixelPerMS(), 0.625);
    reference = laidOut(100.0);
    for (int i = 0; i < 4; ++i)
        reference.zoomOut();
    reference.setCalls(threeCalls());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out.items()[i].frame, reference.items()[i].frame) << i;
}

TEST(CallDisplayLayout, ZoomStopsBeforeTheScaleDegenerates)
{
    CallDisplayLayout layout = laidOut(100.0);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(layout.zoomOut()) << i;
    const auto before = layout.items()[2].frame;
    EXPECT_FALSE(layout.zoomOut());
    EXPECT_DOUBLE_EQ(layout.pixelPerMS(), 10.0 / 1024.0);
    EXPECT_EQ(layout.items()[2].frame, before);

    // A long call list grows towards 2^30 pixels and no further.
    std::vector<BrowserCall> calls(1, BrowserCallList::fromDictionary(
                                          callDictionary(1, 0.0, 1000.0, false)));
    CallDisplayLayout wide = laidOut(100.0, calls);
    int zooms = 0;
    while (wide.zoomIn())
        ++zooms;
    EXPECT_EQ(zooms, 16); // 10 x 2^16 px/ms x 1000 ms < 2^30 < 10 x 2^17 x 1000
    EXPECT_LE(wide.width(), 1073741824.0);

    CallDisplayLayout empty = laidOut(100.0, {});
    EXPECT_TRUE(empty.zoomIn());
    EXPECT_DOUBLE_EQ(empty.pixelPerMS(), 20.0);
    EXPECT_DOUBLE_EQ(empty.width(), 100.0);
}

TEST(CallDisplayLayout, SelectionWrapsAroundBothWays)
{
    CallDisplayLayout layout = laidOut(100.0);
    EXPECT_EQ(layout.selectedIndex(), 0);
    layout.selectPreviousCall();
    EXPECT_EQ(layout.selectedIndex(), 2);
    layout.selectNextCall();
    EXPECT_EQ(layout.selectedIndex(), 0);
    layout.selectCallAt(7);
    EXPECT_EQ(layout.selectedIndex(), 0);
    layout.selectCallAt(2);
    EXPECT_EQ(layout.selectionFrame(), layout.items()[2].frame);

    CallDisplayLayout empty = laidOut(100.0, {});
    empty.selectNextCall();
    EXPECT_EQ(empty.selectedIndex(), 0);
    EXPECT_FALSE(empty.hasSelection());
    EXPECT_TRUE(empty.selectionFrame().isEmpty());
}

TEST(CallDisplayLayout, OnlyTheCallsInViewAreFound)
{
    const CallDisplayLayout layout = laidOut(100.0);
    EXPECT_EQ(layout.itemsInRange(0.0, 29.0), std::make_pair(0, 0));
    EXPECT_EQ(layout.itemsInRange(0.0, 31.0), std::make_pair(0, 1));
    EXPECT_EQ(layout.itemsInRange(55.0, 100.0), std::make_pair(1, 2));
    EXPECT_EQ(layout.itemsInRange(120.0, 1000.0), std::make_pair(2, 3));
    EXPECT_EQ(layout.itemsInRange(181.0, 1000.0), std::make_pair(3, 3));
}

/*
 * Checks that the sonagram previewer answers only the newest of several pending requests, serves a
 * repeated request from its cache yet still answers it later through the event loop, and never
 * answers a request cancelled before its result came back.
 */
#include "browser/SonagramPreviewer.h"
#include "support/SignalGenerator.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// Writes a 200 ms generated call train at the given kHz as raw samples under the temporary home
// and returns the path; a failed write is only an expectation, so the test goes on with the path.
QString writeRecording(const test::TempHome &home, const QString &name, double kHz)
{
    test::SignalPlan plan;
    plan.durationMs = 200.0;
    plan.calls = test::callTrain(10, 5.0, 20.0, {0.0, 6.0, kHz, kHz, 0.6});
    const QString path = home.file(name);
    EXPECT_TRUE(test::writeRaw(path, test::toRawSamples(test::generateSignal(plan))));
    return path;
}

} // namespace

TEST(SonagramPreviewer, OnlyTheLatestRequestIsAnswered)
{
    test::TempHome home;
    SonagramPreviewer previewer;
    std::vector<std::uint64_t> answered;
    std::vector<QImage> images;
    // The slot lives in the previewer's context, so answers arrive through the event loop and are
    // logged in order as generation and image pairs.
    QObject::connect(&previewer, &SonagramPreviewer::previewReady, &previewer,
                     [&](std::uint64_t generation, const SonagramPreviewer::Preview &p) {
                         answered.push_back(generation);
                         images.push_back(p.image);
                     });
    SonagramPreviewer::Parameters p;
    p.previewLength = 1;
    p.viewWidth = 300.0;
    p.recordingKey = QStringLiteral("a");
    p.soundPath = writeRecording(home, QStringLiteral("a.raw"), 30.0);
    previewer.request(p);
    p.recordingKey = QStringLiteral("b");
    p.soundPath = writeRecording(home, QStringLiteral("b.raw"), 90.0);
    // Each request returns its generation number; the second request supersedes the first, so only
    // this number may be answered.
    const std::uint64_t last = previewer.request(p);
    ASSERT_TRUE(test::waitUntil([&] { return !answered.empty(); }));
    // Draining the worker and then the posted events means any stray answer to the first request
    // would already be in answered before the check.
    previewer.waitForDone();
    QCoreApplication::processEvents();
    ASSERT_EQ(answered, std::vector<std::uint64_t>{last});
    ASSERT_FALSE(images[0].isNull());

    // The same recording and parameters again come from the cache, still after the call.
    const std::uint64_t again = previewer.request(p);
    // A cache hit is still not answered inside request itself, so the count stays at 1 until
    // events run.
    EXPECT_EQ(answered.size(), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return answered.size() == 2; }));
    EXPECT_EQ(answered[1], again);
    // Equal pixel pointers show the cached image shares the first one's data rather than being
    // computed again.
    EXPECT_EQ(images[1].constBits(), images[0].constBits());

    // A cancelled request is never answered.
    previewer.request(p);
    // Cancelling straight after the request, then flushing events on both sides of waitForDone,
    // gives a late answer every chance to be counted.
    previewer.cancel();
    QCoreApplication::processEvents();
    previewer.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(answered.size(), 2u);
}

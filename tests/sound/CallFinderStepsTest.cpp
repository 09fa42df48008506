/*
 * Checks each step of the call finder on hand-built sample vectors: DC offset removal, the
 * hysteresis level, the judgement of one 250-sample window, the shortest file that gets scanned,
 * errors for unreadable files, and where a scan starts and ends. Helpers build alternating square
 * waves, windows with chosen upward crossings, and generated tones at 500 kHz. Most tests are
 * table-driven, with each case run under SCOPED_TRACE. Every case copies the startup settings and
 * overrides only the fields it exercises.
 */
#include "sound/CallWindow.h"
#include "sound/EVFindCalls.h"
#include "support/SignalGenerator.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tessivar;
using test::GeneratedCall;
using test::SignalPlan;

namespace {

// Startup settings shared by every test; a case copies them before changing any field.
const CallFinderSettings kStartup = CallFinderSettings::startupDefaults();

// getIntOffset returns the offset and also subtracts it from the vector in place, clamping each
// result to the qint16 range. In the first case the mean is 100, so -32700 - 100 = -32800 is
// clamped to -32768, and 32767 - 100 = 32667.
TEST(CallFinderSteps, DcOffsetIsTruncatedMeanAndSaturates)
{
    struct Case {
        const char *name;
        qint16 head;  // fills the first 500000 samples, the span of the mean
        std::vector<qint16> tail;
        qint64 offset;
        std::vector<qint16> tailAfter;
    };
    const Case cases[] = {
        // A loud negative sample stays loud and negative (it used to wrap to +32736).
        {"negative limit", 100, {-32700, 0, 32767}, 100, {-32768, -100, 32667}},
        {"positive limit", -100, {32700, -32768}, -100, {32767, -32668}},
        {"no offset", 0, {-32768, 32767}, 0, {-32768, 32767}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 500000 equal head samples make the mean exactly `head`, while the tail lies past the
        // averaged span. The tail still gets shifted.
        std::vector<qint16> samples(500000, c.head);
        samples.insert(samples.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(EVFindCalls::getIntOffset(samples), c.offset);
        EXPECT_EQ(samples.front(), qint16(c.head - c.offset));
        EXPECT_EQ(std::vector<qint16>(samples.begin() + 500000, samples.end()), c.tailAfter);
    }

    // The mean is truncated toward zero, in both directions.
    std::vector<qint16> up{3, 4};
    // For {3, 4} the mean is 3.5, which truncates to 3. For {-3, -4} it is -3.5, which truncates
    // to -3. An empty vector gives 0 and stays empty.
    EXPECT_EQ(EVFindCalls::getIntOffset(up), 3);
    EXPECT_EQ(up, (std::vector<qint16>{0, 1}));
    std::vector<qint16> down{-3, -4};
    EXPECT_EQ(EVFindCalls::getIntOffset(down), -3);
    EXPECT_EQ(down, (std::vector<qint16>{0, -1}));
    std::vector<qint16> empty;
    EXPECT_EQ(EVFindCalls::getIntOffset(empty), 0);
}

// Samples alternating between +peak and -peak.
std::vector<qint16> square(size_t n, qint16 peak)
{
    // Even indices get -peak and odd indices get +peak, so every pair has the same magnitude.
    std::vector<qint16> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = (i % 2) ? peak : qint16(-peak);
    return s;
}

// With 500 kHz samples, 275000 samples is 550 ms and 300000 is 600 ms. The 550 ms cases and the
// useHyst-off case fall back to ampThres: 0.3 % of full scale truncates to 98 and 4 % to 1310. In
// the hysteresis cases the expected level is the quietest peak times hystThres / 50. For example,
// 1000 at 60 % gives 1200.
TEST(CallFinderSteps, HysteresisLevel)
{
    struct Case {
        const char *name;
        size_t samples;
        qint16 peak;
        double hystThres;  // percent
        double ampThres;   // percent
        bool useHyst;
        qint64 expected;
    };
    const Case cases[] = {
        {"550 ms uses ampThres 0.3 %", 275000, 0, 60, 0.3, true, 98},
        {"550 ms uses ampThres 4 %", 275000, 5000, 60, 4.0, true, 1310},
        {"useHyst off uses ampThres", 600000, 1000, 60, 0.3, false, 98},
        {"ampThres 0 becomes 10", 1000, 0, 60, 0.0, true, 10},
        {"silent, hystThres 0.5: 32769 becomes 10", 300000, 0, 50, 0.3, true, 10},
        {"silent, hystThres 0.6: above every sample", 300000, 0, 60, 0.3, true, 39322},
        {"quietest block peak 1000, 0.6", 300000, 1000, 60, 0.3, true, 1200},
        {"peak 1000, 0.5", 300000, 1000, 50, 0.3, true, 1000},
        {"peak -32768 counts as 32768", 300000, -32768, 50, 0.3, true, 32768},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallFinderSettings settings = kStartup;
        settings.hystThres = c.hystThres;
        settings.ampThres = c.ampThres;
        settings.useHyst = c.useHyst;
        std::vector<qint16> samples = square(c.samples, c.peak);
        // -(-32768) has no qint16 value, so this case fills every sample with -32768 instead of
        // alternating.
        if (c.peak == -32768)
            std::fill(samples.begin(), samples.end(), qint16(-32768));
        EXPECT_EQ(EVFindCalls(settings).getHysterese(samples), c.expected);
    }

    // The level follows the quietest of the ten blocks.
    std::vector<qint16> samples = square(600000, 3000);
    // With step = 57500, block 4 starts at 12500 + 4 × 57500 = 242500. Its 1000 samples at ±400
    // make it the quietest block, and 400 × 60 / 50 gives 480.
    const size_t step = (600000 - 25000) / 10;
    for (size_t i = 12500 + 4 * step; i < 12500 + 4 * step + 1000; ++i)
        samples[i] = samples[i] > 0 ? 400 : -400;
    CallFinderSettings settings = kStartup;
    EXPECT_EQ(EVFindCalls(settings).getHysterese(samples), 480);
}

// A window of 251 samples well below the trigger level with one sample above it at each
// of the given positions, so that each position is an upward crossing.
std::vector<qint16> windowWithCrossings(const std::vector<qint64> &positions)
{
    // The -2000 baseline and the +2000 spikes lie on either side of the 1448 trigger level, so
    // each spike is exactly one upward crossing.
    std::vector<qint16> s(251, -2000);
    for (qint64 p : positions)
        s[size_t(p)] = 2000;
    return s;
}

// Turns intervals into absolute positions. For example, first 5 with seven 30s gives 5, 35, …,
// 215.
std::vector<qint64> positionsFromIntervals(qint64 first, const std::vector<qint64> &intervals)
{
    std::vector<qint64> p{first};
    for (qint64 d : intervals)
        p.push_back(p.back() + d);
    return p;
}

// The cases show the rules: at least eight crossings are needed, eight crossings spread over 210
// samples count as a call while 140 samples do not, and interval jitter up to 2.0 still counts as
// regular. The final interval is excluded from the jitter check.
TEST(CallFinderSteps, WindowJudgement)
{
    struct Case {
        const char *name;
        std::vector<qint64> intervals;
        WindowKind expected;
    };
    const Case cases[] = {
        {"seven crossings: six intervals are never judged", {30, 30, 30, 30, 30, 30},
         WindowKind::Quiet},
        {"eight regular crossings over 210 samples", {30, 30, 30, 30, 30, 30, 30},
         WindowKind::Call},
        {"regular but spread over 140 samples", {20, 20, 20, 20, 20, 20, 20},
         WindowKind::Neither},
        {"irregular and narrow", {10, 40, 10, 40, 10, 40, 10}, WindowKind::Quiet},
        {"irregular but wide", {20, 50, 20, 50, 20, 50, 20}, WindowKind::Neither},
        {"the last interval takes no part in the jitter", {25, 25, 25, 25, 25, 25, 75},
         WindowKind::Call},
        {"jitter exactly 2 still counts as regular", {30, 30, 30, 32, 30, 30, 30},
         WindowKind::Call},
        {"jitter above 2", {30, 30, 30, 33, 30, 30, 30}, WindowKind::Neither},
    };
    const qint16 level = EVFindCalls(kStartup).triggerLevel();
    EXPECT_EQ(level, 1448);
    // Scratch array handed to judgeWindow, with one slot for each sample of the 251-sample window.
    qint64 crossings[251];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = windowWithCrossings(positionsFromIntervals(5, c.intervals));
        EXPECT_EQ(judgeWindow(s.data(), 0, 250, level, 2.0f, qint64(200), crossings),
                  c.expected);
    }

    // A sample exactly at the level is not above it.
    auto s = windowWithCrossings(positionsFromIntervals(5, {30, 30, 30, 30, 30, 30, 30}));
    // Raising the first spike only to the level removes that crossing. Seven remain, so the window
    // is Quiet.
    s[5] = level;
    EXPECT_EQ(judgeWindow(s.data(), 0, 250, level, 2.0f, qint64(200), crossings),
              WindowKind::Quiet);
    // The right-hand neighbour at w + 250 is read: a crossing there counts.
    auto edge = windowWithCrossings(positionsFromIntervals(40, {30, 30, 30, 30, 30, 30, 30}));
    EXPECT_EQ(judgeWindow(edge.data(), 0, 250, level, 2.0f, qint64(200), crossings),
              WindowKind::Call);
}

// One constant-frequency call that fills the whole duration. At the default 500 kHz, 1 ms gives
// 500 samples.
std::vector<qint16> toneSamples(double ms, double khz, double amplitude, qint64 rate = 500000)
{
    SignalPlan plan;
    plan.sampleRate = rate;
    plan.durationMs = ms;
    plan.calls = {GeneratedCall{0.0, ms, khz, khz, amplitude}};
    return test::toRawSamples(test::generateSignal(plan));
}

// 252 samples (504 bytes) give one block at offset 0, while 251 or fewer give none. None of these
// lengths yields a measured call.
TEST(CallFinderSteps, ShortestScannedFileIs504Bytes)
{
    test::TempHome home;
    const EVFindCalls finder(kStartup);
    const std::vector<qint16> tone = toneSamples(1.0, 40.0, 0.5);
    struct Case {
        size_t samples;
        std::vector<qint64> blocks;
    };
    // Every case writes a prefix of the same tone to the same path, replacing the previous file.
    for (const Case &c : {Case{252, {0}}, Case{251, {}}, Case{10, {}}, Case{0, {}}}) {
        SCOPED_TRACE(c.samples);
        const QString path = home.file(QStringLiteral("tone.raw"));
        ASSERT_TRUE(test::writeRaw(path, std::vector<qint16>(tone.begin(),
                                                              tone.begin() + c.samples))
                        .ok());
        auto blocks = finder.getBlocksFromFile(path);
        ASSERT_TRUE(blocks.ok());
        EXPECT_EQ(*blocks, c.blocks);
        auto calls = finder.getMeasuresFromFile(path);
        ASSERT_TRUE(calls.ok());
        EXPECT_TRUE(calls->empty());
    }
    // An odd last byte is ignored.
    QFile odd(home.file(QStringLiteral("odd.raw")));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    // 505 bytes hold 252 whole samples plus one stray byte, so the result matches the 252-sample
    // case.
    odd.write(reinterpret_cast<const char *>(tone.data()), 505);
    odd.close();
    auto blocks = finder.getBlocksFromFile(odd.fileName());
    ASSERT_TRUE(blocks.ok());
    EXPECT_EQ(*blocks, std::vector<qint64>{0});
}

TEST(CallFinderSteps, UnreadableFileIsAnErrorNamingIt)
{
    test::TempHome home;
    const QString missing = home.file(QStringLiteral("missing.raw"));
    auto calls = EVFindCalls(kStartup).getMeasuresFromFile(missing);
    ASSERT_FALSE(calls.ok());
    EXPECT_TRUE(calls.errorMessage().contains(missing)) << calls.errorMessage().toStdString();
    // A directory path cannot be read as samples, so getBlocksFromFile also reports an error.
    EXPECT_FALSE(EVFindCalls(kStartup).getBlocksFromFile(home.path()).ok());
}

// Samples of `plan` with the DC already removed (the generated signals have none).
std::vector<qint16> rawOf(const SignalPlan &plan)
{
    return test::toRawSamples(test::generateSignal(plan));
}

// Each call sweeps from 80 to 30 kHz over 5 ms. Calls must start at sample 1 or later, start
// within 0.2 ms of where they were generated, end inside the file, and not overlap. The 90 ms call
// ends at 95 ms and is kept, but the call starting at 95.5 ms is still open when the 100 ms file
// ends and is dropped.
TEST(CallFinderSteps, ScanStartAndEndRules)
{
    const EVFindCalls finder(kStartup);
    const GeneratedCall fm{0.0, 5.0, 80.0, 30.0, 0.5};
    struct Case {
        const char *name;
        double fileMs;
        std::vector<double> startsMs;
        size_t found;
    };
    const Case cases[] = {
        {"a call at the very start is measured", 200, {0.0}, 1},
        {"a call in the first 30 ms", 200, {10.0}, 1},
        {"the closing margin passes the end of the file", 100, {90.0}, 1},
        {"a call still open when the scan ends is dropped", 100, {95.5}, 0},
        {"two calls in one stretch are each measured once", 300,
         {50.0, 75.0}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SignalPlan plan;
        plan.durationMs = c.fileMs;
        for (double at : c.startsMs) {
            GeneratedCall call = fm;
            call.startMs = at;
            plan.calls.push_back(call);
        }
        const auto samples = rawOf(plan);
        // 98 is the level getHysterese gave above for ampThres 0.3 %.
        const CallList calls = finder.findCalls(samples, 98);
        ASSERT_EQ(calls.size(), c.found);
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_GE(calls[i].startSample, 1);
            EXPECT_NEAR(calls[i].start, c.startsMs[i], 0.2);
            EXPECT_LE(calls[i].endSample(), qint64(samples.size()));
            if (i > 0) {
                EXPECT_GT(calls[i].startSample, calls[i - 1].endSample());
            }
        }
    }
}

} // namespace

/*
 * Checks CallTrack, which turns samples, or a list of sample times with frequencies, into
 * CallMeasures. The tests cover the line fits over track points, tracking of generated tones and
 * sweeps, the lowest trackable frequency, how the track is split into calls, where a call ends and
 * the cap on calls per search. Parameters come from the startup settings via convertForRawFinder.
 * measureTrack and searchForCallFrom fill the track that regressionFrom, freq and trackSize then
 * read.
 */
#include "sound/CallTrack.h"
#include "sound/CallFinderSettings.h"
#include "support/SignalGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessivar;
using test::GeneratedCall;
using test::SignalPlan;

namespace {

CallFinderParameters startupParameters()
{
    CallFinderParameters p;
    p.convertForRawFinder(CallFinderSettings::startupDefaults());
    return p;
}

std::vector<qint16> raw(const std::vector<GeneratedCall> &calls, double ms)
{
    SignalPlan plan;
    plan.durationMs = ms;
    plan.calls = calls;
    return test::toRawSamples(test::generateSignal(plan));
}

// Each fit measures x from the first point of its range as 1, so times 100, 110 and 120 become x =
// 1, 11 and 21. For 50, 49 and 48 that gives a = 50.1 and b = -0.1. For points 2 to 4 the
// residuals 0.5, -1 and 0.5 give (0.25 + 1 + 0.25) / 3 = 0.5.
TEST(CallTrack, RegressionLine)
{
    const CallFinderParameters params = startupParameters();
    CallTrack track(params);
    CallList calls;
    track.measureTrack({100, 110, 120, 130, 140}, {50, 49, 48, 50, 52}, calls);
    float a = 0, b = 0;
    EXPECT_NEAR(track.regressionFrom(1, 3, a, b), 0.0, 1e-9);
    EXPECT_NEAR(a, 50.1f, 1e-4);  // the first point has x = 1
    EXPECT_NEAR(b, -0.1f, 1e-6);
    EXPECT_NEAR(track.regressionFrom(3, 5, a, b), 0.0, 1e-9);
    EXPECT_NEAR(track.regressionFrom(2, 4, a, b), 0.5, 1e-6);
    EXPECT_NEAR(a, 48.45f, 1e-4);
    EXPECT_NEAR(b, 0.05f, 1e-6);
    // One point, or points at one time, fit nothing.
    EXPECT_TRUE(std::isnan(track.regressionFrom(2, 2, a, b)));
    track.measureTrack({100, 100, 100}, {50, 49, 48}, calls);
    EXPECT_TRUE(std::isnan(track.regressionFrom(1, 3, a, b)));
}

TEST(CallTrack, ConstantToneMeasures40kHz)
{
    const CallFinderParameters params = startupParameters();
    CallTrack track(params);
    // A 10 ms, 40 kHz tone at 20 ms inside 60 ms of samples.
    const auto samples = raw({GeneratedCall{20.0, 10.0, 40.0, 40.0, 0.3}}, 60.0);
    CallList calls;
    // The return value is the end sample of the last call found, which here is the only call.
    const qint64 end = track.searchForCallFrom(samples.data(), 1, qint64(samples.size()) - 1,
                                               98, calls);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(end, calls[0].endSample());
    for (qint64 i = 1; i <= track.trackSize(); ++i)
        EXPECT_NEAR(track.freq(i), 40.0, 0.6) << "point " << i;
    // The ends are read off line fits that reach past the tone's ramps.
    EXPECT_NEAR(calls[0].sFreq, 40.0, 1.0);
    EXPECT_NEAR(calls[0].eFreq, 40.0, 1.0);
    for (const CallTrackPoint &p : calls[0].track) {
        if (p.time > 0.3f && p.time < calls[0].size - 0.3f) {
            EXPECT_NEAR(p.freq, 40.0, 0.5);
        }
    }
    EXPECT_NEAR(calls[0].start, 20.0, 0.2);
    EXPECT_NEAR(calls[0].size, 10.0, 0.3);
}

TEST(CallTrack, SweepHasAPointEvery100Microseconds)
{
    const CallFinderParameters params = startupParameters();
    CallTrack track(params);
    // 80 down to 30 kHz over 5 ms is 10 kHz per ms, so 1 kHz per 0.1 ms track point.
    const auto samples = raw({GeneratedCall{20.0, 5.0, 80.0, 30.0, 0.3}}, 60.0);
    CallList calls;
    track.searchForCallFrom(samples.data(), 1, qint64(samples.size()) - 1, 98, calls);
    ASSERT_EQ(calls.size(), 1u);
    const CallMeasures &c = calls[0];
    ASSERT_GE(c.track.size(), 40u);
    for (size_t i = 0; i < c.track.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(c.track[i].time, 0.1 * double(i + 1), 1e-3);
        // 80 kHz falling by 1 kHz every 0.1 ms from the generated start.
        const double ms = c.start + c.track[i].time - 20.0;
        EXPECT_NEAR(c.track[i].freq, 80.0 - 10.0 * ms, 1.0);
    }
    EXPECT_NEAR(c.sFreq, 80.0, 2.0);
    EXPECT_NEAR(c.eFreq, 30.0, 2.0);
}

TEST(CallTrack, PeriodsOf60SamplesGiveNoTrack)
{
    const CallFinderParameters params = startupParameters();
    CallTrack track(params);
    // At 500 kHz, 8 kHz is 62.5 samples per period and 8.3 kHz is about 60.2, both giving no
    // track. 8.5 kHz is about 58.8 samples, and there the track appears.
    for (double khz : {8.0, 8.3}) {
        const auto samples = raw({GeneratedCall{5.0, 10.0, khz, khz, 0.5}}, 20.0);
        CallList calls;
        EXPECT_EQ(track.searchForCallFrom(samples.data(), 1, qint64(samples.size()) - 1, 98,
                                          calls),
                  0);
        EXPECT_EQ(track.trackSize(), 0) << khz;
        EXPECT_TRUE(calls.empty());
    }
    // Just above the limit the track is there.
    const auto samples = raw({GeneratedCall{5.0, 10.0, 8.5, 8.5, 0.5}}, 20.0);
    CallList calls;
    track.searchForCallFrom(samples.data(), 1, qint64(samples.size()) - 1, 98, calls);
    EXPECT_GT(track.trackSize(), 0);
}

// A constant 40 kHz track with a point every 10 samples over [from, to].
void appendPoints(std::vector<float> &times, std::vector<double> &freqs, float from, float to)
{
    // Points run from `from` to `to` inclusive, ten samples apart.
    for (float t = from; t <= to; t += 10.0f) {
        times.push_back(t);
        freqs.push_back(40.0);
    }
}

TEST(CallTrack, SegmentRules)
{
    const CallFinderParameters params = startupParameters();  // mincallint 550
    struct Case {
        const char *name;
        std::vector<std::pair<float, float>> runs;
        std::vector<qint32> starts;
    };
    // Each call starts 75 samples before its first point, for example 1000 - 75 = 925 and 2551 -
    // 75 = 2476. The last case spans 1000 to 1249, which is 249 samples, because the lone point at
    // 1249 joins the same segment.
    const Case cases[] = {
        {"a gap of 550 samples stays inside one call", {{1000, 2000}, {2550, 3500}}, {925}},
        {"a gap of 551 samples splits the call", {{1000, 2000}, {2551, 3500}}, {925, 2476}},
        {"a segment of 250 samples is measured", {{1000, 1250}}, {925}},
        {"a segment of 249 samples is not", {{1000, 1240}, {1249, 1249}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> times;
        std::vector<double> freqs;
        for (auto [from, to] : c.runs)
            appendPoints(times, freqs, from, to);
        CallTrack track(params);
        CallList calls;
        track.measureTrack(times, freqs, calls);
        ASSERT_EQ(calls.size(), c.starts.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            // Half a regression window (75 samples) before the first point.
            EXPECT_EQ(calls[i].startSample, c.starts[i]);
            // Each sample is 0.002 ms at 500 kHz.
            EXPECT_FLOAT_EQ(calls[i].start, float(c.starts[i]) * 0.002f);
            EXPECT_NEAR(calls[i].sFreq, 40.0, 1e-3);
            EXPECT_NEAR(calls[i].eFreq, 40.0, 1e-3);
        }
    }
}

TEST(CallTrack, CallEndsAbout100MicrosecondsAfterItsLastPoint)
{
    const CallFinderParameters params = startupParameters();
    std::vector<float> times;
    std::vector<double> freqs;
    appendPoints(times, freqs, 1000, 2000);
    CallTrack track(params);
    CallList calls;
    const qint64 end = track.measureTrack(times, freqs, calls);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(end, calls[0].endSample());
    const CallMeasures &c = calls[0];
    // The last point is at sample 2000, and the call must end between 25 and 125 samples after it.
    EXPECT_GE(c.endSample(), 2000 + 25);
    EXPECT_LE(c.endSample(), 2000 + 125);
    EXPECT_FLOAT_EQ(c.size, float(c.sizeSample) * 0.002f);
    // Points are numbered without gaps, 0.1 ms apart.
    for (size_t i = 0; i < c.track.size(); ++i)
        EXPECT_NEAR(c.track[i].time, 0.1 * double(i + 1), 1e-4);
}

TEST(CallTrack, AtMost199SegmentsPerSearch)
{
    const CallFinderParameters params = startupParameters();
    std::vector<float> times;
    std::vector<double> freqs;
    // 210 runs of 300 samples, each separated by gaps of 700 samples, which is more than the 550
    // limit. That gives 210 segments, but only 199 become calls.
    for (int i = 0; i < 210; ++i)
        appendPoints(times, freqs, 1000.0f + i * 1000.0f, 1300.0f + i * 1000.0f);
    CallTrack track(params);
    CallList calls;
    track.measureTrack(times, freqs, calls);
    EXPECT_EQ(calls.size(), 199u);
}

} // namespace

/*
 * Tests the steps that follow call finding. For the raw finder, cleanUpTDaten drops calls shorter
 * than the minimum length and calls that begin too soon after the end of the last call kept, then
 * numbers the rest from 1. The float finder's version also takes a channel offset from the starts,
 * adds inter-pulse intervals and ignores the adaptive distance. The last test fixes the key names
 * that CallMeasures::toVariantMap writes.
 */
#include "sound/CallCleanUp.h"
#include "sound/CallFinderParameters.h"
#include "sound/CallFinderSettings.h"
#include "sound/EVFindCallsCA.h"

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

struct Call {
    qint32 startSample;
    qint32 sizeSample;
};

// Times are filled in at 0.002 ms per sample, the 500 kHz rate of the finder parameters, so 750
// samples are 1.5 ms.
CallList makeCalls(const std::vector<Call> &calls)
{
    CallList list;
    for (const Call &c : calls) {
        CallMeasures m;
        m.startSample = c.startSample;
        m.start = float(c.startSample) * 0.002f;
        m.sizeSample = c.sizeSample;
        m.size = float(c.sizeSample) * 0.002f;
        list.push_back(m);
    }
    return list;
}

std::vector<qint32> starts(const CallList &calls)
{
    std::vector<qint32> s;
    for (const CallMeasures &c : calls)
        s.push_back(c.startSample);
    return s;
}

TEST(CallCleanUp, LengthAndDistanceRules)
{
    // Start-up values: shortest call 1.5 ms (750 samples), distance 15 ms (7500 samples).
    CallFinderParameters params;
    params.convertForRawFinder(CallFinderSettings::startupDefaults());
    struct Case {
        const char *name;
        bool adaptive;
        float factor;
        std::vector<Call> calls;
        std::vector<qint32> kept;
    };
    // Distances run from the end of the last kept call. With {1000, 1000} ending at 2000, a start
    // at 9499 leaves 7499 samples and goes, while 9500 stays. Adaptive, factor 5: a 2000-sample (4
    // ms) call needs 20 ms, that is 10000 samples, so 12000 stays and 11999 goes. Factor 2.5 on
    // 1001 samples gives 2502.5 samples, truncated to 2502, so 3503 stays.
    const Case cases[] = {
        {"shorter than 1.5 ms goes, 1.5 ms stays", false, 5, {{0, 749}, {20000, 750},
                                                              {40000, 2000}},
         {20000, 40000}},
        {"a call 7499 samples after the end goes", false, 5, {{1000, 1000}, {9499, 1000}},
         {1000}},
        {"a call 7500 samples after the end stays", false, 5, {{1000, 1000}, {9500, 1000}},
         {1000, 9500}},
        {"after a removed call the next is compared with the kept one", false, 5,
         {{0, 1000}, {5000, 1000}, {8500, 1000}}, {0, 8500}},
        {"a short first call is removed before distances count", false, 5,
         {{0, 500}, {2000, 1000}}, {2000}},
        {"adaptive, factor 5: a 4 ms call needs 20 ms", true, 5,
         {{0, 2000}, {11999, 1000}, {12000, 1000}}, {0, 12000}},
        {"adaptive: the distance follows the last kept call", true, 5,
         {{0, 2000}, {12000, 800}, {16000, 1000}, {17000, 1000}}, {0, 12000, 17000}},
        {"adaptive with factor 2.5 truncates", true, 2.5f, {{0, 1001}, {3503, 1000}},
         {0, 3503}},
        {"one call is only numbered", false, 5, {{3, 1000}}, {3}},
        {"nothing stays nothing", false, 5, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        params.adaptiveIntervalFactor = c.factor;
        CallList calls = makeCalls(c.calls);
        // Cleans the list in place; `adaptive` chooses between the fixed and the length-based
        // distance.
        cleanUpTDaten(calls, params, c.adaptive);
        EXPECT_EQ(starts(calls), c.kept);
        // Every kept call is renumbered from 1 without gaps.
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i].call, int(i + 1));
    }
}

TEST(CallCleanUp, FloatFinderAddsIntervalsAndIgnoresAdaptiveDistance)
{
    CallFinderSettings settings = CallFinderSettings::startupDefaults();
    settings.adaptiveInterval = true;
    settings.mincalldist = 15;
    const EVFindCallsCA finder(settings);
    // Calls at 12.3 ms, 110.9 ms and 209.5 ms of a channel that starts at sample 100000.
    CallList calls = makeCalls({{100000 + 6150, 1000}, {100000 + 55450, 1000},
                                {100000 + 104750, 1000}, {100000 + 111750, 1000}});
    // 100000 is taken off every start, and times come from the shifted samples: 6150 × 0.002 =
    // 12.3 ms.
    finder.cleanUpTDaten(calls, 100000);
    ASSERT_EQ(calls.size(), 3u);  // the last is 6000 samples after its predecessor
    EXPECT_EQ(starts(calls), (std::vector<qint32>{6150, 55450, 104750}));
    EXPECT_FLOAT_EQ(calls[0].start, 12.3f);
    EXPECT_FLOAT_EQ(calls[1].start, 110.9f);
    EXPECT_FLOAT_EQ(calls[2].start, 209.5f);
    // The first call has no predecessor, so its interval is 0.
    EXPECT_EQ(calls[0].ipi, 0);
    EXPECT_EQ(calls[1].ipi, 98);
    EXPECT_EQ(calls[2].ipi, 99);
    EXPECT_EQ(calls[2].call, 3);
    EXPECT_EQ(calls[2].toVariantMap().value(QStringLiteral("IPI")).toInt(), 99);
}

TEST(CallCleanUp, DictionaryKeys)
{
    CallMeasures c;
    c.startSample = 925;
    c.start = 1.85f;
    c.sFreq = 40.0f;
    c.track = {{40.1f, 0.1f}, {40.2f, 0.2f}, {40.3f, 0.3f}};
    c.eFreq = 39.0f;
    c.size = 2.0f;
    c.sizeSample = 1000;
    c.call = 2;
    // QVariantMap sorts its keys, and each track point adds one FreqN and one TimeN from its two
    // values.
    const QVariantMap map = c.toVariantMap();
    EXPECT_EQ(map.keys(), (QStringList{"Call", "EFreq", "Freq1", "Freq2", "Freq3", "SFreq",
                                       "Size", "Sizesample", "Start", "Startsample", "Time1",
                                       "Time2", "Time3"}));
    EXPECT_EQ(map.value("Startsample").toInt(), 925);
    EXPECT_FLOAT_EQ(map.value("Freq3").toFloat(), 40.3f);
    EXPECT_FLOAT_EQ(map.value("Time2").toFloat(), 0.2f);
    EXPECT_EQ(map.value("Call").toInt(), 2);
}

} // namespace

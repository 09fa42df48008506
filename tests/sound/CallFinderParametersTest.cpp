/*
 * Checks how CallFinderSettings become CallFinderParameters in the raw finder EVFindCalls and the
 * float finder EVFindCallsCA. Lengths given in ms become sample counts at the current rate, 500
 * samples per ms at 500 kHz. The tests cover start-up and empty settings, rate and delay changes,
 * refused non-positive rates, the values the float finder fixes whatever is stored, truncation of
 * whole-number keys, and reading settings through Preferences.
 */
#include "services/Preferences.h"
#include "sound/CallFinderParameters.h"
#include "sound/CallFinderSettings.h"
#include "sound/EVFindCalls.h"
#include "sound/EVFindCallsCA.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

struct Expected {
    qint32 zcwindowsize;
    float zcmse;
    float smooth;
    qint64 samplehi;
    float zfthreshold;
    qint64 mincalldist;
    float mincalllength;
    float formse;
    qint64 srahead;
    qint64 mincallint;
    float hystThres;
    bool useHyst;
    float ampThres;
};

// Compares thirteen fields at once; the trace names the case on failure.
void expectParameters(const CallFinderParameters &p, const Expected &e, const char *name)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(p.zcwindowsize, e.zcwindowsize);
    EXPECT_FLOAT_EQ(p.zcmse, e.zcmse);
    EXPECT_FLOAT_EQ(p.smooth, e.smooth);
    EXPECT_EQ(p.samplehi, e.samplehi);
    EXPECT_FLOAT_EQ(p.zfthreshold, e.zfthreshold);
    EXPECT_EQ(p.mincalldist, e.mincalldist);
    EXPECT_FLOAT_EQ(p.mincalllength, e.mincalllength);
    EXPECT_FLOAT_EQ(p.formse, e.formse);
    EXPECT_EQ(p.srahead, e.srahead);
    EXPECT_EQ(p.mincallint, e.mincallint);
    EXPECT_FLOAT_EQ(p.hystThres, e.hystThres);
    EXPECT_EQ(p.useHyst, e.useHyst);
    EXPECT_FLOAT_EQ(p.ampThres, e.ampThres);
}

TEST(CallFinderParameters, ConvertedValuesOfBothFindersAt500kHz)
{
    const CallFinderSettings startup = CallFinderSettings::startupDefaults();
    const CallFinderSettings none;
    // Start-up settings against default-constructed ones. A 15 ms distance gives 7500 samples and
    // the empty default gives 25000 (50 ms). With no key, the two finders differ in zfthreshold,
    // 0.015625 against 0.0425.
    expectParameters(EVFindCalls(startup).parameters(),
                     {150, 0.4f, 2.0f, 200, 0.044194174f, 7500, 1.5f, 0.06f, 8, 550, 0.6f,
                      true, 0.003f},
                     "raw finder, start-up values");
    expectParameters(EVFindCallsCA(startup).parameters(),
                     {150, 0.4f, 2.0f, 200, 0.044194174f, 7500, 1.5f, 0.1f, 6, 76, 0.4f,
                      true, 0.04f},
                     "float finder, start-up values");
    expectParameters(EVFindCalls(none).parameters(),
                     {200, 2.0f, 2.0f, 200, 0.015625f, 25000, 0.75f, 0.1f, 6, 100, 0.5f,
                      true, 0.04f},
                     "raw finder, no key present");
    expectParameters(EVFindCallsCA(none).parameters(),
                     {200, 2.0f, 2.0f, 200, 0.0425f, 25000, 0.75f, 0.1f, 6, 76, 0.5f, true,
                      0.04f},
                     "float finder, no key present");
    const CallFinderParameters p = EVFindCalls(none).parameters();
    // sampleFactor is samples per ms and timeCorrect its inverse in ms per sample.
    EXPECT_EQ(p.sampleFactor, 500);
    EXPECT_FLOAT_EQ(p.timeCorrect, 0.002f);
    EXPECT_EQ(p.srwindowsize, 100);
    EXPECT_FLOAT_EQ(p.backmse, 0.16f);
    EXPECT_EQ(EVFindCalls(startup).parameters().srwindowsize, 100);
}

TEST(CallFinderParameters, RateChangeConvertsOnlyInTheFloatFinder)
{
    const CallFinderSettings none;
    EVFindCalls raw(none);
    // The raw finder updates its rate factors but keeps the sample counts from 500 kHz, 25000 and
    // 200.
    raw.setSamplerate(250000);
    EXPECT_EQ(raw.parameters().sampleFactor, 250);
    EXPECT_FLOAT_EQ(raw.parameters().timeCorrect, 0.004f);
    EXPECT_EQ(raw.parameters().mincalldist, 25000);
    EXPECT_EQ(raw.parameters().zcwindowsize, 200);

    EVFindCallsCA floats(none);
    // The float finder converts again: at 250 kHz the distance halves to 12500 and the windows to
    // 100.
    floats.setSamplerate(250000);
    EXPECT_EQ(floats.parameters().sampleFactor, 250);
    EXPECT_EQ(floats.parameters().mincalldist, 12500);
    EXPECT_EQ(floats.parameters().zcwindowsize, 100);
    EXPECT_EQ(floats.parameters().samplehi, 100);
    EXPECT_EQ(floats.windowLength(), 125);

    // Time expansion: 50 kHz recorded ten times slower is 500 samples per real ms.
    EVFindCallsCA expanded(none);
    // 50000 Hz with a delay factor of 10 gives 500 samples per real ms, the same as 500 kHz.
    expanded.setSamplerate(50000);
    expanded.setDelayFactor(10);
    EXPECT_EQ(expanded.parameters().sampleFactor, 500);
    EXPECT_EQ(expanded.windowLength(), 250);
}

TEST(CallFinderParameters, ZeroOrNegativeRateChangesNothing)
{
    CallFinderSettings settings;
    // Non-positive rates and delay factors are refused. The raw finder keeps 500000 Hz and delay
    // 1; the float finder keeps the 250000 Hz set just before, with its converted distance.
    for (qint64 bad : {qint64(0), qint64(-1), qint64(-500000)}) {
        EVFindCalls raw(settings);
        raw.setSamplerate(bad);
        raw.setDelayFactor(bad);
        EXPECT_EQ(raw.samplerate(), 500000);
        EXPECT_EQ(raw.delayFactor(), 1);
        EXPECT_EQ(raw.parameters().sampleFactor, 500);

        EVFindCallsCA floats(settings);
        floats.setSamplerate(250000);
        floats.setSamplerate(bad);
        floats.setDelayFactor(qint32(bad));
        EXPECT_EQ(floats.samplerate(), 250000);
        EXPECT_EQ(floats.parameters().mincalldist, 12500);
    }
}

TEST(CallFinderParameters, FloatFinderIgnoresStoredLengthAndHysteresis)
{
    CallFinderSettings settings;
    settings.mincalllength = 10.0;
    settings.hystThres = 90.0;
    settings.formse = 0.5;
    settings.srahead = 12;
    settings.mincallint = 3.0;
    settings.ampThres = 2.0;
    // Whatever is stored, the float finder uses 1.5 ms, 0.4, 0.1, 6, 76 and 0.04.
    const CallFinderParameters p = EVFindCallsCA(settings).parameters();
    EXPECT_FLOAT_EQ(p.mincalllength, 1.5f);
    EXPECT_FLOAT_EQ(p.hystThres, 0.4f);
    EXPECT_FLOAT_EQ(p.formse, 0.1f);
    EXPECT_EQ(p.srahead, 6);
    EXPECT_EQ(p.mincallint, 76);
    EXPECT_FLOAT_EQ(p.ampThres, 0.04f);
    const CallFinderParameters r = EVFindCalls(settings).parameters();
    EXPECT_FLOAT_EQ(r.mincalllength, 10.0f);
    // The raw finder takes the stored values: mincallint 3.0 ms × 500 gives 1500 samples.
    EXPECT_EQ(r.mincallint, 1500);
    EXPECT_EQ(r.srahead, 12);
}

TEST(CallFinderParameters, IntegerKeysAreTruncated)
{
    CallFinderSettings settings;
    settings.mincalldist = 15.9;
    settings.zcwindowsize = 301.7;
    settings.samplehi = 199.9;
    const CallFinderParameters p = EVFindCalls(settings).parameters();
    // 15.9 ms is truncated to 15 before conversion, giving 7500 rather than 7950; samplehi 199.9
    // becomes 199.
    EXPECT_EQ(p.mincalldist, 7500);
    EXPECT_EQ(p.zcwindowsize, 150);
    EXPECT_EQ(p.samplehi, 199);
}

TEST(CallFinderParameters, ReadFromThePreferences)
{
    // Preferences live in a temporary home, so the user's own settings are never read.
    test::TempHome home;
    auto store = home.settings();
    Preferences prefs(store.get(), home.documentsFolder(), QLocale(QLocale::English));
    // Before setUserDefaults there is no zfthreshold key.
    EXPECT_FALSE(CallFinderSettings::fromPreferences(prefs).zfthreshold.has_value());

    ASSERT_TRUE(prefs.setUserDefaults().ok());
    prefs.setValue(QStringLiteral("mincalldist"), 20);
    prefs.setValue(QStringLiteral("AdaptiveInterval"), true);
    const CallFinderSettings settings = CallFinderSettings::fromPreferences(prefs);
    EXPECT_FALSE(settings.backmse.has_value());  // never written at start-up
    const CallFinderParameters p = EVFindCalls(settings).parameters();
    // 20 ms at 500 samples per ms gives 10000; the threshold matches the start-up value, and the
    // adaptive factor is 5.
    EXPECT_EQ(p.mincalldist, 10000);
    EXPECT_FLOAT_EQ(p.zfthreshold, 0.044194174f);
    EXPECT_TRUE(p.adaptiveInterval);
    EXPECT_FLOAT_EQ(p.adaptiveIntervalFactor, 5.0f);
}

} // namespace

/*
 * Converts stored finder settings, given in milliseconds, microseconds and percent, into sample
 * counts and fractions for the raw and float call finders. The conversion is based on
 * sampleFactor, which is the sample rate times delayFactor divided by 1000, so both setters must
 * have run before a convert call. Absent settings take fixed defaults, and the float finder
 * ignores several stored values in favour of its own.
 */
#include "sound/CallFinderParameters.h"

#include "sound/CallFinderSettings.h"

#include <optional>

namespace tessivar {

namespace {

// An integer preference holds whatever number was stored; it is read truncated.
qint64 asInteger(double value)
{
    return static_cast<qint64>(value);
}

// Microseconds into samples at sampleFactor samples per millisecond.
qint64 microsecondsToSamples(const std::optional<double> &value, qint64 sf, double absent)
{
    if (value)
        return sf * asInteger(*value) / 1000;
    return static_cast<qint64>(static_cast<double>(sf) * absent);
}

float percent(const std::optional<double> &value, float absent)
{
    return value ? static_cast<float>(*value / 100.0) : absent;
}

float asFloat(const std::optional<double> &value, float absent)
{
    return value ? static_cast<float>(*value) : absent;
}

// The settings both finders convert alike.
void convertCommon(CallFinderParameters &p, const CallFinderSettings &s)
{
    const qint64 sf = p.sampleFactor;
    p.zcwindowsize = static_cast<qint32>(microsecondsToSamples(s.zcwindowsize, sf, 0.4));
    p.srwindowsize = microsecondsToSamples(s.srwindowsize, sf, 0.2);
    p.zcmse = asFloat(s.zcmse, 2.0f);
    p.smooth = asFloat(s.smooth, 2.0f);
    // Stored in milliseconds, so 50 at sf 250 gives 12500 samples.
    p.mincalldist = s.mincalldist ? asInteger(*s.mincalldist) * sf : 50 * sf;
    p.backmse = asFloat(s.backmse, 0.16f);
    p.useHyst = s.useHyst.value_or(true);
    p.adaptiveInterval = s.adaptiveInterval.value_or(false);
    p.adaptiveIntervalFactor = asFloat(s.adaptiveIntervalFactor, 5.0f);
}

} // namespace

void CallFinderParameters::setSamplerate(qint64 rate)
{
    // A non-positive rate is ignored and the previous factor is kept.
    if (rate <= 0)
        return;
    samplerate = rate;
    recomputeFactor();
}

void CallFinderParameters::setDelayFactor(qint64 factor)
{
    if (factor <= 0)
        return;
    delayFactor = factor;
    recomputeFactor();
}

void CallFinderParameters::recomputeFactor()
{
    // Integer division: 44100 × 1 / 1000 gives 44, not 44.1.
    sampleFactor = samplerate * delayFactor / 1000;
    timeCorrect = 1.0f / static_cast<float>(sampleFactor);
}

void CallFinderParameters::convertForRawFinder(const CallFinderSettings &s)
{
    convertCommon(*this, s);
    const float sf = static_cast<float>(sampleFactor);
    samplehi = s.samplehi ? asInteger(*s.samplehi) : 200;
    zfthreshold = percent(s.zfthreshold, 0.015625f);
    mincalllength = asFloat(s.mincalllength, 0.75f);
    formse = asFloat(s.formse, 0.1f);
    srahead = s.srahead ? asInteger(*s.srahead) : 6;
    mincallint = static_cast<qint64>(sf * (s.mincallint ? static_cast<float>(*s.mincallint)
                                                        : 0.2f));
    hystThres = percent(s.hystThres, 0.5f);
    ampThres = percent(s.ampThres, 0.04f);
}

void CallFinderParameters::convertForFloatFinder(const CallFinderSettings &s)
{
    convertCommon(*this, s);
    // This finder scales the summed crossing interval with the rate, but keeps its own
    // fixed values for the fit limits, the track gap and the levels.
    const float rateScale = static_cast<float>(sampleFactor) / 500.0f;
    samplehi = static_cast<qint32>(
        rateScale * (s.samplehi ? static_cast<float>(asInteger(*s.samplehi)) : 200.0f));
    zfthreshold = percent(s.zfthreshold, 0.0425f);
    // Only whether a value is stored matters here, not the value itself: stored gives 1.5 and
    // absent gives 0.75; hystThres likewise picks 0.4 or 0.5.
    mincalllength = s.mincalllength ? 1.5f : 0.75f;
    formse = 0.1f;
    srahead = 6;
    mincallint = 76;
    hystThres = s.hystThres ? 0.4f : 0.5f;
    ampThres = 0.04f;
}

} // namespace tessivar

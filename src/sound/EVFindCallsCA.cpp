/*
 * Finds and tidies the calls in a range of float samples. getMeasuresFromData checks that the
 * range lies inside the span, findCalls runs the window scan over it with a CallTrack and a
 * crossing buffer, and cleanUpTDaten filters the calls, numbers them and rebases them on the
 * range. The parameters are converted from the stored settings again on every change of rate or
 * delay factor, so the sample counts derived from them follow the current rate.
 */
#include "sound/EVFindCallsCA.h"

#include "sound/CallCleanUp.h"
#include "sound/CallScan.h"
#include "sound/CallTrack.h"
#include "sound/CallWindow.h"

#include <algorithm>
#include <vector>

namespace tessivar {

namespace {

constexpr quint64 kOffsetSamples = 500000;
constexpr qint64 kSmallestSampleFactor = 10;

} // namespace

EVFindCallsCA::EVFindCallsCA(const CallFinderSettings &settings) : m_settings(settings)
{
    m_params.convertForFloatFinder(m_settings);
}

void EVFindCallsCA::setSamplerate(qint64 rate)
{
    m_params.setSamplerate(rate);
    m_params.convertForFloatFinder(m_settings);
}

void EVFindCallsCA::setDelayFactor(qint32 factor)
{
    m_params.setDelayFactor(factor);
    m_params.convertForFloatFinder(m_settings);
}

CallList EVFindCallsCA::getMeasuresFromData(std::span<const float> samples, quint64 start,
                                            quint64 size) const
{
    // Written as a subtraction so that start + size cannot wrap: start 10 with size near the
    // quint64 maximum is rejected instead of passing.
    if (start > samples.size() || size > samples.size() - start)
        return {};
    CallList calls = findCalls(samples, start, size);
    cleanUpTDaten(calls, start);
    return calls;
}

double EVFindCallsCA::getOffset(std::span<const float> samples, quint64 start, quint64 size)
{
    // At most 500000 samples count, so a range of 200 samples is averaged over 200; an empty range
    // returns 0 instead of dividing by zero.
    const quint64 n = std::min(size, kOffsetSamples);
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (quint64 i = start; i < start + n; ++i)
        sum += samples[size_t(i)];
    return sum / double(n);
}

CallList EVFindCallsCA::findCalls(std::span<const float> samples, quint64 start,
                                  quint64 size) const
{
    CallList calls;
    const qint64 sf = m_params.sampleFactor;
    const qint64 length = windowLength();
    // windowLength is sampleFactor / 2, so with sampleFactor 500 the window is 250 samples and the
    // range needs more than 251.
    if (sf < kSmallestSampleFactor || qint64(size) <= length + 1)
        return calls;
    // Float peaks never reach a hysteresis level of one sample unit: plain zero crossings.
    const float zeroThres = 0.0f;
    const float level = m_params.zfthreshold;
    const float *data = samples.data();
    const qint64 first = qint64(start);
    const qint64 end = first + qint64(size);  // one past the last sample
    CallTrack track(m_params);
    // scanForCalls is given room for length + 1 crossing positions.
    std::vector<qint64> crossings(size_t(length + 1));
    scanForCalls(data, first, end, length, level, zeroThres, m_params, crossings.data(), track,
                 calls);
    return calls;
}

void EVFindCallsCA::cleanUpTDaten(CallList &calls, quint64 start) const
{
    tessivar::cleanUpTDaten(calls, m_params, false);
    int previous = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        CallMeasures &c = calls[i];
        // Start 1000 and a call at sample 1500 give Startsample 500; Start is that count times
        // timeCorrect.
        c.startSample = static_cast<qint32>(qint64(c.startSample) - qint64(start));
        c.start = static_cast<float>(c.startSample) * m_params.timeCorrect;
        const int whole = static_cast<int>(c.start);
        // Intervals come from the truncated starts: starts 12.7 and 40.2 give 40 - 12 = 28, and
        // the first call gets 0.
        c.ipi = i == 0 ? 0 : whole - previous;
        previous = whole;
    }
}

} // namespace tessivar

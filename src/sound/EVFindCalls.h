#pragma once

#include "base/Result.h"
#include "sound/CallFinderParameters.h"
#include "sound/CallFinderSettings.h"
#include "sound/CallMeasures.h"
#include "sound/SampleBuffer.h"

#include <span>
#include <vector>

class QString;

namespace tessivar {

// Finds the echolocation calls in a raw recording (headerless signed 16-bit little-endian
// mono samples): removes the DC offset, derives the crossing hysteresis, scans windows of
// 250 samples for call-like stretches and measures the calls in them.
// Parameters are fixed when the finder is made; every entry call is independent and const,
// so one finder may serve many threads at once.
class EVFindCalls {
public:
    // Converts `settings` at 500000 Hz and time-expansion factor 1.
    explicit EVFindCalls(const CallFinderSettings &settings = {});

    // Values <= 0 are ignored. Only sampleFactor and timeCorrect follow: the parameters
    // converted into samples keep the values of 500000 Hz.
    void setSamplerate(qint64 rate) { m_params.setSamplerate(rate); }
    void setDelayFactor(qint64 factor) { m_params.setDelayFactor(factor); }
    qint64 samplerate() const { return m_params.samplerate; }
    qint64 delayFactor() const { return m_params.delayFactor; }
    // The trigger level of the call search, fraction of full scale.
    float zfthreshold() const { return m_params.zfthreshold; }
    void setZfthreshold(float level) { m_params.zfthreshold = level; }
    const CallFinderParameters &parameters() const { return m_params; }

    // The calls of the raw file at `path`, in time order and numbered; empty when there is
    // none. Fails with a message naming the file when it cannot be read. Blocks.
    Result<CallList> getMeasuresFromFile(const QString &path) const;
    // Sample indices of the call-like windows of the file, ascending.
    Result<std::vector<qint64>> getBlocksFromFile(const QString &path) const;

    // The same on samples in memory; the DC offset is removed from them in place.
    CallList getMeasuresFromSamples(std::span<qint16> samples) const;
    std::vector<qint64> getBlocksFromSamples(std::span<qint16> samples) const;

    // The steps, for tests and for callers that hold samples of their own.
    // Mean of the first 500000 samples, truncated, subtracted from every sample in place
    // (saturating at the 16-bit limits); returns the offset.
    static qint64 getIntOffset(std::span<qint16> samples);
    // The exact sum of the samples, in vector code.
    static qint64 sampleSum(std::span<const qint16> samples);
    // The crossing hysteresis of the period measurement, in sample units.
    qint64 getHysterese(std::span<const qint16> samples) const;
    // The trigger level of the window scan in sample units.
    qint16 triggerLevel() const;
    // Scans for calls and measures them (no clean-up).
    CallList findCalls(std::span<const qint16> samples, qint64 zeroThres) const;

private:
    CallFinderParameters m_params;
};

// 16-bit samples of a whole raw file, allocated without zeroing: the file is read over
// them at once.
using RawSampleBuffer = std::vector<qint16, DefaultInitAllocator<qint16>>;

// Reads a raw file of 16-bit little-endian samples; an odd last byte is ignored.
Result<RawSampleBuffer> readRawSamples(const QString &path);
// The same into `samples`, reusing its memory; empty after a failure.
Status readRawSamples(const QString &path, RawSampleBuffer &samples);

} // namespace tessivar

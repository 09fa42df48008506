#pragma once

#include <atomic>

namespace tessivar {

// A peak limiter for playback: the signal is raised by a pre-gain (dB) and held under full
// scale (0 dBFS) by a gain that drops at once when a peak would pass the ceiling (so no
// sample ever does) and recovers with a release of about 80 ms. The pre-gain may be set
// from any thread; process() runs on the audio thread and never allocates or locks.
class PeakLimiter {
public:
    explicit PeakLimiter(double sampleRate = 44100.0, float preGainDb = 0.0f,
                         double releaseSeconds = 0.08);

    void setPreGain(float dB) { m_preGainDb.store(dB, std::memory_order_relaxed); }
    float preGain() const { return m_preGainDb.load(std::memory_order_relaxed); }

    void process(float *samples, long count) noexcept;
    void reset() noexcept { m_gain = 1.0f; }

private:
    std::atomic<float> m_preGainDb;
    float m_release;
    float m_gain = 1.0f;
    // The linear pre-gain of the last dB value seen, so pow() runs only on a change.
    float m_linearFor = 0.0f;
    float m_linear = 1.0f;
};

} // namespace tessivar

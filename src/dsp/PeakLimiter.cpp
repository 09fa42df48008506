/*
 * Applies a linear pre-gain, then a running gain that drops at once to 1/|y| when a sample would
 * exceed 1 and eases back toward the target by the release factor each sample.
 */
#include "dsp/PeakLimiter.h"

#include <cmath>

namespace tessivar {

PeakLimiter::PeakLimiter(double sampleRate, float preGainDb, double releaseSeconds)
    : m_preGainDb(preGainDb), m_release(float(std::exp(-1.0 / (releaseSeconds * sampleRate))))
{
}

void PeakLimiter::process(float *samples, long count) noexcept
{
    const float dB = preGain();
    if (dB != m_linearFor || m_linear == 1.0f) {
        m_linearFor = dB;
        m_linear = std::pow(10.0f, dB / 20.0f);
    }
    const float pre = m_linear;
    float gain = m_gain;
    for (long i = 0; i < count; ++i) {
        const float y = samples[i] * pre;
        const float magnitude = std::fabs(y);
        const float target = magnitude > 1.0f ? 1.0f / magnitude : 1.0f;
        // Instant attack, exponential release towards the target.
        gain = target < gain ? target : target - (target - gain) * m_release;
        samples[i] = y * gain;
    }
    m_gain = gain;
}

} // namespace tessivar

#pragma once

#include "base/Result.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessivar::test {

// One synthetic call: a tone whose frequency moves linearly from startKHz to endKHz (equal
// for a constant-frequency call), with short cosine ramps at both ends.
struct GeneratedCall {
    double startMs = 0.0;
    double durationMs = 5.0;
    double startKHz = 80.0;
    double endKHz = 30.0;
    double amplitude = 0.5;  // peak, fraction of full scale
};

// A synthetic recording: calls over white Gaussian noise and a constant offset.
struct SignalPlan {
    qint64 sampleRate = 500000;
    double durationMs = 1000.0;
    std::vector<GeneratedCall> calls;
    double noiseLevel = 0.0;  // standard deviation, fraction of full scale
    double dcOffset = 0.0;    // fraction of full scale
    std::uint32_t seed = 1;
};

// `count` equal calls, the first at `firstMs`, one every `intervalMs`.
std::vector<GeneratedCall> callTrain(int count, double firstMs, double intervalMs,
                                     const GeneratedCall &shape);

// The recording as floats (full scale 1.0), clipped to -1..1.
std::vector<float> generateSignal(const SignalPlan &plan);
// Floats as 16-bit samples (x 32768, rounded, saturating).
std::vector<qint16> toRawSamples(const std::vector<float> &samples);

// Headerless 16-bit little-endian samples.
Status writeRaw(const QString &path, const std::vector<qint16> &samples);
// A 16-bit PCM WAV file; `samples` interleaved when `channels` > 1.
Status writeWav(const QString &path, const std::vector<float> &samples, qint64 sampleRate,
                int channels = 1);

} // namespace tessivar::test

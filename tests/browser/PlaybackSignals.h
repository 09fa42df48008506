#pragma once

// Known signals for the playback tests and the level of one frequency in a rendered output.

#include "dsp/RealFft.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace tessivar::test {

struct Tone {
    double hz;
    double amplitude;
};

inline std::vector<float> tones(const std::vector<Tone> &parts, double rate, std::int64_t count)
{
    std::vector<float> out(std::size_t(count), 0.0f);
    for (const Tone &t : parts)
        for (std::int64_t i = 0; i < count; ++i)
            out[std::size_t(i)] +=
                float(t.amplitude * std::sin(2.0 * std::numbers::pi * t.hz * double(i) / rate));
    return out;
}

// Amplitude of `hz` in `x` (Hann-windowed DFT at that one frequency, scaled so that a sine
// of amplitude a reads a).
inline double levelAt(const std::vector<float> &x, double rate, double hz,
                      std::size_t from = 0)
{
    std::complex<double> sum;
    double weight = 0.0;
    const std::size_t n = x.size() - from;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n));
        sum += w * double(x[from + i])
               * std::polar(1.0, -2.0 * std::numbers::pi * hz * double(i) / rate);
        weight += w;
    }
    return 2.0 * std::abs(sum) / weight;
}

// The frequency (Hz) of the strongest component between lo and hi: the largest bin of a
// Hann-windowed FFT of the samples from `from` (as many as a power of two holds), refined
// by the levels `stepHz` around it.
inline double peakFrequency(const std::vector<float> &x, double rate, double lo, double hi,
                            double stepHz, std::size_t from = 0)
{
    int n = 2;
    while (std::size_t(n) * 2 <= x.size() - from)
        n *= 2;
    const RealFft &fft = RealFft::forSize(n);
    RealFft::Work work(n);
    for (int i = 0; i < n; ++i)
        work.real()[i] = x[from + std::size_t(i)]
                         * float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n));
    fft.forward(work);
    double best = lo, bestLevel = -1.0;
    for (int k = 0; k <= n / 2; ++k) {
        const double f = double(k) * rate / n;
        if (f < lo || f > hi)
            continue;
        if (std::abs(work.spectrum()[k]) > bestLevel) {
            bestLevel = std::abs(work.spectrum()[k]);
            best = f;
        }
    }
    // Refine between the neighbouring bins.
    const double binWidth = rate / n;
    double refined = best, refinedLevel = -1.0;
    for (double f = best - binWidth; f <= best + binWidth; f += stepHz) {
        const double level = levelAt(x, rate, f, from);
        if (level > refinedLevel) {
            refinedLevel = level;
            refined = f;
        }
    }
    return refined;
}

inline double dB(double ratio) { return 20.0 * std::log10(ratio); }

} // namespace tessivar::test

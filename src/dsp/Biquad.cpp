/*
 * Builds second-order filter coefficients from closed-form designs and divides them by a0, so the
 * per-sample recurrence needs no division. It runs that recurrence over float buffers and keeps
 * the last two inputs and outputs between calls. magnitudeAt evaluates the same normalised
 * coefficients on the unit circle.
 */
#include "dsp/Biquad.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace tessivar {

Biquad::Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
    : m_b0(b0 / a0), m_b1(b1 / a0), m_b2(b2 / a0), m_a1(a1 / a0), m_a2(a2 / a0)
{
}

Biquad Biquad::lowPass(double sampleRate, double cutoffHz, double q)
{
    const double w0 = 2.0 * std::numbers::pi * cutoffHz / sampleRate;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    return Biquad((1.0 - cosw) / 2.0, 1.0 - cosw, (1.0 - cosw) / 2.0, 1.0 + alpha, -2.0 * cosw,
                  1.0 - alpha);
}

Biquad Biquad::lowShelf(double sampleRate, double cutoffHz, double gainDb, double slope)
{
    // The shelf's amplitude uses dB over 40; -12 dB gives a = 10^-0.3 ≈ 0.50.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * cutoffHz / sampleRate;
    const double cosw = std::cos(w0);
    const double alpha =
        std::sin(w0) / 2.0 * std::sqrt((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
    const double root = 2.0 * std::sqrt(a) * alpha;
    return Biquad(a * ((a + 1.0) - (a - 1.0) * cosw + root),
                  2.0 * a * ((a - 1.0) - (a + 1.0) * cosw),
                  a * ((a + 1.0) - (a - 1.0) * cosw - root),
                  (a + 1.0) + (a - 1.0) * cosw + root,
                  -2.0 * ((a - 1.0) + (a + 1.0) * cosw),
                  (a + 1.0) + (a - 1.0) * cosw - root);
}

void Biquad::process(float *samples, long count) noexcept
{
    // The history is kept in locals through the loop and written back once, so consecutive blocks
    // join as one continuous signal.
    double x1 = m_x1, x2 = m_x2, y1 = m_y1, y2 = m_y2;
    for (long i = 0; i < count; ++i) {
        const double x = samples[i];
        const double y = m_b0 * x + m_b1 * x1 + m_b2 * x2 - m_a1 * y1 - m_a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = float(y);
    }
    m_x1 = x1;
    m_x2 = x2;
    m_y1 = y1;
    m_y2 = y2;
}

void Biquad::reset() noexcept
{
    m_x1 = m_x2 = m_y1 = m_y2 = 0.0;
}

double Biquad::magnitudeAt(double sampleRate, double hz) const
{
    // z1 is e^(-iω) for ω = 2π·hz/sampleRate, and the ratio is the transfer function at that
    // point; at 0 Hz, z1 = 1 and the result is |(b0 + b1 + b2) / (1 + a1 + a2)|.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((m_b0 + m_b1 * z1 + m_b2 * z2) / (1.0 + m_a1 * z1 + m_a2 * z2));
}

} // namespace tessivar

/*
 * Turns samples into a grey sonagram. Each column windows 512 samples, runs a real FFT and maps
 * each bin's doubled magnitude to a grey level. The log formula behind the levels is replaced at
 * run time by a table the constructor builds per exponent and top mantissa bits. columns() fixes
 * the column count and hop before analyse() fills the bitmap.
 */
#include "browser/FFTAnalyzer.h"

#include "dsp/AnalysisWindow.h"
#include "dsp/RealFft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace tessivar {

namespace {

constexpr int MinExponent = -12; // below 2^-12 every magnitude is white
constexpr int MaxExponent = 10;  // from 2^10 every magnitude is black
constexpr int MantissaBits = 8;
constexpr int SlotsPerOctave = 1 << MantissaBits;
constexpr std::int64_t SliceColumns = 512;

std::uint32_t bitsOf(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

float floatOf(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

int slotIndex(float magnitude)
{
    // For a positive float, shifting its bits right by 15 keeps the exponent and top 8 mantissa
    // bits, which rise with the value. Subtracting the same for 2^-12 makes the first slot 0.
    return int((bitsOf(magnitude) >> (23 - MantissaBits))
               - (bitsOf(std::ldexp(1.0f, MinExponent)) >> (23 - MantissaBits)));
}

} // namespace

std::uint8_t FFTAnalyzer::levelForMagnitude(float magnitude)
{
    // Example: M = 256 gives level 0, so value 0 (black). M = 2.56 gives -40 x 2.65625 = -106.25,
    // so value 106.
    const float level = 20.0f * std::log10(magnitude / 256.0f) * 2.65625f;
    const float value = -std::max(level, -255.0f);
    return std::uint8_t(std::clamp(int(value), 0, 255));
}

FFTAnalyzer::FFTAnalyzer() : m_window(FftSize)
{
    calculateAnalysisWindow(m_window.data(), FftSize,
                            int(AnalysisWindowType::BlackmanHarris7));
    // The level falls with the magnitude, about 0.09 steps across one slot, so a slot holds
    // at most one step; its place is found by bisecting the slot's floats.
    const int slotCount = (MaxExponent - MinExponent) * SlotsPerOctave;
    m_slots.resize(size_t(slotCount));
    const std::uint32_t base = bitsOf(std::ldexp(1.0f, MinExponent));
    const std::uint32_t perSlot = 1u << (23 - MantissaBits);
    for (int s = 0; s < slotCount; ++s) {
        const std::uint32_t first = base + std::uint32_t(s) * perSlot;
        const std::uint32_t last = first + perSlot - 1;
        Slot &slot = m_slots[size_t(s)];
        slot.value = levelForMagnitude(floatOf(first));
        slot.threshold = std::numeric_limits<float>::infinity();
        // If the slot's last float has the same level, the whole slot takes one value, and the
        // infinite threshold never applies.
        if (levelForMagnitude(floatOf(last)) == slot.value)
            continue;
        std::uint32_t lo = first, hi = last; // value(lo) == slot.value, value(hi) lower
        // The bisection runs over bit patterns, keeping lo at the slot's value and hi below it. hi
        // ends as the first float with value - 1.
        while (hi - lo > 1) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if (levelForMagnitude(floatOf(mid)) == slot.value)
                lo = mid;
            else
                hi = mid;
        }
        slot.threshold = floatOf(hi);
    }
}

std::uint8_t FFTAnalyzer::fastLevel(float magnitude) const
{
    if (magnitude < std::ldexp(1.0f, MinExponent))
        return 255; // far below the 96 dB the scale spans, silence included
    // Only NaN reaches this line, since negatives fail the test above; it goes to the formula.
    if (!(magnitude >= 0.0f))
        return levelForMagnitude(magnitude);
    // From 2^10 the formula already yields 0 (1024 gives -31.98, clamped), and the table ends.
    if (magnitude >= std::ldexp(1.0f, MaxExponent))
        return 0;
    const Slot &slot = m_slots[size_t(slotIndex(magnitude))];
    return magnitude >= slot.threshold ? std::uint8_t(slot.value - 1) : slot.value;
}

std::int64_t FFTAnalyzer::hopForOverlap(double overlap)
{
    // Example: overlap 7.5 gives 512 - 256 = 256, overlap 15 gives 0 and so 32, and anything above
    // 15 goes negative and gives 512.
    const std::int64_t hop = std::int64_t(FftSize - overlap * FftSize / 15.0);
    if (hop == 0)
        return 32;
    if (hop < 0)
        return FftSize;
    return hop;
}

FFTAnalyzer::Columns FFTAnalyzer::columns(std::int64_t count, double overlap)
{
    Columns c;
    if (count < FftSize)
        return c;
    c.hop = hopForOverlap(overlap);
    // Example: 10000 samples at hop 256 give (10000 - 512) / 256 = 37 columns, each with a full
    // window inside count.
    c.width = (count - FftSize) / c.hop;
    if (c.width > MaxColumns) {
        c.width = MaxColumns;
        c.hop = (count - FftSize) / MaxColumns;
    }
    return c;
}

QImage FFTAnalyzer::analyse(const float *data, std::int64_t count, double overlap,
                            const CancellationToken &token) const
{
    const Columns c = columns(count, overlap);
    if (c.width <= 0 || !data)
        return {};
    const std::int64_t width = c.width;
    // The buffer comes from malloc so that the QImage can own it and release it with free in its
    // cleanup function.
    auto *bytes = static_cast<uchar *>(std::malloc(size_t(width) * Rows));
    if (!bytes)
        return {};
    const RealFft &fft = RealFft::forSize(FftSize);
    RealFft::Work work(FftSize);
    const float *window = m_window.data();
    for (std::int64_t j = 0; j < width; ++j) {
        if (j % SliceColumns == 0 && token.isCancelled()) {
            std::free(bytes);
            return {};
        }
        const float *in = data + j * c.hop;
        float *real = work.real();
        for (int n = 0; n < FftSize; ++n)
            real[n] = in[n] * window[n];
        fft.forward(work);
        const std::complex<float> *spectrum = work.spectrum();
        // Bin 0 (DC) is not drawn; the bottom row is always black.
        bytes[size_t(Rows - 1) * size_t(width) + size_t(j)] = 0;
        for (int k = 1; k < Rows; ++k) {
            // The packed real FFT this picture was first drawn with delivers twice the
            // plain DFT, and the level scale was set against that.
            const float re = spectrum[k].real() * 2.0f;
            const float im = spectrum[k].imag() * 2.0f;
            const float magnitude = std::sqrt(re * re + im * im);
            // Bins above 127, the upper half of the spectrum, are not drawn.
            bytes[size_t(Rows - 1 - k) * size_t(width) + size_t(j)] = fastLevel(magnitude);
        }
    }
    return QImage(bytes, int(width), Rows, int(width), QImage::Format_Grayscale8,
                  [](void *p) { std::free(p); }, bytes);
}

} // namespace tessivar

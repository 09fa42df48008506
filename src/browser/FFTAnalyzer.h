#pragma once

#include "base/CancellationToken.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

namespace tessivar {

// The sonagram bitmap of a stretch of samples: one 512-point FFT per column under a
// seven-term Blackman-Harris window, 128 rows of grey from the top (row 127 - k holds bin
// k, the bottom row is black), loud in black on white. The window and the level table are
// made once per analyser; analyse() keeps no state, so one analyser may serve several
// threads at once. Owned by its user.
class FFTAnalyzer {
public:
    static constexpr int FftSize = 512;
    static constexpr int Rows = 128;
    static constexpr std::int64_t MaxColumns = 32500;

    FFTAnalyzer();

    // The hop between columns for an overlap value: 512 - overlap x 512 / 15, truncated;
    // 32 when that is 0, 512 when it is negative.
    static std::int64_t hopForOverlap(double overlap);
    struct Columns {
        std::int64_t width = 0; // number of columns; 0: no picture
        std::int64_t hop = 0;   // samples from one column to the next
    };
    // Columns for `count` samples: (count - 512) / hop, at most MaxColumns (then the hop
    // grows to spread them over the whole stretch). Width 0 for fewer than 512 samples.
    static Columns columns(std::int64_t count, double overlap);

    // The grey value of a bin of magnitude `magnitude` (as twice the plain DFT sum):
    // -20 log10(M / 256) x 2.65625, truncated, clamped to 0 .. 255, in single precision.
    static std::uint8_t levelForMagnitude(float magnitude);

    // The bitmap of `count` samples from `data` (first sample at data[0]), Format_Grayscale8
    // with exactly `width` bytes per line and owning its bytes; a null image when there are
    // no columns or the token is cancelled (checked between slices of columns).
    QImage analyse(const float *data, std::int64_t count, double overlap,
                   const CancellationToken &token = {}) const;

    const std::vector<float> &window() const { return m_window; }

private:
    // The levels by magnitude: one slot per float of the same exponent and top eight
    // mantissa bits between 2^-12 and 2^10; each slot holds its first value and where the
    // next, lower value begins, since no slot spans more than one step.
    struct Slot {
        float threshold; // magnitudes >= threshold take value - 1
        std::uint8_t value;
    };
    std::uint8_t fastLevel(float magnitude) const;

    std::vector<float> m_window;
    std::vector<Slot> m_slots;
};

} // namespace tessivar

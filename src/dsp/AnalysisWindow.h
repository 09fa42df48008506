#pragma once

#include <cstdint>

namespace tessivar {

// Analysis windows for short-time spectra, by type number:
// 0 rectangle, 1 Hann, 2 Hamming, 3 triangle (0 at both ends, 1 in the middle),
// 4 Blackman, 5 flat top, 6 seven-term Blackman-Harris.
enum class AnalysisWindowType {
    Rectangle = 0,
    Hann = 1,
    Hamming = 2,
    Triangle = 3,
    Blackman = 4,
    FlatTop = 5,
    BlackmanHarris7 = 6,
};

// Fills window[0 .. count - 1] with the window of `type` (0 to 6), evaluated at
// x = n / (count - 1) in double precision and stored as float. Writes nothing for
// count <= 0 or an unknown type; a window of one sample takes its value at x = 0.
void calculateAnalysisWindow(float *window, std::int64_t count, int type);

} // namespace tessivar

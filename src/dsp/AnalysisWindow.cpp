/*
 * Computes a tapering window sample by sample. Each index n is mapped to x in 0..1, and the chosen
 * type's formula, mostly a sum of cosines of 2πkx, gives the value.
 */
#include "dsp/AnalysisWindow.h"

#include <cmath>

namespace tessivar {

void calculateAnalysisWindow(float *window, std::int64_t count, int type)
{
    if (count <= 0 || type < 0 || type > 6)
        return;
    const double twoPi = 2.0 * M_PI;
    const float last = float(count - 1);
    for (std::int64_t n = 0; n < count; ++n) {
        // x runs from 0 at n = 0 to 1 at n = count - 1, so both ends of the window are reached;
        // count 5 gives x = 0, 0.25, 0.5, 0.75, 1. The division is done in float and then widened
        // to double.
        const double x = count > 1 ? double(float(n) / last) : 0.0;
        const auto c = [twoPi, x](int k) { return std::cos(twoPi * k * x); };
        double v = 1.0;
        switch (AnalysisWindowType(type)) {
        case AnalysisWindowType::Rectangle:
            v = 1.0;
            break;
        case AnalysisWindowType::Hann:
            v = 0.5 - 0.5 * c(1);
            break;
        case AnalysisWindowType::Hamming:
            v = 0.54 - 0.46 * c(1);
            break;
        case AnalysisWindowType::Triangle:
            v = 1.0 - std::abs(2.0 * x - 1.0);
            break;
        case AnalysisWindowType::Blackman:
            v = 0.42 - 0.5 * c(1) + 0.08 * c(2);
            break;
        case AnalysisWindowType::FlatTop:
            v = 1.0 - 1.933 * c(1) + 1.286 * c(2) - 0.388 * c(3) + 0.032 * c(4);
            break;
        case AnalysisWindowType::BlackmanHarris7:
            v = 0.27122036 - 0.4334461 * c(1) + 0.2180041 * c(2) - 0.0657853 * c(3)
                + 0.010761867 * c(4) - 0.000770012 * c(5) + 0.0000136 * c(6);
            break;
        }
        window[n] = float(v);
    }
}

} // namespace tessivar

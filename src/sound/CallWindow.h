#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tessivar {

// How one scan window looks: a call window has many regular upward crossings of the
// trigger level spread over enough samples; a quiet window has few, or irregular ones
// close together; any other window changes nothing.
enum class WindowKind { Call, Quiet, Neither };

// Judges the window samples[w .. w + length - 1] (samples[w + length] is read as the last
// right-hand neighbour). Crossing positions are whole sample indices, so their intervals
// and second differences are exact in any arithmetic; the jitter is their mean in double.
// `crossings` must hold length + 1 entries.
template <typename Sample, typename Level>
WindowKind judgeWindow(const Sample *samples, qint64 w, qint64 length, Level level,
                       float smooth, qint64 samplehi, qint64 *crossings)
{
    const Sample *s = samples + w;
    // Most windows hold no call: a window never above the level has no crossing; others
    // are counted first in a loop the compiler vectorises, and the positions collected
    // only for windows that can be judged.
    if constexpr (std::is_integral_v<Sample>) {
        Sample hi = s[1];
        for (qint64 i = 2; i <= length; ++i)
            hi = std::max(hi, s[i]);
        if (hi <= level)
            return WindowKind::Quiet;
    }
    int count = 0;
    for (qint64 i = 0; i < length; ++i)
        count += (s[i] <= level) & (s[i + 1] > level);
    if (count < 8)
        return WindowKind::Quiet;  // at most six intervals
    qint64 k = 0;
    for (qint64 i = 0; i < length; ++i) {
        crossings[k] = w + i + 1;
        k += (s[i] <= level) & (s[i + 1] > level);
    }
    const qint64 intervals = k - 1;
    // Second differences of the intervals d[0..intervals-1], leaving out the last interval.
    double jitterSum = 0.0;
    qint64 d2 = crossings[1] - crossings[0];
    qint64 d1 = crossings[2] - crossings[1];
    for (qint64 j = 2; j <= intervals - 2; ++j) {
        const qint64 d0 = crossings[j + 1] - crossings[j];
        jitterSum += double(std::llabs(d0 - 2 * d1 + d2));
        d2 = d1;
        d1 = d0;
    }
    const double jitter = jitterSum / double(intervals - 3);
    const qint64 span = crossings[k - 1] - crossings[0];
    const bool regular = jitter <= double(smooth);
    const bool wide = span >= samplehi;
    if (regular && wide)
        return WindowKind::Call;
    if (!regular && !wide)
        return WindowKind::Quiet;
    return WindowKind::Neither;
}

} // namespace tessivar

#pragma once

#include "sound/CallFinderParameters.h"
#include "sound/CallTrack.h"
#include "sound/CallWindow.h"

#include <algorithm>

namespace tessivar {

// Walks the windows of one channel's samples [first, end) and measures every call in it:
// a call window opens a call 30 ms before it (never before the channel's first sample nor
// inside the last measured call); the third quiet window after that closes the call 30 ms
// later and has the track measure it. Both finders walk alike; only the sample type, the
// trigger level and the crossing hysteresis differ. `crossings` holds length + 1 entries.
template <typename Sample, typename Level, typename Threshold>
void scanForCalls(const Sample *data, qint64 first, qint64 end, qint64 length, Level level,
                  Threshold zeroThres, const CallFinderParameters &params, qint64 *crossings,
                  CallTrack &track, CallList &calls)
{
    const qint64 sf = params.sampleFactor;
    qint64 open = 0;     // start of the open call, 0 = none
    qint64 quiet = 0;    // quiet windows since the call was opened
    qint64 lastEnd = 0;  // end of the last measured call, 0 = none
    for (qint64 w = first; w < end - 1 - length; w += length) {
        const WindowKind kind = judgeWindow(data, w, length, level, params.smooth,
                                            params.samplehi, crossings);
        if (kind == WindowKind::Call && open == 0) {
            const qint64 candidate = std::max<qint64>(w - 30 * sf, first + 1);
            open = (lastEnd != 0 && candidate < lastEnd) ? lastEnd + 1 : candidate;
            quiet = 0;
        } else if (kind == WindowKind::Quiet && open != 0) {
            if (quiet < 2) {
                ++quiet;
                continue;
            }
            const qint64 to = std::min(w + 30 * sf, end - 1);
            const qint64 callEnd = track.searchForCallFrom(data, open, to, zeroThres, calls);
            w = callEnd != 0 ? callEnd : to;
            if (callEnd != 0)
                lastEnd = callEnd;
            open = 0;
            quiet = 0;
        }
    }
}

} // namespace tessivar

#pragma once

#include "sound/CallMeasures.h"

namespace tessivar {

struct CallFinderParameters;

// Removes from `calls` (in time order) what is shorter than the shortest call and what
// starts too soon after the end of the last kept call, then numbers the rest from 1. The
// minimum distance is `mincalldist`, or, when `adaptive` is set, `adaptiveIntervalFactor`
// times the last kept call's length. Any thread.
void cleanUpTDaten(CallList &calls, const CallFinderParameters &params, bool adaptive);

} // namespace tessivar

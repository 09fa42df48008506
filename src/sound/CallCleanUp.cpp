/*
 * Filters a time-ordered list of calls by length and by spacing from the previous kept call, then
 * renumbers what remains.
 */
#include "sound/CallCleanUp.h"

#include "sound/CallFinderParameters.h"

#include <algorithm>

namespace tessivar {

void cleanUpTDaten(CallList &calls, const CallFinderParameters &params, bool adaptive)
{
    // size is compared with mincalllength; the spacing test below uses startSample and sizeSample
    // instead.
    std::erase_if(calls, [&](const CallMeasures &c) { return c.size < params.mincalllength; });
    if (calls.size() >= 2) {
        auto minimumAfter = [&](const CallMeasures &kept) -> qint64 {
            if (adaptive)
                return static_cast<qint64>(params.adaptiveIntervalFactor
                                           * static_cast<float>(kept.sizeSample));
            return params.mincalldist;
        };
        CallList kept;
        kept.reserve(calls.size());
        kept.push_back(std::move(calls.front()));
        qint32 end = kept.back().startSample + kept.back().sizeSample;
        qint64 minimum = minimumAfter(kept.back());
        for (size_t i = 1; i < calls.size(); ++i) {
            // Distance counts from the end of the last kept call: with a kept call at start 100
            // and size 50 and mincalldist 20, the next must start at 170 or later, and a dropped
            // call does not move end.
            if (qint64(calls[i].startSample) - end >= minimum) {
                kept.push_back(std::move(calls[i]));
                end = kept.back().startSample + kept.back().sizeSample;
                minimum = minimumAfter(kept.back());
            }
        }
        calls = std::move(kept);
    }
    int number = 1;
    // Numbering also runs when fewer than two calls remain.
    for (CallMeasures &c : calls)
        c.call = number++;
}

} // namespace tessivar

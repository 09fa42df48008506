#pragma once

#include "sound/CallFinderParameters.h"
#include "sound/CallFinderSettings.h"
#include "sound/CallMeasures.h"

#include <span>

namespace tessivar {

// Finds the echolocation calls in decoded float samples (full scale 1.0) of any rate, for
// recordings that are not raw files and for either channel of a stereo recording. Works on
// the samples as they are (no DC removal) with plain zero crossings, and adds each call's
// interval to the previous one ("IPI").
// Every entry call is independent and const, so one finder may serve many threads at once.
class EVFindCallsCA {
public:
    // Converts `settings` at 500000 Hz and time-expansion factor 1.
    explicit EVFindCallsCA(const CallFinderSettings &settings = {});

    // Values <= 0 are ignored; either way the settings are converted again at the current
    // rate and factor.
    void setSamplerate(qint64 rate);
    void setDelayFactor(qint32 factor);
    qint64 samplerate() const { return m_params.samplerate; }
    qint64 delayFactor() const { return m_params.delayFactor; }
    float zfthreshold() const { return m_params.zfthreshold; }
    void setZfthreshold(float level) { m_params.zfthreshold = level; }
    const CallFinderParameters &parameters() const { return m_params; }

    // The calls in samples[start .. start + size - 1] (a channel of a container that keeps
    // its channels one after the other), in time order and numbered, with "Startsample"
    // and "Start" measured from `start`; empty when there is none or the range does not lie
    // inside `samples`.
    CallList getMeasuresFromData(std::span<const float> samples, quint64 start,
                                 quint64 size) const;

    // Mean of the first 500000 samples of the range, in double; the samples stay as they
    // are.
    static double getOffset(std::span<const float> samples, quint64 start, quint64 size);
    // Scan window length in samples: 0.5 ms.
    qint64 windowLength() const { return m_params.sampleFactor / 2; }
    // Scans for calls and measures them (no clean-up); Startsample still counts from the
    // start of `samples`.
    CallList findCalls(std::span<const float> samples, quint64 start, quint64 size) const;
    // Length filter, distance filter (never adaptive), numbering, start times made relative
    // to `start` and the intervals between call starts.
    void cleanUpTDaten(CallList &calls, quint64 start) const;

private:
    CallFinderSettings m_settings;
    CallFinderParameters m_params;
};

} // namespace tessivar

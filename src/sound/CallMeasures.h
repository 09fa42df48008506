#pragma once

#include <QJsonObject>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace tessivar {

// One point of a call's frequency track, every 0.1 ms from the call start.
struct CallTrackPoint {
    float freq;  // kHz
    float time;  // ms from the call start
};

// The measures of one found call. Frequencies are in kHz of real time (the time-expansion
// factor is taken out). Plain value; any thread.
struct CallMeasures {
    qint32 startSample = 0;  // first sample of the call (from the channel start)
    float start = 0.0f;      // ms
    float sFreq = 0.0f;      // kHz at the call start
    std::vector<CallTrackPoint> track;  // points 1, 2, ... ("Freq1"/"Time1", ...)
    float eFreq = 0.0f;      // kHz at the call end
    float size = 0.0f;       // duration, ms
    qint32 sizeSample = 0;   // duration, samples
    int call = 0;            // number after clean-up, from 1
    std::optional<int> ipi;  // ms from the previous call's start (float-sample finder only)

    qint64 endSample() const { return qint64(startSample) + sizeSample; }

    // The call-measure dictionary: "Startsample", "Start", "SFreq", "Freq1"/"Time1", ...,
    // "EFreq", "Size", "Sizesample", "Call" and, when set, "IPI".
    QVariantMap toVariantMap() const;
    // The same keys; the track as "Track": [[time ms, freq kHz], ...].
    QJsonObject toJson() const;
};

using CallList = std::vector<CallMeasures>;

} // namespace tessivar

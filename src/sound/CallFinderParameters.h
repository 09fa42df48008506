#pragma once

#include <QtGlobal>

namespace tessivar {

struct CallFinderSettings;

// The working values of one call finder: the recording's rate and time-expansion factor,
// and the preference values converted into samples and fractions at that rate. Plain
// value; a finder keeps its own copy.
struct CallFinderParameters {
    qint64 samplerate = 500000;
    qint64 delayFactor = 1;
    qint64 sampleFactor = 500;      // samples per ms of real time
    float timeCorrect = 0.002f;     // ms per sample
    qint32 zcwindowsize = 200;      // samples, regression window of the frequency track
    qint64 srwindowsize = 100;      // samples; kept, used by no step
    float zcmse = 2.0f;             // largest mean squared error of a track point's fit
    float smooth = 2.0f;            // largest crossing jitter of a call window
    qint64 samplehi = 200;          // smallest summed crossing interval of a call window
    float zfthreshold = 0.015625f;  // trigger level, fraction of full scale
    qint64 mincalldist = 25000;     // samples between a kept call's end and the next start
    float mincalllength = 0.75f;    // ms
    float backmse = 0.16f;          // kept, used by no step
    float formse = 0.1f;            // largest mean squared error of a call segment's fit
    qint64 srahead = 6;             // track points per segment fit
    qint64 mincallint = 100;        // samples, largest gap inside one call's track
    float hystThres = 0.5f;         // fraction of the quietest block's doubled peak
    bool useHyst = true;
    float ampThres = 0.04f;         // fraction of full scale
    bool adaptiveInterval = false;  // minimum call distance from the last call's length
    float adaptiveIntervalFactor = 5.0f;

    // Sets the rate and factor (values <= 0 are ignored) and recomputes sampleFactor and
    // timeCorrect; the converted values stay as they are.
    void setSamplerate(qint64 rate);
    void setDelayFactor(qint64 factor);

    // The values of the raw-file finder at the current sampleFactor.
    void convertForRawFinder(const CallFinderSettings &settings);
    // The values of the float-sample finder, which fixes several of them.
    void convertForFloatFinder(const CallFinderSettings &settings);

private:
    void recomputeFactor();
};

} // namespace tessivar

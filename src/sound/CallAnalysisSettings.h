#pragma once

#include "sound/CallFinderSettings.h"

#include <QtGlobal>

namespace tessivar {

class Preferences;

// The preferences call analysis reads, taken on the GUI thread when a run starts and handed
// to its workers as a plain value: the finder parameters, the finder choice, the channel of
// stereo recordings and the batch sizes of the queues. Any thread once made.
struct CallAnalysisSettings {
    CallFinderSettings finder;
    bool useSessionThresholdForAnalysis = true;  // "UseSessionThresholdForAnalysis"
    bool alwaysCoreAudio = false;                // "AlwaysCoreAudio": raw files decoded too
    int activeStereoChannel = 1;                 // "ActiveStereoChannel": 0 first, 1 second
    bool callFinderBlocking = false;             // "CallFinderBlocking"
    bool cleanCallsBeforeCallFinder = true;      // "CleanCallsBeforeCallFinder"
    int concurrencySettingFinding = 0;           // "ConcurrencySettingFinding"
    int concurrencySettingCleaning = 0;          // "ConcurrencySettingCleaning"

    static CallAnalysisSettings fromPreferences(const Preferences &preferences);

    // The finder's trigger level (fraction of full scale) for a session threshold in dB,
    // looked up by its absolute value; 0.0425 for a value outside the table.
    static float zfthresholdForSessionThreshold(qint64 thresholdDb);
    // Recordings per call-finding batch: 3, 5, 10 or 1 for the settings 0 to 3, else 3.
    static int findingBatchSize(int setting);
    // Recordings per reset batch (5, 10, 20) and per clean batch (10, 25, 40) for the
    // settings 0 to 2; 5 and 10 for any other.
    static int resetBatchSize(int setting);
    static int cleanBatchSize(int setting);
};

} // namespace tessivar

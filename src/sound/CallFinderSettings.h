#pragma once

#include <optional>

namespace tessivar {

class Preferences;

// The call-finder preference values as stored, before any conversion into samples: each is
// empty when its key is absent, so that a finder can apply its own value for a missing key.
// Built on the GUI thread from the preferences and handed to finders on any thread as a
// plain value.
struct CallFinderSettings {
    std::optional<double> zcwindowsize;   // microseconds
    std::optional<double> srwindowsize;   // microseconds
    std::optional<double> zcmse;
    std::optional<double> smooth;
    std::optional<double> samplehi;       // samples
    std::optional<double> zfthreshold;    // percent of full scale
    std::optional<double> mincalldist;    // milliseconds
    std::optional<double> mincalllength;  // milliseconds
    std::optional<double> backmse;
    std::optional<double> formse;
    std::optional<double> srahead;        // track points
    std::optional<double> mincallint;     // milliseconds
    std::optional<double> hystThres;      // percent
    std::optional<bool> useHyst;
    std::optional<double> ampThres;       // percent of full scale
    std::optional<bool> adaptiveInterval;
    std::optional<double> adaptiveIntervalFactor;

    // The keys present in `preferences`, read by their kind.
    static CallFinderSettings fromPreferences(const Preferences &preferences);
    // The values the application writes at its first start for missing keys.
    static CallFinderSettings startupDefaults();
};

} // namespace tessivar

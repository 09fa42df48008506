/*
 * Builds CallAnalysisSettings from the stored preferences and maps numeric preference settings to
 * a finder trigger level and to batch sizes.
 */
#include "sound/CallAnalysisSettings.h"

#include "services/Preferences.h"

#include <cstdlib>

namespace tessivar {

CallAnalysisSettings CallAnalysisSettings::fromPreferences(const Preferences &preferences)
{
    CallAnalysisSettings s;
    s.finder = CallFinderSettings::fromPreferences(preferences);
    s.useSessionThresholdForAnalysis =
        preferences.boolValue(QStringLiteral("UseSessionThresholdForAnalysis"));
    s.alwaysCoreAudio = preferences.boolValue(QStringLiteral("AlwaysCoreAudio"));
    s.activeStereoChannel = preferences.integerValue(QStringLiteral("ActiveStereoChannel"));
    s.callFinderBlocking = preferences.boolValue(QStringLiteral("CallFinderBlocking"));
    s.cleanCallsBeforeCallFinder =
        preferences.boolValue(QStringLiteral("CleanCallsBeforeCallFinder"));
    s.concurrencySettingFinding =
        preferences.integerValue(QStringLiteral("ConcurrencySettingFinding"));
    s.concurrencySettingCleaning =
        preferences.integerValue(QStringLiteral("ConcurrencySettingCleaning"));
    return s;
}

float CallAnalysisSettings::zfthresholdForSessionThreshold(qint64 thresholdDb)
{
    // Looked up by absolute value, so -30 and 30 both give 0.03125; any other value, 0 included,
    // gives 0.0425.
    switch (std::llabs(thresholdDb)) {
    case 18: return 0.125f;
    case 24: return 0.0625f;
    case 27: return 0.0425f;
    case 30: return 0.03125f;
    case 34: return 0.02f;
    case 36: return 0.015625f;
    case 42: return 0.0078125f;
    case 48: return 0.00390625f;
    case 60: return 0.00097656f;
    default: return 0.0425f;
    }
}

int CallAnalysisSettings::findingBatchSize(int setting)
{
    switch (setting) {
    case 1: return 5;
    case 2: return 10;
    // Setting 3 gives the smallest batch, a single recording; negative or larger settings fall
    // back to 3.
    case 3: return 1;
    default: return 3;
    }
}

int CallAnalysisSettings::resetBatchSize(int setting)
{
    switch (setting) {
    case 1: return 10;
    case 2: return 20;
    default: return 5;
    }
}

int CallAnalysisSettings::cleanBatchSize(int setting)
{
    // The size is 10 + 15 × setting, so 0, 1 and 2 give 10, 25 and 40; any other setting gives 10.
    return setting >= 0 && setting <= 2 ? 10 + 15 * setting : 10;
}

} // namespace tessivar

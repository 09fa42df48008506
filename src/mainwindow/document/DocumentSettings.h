#pragma once

#include "model/ModelEnvironment.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tessivar {

class BackupManager;
class Preferences;
class SleepInhibitor;
class UserNotifier;

// What a document takes from the application when it is created or opened: the user's
// preferences that concern it, the backup service and the hooks back into the application.
// Filled by the document controller for each document (fromPreferences); tests fill it by
// hand. Plain value; GUI thread.
struct DocumentSettings {
    // "PathToInitialSpeciesList": the user's species list; empty: the built-in one.
    QString initialSpeciesListPath;
    // Used when the user's list is absent or cannot be read.
    QString builtInSpeciesListPath;
    // "uiLabelNames": the names of the seven flags; none: the default names.
    std::optional<QStringList> labelNames;
    // "BackupInterval" (days; none: no copies) and "BackupDeleteInterval" (months).
    std::optional<int> backupInterval;
    int backupDeleteInterval = 12;
    // Runs the backup check when a database is opened; null: no check.
    std::shared_ptr<BackupManager> backupManager;
    // "FirstStart" is present: the user has made a database before.
    bool firstStartDone = true;
    // "AutosaveInPlace": the document saves itself in place a few seconds after the last
    // change, when its window loses activation and when it closes, all unasked.
    bool autosavesInPlace = true;
    // Delay between the last change and the autosave (ms).
    int autosaveDelayMs = 5000;
    // Start folder of the save panel ("~/Documents/Tessivar3"), created when missing.
    QString documentsFolder;
    // "CountryMapper", when stored; storeCountryMapper keeps a table built afresh.
    std::optional<QVariantMap> countryMapper;
    std::function<void(const QVariantMap &)> storeCountryMapper;
    // Whether the application shows the version browser, and the way to leave it.
    std::function<bool()> isInVersionsMode;
    std::function<void()> leaveVersionsMode;
    // End-of-work notifications of the work queues; may be null, must outlive the document.
    UserNotifier *notifier = nullptr;
    // Makes the document's hold on the computer's sleep while its queues work; null: none.
    std::function<std::unique_ptr<SleepInhibitor>()> makeSleepInhibitor;
    // Clock, zone and locale of the records; null: the system's.
    std::shared_ptr<const ModelEnvironment> environment;

    DocumentSettings();

    // The settings from the user's preferences (which must outlive the hooks made here).
    static DocumentSettings fromPreferences(Preferences &preferences);
    // A species-list preference value as a local path: a path, a file URL (as text or
    // URL) or an archived URL; empty for anything else.
    static QString pathFromPreferenceValue(const QVariant &value);
    // "uiLabelNames" as a list of names; none when absent or not a list.
    static std::optional<QStringList> labelNamesFromPreferenceValue(const QVariant &value);
};

} // namespace tessivar

#pragma once

#include "app/ApplicationFolder.h"
#include "base/Result.h"

#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace tessivar {

class FirmwareDateCheck;
class ReachabilityMonitor;
class TessivarAppDelegate;
class UserInterfaceService;

// Delays of the launch sequence, in milliseconds; tests shorten them.
struct StartupTimings {
    int cardWatcherDelayMs = 100;
    int firmwareCheckDelayMs = 10000;
    int firmwareReadTimeoutMs = 10000;
    int firstProbeDelayMs = 5000;
    int probeTimeoutMs = 7000;
    int probeRetryIntervalMs = 60000;
};

// What the launch sequence hands to other parts of the program. Each may be empty.
struct StartupHooks {
    // The default application's name for raw sound files; empty when there is none.
    std::function<QString()> findOpenWithApplication;
    // Creates the recorder-card watcher (0.1 s after launch).
    std::function<void()> createCardWatcher;
    // Shows the first-start flag-label panel (a sheet on the start window) and answers the
    // seven label texts it holds when the user closes it, label0 first. Empty: no panel,
    // the first start ends at once without storing labels.
    std::function<QStringList()> runFirstStartPanel;
    // Whether a database window is open.
    std::function<bool()> hasOpenDocument;
    // Opens a new untitled database; true when one opened.
    std::function<bool()> openUntitledDocument;
    // Arms crash reporting into the application folder, under the application identifier.
    std::function<void(const QString &folder, const QString &applicationId)>
        startCrashReporter;
    // Starts position updates; empty: the delegate's system position source.
    std::function<void()> startLocationUpdates;
    // Fills the recent-databases list.
    std::function<void()> loadRecentDocuments;
};

struct StartupConfiguration {
    // The user's data folder that holds "Tessivar3"; ApplicationFolder::standardRoot().
    QString applicationSupportRoot = ApplicationFolder::standardRoot();
    QString templateResourceFolder = ApplicationFolder::templateResourceFolder();
    StartupTimings timings;
    QLocale locale;
    // Seconds since 1970; the system clock when empty.
    std::function<qint64()> now;
    // Window on which start-up alerts are shown as sheets; may be null.
    QObject *alertWindow = nullptr;
};

// The launch sequence after the program entry created the delegate: application folder
// and first-run templates, preference defaults and quick keys, the delayed card watcher,
// the first-start dialogue or the firmware-date check, crash reporting, the user's
// position, the reachability chain, the recent databases and the locale check. Owned by
// the program entry for the application's life; GUI thread only.
class ApplicationStartup : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kCrashReporterId = "7c3e9a0b5d21f48e6a0c9b7d13e5f2a8";

    // `delegate` and `ui` are not owned and must outlive this object.
    ApplicationStartup(TessivarAppDelegate *delegate, UserInterfaceService *ui,
                       StartupConfiguration configuration = {}, StartupHooks hooks = {},
                       QObject *parent = nullptr);
    ~ApplicationStartup() override;

    // Runs the sequence. An error means the application cannot start: the user has been
    // told with a critical alert and the process should exit with status 1.
    Status applicationDidFinishLaunching();

    // Queued by the launch: the first-start panel, the test-version question, or the
    // firmware-date check 10 s later (storing the first check time when there is none).
    void openNewDocumentIfNeeded();
    // Runs the first-start panel, stores its labels and ends in firstStartPanelDidEnd().
    void beginFirstStartPanel();
    // The first-start panel closed; `documentOpen`: a database window is open.
    void firstStartPanelDidEnd(bool documentOpen);

    // Reads the maker's firmware date (only while hasInternet is on) and, when
    // "LastFWCheck" is older, announces firmwareUpdateAvailable() and stores the check
    // time. Never blocks; firmwareCheckFinished() reports the outcome.
    void checkFirmwareDate();
    bool isFirmwareCheckScheduled() const { return m_firmwareDelay.isActive(); }
    bool isFirmwareCheckRunning() const;

    const ApplicationFolderState &applicationFolder() const { return m_folder; }
    ReachabilityMonitor *reachability() const { return m_reachability; }

    static QString lastFirmwareCheckKey() { return QStringLiteral("LastFWCheck"); }
    static QString labelNamesKey() { return QStringLiteral("uiLabelNames"); }

Q_SIGNALS:
    // The recorder firmware update window should open.
    void firmwareUpdateAvailable();
    // `serverTime`: the firmware date read (0: none, or no check because offline);
    // `updateAnnounced`: firmwareUpdateAvailable() was emitted.
    void firmwareCheckFinished(qint64 serverTime, bool updateAnnounced);

private:
    void writeDefaults();
    void checkNumberFormat();
    // "LastFWCheck" as whole seconds; none when absent or not a number (logged).
    std::optional<qint64> lastFirmwareCheck() const;
    void onFirmwareDate(qint64 serverTime);
    qint64 now() const;

    TessivarAppDelegate *m_delegate;
    UserInterfaceService *m_ui;
    StartupConfiguration m_config;
    StartupHooks m_hooks;
    ApplicationFolderState m_folder;
    ReachabilityMonitor *m_reachability;
    FirmwareDateCheck *m_firmware;
    QTimer m_firmwareDelay;
};

} // namespace tessivar

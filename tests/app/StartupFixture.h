#pragma once

#include "app/ApplicationStartup.h"
#include "support/LoopbackHttpServer.h"
#include "services/MakerWebSite.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "app/TessivarAppDelegate.h"
#include "support/TempHome.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {

// A delegate over a temporary home whose data folder holds no "Tessivar3" yet, with the
// maker's site pointed at a loopback address where nothing listens and every launch delay
// shortened or pushed out of the test's reach.
class StartupFixture : public ::testing::Test {
protected:
    static constexpr qint64 kNow = 2000000000;
    static constexpr int kNever = 3600 * 1000;

    StartupFixture()
    {
        prefs.setValue(MakerWebSite::addressKey(), LoopbackHttpServer::unusedUrl().toString());
    }

    StartupConfiguration configuration() const
    {
        StartupConfiguration c;
        c.applicationSupportRoot = root;
        c.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        c.now = [] { return kNow; };
        c.timings.cardWatcherDelayMs = 0;
        c.timings.firmwareCheckDelayMs = kNever;
        c.timings.firmwareReadTimeoutMs = 2000;
        c.timings.firstProbeDelayMs = kNever;
        c.timings.probeTimeoutMs = 2000;
        c.timings.probeRetryIntervalMs = 10;
        return c;
    }

    // Hooks that count their calls; position updates never reach the system.
    StartupHooks countingHooks()
    {
        StartupHooks h;
        h.createCardWatcher = [this] { ++cardWatchers; };
        h.runFirstStartPanel = [this] {
            ++firstStartPanels;
            return firstStartAnswer;
        };
        h.hasOpenDocument = [this] { return documentOpen; };
        h.openUntitledDocument = [this] { ++untitledDocuments; return true; };
        h.startCrashReporter = [this](const QString &folder, const QString &id) {
            crashReporterFolder = folder;
            crashReporterId = id;
        };
        h.startLocationUpdates = [] {};
        h.loadRecentDocuments = [this] { ++recentDocumentLoads; };
        return h;
    }

    std::unique_ptr<ApplicationStartup> makeStartup()
    {
        return std::make_unique<ApplicationStartup>(&delegate, &ui, configuration(),
                                                    countingHooks());
    }

    TempHome home;
    QString root = home.file(QStringLiteral("data"));
    std::unique_ptr<QSettings> settings = home.settings();
    Preferences prefs{settings.get(), home.documentsFolder()};
    ScriptedUserInterface ui;
    TessivarAppDelegate delegate{&prefs, &ui};

    int cardWatchers = 0;
    int firstStartPanels = 0;
    // What the user leaves in the first-start panel; empty: no labels are stored.
    QStringList firstStartAnswer;
    bool documentOpen = false;
    int untitledDocuments = 0;
    int recentDocumentLoads = 0;
    QString crashReporterFolder;
    QString crashReporterId;
};

} // namespace tessivar::test

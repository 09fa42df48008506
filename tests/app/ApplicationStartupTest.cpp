#include "StartupFixture.h"

#include "app/ApplicationFolder.h"
#include "app/ReachabilityMonitor.h"
#include "support/MessageLog.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace tessivar;
using test::LoopbackHttpServer;

namespace {

QByteArray bundledTemplate(const QString &name)
{
    QFile file(QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/templates/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ApplicationStartupTest : public test::StartupFixture {
protected:
    QString templatesFolder() const
    {
        return root + "/Tessivar3/" + ApplicationFolder::templatesFolderName();
    }
};

TEST_F(ApplicationStartupTest, FirstLaunchCreatesFolderCopiesTemplatesAndWritesDefaults)
{
    auto startup = makeStartup();
    ASSERT_TRUE(startup->applicationDidFinishLaunching().ok());

    EXPECT_TRUE(startup->applicationFolder().firstRun);
    EXPECT_EQ(startup->applicationFolder().path, root + "/Tessivar3");
    const QStringList names = ApplicationFolder::templateFileNames();
    ASSERT_EQ(names.size(), 6);
    EXPECT_EQ(startup->applicationFolder().copiedTemplates, names);
    for (const QString &name : names) {
        const QString path = templatesFolder() + "/" + name;
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bundled = bundledTemplate(name);
        EXPECT_FALSE(bundled.isEmpty()) << name.toStdString();
        EXPECT_EQ(copy.readAll(), bundled) << name.toStdString();
        EXPECT_TRUE(QFileInfo(path).isWritable()) << "user copies stay editable";
    }

    // Defaults, quick keys, and the services handed the application folder.
    EXPECT_TRUE(prefs.contains("formse"));
    EXPECT_TRUE(prefs.contains("ExportImagesWithUserSize"));
    EXPECT_EQ(delegate.keyMappings().size(), 20);
    EXPECT_EQ(crashReporterFolder, root + "/Tessivar3");
    EXPECT_EQ(crashReporterId, QString(ApplicationStartup::kCrashReporterId));
    EXPECT_EQ(recentDocumentLoads, 1);
    EXPECT_FALSE(delegate.hasInternet());
    EXPECT_EQ(delegate.userLocation(), TessivarAppDelegate::defaultLocation());
    EXPECT_TRUE(ui.alerts().isEmpty()) << ui.alertTitles().join(", ").toStdString();

    // Deferred steps: the card watcher and the first-start panel (no preferences version).
    EXPECT_EQ(cardWatchers, 0);
    EXPECT_EQ(firstStartPanels, 0);
    QTRY_COMPARE(cardWatchers, 1);
    QTRY_COMPARE(firstStartPanels, 1);
}

TEST_F(ApplicationStartupTest, LaterLaunchesCopyNothingEvenWithoutTemplatesFolder)
{
    ASSERT_TRUE(makeStartup()->applicationDidFinishLaunching().ok());
    prefs.setValue("formse", 0.5);  // the user's change survives later launches

    struct Case {
        const char *name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"untouched", [] {}},
        {"one template deleted",
         [this] { QFile::remove(templatesFolder() + "/SpeciesList_No.png"); }},
        {"templates folder deleted",
         [this] { QDir(templatesFolder()).removeRecursively(); }},
    };
    for (const Case &c : cases) {
        c.change();
        const QStringList before = QDir(templatesFolder()).entryList(QDir::Files);
        auto startup = makeStartup();
        ASSERT_TRUE(startup->applicationDidFinishLaunching().ok()) << c.name;
        EXPECT_FALSE(startup->applicationFolder().firstRun) << c.name;
        EXPECT_TRUE(startup->applicationFolder().copiedTemplates.isEmpty()) << c.name;
        EXPECT_EQ(QDir(templatesFolder()).entryList(QDir::Files), before) << c.name;
        EXPECT_DOUBLE_EQ(prefs.floatValue("formse"), 0.5) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(templatesFolder()));
}

TEST_F(ApplicationStartupTest, MissingDataFolderStopsStartWithCriticalAlert)
{
    QFile blocker(home.file("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct { const char *name; QString root; } cases[] = {
        {"no folder named", QString()},
        {"folder cannot be made", home.file("plain-file") + "/data"},
    };
    for (const auto &c : cases) {
        ui.clear();
        StartupConfiguration config = configuration();
        config.applicationSupportRoot = c.root;
        ApplicationStartup startup(&delegate, &ui, config, countingHooks());
        EXPECT_FALSE(startup.applicationDidFinishLaunching().ok()) << c.name;
        ASSERT_EQ(ui.alerts().size(), 1) << c.name;
        EXPECT_EQ(ui.alerts()[0].style, AlertStyle::Critical);
        EXPECT_EQ(ui.alerts()[0].title, "Contact Quillfen");
        EXPECT_TRUE(ui.alerts()[0].text.contains("\"Application start chaos\""));
        EXPECT_TRUE(ui.alerts()[0].text.contains(MakerWebSite::contactAddress()));
    }
    // Nothing after the folder check ran.
    EXPECT_FALSE(prefs.contains("formse"));
    EXPECT_TRUE(crashReporterFolder.isEmpty());
    EXPECT_EQ(recentDocumentLoads, 0);
}

TEST_F(ApplicationStartupTest, OpenNewDocumentIfNeededFollowsStoredKeys)
{
    const QVariant absent;
    const struct {
        const char *name;
        QVariant version, firstStart, lastCheck;
        int alertAnswer;  // -1: no alert expected
        int panels;
        bool firmwareScheduled;
        QVariant storedLastCheck;
    } cases[] = {
        {"first start", absent, absent, absent, -1, 1, false, absent},
        {"test-version user keeps labels", absent, true, absent, 0, 0, false, absent},
        {"test-version user wants labels", absent, true, absent, 1, 1, false, absent},
        {"no check yet stores now", 1.0, true, absent, -1, 0, false, kNow},
        {"earlier check schedules", 1.0, absent, 1700000000LL, -1, 0, true, 1700000000LL},
    };
    for (const auto &c : cases) {
        for (const auto &[key, value] : {std::pair{"PreferencesVersion", c.version},
                                         {"FirstStart", c.firstStart},
                                         {"LastFWCheck", c.lastCheck}}) {
            if (value.isValid())
                prefs.setValue(key, value);
            else
                prefs.remove(key);
        }
        ui.clear();
        firstStartPanels = 0;
        if (c.alertAnswer >= 0)
            ui.queueAlertAnswer(c.alertAnswer);

        auto startup = makeStartup();
        startup->openNewDocumentIfNeeded();

        EXPECT_EQ(firstStartPanels, c.panels) << c.name;
        EXPECT_EQ(startup->isFirmwareCheckScheduled(), c.firmwareScheduled) << c.name;
        EXPECT_EQ(prefs.value("LastFWCheck").toLongLong(), c.storedLastCheck.toLongLong())
            << c.name;
        if (c.alertAnswer >= 0) {
            ASSERT_EQ(ui.alerts().size(), 1) << c.name;
            EXPECT_EQ(ui.alerts()[0].title, "I would like to set flag labels");
            EXPECT_EQ(ui.alerts()[0].buttons,
                      QStringList({"Keep my labels and skip this",
                                   "Please set flag labels for me"}));
            EXPECT_DOUBLE_EQ(prefs.value("PreferencesVersion").toDouble(), 1.0) << c.name;
        } else {
            EXPECT_TRUE(ui.alerts().isEmpty()) << c.name;
        }
    }
}

TEST_F(ApplicationStartupTest, FirstStartPanelEndOpensUntitledOnlyOnce)
{
    const struct {
        const char *name;
        bool documentOpen;
        bool firstStartBefore;
        int untitled;
    } cases[] = {
        {"nothing open, first start", false, false, 1},
        {"a database already open", true, false, 0},
        {"first start done before", false, true, 0},
    };
    for (const auto &c : cases) {
        prefs.remove("PreferencesVersion");
        if (c.firstStartBefore)
            prefs.setValue("FirstStart", true);
        else
            prefs.remove("FirstStart");
        untitledDocuments = 0;
        makeStartup()->firstStartPanelDidEnd(c.documentOpen);
        EXPECT_EQ(untitledDocuments, c.untitled) << c.name;
        EXPECT_EQ(prefs.contains("FirstStart"), c.untitled == 1 || c.firstStartBefore)
            << c.name;
        EXPECT_DOUBLE_EQ(prefs.value("PreferencesVersion").toDouble(), 1.0) << c.name;
    }
}

TEST_F(ApplicationStartupTest, FirstStartPanelAnswerEndsFirstStartAndLaterLaunchesCheckFirmware)
{
    const QStringList labels = {"Finished", "Look again", "Fresh", "Half done", "Hard",
                                "Winter work", "Starred"};
    firstStartAnswer = labels;
    ASSERT_TRUE(makeStartup()->applicationDidFinishLaunching().ok());
    QTRY_COMPARE(firstStartPanels, 1);
    EXPECT_EQ(untitledDocuments, 1);

    // What the next launch finds in the preferences file.
    settings->sync();
    const QSettings written(home.settingsPath(), QSettings::IniFormat);
    EXPECT_TRUE(written.value("FirstStart").toBool());
    EXPECT_DOUBLE_EQ(written.value("PreferencesVersion").toDouble(), 1.0);
    EXPECT_EQ(written.value("uiLabelNames").toStringList(), labels);

    // Second launch: no panel; the first firmware check time is stored.
    auto second = makeStartup();
    ASSERT_TRUE(second->applicationDidFinishLaunching().ok());
    QTRY_VERIFY(prefs.contains("LastFWCheck"));
    EXPECT_EQ(prefs.value("LastFWCheck").toLongLong(), kNow);
    EXPECT_FALSE(second->isFirmwareCheckScheduled());

    // Third launch: the firmware check is on its way.
    auto third = makeStartup();
    ASSERT_TRUE(third->applicationDidFinishLaunching().ok());
    QTRY_VERIFY(third->isFirmwareCheckScheduled());
    EXPECT_EQ(firstStartPanels, 1);
    EXPECT_EQ(untitledDocuments, 1);
    EXPECT_TRUE(ui.alerts().isEmpty()) << ui.alertTitles().join(", ").toStdString();
}

TEST_F(ApplicationStartupTest, BrokenPreferencesFileFallsBackToDefaultsWithALogLine)
{
    const QString path = home.file("broken.conf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\n"
                   "formse=abc\n"
                   "BackupInterval=x\n"
                   "QuickKeys=[1\n"
                   "uiLabelNames=7\n"
                   "LastFWCheck=soon\n"
                   "PreferencesVersion=1.0\n"
                   "FirstStart=true\n");
        file.write(MakerWebSite::addressKey().toUtf8() + "="
                   + LoopbackHttpServer::unusedUrl().toString().toUtf8() + "\n");
    }
    QSettings brokenSettings(path, QSettings::IniFormat);
    Preferences broken(&brokenSettings, home.documentsFolder());
    TessivarAppDelegate brokenDelegate(&broken, &ui);
    test::MessageLog log("tessivar.app");

    ApplicationStartup startup(&brokenDelegate, &ui, configuration(), countingHooks());
    ASSERT_TRUE(startup.applicationDidFinishLaunching().ok());
    // A time that is none counts as no check: the current time takes its place.
    QTRY_COMPARE(broken.value("LastFWCheck").toLongLong(), kNow);

    for (const char *key : {"formse", "BackupInterval", "QuickKeys", "uiLabelNames",
                            "LastFWCheck"}) {
        EXPECT_TRUE(log.contains(QStringLiteral("\"%1\"").arg(key)))
            << key << " in " << log.messages().join("\n").toStdString();
    }
    EXPECT_DOUBLE_EQ(broken.floatValue("formse"), 0.06);
    EXPECT_EQ(broken.integerValue("BackupInterval"), 3);
    // An unreadable quick-key table gives no quick keys rather than surprising ones.
    EXPECT_TRUE(brokenDelegate.keyMappings().isEmpty());
    // The broken values stay for the user to mend; the absent keys got their defaults.
    EXPECT_EQ(broken.value("formse").toString(), "abc");
    EXPECT_EQ(broken.value("uiLabelNames").toString(), "7");
    EXPECT_TRUE(broken.contains("ExportImagesWithUserSize"));
    EXPECT_EQ(firstStartPanels, 0);
    EXPECT_TRUE(ui.alerts().isEmpty()) << ui.alertTitles().join(", ").toStdString();
}

TEST_F(ApplicationStartupTest, ReachabilityRetriesUntilTheSiteAnswersThenStops)
{
    StartupConfiguration config = configuration();
    config.timings.firstProbeDelayMs = 0;
    ApplicationStartup startup(&delegate, &ui, config, countingHooks());
    ReachabilityMonitor *monitor = startup.reachability();
    QSignalSpy probes(monitor, &ReachabilityMonitor::probeFinished);
    ASSERT_TRUE(startup.applicationDidFinishLaunching().ok());

    // Nothing listens: hasInternet stays off and the next probe is already scheduled.
    ASSERT_TRUE(probes.wait(10000));
    EXPECT_FALSE(probes.last().first().toBool());
    EXPECT_FALSE(delegate.hasInternet());
    EXPECT_FALSE(delegate.onlineNewsChecked());
    EXPECT_TRUE(monitor->isProbeScheduled() || monitor->isProbing());
    QTRY_VERIFY_WITH_TIMEOUT(probes.count() >= 2, 10000);
    EXPECT_FALSE(delegate.hasInternet());

    // The site comes up: the chain ends with its first answer.
    LoopbackHttpServer site;
    prefs.setValue(MakerWebSite::addressKey(), site.url().toString());
    QTRY_VERIFY_WITH_TIMEOUT(delegate.hasInternet(), 10000);
    EXPECT_TRUE(delegate.onlineNewsChecked());
    EXPECT_TRUE(probes.last().first().toBool());
    EXPECT_FALSE(monitor->isProbeScheduled());
    EXPECT_FALSE(monitor->isProbing());
    EXPECT_EQ(site.requestCount(), 1);
}

} // namespace

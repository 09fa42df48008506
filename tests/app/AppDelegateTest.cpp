/*
 * Checks the application delegate against preferences kept in a temporary home and a scripted user
 * interface. The tests cover how stored CSV settings become separators and an encoding, and how
 * the quick-key preference becomes a name-to-key map that is rebuilt on each change. They also
 * cover how the no-internet alert and its connectivity probe set hasInternet. Other tests drive a
 * hand-made position source, the just-activated timer, the Open with menu title, the shared menus
 * and a watch list made on first use. Each test gets a fresh fixture, so nothing carries over.
 */
#include "support/LoopbackHttpServer.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "services/SharedMenu.h"
#include "app/TessivarAppDelegate.h"
#include "services/MerklisteSide.h"
#include "support/TempHome.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// The command-key sign; keys written with it in front, such as kCmd + "9", are separate keys from
// the plain digits.
const QString kCmd = QString::fromUtf8("\u2318");

// Members are built in declaration order, and each is made from those above it: settings from the
// home, preferences from the settings, the delegate from the preferences and the interface.
class AppDelegateTest : public ::testing::Test {
protected:
    test::TempHome home;
    std::unique_ptr<QSettings> settings = home.settings();
    Preferences prefs{settings.get(), home.documentsFolder()};
    ScriptedUserInterface ui;
    TessivarAppDelegate delegate{&prefs, &ui};
};

TEST_F(AppDelegateTest, CsvConventionsFollowTheirPreferences)
{
    const QVariant absent;
    // The same value goes to all three keys. 0, 1 and 2 each pick their own separators and
    // encoding. 3 and 4 give comma, line feed and UTF-8, while 10 and 30 keep those separators but
    // still pick UTF-16 and MacRoman. A missing key or "abc" gives the defaults.
    const struct { QVariant stored; QString column; QString line; TextEncoding encoding; }
        cases[] = {
            {0, ",", "\n", TextEncoding::Utf8},
            {1, ";", "\r\n", TextEncoding::Utf16},
            {2, "\t", "\n", TextEncoding::MacRoman},
            {3, ",", "\n", TextEncoding::Utf8},
            {4, ",", "\n", TextEncoding::Utf8},
            {10, ",", "\n", TextEncoding::Utf16},
            {30, ",", "\n", TextEncoding::MacRoman},
            {absent, ",", "\n", TextEncoding::Utf8},
            {"abc", ",", "\n", TextEncoding::Utf8},
        };
    for (const auto &c : cases) {
        for (const char *key : {"CSVColumnSeparator", "CSVLineSeparator", "CSVEncoding"}) {
            // An invalid QVariant marks the absent case, so the keys are removed instead of
            // written.
            if (c.stored.isValid())
                prefs.setValue(key, c.stored);
            else
                prefs.remove(key);
        }
        const QString name = c.stored.toString();
        EXPECT_EQ(delegate.columnSeparator(), c.column) << name.toStdString();
        EXPECT_EQ(delegate.lineSeparator(), c.line) << name.toStdString();
        EXPECT_EQ(delegate.csvEncoding(), c.encoding) << name.toStdString();
    }
}

TEST_F(AppDelegateTest, DefaultQuickKeysMapNamesToKeys)
{
    ASSERT_TRUE(delegate.setUserDefaults().ok());
    delegate.setupKeyMappings();
    // The defaults hold 20 names; nameForKey is the reverse lookup, and a key bound to no name
    // gives an empty string.
    EXPECT_EQ(delegate.keyMappings().size(), 20);
    EXPECT_EQ(delegate.keyMappings().value("Ppip"), "1");
    EXPECT_EQ(delegate.keyMappings().value("Plecotus"), kCmd + "9");
    EXPECT_EQ(delegate.nameForKey("1"), "Ppip");
    EXPECT_EQ(delegate.nameForKey(kCmd + "9"), "Plecotus");
    EXPECT_EQ(delegate.nameForKey(kCmd + "0"), "Myotis");
    EXPECT_TRUE(delegate.nameForKey("x").isEmpty());
}

TEST_F(AppDelegateTest, EditedQuickKeysRebuildAtOnceAndLastCopiedKeyWins)
{
    ASSERT_TRUE(delegate.setUserDefaults().ok());
    delegate.setupKeyMappings();
    // One setQuickKeys call must cause exactly one rebuild, and the map must be current right
    // after it.
    QSignalSpy rebuilt(&delegate, &TessivarAppDelegate::keyMappingsChanged);

    // Keys are copied in key-string order: "2" before "⌘2", so "⌘2" keeps "Ppip".
    prefs.setQuickKeys({{"1", "Delete All"}, {"2", "Ppip"}, {kCmd + "2", "Ppip"},
                        {"3", "Xyz unknown"}});
    EXPECT_EQ(rebuilt.count(), 1);
    // Four keys but three names, because Ppip appears twice and only one key is kept for it; "2"
    // then leads to no name, while an unknown name such as "Xyz unknown" is kept.
    EXPECT_EQ(delegate.keyMappings().size(), 3);
    EXPECT_EQ(delegate.keyMappings().value("Ppip"), kCmd + "2");
    EXPECT_EQ(delegate.keyMappings().value("Delete All"), "1");
    EXPECT_EQ(delegate.nameForKey("3"), "Xyz unknown");
    EXPECT_TRUE(delegate.nameForKey("2").isEmpty());
}

TEST_F(AppDelegateTest, MalformedQuickKeysLeaveNoMappings)
{
    // Plain text, a JSON array, an object with a non-string value, a number and a list; each must
    // leave the map empty.
    const QVariant malformed[] = {
        QString("not json"), QString("[\"1\", \"Ppip\"]"), QString("{\"1\": 5}"), 42,
        QVariantList{1, 2},
    };
    for (const QVariant &value : malformed) {
        // Restoring the defaults first shows that each empty map comes from the bad value, not
        // from the previous round.
        prefs.setQuickKeys(Preferences::defaultQuickKeys());
        ASSERT_EQ(delegate.keyMappings().size(), 20);
        prefs.setValue("QuickKeys", value);
        EXPECT_TRUE(delegate.keyMappings().isEmpty()) << value.toString().toStdString();
    }
}

TEST_F(AppDelegateTest, CancelledAlertKeepsStateAndRecordsTheText)
{
    // Answer 1 picks the second button, Cancel; the callback runs at once with false and
    // hasInternet stays false.
    ui.queueAlertAnswer(1);
    std::optional<bool> result;
    delegate.displayNoInternetAlert([&](bool ok) { result = ok; });

    ASSERT_EQ(ui.alerts().size(), 1);
    const Alert &alert = ui.alerts().constFirst();
    EXPECT_EQ(alert.title, "No internet connection");
    EXPECT_EQ(alert.text, "A working internet connection is necessary for this feature. "
                          "Please connect your computer to the internet, click Ok in this "
                          "alert and try again.");
    EXPECT_EQ(alert.buttons, (QStringList{"Ok", "Cancel"}));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_FALSE(delegate.hasInternet());
}

TEST_F(AppDelegateTest, OkProbesWithoutBlockingAndSetsHasInternet)
{
    test::LoopbackHttpServer server;
    QSignalSpy changed(&delegate, &TessivarAppDelegate::hasInternetChanged);

    // The probe goes to the loopback server, which must see exactly one request.
    prefs.setValue("ConnectivityProbeAddress", server.url().toString());
    std::optional<bool> result;
    delegate.displayNoInternetAlert([&](bool ok) { result = ok; });
    EXPECT_FALSE(result.has_value());  // the answer comes later, from the event loop
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(delegate.hasInternet());
    EXPECT_EQ(result, std::optional<bool>(true));
    EXPECT_EQ(server.requestCount(), 1);

    // An address where nothing listens makes the probe fail, turning hasInternet back to false and
    // emitting the second change.
    prefs.setValue("ConnectivityProbeAddress",
                   test::LoopbackHttpServer::unusedUrl().toString());
    result.reset();
    delegate.displayNoInternetAlert([&](bool ok) { result = ok; });
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_FALSE(delegate.hasInternet());
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(changed.count(), 2);
}

// A position source that the test drives by hand.
class FakePositionSource : public QGeoPositionInfoSource {
public:
    FakePositionSource() : QGeoPositionInfoSource(nullptr) {}
    void report(double latitude, double longitude)
    {
        Q_EMIT positionUpdated(
            QGeoPositionInfo(QGeoCoordinate(latitude, longitude), QDateTime::currentDateTime()));
    }
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override
    {
        return AllPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    // running records whether the delegate has started or stopped updates, which the test checks
    // after each report.
    void startUpdates() override { running = true; }
    void stopUpdates() override { running = false; }
    void requestUpdate(int) override {}
    bool running = false;
};

TEST_F(AppDelegateTest, LocationIgnoresZeroLinesAndStopsAtFirstPosition)
{
    // Before any fix the delegate gives 49, 11.
    EXPECT_EQ(delegate.userLocation(), QGeoCoordinate(49.0, 11.0));
    QPointer<FakePositionSource> source = new FakePositionSource;
    delegate.startLocationUpdates(source);
    ASSERT_TRUE(source->running);

    // A report with latitude 0 or longitude 0 is ignored and updates keep running; the first
    // position with both values non-zero is taken and updates stop.
    source->report(0.0, 13.4);
    source->report(52.5, 0.0);
    EXPECT_EQ(delegate.userLocation(), QGeoCoordinate(49.0, 11.0));
    EXPECT_TRUE(source->running);

    source->report(52.5, 13.4);
    EXPECT_EQ(delegate.userLocation(), QGeoCoordinate(52.5, 13.4));
    EXPECT_FALSE(source->running);
}

TEST_F(AppDelegateTest, JustActivatedLastsUntilTheTimerEnds)
{
    // justActivated is true at once and turns false when its timer fires, which the spy waits for;
    // applicationWillFinishLaunching clears it without waiting.
    QSignalSpy changed(&delegate, &TessivarAppDelegate::justActivatedChanged);
    delegate.applicationDidBecomeActive();
    EXPECT_TRUE(delegate.justActivated());
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_FALSE(delegate.justActivated());

    delegate.applicationDidBecomeActive();
    delegate.applicationWillFinishLaunching();
    EXPECT_FALSE(delegate.justActivated());
}

TEST_F(AppDelegateTest, OpenWithMenuTitle)
{
    // With no editor chosen the title is "No Open with", and openWithMenuTitleFor gives the same
    // for an empty name.
    EXPECT_EQ(delegate.openWithMenuTitle(), "No Open with");
    EXPECT_EQ(TessivarAppDelegate::openWithMenuTitleFor("Wave Editor"),
              "Open with Wave Editor");
}

TEST_F(AppDelegateTest, SharedMenusStartEmptyAndOpenWithFollowsItsTitle)
{
    for (SharedMenu *menu : {delegate.flaggedMenu(), delegate.typeMenu(),
                             delegate.openWithMenu()}) {
        EXPECT_FALSE(menu->isEnabled()) << menu->title().toStdString();
        EXPECT_TRUE(menu->entries().isEmpty()) << menu->title().toStdString();
    }
    EXPECT_EQ(delegate.openWithMenu()->title(), "No Open with");

    // Each title change emits changed once, so two calls give a count of 2.
    QSignalSpy changed(delegate.openWithMenu(), &SharedMenu::changed);
    delegate.setOpenWithMenuTitle(TessivarAppDelegate::openWithMenuTitleFor("Wave Editor"));
    EXPECT_EQ(delegate.openWithMenu()->title(), "Open with Wave Editor");
    delegate.setOpenWithMenuTitle(TessivarAppDelegate::openWithMenuTitleFor(QString()));
    EXPECT_EQ(delegate.openWithMenu()->title(), "No Open with");
    EXPECT_EQ(changed.count(), 2);
}

// The watch list as the delegate sees it: what it was asked to do, in order.
class RecordingMerkliste : public MerklisteSide {
public:
    void showMerkliste() override { calls << "show"; }
    void addEntryToMerkliste(const QVariantMap &entry) override
    {
        calls << "add " + entry.value("filename").toString();
    }
    QStringList calls;
};

TEST_F(AppDelegateTest, WatchListIsMadeOnFirstUseThenShownAndFilled)
{
    EXPECT_FALSE(delegate.hasMerkliste());
    delegate.addToMerkliste({{"filename", "/a.raw"}});  // nothing to show it in: no effect
    RecordingMerkliste list;
    int made = 0;
    // The factory is only stored here; merkliste() stays null until the list is first needed, and
    // then the factory runs once.
    delegate.setMerklisteFactory([&list, &made]() -> MerklisteSide * {
        ++made;
        return &list;
    });
    EXPECT_TRUE(delegate.hasMerkliste());
    EXPECT_EQ(delegate.merkliste(), nullptr);
    delegate.showMerkliste();
    delegate.addToMerkliste({{"filename", "/b.raw"}});
    EXPECT_EQ(made, 1);
    EXPECT_EQ(delegate.merkliste(), &list);
    // Adding shows the list before it adds, hence a second "show" ahead of "add /b.raw"; the add
    // made before the factory existed left no trace.
    EXPECT_EQ(list.calls, (QStringList{"show", "show", "add /b.raw"}));
}

} // namespace

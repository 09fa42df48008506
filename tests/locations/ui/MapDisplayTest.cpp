/*
 * Runs EVMapDisplay's page in a real offscreen web view and checks markers, tracks, pick-mode
 * clicks, geocoder search, the tile-failure note, the internet check and image saving by
 * evaluating script in the page. open() writes the tile and geocoder address templates into
 * preferences before it builds the display, then waits until the page reports it has loaded. Tests
 * that need calls made during loading build the display themselves. Nearly every check polls with
 * waitUntil, because the page acts on widget calls asynchronously. The servers are loopback ones
 * owned by the test, so their request paths and counts can be asserted.
 */
#include "locations/ui/EVMapDisplay.h"
#include "export/EVImageSaveOptions.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"

#include "support/LoopbackHttpServer.h"
#include "support/PageScript.h"
#include "support/Screenshot.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cmath>

namespace tessivar::test {
namespace {

// The map page in a real offscreen web view, without any network: tiles only from a
// loopback server or an address where nothing listens.
class MapDisplayTest : public ::testing::Test {
protected:
    // Settings and preferences are rebuilt on each call, so a second open() in the same test
    // starts from the same values. The services are taken by value and given this fixture's
    // preferences.
    void open(const QString &tileTemplate = {}, LocationServices services = {})
    {
        m_settings = m_home.settings();
        m_preferences = std::make_unique<Preferences>(m_settings.get(),
                                                      m_home.documentsFolder(),
                                                      QLocale(QLocale::English));
        // Empty: no tiles at all (an absent key would mean the public server).
        m_preferences->setValue(EVMapDisplay::TileUrlKey, tileTemplate);
        // m_geocoder has to be set before open() is called, because it is read only here.
        m_preferences->setValue(EVMapDisplay::GeocoderUrlKey, m_geocoder);
        services.preferences = m_preferences.get();
        // No parent widget: the fixture owns the display and deletes it in TearDown.
        m_map = new EVMapDisplay(nullptr, services);
        m_map->resize(640, 480);
        m_map->show();
        ASSERT_TRUE(waitUntil([this] { return m_map->isLoaded(); }));
    }
    void TearDown() override { delete m_map; }

    // Runs the script in the display's page and returns its result as a QVariant.
    QVariant evaluate(const QString &script)
    {
        return evaluateScript(*m_map->webView()->page(), script);
    }
    // The web view's last frame lags behind the page: let it draw before a screenshot.
    void screenshot(const QString &name)
    {
        // Without a screenshot folder in the environment, both the wait and the shot are skipped.
        if (qEnvironmentVariableIsEmpty("TESSIVAR_SCREENSHOT_DIR"))
            return;
        QElapsedTimer settle;
        settle.start();
        // waitUntil is used only to keep events running for about 800 ms; its result is ignored.
        waitUntil([&] { return settle.elapsed() > 800; });
        saveScreenshot(m_map, name);
    }
    // The note counts as shown only when its display style is exactly 'block'.
    bool noteShown()
    {
        return evaluate(QStringLiteral(
                            "document.getElementById('note').style.display === 'block'"))
            .toBool();
    }

    TempHome m_home;
    QString m_geocoder;  // the geocoder address template open() sets; empty: none
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
    EVMapDisplay *m_map = nullptr;
};

TEST_F(MapDisplayTest, MarkersSentBeforeLoadingArriveAfterwards)
{
    // Built without open(), so it has default services and no preferences, and showMarkers() is
    // called while the page is still loading.
    LocationServices services;
    m_map = new EVMapDisplay(nullptr, services);
    m_map->show();
    // Queued while the page loads.
    m_map->showMarkers({{49.1, 11.2}, {48.5, 10.9}, {-33.9, 151.2}});
    ASSERT_TRUE(waitUntil([this] { return m_map->isLoaded(); }));
    EXPECT_TRUE(waitUntil([this] { return evaluate("myMarkerCount()").toInt() == 3; }));
    // An empty list clears every marker already on the page.
    m_map->showMarkers({});
    EXPECT_TRUE(waitUntil([this] { return evaluate("myMarkerCount()").toInt() == 0; }));
}

TEST_F(MapDisplayTest, ClickInPickModeReachesTheDelegate)
{
    open();
    QString picked;
    // The delegate gets "lon;lat": the first part is compared with 11.0 and the second with 49.0,
    // while the marker was given latitude first as {49.0, 11.0}.
    m_map->setDelegate([&](const QString &lonLat) { picked = lonLat; });
    m_map->showMarkers({{49.0, 11.0}});
    m_map->setSetLocation(true);
    // A click at the map element's centre lands within 0.01 degree of the single marker, so the
    // map is expected to be centred on it.
    evaluate(QStringLiteral("doBasicClick(mapEl.clientWidth / 2, mapEl.clientHeight / 2)"));
    ASSERT_TRUE(waitUntil([&] { return !picked.isEmpty(); }));
    screenshot(QStringLiteral("map-pick-mode.png"));
    const QStringList parts = picked.split(';');
    ASSERT_EQ(parts.size(), 2);
    EXPECT_NEAR(parts[0].toDouble(), 11.0, 0.01);
    EXPECT_NEAR(parts[1].toDouble(), 49.0, 0.01);
}

TEST_F(MapDisplayTest, UnreachableTilesShowTheNoteAndLocalTilesDoNot)
{
    // unusedUrl() is an address where nothing listens, so every tile fails; the note must appear
    // and all three markers must still be drawn.
    open(LoopbackHttpServer::unusedUrl().toString() + QStringLiteral("/{z}/{x}/{y}.png"));
    m_map->showMarkers({{49.1, 11.2}, {48.5, 10.9}, {48.9, 9.7}});
    EXPECT_TRUE(waitUntil([this] { return noteShown(); }));
    EXPECT_TRUE(waitUntil([this] { return evaluate("myMarkerCount()").toInt() == 3; }));
    screenshot(QStringLiteral("map-markers-tile-note.png"));
    // exchange deletes the first display and nulls the pointer, so TearDown never deletes it a
    // second time after open() builds the next one.
    delete std::exchange(m_map, nullptr);

    LoopbackHttpServer server;
    // The server answers every tile request with this one plain 256×256 PNG. Once one tile image
    // has decoded with a nonzero width, the note must stay hidden.
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(200, 220, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    server.setBody(png);
    open(server.url().toString() + QStringLiteral("/{z}/{x}/{y}.png"));
    m_map->showMarkers({{49.0, 11.0}});
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() > 0; }));
    EXPECT_TRUE(waitUntil([this] {
        return evaluate("Array.from(document.querySelectorAll('#tiles img'))"
                        ".some(function (i) { return i.complete && i.naturalWidth > 0; })")
            .toBool();
    }));
    EXPECT_FALSE(noteShown());
}

TEST_F(MapDisplayTest, TrackFromKmlFile)
{
    open();
    const QString path = m_home.file("track.kml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A three-point LineString must become one track with three points; a file that is not there
    // makes showTrack return false.
    file.write("<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\">"
               "<Placemark><LineString><coordinates>11.0,49.0,0 11.1,49.1,0 11.2,49.05,0"
               "</coordinates></LineString></Placemark></kml>");
    file.close();
    ASSERT_TRUE(m_map->showTrack(path));
    EXPECT_TRUE(waitUntil([this] { return evaluate("tracks.length").toInt() == 1; }));
    EXPECT_EQ(evaluate("tracks[0].length").toInt(), 3);
    EXPECT_FALSE(m_map->showTrack(m_home.file("missing.kml")));
}

TEST_F(MapDisplayTest, MouseClickPicksOnlyInPickMode)
{
    open();
    QStringList picked;
    m_map->setDelegate([&](const QString &lonLat) { picked << lonLat; });
    m_map->showMarkers({{49.0, 11.0}});
    ASSERT_TRUE(waitUntil([this] { return evaluate("myMarkerCount()").toInt() == 1; }));
    // The page draws into the view's render surface, which takes the mouse.
    QWidget *surface = m_map->webView()->focusProxy();
    ASSERT_NE(surface, nullptr);
    // Input reaches the page on its own path: count the clicks it has seen before going on.
    evaluate(QStringLiteral("var seen = 0; map.on('click', function () { ++seen; });"));
    // On the marker's pin, which stands above its point: a pick there still counts.
    const QPoint pin = surface->rect().center() - QPoint(0, 20);
    QTest::mouseClick(surface, Qt::LeftButton, {}, pin);
    ASSERT_TRUE(waitUntil([this] { return evaluate("seen").toInt() == 1; }));
    m_map->setSetLocation(true);
    // setSetLocation reaches the page asynchronously, so the test waits for pickMode there before
    // making the second click.
    ASSERT_TRUE(waitUntil([this] { return evaluate("pickMode").toBool(); }));
    QTest::mouseClick(surface, Qt::LeftButton, {}, pin);
    ASSERT_TRUE(waitUntil([&] { return !picked.isEmpty(); }));
    // The click made before pick mode was on sent nothing: the one point is the second's.
    EXPECT_EQ(evaluate("seen").toInt(), 2);
    ASSERT_EQ(picked.size(), 1);
    const QStringList parts = picked.first().split(';');
    ASSERT_EQ(parts.size(), 2);
    EXPECT_NEAR(parts[0].toDouble(), 11.0, 0.01);
    EXPECT_NEAR(parts[1].toDouble(), 49.0, 0.01);
}

TEST_F(MapDisplayTest, SearchedPlaceIsPickedAndATrackTurnsSearchOff)
{
    LoopbackHttpServer geocoder;
    // The geocoder answers with one hit. The request query is percent-encoded (a comma becomes
    // %2C, a space %20), and the pick is written with seven decimals, so 9.9916 becomes 9.9916000.
    geocoder.setBody(R"([{"lat": "48.3984", "lon": "9.9916"}])");
    m_geocoder = QStringLiteral("http://127.0.0.1:%1/search?q={q}").arg(geocoder.url().port());
    open();
    QString picked;
    m_map->setDelegate([&](const QString &lonLat) { picked = lonLat; });
    m_map->setSetLocation(true);
    EXPECT_TRUE(m_map->searchAction()->isEnabled());
    m_map->setCity(QStringLiteral("Ulm, Germany"));
    EXPECT_EQ(m_map->searchField()->text(), QStringLiteral("Ulm, Germany"));
    ASSERT_TRUE(waitUntil([&] { return !picked.isEmpty(); }));
    ASSERT_EQ(geocoder.requestPaths().size(), 1);
    EXPECT_EQ(geocoder.requestPaths()[0], QByteArray("/search?q=Ulm%2C%20Germany"));
    EXPECT_EQ(picked, QStringLiteral("9.9916000;48.3984000"));
    // The search also centres the map on the hit, checked to within 1e-4 degree.
    EXPECT_TRUE(waitUntil([this] {
        return std::abs(evaluate("map.getCenter().lat").toDouble() - 48.3984) < 1e-4;
    }));

    // A track shown: no more picking, no search.
    const QString path = m_home.file("track.kml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<kml><Placemark><LineString><coordinates>9.9,48.4 10.0,48.5"
               "</coordinates></LineString></Placemark></kml>");
    file.close();
    ASSERT_TRUE(m_map->showTrack(path));
    // Showing a track turns off set-location and disables both the search action and the field;
    // showing markers again enables the action.
    EXPECT_FALSE(m_map->setLocation());
    EXPECT_FALSE(m_map->searchAction()->isEnabled());
    EXPECT_FALSE(m_map->searchField()->isEnabled());
    m_map->showMarkers({{48.4, 9.99}});
    EXPECT_TRUE(m_map->searchAction()->isEnabled());
}

TEST_F(MapDisplayTest, NoInternetAlertOnlyWhenOfflineAfterSetUp)
{
    // Two windows set up together, one while offline, one while online.
    int asked = 0;
    int alerts = 0;
    LocationServices offline;
    offline.internetReachable = [&] { ++asked; return false; };
    offline.noInternetAlert = [&] { ++alerts; };
    // online starts as a copy of offline, so both windows share the noInternetAlert counter; only
    // the reachability check differs.
    LocationServices online = offline;
    online.internetReachable = [&] { ++asked; return true; };
    open({}, offline);
    auto online_map = std::make_unique<EVMapDisplay>(nullptr, online);
    // Neither display asks while it is being built; after the check delay each asks once, so asked
    // reaches 2, and only the offline one raises an alert.
    EXPECT_EQ(asked, 0);
    // The wait is allowed four check delays before it gives up.
    ASSERT_TRUE(waitUntil([&] { return asked == 2; }, EVMapDisplay::InternetCheckDelayMs * 4));
    EXPECT_EQ(alerts, 1);
}

TEST_F(MapDisplayTest, SavesTheVisibleMapAsImage)
{
    ScriptedUserInterface ui;
    LocationServices services;
    services.ui = &ui;
    open({}, services);
    ASSERT_TRUE(m_map->saveImageAction()->isEnabled());
    m_map->showMarkers({{49.0, 11.0}, {49.2, 11.3}});
    ASSERT_TRUE(waitUntil([this] { return evaluate("myMarkerCount()").toInt() == 2; }));
    QElapsedTimer settle;
    settle.start();
    // Gives the page half a second to draw its markers before the capture.
    waitUntil([&] { return settle.elapsed() > 500; });
    m_preferences->setValue(QStringLiteral("DefaultFormatForImageExport"),
                            int(EVImageSaveOptions::Png));
    // Without a user size, the saved image must be exactly the web view's size.
    const QSize view = m_map->webView()->size();
    const QString png = m_home.file("map.png");
    ui.queueSavePath(png);
    ASSERT_TRUE(m_map->saveImage());
    ASSERT_EQ(ui.saveRequests().size(), 1);
    EXPECT_EQ(ui.saveRequests()[0].title, QStringLiteral("Save map to image file"));
    const QImage image(png);
    ASSERT_EQ(image.size(), view);
    // The page itself, not an empty surface: mostly the map's own background.
    int background = 0;
    // Samples every fourth pixel on both axes, about width × height / 16 samples, and expects more
    // than half of them to be the background colour; at 640×480 that is 19200 samples, so more
    // than 9600.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            background += image.pixel(x, y) == qRgb(0xee, 0xf2, 0xf6);
    EXPECT_GT(background, image.width() * image.height() / 16 / 2);

    // At the user's size.
    m_preferences->setValue(QStringLiteral("ExportImagesWithUserSize"), true);
    m_preferences->setValue(QStringLiteral("DefaultWidthForImages"), 320);
    m_preferences->setValue(QStringLiteral("DefaultHeightForImages"), 200);
    const QString small = m_home.file("small.png");
    ui.queueSavePath(small);
    ASSERT_TRUE(m_map->saveImage());
    EXPECT_EQ(QImage(small).size(), QSize(320, 200));

    // Cancelled: nothing written.
    EXPECT_FALSE(m_map->saveImage());
    EXPECT_EQ(ui.saveRequests().size(), 3);

    // A folder that is not there: the alert names the file.
    const QString nowhere = m_home.file("missing/map.png");
    ui.queueSavePath(nowhere);
    EXPECT_FALSE(m_map->saveImage());
    ASSERT_EQ(ui.alerts().size(), 1);
    EXPECT_EQ(ui.alerts()[0].title, QStringLiteral("The image could not be saved"));
    EXPECT_TRUE(ui.alerts()[0].text.contains(nowhere)) << ui.alerts()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));
}

} // namespace
} // namespace tessivar::test

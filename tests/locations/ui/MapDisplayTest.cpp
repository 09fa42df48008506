#include "locations/ui/EVMapDisplay.h"
#include "services/Preferences.h"

#include "support/LoopbackHttpServer.h"
#include "support/PageScript.h"
#include "support/Screenshot.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// The map page in a real offscreen web view, without any network: tiles only from a
// loopback server or an address where nothing listens.
class MapDisplayTest : public ::testing::Test {
protected:
    void open(const QString &tileTemplate = {})
    {
        m_settings = m_home.settings();
        m_preferences = std::make_unique<Preferences>(m_settings.get(),
                                                      m_home.documentsFolder(),
                                                      QLocale(QLocale::English));
        if (!tileTemplate.isEmpty())
            m_preferences->setValue(EVMapDisplay::TileUrlKey, tileTemplate);
        LocationServices services;
        services.preferences = m_preferences.get();
        m_map = new EVMapDisplay(nullptr, services);
        m_map->resize(640, 480);
        m_map->show();
        ASSERT_TRUE(waitUntil([this] { return m_map->isLoaded(); }));
    }
    void TearDown() override { delete m_map; }

    QVariant evaluate(const QString &script)
    {
        return evaluateScript(*m_map->webView()->page(), script);
    }
    // The web view's last frame lags behind the page: let it draw before a screenshot.
    void screenshot(const QString &name)
    {
        if (qEnvironmentVariableIsEmpty("TESSIVAR_SCREENSHOT_DIR"))
            return;
        QElapsedTimer settle;
        settle.start();
        waitUntil([&] { return settle.elapsed() > 800; });
        saveScreenshot(m_map, name);
    }
    bool noteShown()
    {
        return evaluate(QStringLiteral(
                            "document.getElementById('note').style.display === 'block'"))
            .toBool();
    }

    TempHome m_home;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
    EVMapDisplay *m_map = nullptr;
};

TEST_F(MapDisplayTest, MarkersSentBeforeLoadingArriveAfterwards)
{
    LocationServices services;
    m_map = new EVMapDisplay(nullptr, services);
    m_map->show();
    // Queued while the page loads.
    m_map->showMarkers({{49.1, 11.2}, {48.5, 10.9}, {-33.9, 151.2}});
    ASSERT_TRUE(waitUntil([this] { return m_map->isLoaded(); }));
    EXPECT_TRUE(waitUntil([this] { return evaluate("myMarkerCount()").toInt() == 3; }));
    m_map->showMarkers({});
    EXPECT_TRUE(waitUntil([this] { return evaluate("myMarkerCount()").toInt() == 0; }));
}

TEST_F(MapDisplayTest, ClickInPickModeReachesTheDelegate)
{
    open();
    QString picked;
    m_map->setDelegate([&](const QString &lonLat) { picked = lonLat; });
    m_map->showMarkers({{49.0, 11.0}});
    m_map->setSetLocation(true);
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
    open(LoopbackHttpServer::unusedUrl().toString() + QStringLiteral("/{z}/{x}/{y}.png"));
    m_map->showMarkers({{49.1, 11.2}, {48.5, 10.9}, {48.9, 9.7}});
    EXPECT_TRUE(waitUntil([this] { return noteShown(); }));
    EXPECT_TRUE(waitUntil([this] { return evaluate("myMarkerCount()").toInt() == 3; }));
    screenshot(QStringLiteral("map-markers-tile-note.png"));
    delete std::exchange(m_map, nullptr);

    LoopbackHttpServer server;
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
    file.write("<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\">"
               "<Placemark><LineString><coordinates>11.0,49.0,0 11.1,49.1,0 11.2,49.05,0"
               "</coordinates></LineString></Placemark></kml>");
    file.close();
    ASSERT_TRUE(m_map->showTrack(path));
    EXPECT_TRUE(waitUntil([this] { return evaluate("tracks.length").toInt() == 1; }));
    EXPECT_EQ(evaluate("tracks[0].length").toInt(), 3);
    EXPECT_FALSE(m_map->showTrack(m_home.file("missing.kml")));
}

} // namespace
} // namespace tessivar::test

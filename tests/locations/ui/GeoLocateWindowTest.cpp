// The geolocation window offscreen: the open panel when it shows, reading on a worker into
// the outline where only usable points can be selected, the parse error with the points
// read before it, and the map preview sheet with the page offline.
#include "locations/geodata/GeoTreeModel.h"
#include "locations/ui/GeoLocateController.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Recording.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"

#include "support/FixtureSurveyTest.h"
#include "support/LoopbackHttpServer.h"
#include "support/PageScript.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cmath>

namespace tessivar::test {
namespace {

// The fixture survey with the twelve recordings of one night selected.
class GeoLocateWindowTest : public FixtureSurveyTest {
protected:
    // Selects the recordings of session AUE-01 and points map tiles at a loopback address where
    // nothing listens. File opening is recorded in m_opened instead of being performed.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openFixtureSurvey(m_services, m_ui));
        const FixtureSession *night = m_contents.sessionWithFilecode("AUE-01");
        ASSERT_TRUE(night);
        m_document->selection()->setSelectedRecordings(night->recordings);
        // Offline: tiles from an address where nothing listens.
        m_preferences->setValue(EVMapDisplay::TileUrlKey,
                                QString(LoopbackHttpServer::unusedUrl().toString()
                                        + QStringLiteral("/{z}/{x}/{y}.png")));
        m_services.openFile = [this](const QString &path) {
            m_opened << path;
            return true;
        };
    }
    void TearDown() override
    {
        // m_window is a QPointer, so a window that already closed itself gives null and the delete
        // does nothing. The window is deleted before the document it was built on.
        delete m_window.data();
        m_document.reset();
    }

    // Opens the window and answers its open panel with `path` (none: cancel).
    void open(const QString &path)
    {
        // The path must be queued before the window is built, because the window asks for a file
        // while it shows.
        if (!path.isEmpty())
            m_ui.queueOpenPaths({path});
        m_window = new GeoLocateController(m_document.get(), m_services);
        m_window->resize(900, 640);
        m_window->show();
        // The window has shown once it has requested a file. With a path, the test also waits
        // until reading has finished with at least one point.
        ASSERT_TRUE(waitUntil([this] { return !m_ui.openRequests().isEmpty(); }));
        if (!path.isEmpty())
            ASSERT_TRUE(waitUntil([this] { return m_window && !m_window->isReading()
                                                  && m_window->model()->pointCount() > 0; }));
    }
    // A point a minute over the selected night's recordings.
    QString nightTrack()
    {
        // Spans the selected recordings from two minutes before the earliest to two minutes after
        // the latest, one point a minute. Latitude climbs with a sine wobble, longitude grows
        // steadily, and elevation cycles through 52–60. For example, i = 0 gives 50.990000,
        // 6.900000, 52. Times are written in UTC.
        QList<Recording *> recordings = m_document->selectedRecordingRecords();
        QDateTime first = recordings.first()->recordingTime(), last = first;
        for (const Recording *r : recordings) {
            first = std::min(first, r->recordingTime());
            last = std::max(last, r->recordingTime());
        }
        QByteArray gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"trail-logger\">"
                         "<trk><name>Meadow</name><trkseg>\n";
        int i = 0;
        for (QDateTime t = first.addSecs(-120); t <= last.addSecs(120); t = t.addSecs(60), ++i)
            gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele><time>%4</time>"
                                  "</trkpt>\n")
                       .arg(50.99 + 0.0004 * i + 0.0003 * std::sin(i / 7.0), 0, 'f', 6)
                       .arg(6.90 + 0.0006 * i, 0, 'f', 6)
                       .arg(52 + i % 9)
                       .arg(t.toUTC().toString(Qt::ISODate))
                       .toUtf8();
        gpx += "</trkseg></trk></gpx>\n";
        const QString path = m_home.file("meadow.gpx");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gpx);
        return path;
    }
    // Runs the script in the map's page and returns its result.
    static QVariant evaluate(EVMapDisplay *map, const QString &script)
    {
        return evaluateScript(*map->webView()->page(), script);
    }

    ScriptedUserInterface m_ui;
    LocationServices m_services;
    QPointer<GeoLocateController> m_window;
    QStringList m_opened;
};

TEST_F(GeoLocateWindowTest, CancelledOpenPanelSaysSoAndCloses)
{
    // With no path queued, the file request is cancelled: the window shows one alert and deletes
    // itself, which nulls the QPointer.
    open({});
    EXPECT_EQ(m_ui.alertTitles(), QStringList{"No GPS file selected"});
    EXPECT_TRUE(waitUntil([this] { return m_window.isNull(); }));
}

TEST_F(GeoLocateWindowTest, OutlineSelectsOnlyUsablePoints)
{
    open(fixturePath(QStringLiteral("locations/tracks.gpx")));
    EXPECT_EQ(m_window->windowTitle(), m_document->displayName() + " - GeoLocate");
    EXPECT_TRUE(m_window->addElevation()->isEnabled());
    // Select-all selects only the six usable points. Each row is mapped through the proxy to the
    // source model to check that its node is usable.
    m_window->outline()->selectAll();
    const QModelIndexList rows = m_window->outline()->selectionModel()->selectedRows();
    EXPECT_EQ(rows.size(), 6);
    for (const QModelIndex &row : rows)
        EXPECT_TRUE(m_window->model()->node(
                        static_cast<const QAbstractProxyModel *>(row.model())->mapToSource(row))
                        ->isUsable());
    saveScreenshot(m_window, QStringLiteral("geolocate-window-fixture.png"));
    EXPECT_TRUE(m_ui.alerts().isEmpty());
}

TEST_F(GeoLocateWindowTest, ParseErrorKeepsThePointsReadBeforeIt)
{
    const QString path = fixturePath(QStringLiteral("locations/truncated.gpx"));
    // The truncated file gives one alert naming the path, keeps the two points read before the
    // error, and leaves the elevation option disabled.
    open(path);
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_EQ(m_ui.alerts().first().title, "Parsing Error!");
    EXPECT_TRUE(m_ui.alerts().first().text.contains(path));
    EXPECT_EQ(m_window->model()->pointCount(), 2);
    EXPECT_FALSE(m_window->addElevation()->isEnabled());
}

TEST_F(GeoLocateWindowTest, PreviewSheetShowsTheTransectOffline)
{
    open(nightTrack());
    m_window->transectName()->setText(QStringLiteral("Meadow transect"));
    m_window->outline()->selectAll();
    m_window->previewMapAction();
    // If no sheet appears, the alert texts are printed to explain why. The 12 markers match the
    // twelve selected recordings.
    ASSERT_TRUE(m_window->previewSheet()) << qPrintable(m_ui.alertTexts().join(';'));
    EVMapDisplay *map = m_window->previewMap();
    ASSERT_TRUE(waitUntil([map] { return map->isLoaded(); }));
    EXPECT_TRUE(waitUntil([&] { return evaluate(map, "tracks.length").toInt() > 0; }));
    EXPECT_EQ(evaluate(map, "myMarkerCount()").toInt(), 12);
    // Waits until the page shows its 'note' element.
    EXPECT_TRUE(waitUntil([&] {
        return evaluate(map, "document.getElementById('note').style.display === 'block'")
            .toBool();
    }));
    // Screenshots are taken only when a directory is set, after 800 ms for the page to settle.
    if (!qEnvironmentVariableIsEmpty("TESSIVAR_SCREENSHOT_DIR")) {
        QElapsedTimer settle;
        settle.start();
        waitUntil([&] { return settle.elapsed() > 800; });
        saveScreenshot(m_window->previewSheet(), QStringLiteral("geolocate-preview-fixture.png"));
    }
    // Previewing gives no recording a position.
    EXPECT_FALSE(m_document->managedObjectContext()->hasChanges());
    // The preview writes exactly one temporary file, which exists while the window is open and is
    // removed once the window is deleted.
    ASSERT_EQ(m_window->flow().temporaryFiles().size(), 1);
    const QString preview = m_window->flow().temporaryFiles().first();
    EXPECT_TRUE(QFile::exists(preview));
    m_window->closeSheet();
    EXPECT_FALSE(m_window->previewSheet());
    delete m_window.data();
    EXPECT_FALSE(QFile::exists(preview));
}

} // namespace
} // namespace tessivar::test

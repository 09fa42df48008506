#pragma once

#include "locations/MapScript.h"
#include "locations/ui/LocationServices.h"
#include "mainwindow/ui/ChildWindowController.h"

#include <QStringList>

#include <functional>

class QWebChannel;
class QWebEngineView;

namespace tessivar {

class MapBridge;

// The map window of a document: the local map page ("geo.html") in a web view with a web
// channel to this window. Markers, tracks and picking work offline; tiles come only from
// the preference "MapTileURL" when set. Calls made while the page loads wait and are sent
// once it has loaded. Made by the locations hooks, a new one each time; GUI thread.
class EVMapDisplay : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("MapDisplay");
    static inline const QString TileUrlKey = QStringLiteral("MapTileURL");
    static inline const QString TileAttributionKey = QStringLiteral("MapTileAttribution");
    static inline const QString GeocoderUrlKey = QStringLiteral("MapGeocoderURL");

    EVMapDisplay(EVDocument *document, const LocationServices &services,
                 QWidget *parent = nullptr);
    ~EVMapDisplay() override;

    // Closes the document's open map window, makes a new one and shows it.
    static EVMapDisplay *open(EVDocument &document, const LocationServices &services);

    QWebEngineView *webView() const { return m_view; }
    bool isLoaded() const { return m_loaded; }

    void showMarkers(const QList<MapScript::Marker> &markers);
    // Pick mode: a click on the map hands its point to the delegate.
    void setSetLocation(bool on);
    // Searches the place 2 s later (through the geocoder preference, when set).
    void setCity(const QString &searchText);
    // A track from a KML file (at most 8 MB); false when the file cannot be read. Turns pick
    // mode off.
    bool showTrack(const QString &path);
    // Receives the picked point as "lon;lat".
    void setDelegate(std::function<void(const QString &)> picked);

    // Runs `script` now when loaded, else once loading finished.
    void runScript(const QString &script);

Q_SIGNALS:
    void loadFinished(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    LocationServices m_services;
    QWebEngineView *m_view = nullptr;
    QWebChannel *m_channel = nullptr;
    MapBridge *m_bridge = nullptr;
    QStringList m_pending;
    bool m_loaded = false;
};

} // namespace tessivar

#pragma once

#include "locations/MapScript.h"
#include "locations/ui/LocationServices.h"
#include "mainwindow/document/ui/ChildWindowController.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QWebChannel;
class QWebEngineView;

namespace tessivar {

class MapBridge;

// The map window of a document: the local map page ("geo.html") in a web view with a web
// channel to this window, a place search and the image export. Markers, tracks and picking
// work offline; tiles come from the preference "MapTileURL" (a public tile server when the
// key is absent, none when it is empty). Calls made while the page loads wait and are sent
// once it has loaded. Made by the locations hooks, a new one each time; GUI thread.
class EVMapDisplay : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("MapDisplay");
    static inline const QString TileUrlKey = QStringLiteral("MapTileURL");
    static inline const QString TileAttributionKey = QStringLiteral("MapTileAttribution");
    static inline const QString GeocoderUrlKey = QStringLiteral("MapGeocoderURL");
    static inline const QString DefaultTileUrl =
        QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    static inline const QString DefaultTileAttribution =
        QStringLiteral("© OpenStreetMap contributors");
    // How long after the window is set up the internet reachability is looked at (ms).
    static constexpr int InternetCheckDelayMs = 5000;

    EVMapDisplay(EVDocument *document, const LocationServices &services,
                 QWidget *parent = nullptr);
    ~EVMapDisplay() override;

    // Closes the document's open map window, makes a new one and shows it.
    static EVMapDisplay *open(EVDocument &document, const LocationServices &services);

    QWebEngineView *webView() const { return m_view; }
    QLineEdit *searchField() const { return m_searchField; }
    QAction *searchAction() const { return m_searchAction; }
    QAction *saveImageAction() const { return m_saveImageAction; }
    bool isLoaded() const { return m_loaded; }
    bool setLocation() const { return m_setLocation; }

    // Replaces the markers; enables the search.
    void showMarkers(const QList<MapScript::Marker> &markers);
    // Pick mode: a click on the map hands its point to the delegate.
    void setSetLocation(bool on);
    // Puts the text into the search field and searches it 2 s later (through the geocoder
    // preference, when set).
    void setCity(const QString &searchText);
    // Asks the geocoder for the search field's text and centres the map on the first hit;
    // in pick mode the hit goes to the delegate like a click. A newer search replaces an
    // unanswered one; a failed search is logged and changes nothing.
    void searchLocation();
    // A track from a KML file (at most 8 MB); false when the file cannot be read. Turns pick
    // mode off and disables the search.
    bool showTrack(const QString &path);
    // Receives the picked point as "lon;lat".
    void setDelegate(std::function<void(const QString &)> picked);
    // Asks for a file and writes the visible map as an image in the chosen format, at the
    // view's size or the user's size. Answers whether a file was written.
    bool saveImage();

    // Runs `script` now when loaded, else once loading finished.
    void runScript(const QString &script);

Q_SIGNALS:
    void loadFinished(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildToolBar();
    void checkInternet();
    void setSearchEnabled(bool on);
    void searchAnswered(QNetworkReply *reply);

    LocationServices m_services;
    QWebEngineView *m_view = nullptr;
    QWebChannel *m_channel = nullptr;
    MapBridge *m_bridge = nullptr;
    QLineEdit *m_searchField = nullptr;
    QAction *m_searchAction = nullptr;
    QAction *m_saveImageAction = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_search;
    QString m_geocoder;
    QStringList m_pending;
    bool m_loaded = false;
    bool m_setLocation = false;
};

} // namespace tessivar

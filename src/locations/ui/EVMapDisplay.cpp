/*
 * Shows a web page map from the application resources and drives it with JavaScript snippets built
 * by MapScript. runScript queues snippets in m_pending until the page has loaded, and the
 * loadFinished handler sends the queue in order. A place search is sent from the window over the
 * network, and only the latest reply is handled. A hit centres the map; in pick mode it also sets
 * a marker and passes the point to the bridge, whose picked callback is installed by setDelegate.
 * open keeps one map per document: it closes any earlier map it finds in the window registry or on
 * the document's property before creating a new one.
 */
#include "locations/ui/EVMapDisplay.h"

#include "export/ui/ChartImageSave.h"
#include "locations/ui/MapBridge.h"
#include "mainwindow/document/ChildWindowRegistry.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "services/Preferences.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace tessivar {

namespace {
// showTrack refuses files larger than 8 MiB.
constexpr qint64 MaxTrackBytes = 8 * 1024 * 1024;
// setCity waits two seconds before it starts the place search.
constexpr int CitySearchDelayMs = 2000;
// A geocoder reply that stalls this long in transfer ends with an error.
constexpr int SearchTimeoutMs = 15000;
Q_LOGGING_CATEGORY(lcMap, "tessivar.map")
}

EVMapDisplay::EVMapDisplay(EVDocument *document, const LocationServices &services,
                           QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(Layout);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("%1 - Map Display").arg(document ? document->displayName() : QString()));
    m_view = new QWebEngineView(this);
    // Lets the page loaded from the resources fetch content from remote addresses.
    m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    m_bridge = new MapBridge(this);
    m_channel = new QWebChannel(this);
    // The page reaches the bridge under the name "MapDisplay".
    m_channel->registerObject(QStringLiteral("MapDisplay"), m_bridge);
    m_view->page()->setWebChannel(m_channel);
    setCentralWidget(m_view);
    buildToolBar();
    resize(800, 600);

    if (Preferences *preferences = m_services.preferences) {
        // An absent key means the public tiles; an empty one means none at all.
        const bool own = preferences->contains(TileUrlKey);
        const QString tiles = own ? preferences->value(TileUrlKey).toString() : DefaultTileUrl;
        const QString credit = own ? preferences->value(TileAttributionKey).toString()
                                   : DefaultTileAttribution;
        // Queued before the page loads, so the tile setup is the first script sent.
        m_pending << MapScript::setTiles(tiles, credit);
        m_geocoder = preferences->value(GeocoderUrlKey).toString();
    }
    // Without preferences the geocoder address stays empty, so searching is disabled.
    setSearchEnabled(true);
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_loaded = ok;
        // Sent in order, each one after the page has loaded; never from inside a load.
        const QStringList pending = std::exchange(m_pending, {});
        for (const QString &script : pending)
            m_view->page()->runJavaScript(script);
        emit loadFinished(ok);
    });
    m_view->load(QUrl(QStringLiteral("qrc:/map/geo.html")));
    // Reachability is checked once, after a delay, and only if the window is still open.
    QTimer::singleShot(InternetCheckDelayMs, this, &EVMapDisplay::checkInternet);
}

EVMapDisplay::~EVMapDisplay() = default;

void EVMapDisplay::buildToolBar()
{
    auto *toolbar = addToolBar(tr("Map"));
    toolbar->setObjectName(QStringLiteral("mapToolBar"));
    toolbar->setMovable(false);
    m_searchField = new QLineEdit(toolbar);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(tr("Place, e.g. Ulm, Germany"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setMaximumWidth(320);
    connect(m_searchField, &QLineEdit::returnPressed, this, &EVMapDisplay::searchLocation);
    toolbar->addWidget(m_searchField);
    m_searchAction = toolbar->addAction(tr("Search"), this, &EVMapDisplay::searchLocation);
    m_searchAction->setObjectName(QStringLiteral("allowSearch"));
    toolbar->addSeparator();
    m_saveImageAction = toolbar->addAction(tr("Save Image…"), this, [this] { saveImage(); });
    m_saveImageAction->setObjectName(QStringLiteral("saveImage"));
    // Saving an image needs the ui service, so the action is disabled without it.
    m_saveImageAction->setEnabled(m_services.ui != nullptr);
}

EVMapDisplay *EVMapDisplay::open(EVDocument &document, const LocationServices &services)
{
    // A document whose window side is not an EVDocumentWindow has no registry.
    auto *window = dynamic_cast<EVDocumentWindow *>(document.windowSide());
    ChildWindowRegistry *registry = window ? window->childWindows() : nullptr;
    // Without a main window (tests, tools) the document remembers its map.
    static const char *const openMap = "tessivarMapDisplay";
    QList<QObject *> open = registry ? registry->windowsOfKind(Layout) : QList<QObject *>();
    // The map remembered on the document is added to the list, which covers tests and tools that
    // run without a main window.
    if (QObject *remembered = document.property(openMap).value<QObject *>())
        open << remembered;
    for (QObject *old : open)
        if (auto *map = qobject_cast<EVMapDisplay *>(old); map && !map->controllerIsClosing())
            map->close();
    // Parented to the document window, which may be null; the Qt::Window flag keeps it a separate
    // top-level window.
    auto *map = new EVMapDisplay(&document, services, window);
    map->setWindowFlag(Qt::Window);
    if (registry) {
        registry->addWindowController(Layout, map);
        connect(map, &ChildWindowController::closing, registry,
                [registry, map] { registry->markClosing(map); });
    }
    // The document remembers the newest map, which the next call to open closes.
    document.setProperty(openMap, QVariant::fromValue<QObject *>(map));
    map->show();
    map->raise();
    return map;
}

void EVMapDisplay::runScript(const QString &script)
{
    // Runs at once after a successful load; otherwise the script waits in the queue.
    if (m_loaded)
        m_view->page()->runJavaScript(script);
    else
        m_pending << script;
}

void EVMapDisplay::showMarkers(const QList<MapScript::Marker> &markers)
{
    setSearchEnabled(true);
    runScript(MapScript::showMarkers(markers));
}

void EVMapDisplay::setSetLocation(bool on)
{
    m_setLocation = on;
    runScript(MapScript::setPickMode(on));
}

void EVMapDisplay::setCity(const QString &searchText)
{
    m_searchField->setText(searchText);
    QTimer::singleShot(CitySearchDelayMs, this, &EVMapDisplay::searchLocation);
}

void EVMapDisplay::searchLocation()
{
    // The window asks, not the page: a page served from the resources may not read answers
    // from other sites unless they allow it.
    const QUrl url = MapScript::geocoderUrl(m_geocoder, m_searchField->text().trimmed());
    // Empty text or an unusable address returns early, and any earlier search keeps running.
    if (m_searchField->text().trimmed().isEmpty() || !url.isValid())
        return;
    // The unanswered search is dropped without a word: forget it before it finishes.
    if (QPointer<QNetworkReply> previous = std::exchange(m_search, nullptr))
        previous->abort();
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tessivar"));
    request.setTransferTimeout(SearchTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    m_search = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Every reply, stale or current, is freed after its handler.
        reply->deleteLater();
        if (reply == m_search)
            searchAnswered(reply);
    });
}

void EVMapDisplay::searchAnswered(QNetworkReply *reply)
{
    const QByteArray answer = reply->readAll();
    const auto hit = MapScript::firstGeocoderHit(answer);
    // Logs either the network error or the first 200 bytes of an answer that held no hit.
    if (reply->error() != QNetworkReply::NoError || !hit) {
        qCWarning(lcMap) << "place search" << reply->url().toString() << "found nothing:"
                         << (reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                      : answer.left(200));
        return;
    }
    // In pick mode a search hit acts like a click: a marker is set and the point is passed to the
    // bridge.
    runScript(MapScript::setCenter(hit->latitude, hit->longitude));
    if (m_setLocation) {
        runScript(MapScript::showMarkers({*hit}));
        m_bridge->setLonLat(MapScript::lonLatText(*hit));
    }
}

void EVMapDisplay::setSearchEnabled(bool on)
{
    // Without a geocoder address there is nothing to search with.
    const bool usable = on && !m_geocoder.isEmpty();
    m_searchField->setEnabled(usable);
    m_searchAction->setEnabled(usable);
}

bool EVMapDisplay::showTrack(const QString &path)
{
    QFile file(path);
    // An unreadable file, or one over MaxTrackBytes, returns false and leaves the map unchanged.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxTrackBytes)
        return false;
    // A track view leaves pick mode and disables searching.
    setSetLocation(false);
    setSearchEnabled(false);
    runScript(MapScript::addTrack(QString::fromUtf8(file.readAll())));
    return true;
}

void EVMapDisplay::setDelegate(std::function<void(const QString &)> picked)
{
    // Passing an empty function, as the Locations window does on close, disconnects picks from any
    // receiver.
    m_bridge->picked = std::move(picked);
}

bool EVMapDisplay::saveImage()
{
    // The map as it is shown now; the drawing is this picture scaled to the output size.
    const QPixmap shot = m_view->grab();
    ChartImageRequest request;
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    request.window = this;
    request.title = tr("Save map to image file");
    request.fileName = windowTitle();
    request.viewSize = QSizeF(m_view->size());
    request.paint = [shot](QPainter &painter, const QSizeF &size) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(QPointF(), size), shot, QRectF(shot.rect()));
    };
    return saveChartImage(request);
}

void EVMapDisplay::checkInternet()
{
    if (controllerIsClosing())
        return;
    // Both callbacks are optional; the alert runs only when the check reports no internet.
    if (m_services.internetReachable && !m_services.internetReachable()
        && m_services.noInternetAlert)
        m_services.noInternetAlert();
}

void EVMapDisplay::closeEvent(QCloseEvent *event)
{
    // The page is cut off the window before it goes.
    m_bridge->picked = nullptr;
    m_view->page()->setWebChannel(nullptr);
    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
    ChildWindowController::closeEvent(event);
}

} // namespace tessivar

#include "locations/ui/EVMapDisplay.h"

#include "locations/ui/MapBridge.h"
#include "mainwindow/ChildWindowRegistry.h"
#include "mainwindow/ui/EVDocumentWindow.h"
#include "services/Preferences.h"

#include <QCloseEvent>
#include <QFile>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace tessivar {

namespace {
constexpr qint64 MaxTrackBytes = 8 * 1024 * 1024;
}

EVMapDisplay::EVMapDisplay(EVDocument *document, const LocationServices &services,
                           QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(Layout);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("%1 - Map Display").arg(document ? document->displayName() : QString()));
    m_view = new QWebEngineView(this);
    m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    m_bridge = new MapBridge(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("MapDisplay"), m_bridge);
    m_view->page()->setWebChannel(m_channel);
    setCentralWidget(m_view);
    resize(800, 600);

    if (m_services.preferences) {
        const QString tiles = m_services.preferences->value(TileUrlKey).toString();
        if (!tiles.isEmpty())
            m_pending << MapScript::setTiles(
                tiles, m_services.preferences->value(TileAttributionKey).toString());
        const QString geocoder = m_services.preferences->value(GeocoderUrlKey).toString();
        if (!geocoder.isEmpty())
            m_pending << MapScript::setGeocoder(geocoder);
    }
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_loaded = ok;
        // Sent in order, each one after the page has loaded; never from inside a load.
        const QStringList pending = std::exchange(m_pending, {});
        for (const QString &script : pending)
            m_view->page()->runJavaScript(script);
        emit loadFinished(ok);
    });
    m_view->load(QUrl(QStringLiteral("qrc:/map/geo.html")));
}

EVMapDisplay::~EVMapDisplay() = default;

EVMapDisplay *EVMapDisplay::open(EVDocument &document, const LocationServices &services)
{
    auto *window = dynamic_cast<EVDocumentWindow *>(document.windowSide());
    ChildWindowRegistry *registry = window ? window->childWindows() : nullptr;
    // Without a main window (tests, tools) the document remembers its map.
    static const char *const openMap = "tessivarMapDisplay";
    QList<QObject *> open = registry ? registry->windowsOfKind(Layout) : QList<QObject *>();
    if (QObject *remembered = document.property(openMap).value<QObject *>())
        open << remembered;
    for (QObject *old : open)
        if (auto *map = qobject_cast<EVMapDisplay *>(old); map && !map->controllerIsClosing())
            map->close();
    auto *map = new EVMapDisplay(&document, services, window);
    map->setWindowFlag(Qt::Window);
    if (registry) {
        registry->addWindowController(Layout, map);
        connect(map, &ChildWindowController::closing, registry,
                [registry, map] { registry->markClosing(map); });
    }
    document.setProperty(openMap, QVariant::fromValue<QObject *>(map));
    map->show();
    map->raise();
    return map;
}

void EVMapDisplay::runScript(const QString &script)
{
    if (m_loaded)
        m_view->page()->runJavaScript(script);
    else
        m_pending << script;
}

void EVMapDisplay::showMarkers(const QList<MapScript::Marker> &markers)
{
    runScript(MapScript::showMarkers(markers));
}

void EVMapDisplay::setSetLocation(bool on)
{
    runScript(MapScript::setPickMode(on));
}

void EVMapDisplay::setCity(const QString &searchText)
{
    QTimer::singleShot(2000, this, [this, searchText] { runScript(MapScript::setCity(searchText)); });
}

bool EVMapDisplay::showTrack(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxTrackBytes)
        return false;
    setSetLocation(false);
    runScript(MapScript::addTrack(QString::fromUtf8(file.readAll())));
    return true;
}

void EVMapDisplay::setDelegate(std::function<void(const QString &)> picked)
{
    m_bridge->picked = std::move(picked);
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

#include "app/TessivarAppDelegate.h"

#include "services/ConnectivityProbe.h"
#include "services/CsvSeparators.h"
#include "services/MerklisteSide.h"
#include "services/Preferences.h"
#include "services/RecentDocumentsController.h"
#include "services/SharedMenu.h"
#include "services/TerminationController.h"
#include "services/UserInterfaceService.h"
#include "base/Log.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>

namespace tessivar {

namespace {

const QString kQuickKeys = QStringLiteral("QuickKeys");
constexpr int kJustActivatedMs = 1000;

} // namespace

TessivarAppDelegate::TessivarAppDelegate(Preferences *preferences, UserInterfaceService *ui,
                                         QObject *parent)
    : ApplicationServices(parent),
      m_preferences(preferences),
      m_ui(ui),
      m_probe(new ConnectivityProbe(this)),
      m_termination(new TerminationController(this)),
      m_recentDocuments(new RecentDocumentsController(preferences, this)),
      m_openWithMenuTitle(openWithMenuTitleFor(QString())),
      m_flaggedMenu(new SharedMenu(tr("Flag"), this)),
      m_typeMenu(new SharedMenu(tr("Session Type"), this)),
      m_openWithMenu(new SharedMenu(m_openWithMenuTitle, this))
{
    Q_ASSERT(m_preferences);
    m_activationTimer.setSingleShot(true);
    m_activationTimer.setInterval(kJustActivatedMs);
    connect(&m_activationTimer, &QTimer::timeout, this, [this] { setJustActivated(false); });
    connect(m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kQuickKeys)
            setupKeyMappings();
    });
}

TessivarAppDelegate::~TessivarAppDelegate() = default;

Status TessivarAppDelegate::setUserDefaults()
{
    return m_preferences->setUserDefaults();
}

void TessivarAppDelegate::setupKeyMappings()
{
    m_keyMappings.clear();
    // Read in key-string order, so when two keys carry one name the later key wins.
    if (const auto keys = m_preferences->quickKeys()) {
        for (auto it = keys->cbegin(); it != keys->cend(); ++it)
            m_keyMappings.insert(it.value(), it.key());
    }
    Q_EMIT keyMappingsChanged();
}

QString TessivarAppDelegate::nameForKey(const QString &keyString) const
{
    for (auto it = m_keyMappings.cbegin(); it != m_keyMappings.cend(); ++it) {
        if (it.value() == keyString)
            return it.key();
    }
    return QString();
}

QString TessivarAppDelegate::columnSeparator() const
{
    // Unlike the table's default (";"), an absent or unreadable value means ",".
    return csvColumnSeparator(
        m_preferences->integerValue(QStringLiteral("CSVColumnSeparator"), 0));
}

QString TessivarAppDelegate::lineSeparator() const
{
    return csvLineSeparator(m_preferences->integerValue(QStringLiteral("CSVLineSeparator"), 0));
}

TextEncoding TessivarAppDelegate::csvEncoding() const
{
    return tessivar::csvEncoding(m_preferences->integerValue(QStringLiteral("CSVEncoding"), 0));
}

void TessivarAppDelegate::setHasInternet(bool hasInternet)
{
    if (m_hasInternet == hasInternet)
        return;
    m_hasInternet = hasInternet;
    Q_EMIT hasInternetChanged(hasInternet);
}

void TessivarAppDelegate::displayNoInternetAlert(std::function<void(bool)> done)
{
    Alert alert;
    alert.style = AlertStyle::Warning;
    alert.title = tr("No internet connection");
    alert.text = tr("A working internet connection is necessary for this feature. Please "
                    "connect your computer to the internet, click Ok in this alert and try "
                    "again.");
    alert.buttons = {tr("Ok"), tr("Cancel")};
    alert.cancelButton = 1;
    if (!m_ui || m_ui->alert(alert) != 0) {
        if (done)
            done(m_hasInternet);
        return;
    }
    connect(
        m_probe, &ConnectivityProbe::finished, this,
        [this, done = std::move(done)](bool reachable) {
            setHasInternet(reachable);
            if (done)
                done(reachable);
        },
        Qt::SingleShotConnection);
    m_probe->start(m_preferences->connectivityProbeAddress());
}

void TessivarAppDelegate::setMerklisteFactory(std::function<MerklisteSide *()> factory)
{
    m_merklisteFactory = std::move(factory);
}

void TessivarAppDelegate::showMerkliste()
{
    if (!m_merkliste && m_merklisteFactory)
        m_merkliste = m_merklisteFactory();
    if (m_merkliste)
        m_merkliste->showMerkliste();
}

void TessivarAppDelegate::addToMerkliste(const QVariantMap &entry)
{
    showMerkliste();
    if (m_merkliste)
        m_merkliste->addEntryToMerkliste(entry);
}

void TessivarAppDelegate::setUserLocation(const QGeoCoordinate &location)
{
    if (m_userLocation == location)
        return;
    m_userLocation = location;
    Q_EMIT userLocationChanged(location);
}

void TessivarAppDelegate::startLocationUpdates(QGeoPositionInfoSource *source)
{
    stopLocationUpdates();
    if (!source)
        source = QGeoPositionInfoSource::createDefaultSource(this);
    if (!source) {
        qCInfo(lcApp) << "No position source; keeping the default position.";
        return;
    }
    source->setParent(this);
    m_positionSource = source;
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    connect(source, &QGeoPositionInfoSource::positionUpdated, this,
            &TessivarAppDelegate::locationUpdated);
    connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [](QGeoPositionInfoSource::Error error) {
                qCInfo(lcApp) << "Position source failed with error" << error;
            });
    source->startUpdates();
}

void TessivarAppDelegate::locationUpdated(const QGeoPositionInfo &info)
{
    const QGeoCoordinate c = info.coordinate();
    // A zero on either line is what a source reports before it knows anything.
    if (!c.isValid() || c.latitude() == 0.0 || c.longitude() == 0.0)
        return;
    setUserLocation(QGeoCoordinate(c.latitude(), c.longitude()));
    stopLocationUpdates();
}

void TessivarAppDelegate::stopLocationUpdates()
{
    if (!m_positionSource)
        return;
    m_positionSource->stopUpdates();
    m_positionSource->disconnect(this);
    m_positionSource->deleteLater();
    m_positionSource = nullptr;
}

void TessivarAppDelegate::setIsInVersionsMode(bool inVersionsMode)
{
    if (m_isInVersionsMode == inVersionsMode)
        return;
    m_isInVersionsMode = inVersionsMode;
    Q_EMIT isInVersionsModeChanged(inVersionsMode);
}

void TessivarAppDelegate::setJustActivated(bool justActivated)
{
    if (m_justActivated == justActivated)
        return;
    m_justActivated = justActivated;
    Q_EMIT justActivatedChanged(justActivated);
}

void TessivarAppDelegate::applicationWillFinishLaunching()
{
    m_activationTimer.stop();
    setJustActivated(false);
}

void TessivarAppDelegate::applicationDidBecomeActive()
{
    setJustActivated(true);
    // Restarted on each activation, so the flag lasts a full second after the latest one.
    m_activationTimer.start();
}

void TessivarAppDelegate::setOpenWithMenuTitle(const QString &title)
{
    if (m_openWithMenuTitle == title)
        return;
    m_openWithMenuTitle = title;
    m_openWithMenu->setTitle(title);
    Q_EMIT openWithMenuTitleChanged(title);
}

} // namespace tessivar

#include "app/ApplicationStartup.h"

#include "services/FirmwareDateCheck.h"
#include "services/MakerWebSite.h"
#include "services/Preferences.h"
#include "app/ReachabilityMonitor.h"
#include "app/TessivarAppDelegate.h"
#include "services/UserInterfaceService.h"
#include "base/Log.h"

#include <QDateTime>

namespace tessivar {

namespace {

const QString kPreferencesVersion = QStringLiteral("PreferencesVersion");
const QString kFirstStart = QStringLiteral("FirstStart");

} // namespace

ApplicationStartup::ApplicationStartup(TessivarAppDelegate *delegate, UserInterfaceService *ui,
                                       StartupConfiguration configuration,
                                       StartupHooks hooks, QObject *parent)
    : QObject(parent),
      m_delegate(delegate),
      m_ui(ui),
      m_config(std::move(configuration)),
      m_hooks(std::move(hooks)),
      m_reachability(new ReachabilityMonitor(delegate, this)),
      m_firmware(new FirmwareDateCheck(this))
{
    Q_ASSERT(m_delegate);
    m_reachability->setTimeoutMs(m_config.timings.probeTimeoutMs);
    m_reachability->setRetryIntervalMs(m_config.timings.probeRetryIntervalMs);
    m_firmwareDelay.setSingleShot(true);
    connect(&m_firmwareDelay, &QTimer::timeout, this, &ApplicationStartup::checkFirmwareDate);
    connect(m_firmware, &FirmwareDateCheck::finished, this, &ApplicationStartup::onFirmwareDate);
}

ApplicationStartup::~ApplicationStartup() = default;

Status ApplicationStartup::applicationDidFinishLaunching()
{
    if (m_hooks.findOpenWithApplication) {
        m_delegate->setOpenWithMenuTitle(
            TessivarAppDelegate::openWithMenuTitleFor(m_hooks.findOpenWithApplication()));
    }

    auto folder = ApplicationFolder::prepare(m_config.applicationSupportRoot,
                                             m_config.templateResourceFolder);
    if (!folder) {
        qCCritical(lcApp).noquote() << folder.errorMessage();
        if (m_ui) {
            Alert alert;
            alert.style = AlertStyle::Critical;
            alert.title = tr("Contact Quillfen");
            alert.text = tr("Tessivar cannot start because it cannot find its application "
                            "data folder. Please contact Quillfen at %1 with the message "
                            "\"Application start chaos\".")
                             .arg(MakerWebSite::contactAddress());
            alert.buttons = {tr("Ok")};
            m_ui->alert(alert);
        }
        return folder.error();
    }
    m_folder = std::move(folder.value());
    if (m_folder.firstRun) {
        qCInfo(lcApp).noquote() << QStringLiteral("First run: created \"%1\" with %2 templates.")
                                       .arg(m_folder.path)
                                       .arg(m_folder.copiedTemplates.size());
    }

    m_delegate->setIsInVersionsMode(false);
    writeDefaults();

    // The watcher starts a moment later, once the first windows are up.
    QTimer::singleShot(m_config.timings.cardWatcherDelayMs, this, [this] {
        if (m_hooks.createCardWatcher)
            m_hooks.createCardWatcher();
    });
    QMetaObject::invokeMethod(this, &ApplicationStartup::openNewDocumentIfNeeded,
                              Qt::QueuedConnection);

    if (m_hooks.startCrashReporter)
        m_hooks.startCrashReporter(m_folder.path, QString::fromLatin1(kCrashReporterId));

    m_delegate->setUserLocation(TessivarAppDelegate::defaultLocation());
    if (m_hooks.startLocationUpdates)
        m_hooks.startLocationUpdates();
    else
        m_delegate->startLocationUpdates();

    m_delegate->setHasInternet(false);
    m_delegate->setOnlineNewsChecked(false);
    m_reachability->checkInternet(m_config.timings.firstProbeDelayMs);

    if (m_hooks.loadRecentDocuments)
        m_hooks.loadRecentDocuments();

    checkNumberFormat();
    return {};
}

void ApplicationStartup::writeDefaults()
{
    const Status defaults = m_delegate->setUserDefaults();
    if (!defaults && m_ui) {
        Alert alert;
        alert.style = AlertStyle::Warning;
        alert.title = tr("Preferences incomplete");
        alert.text = defaults.errorMessage();
        alert.window = m_config.alertWindow;
        m_ui->alert(alert);
    }
    // A value of the wrong type is reported now, once, rather than at its first use; the
    // readers fall back to the default and the stored value stays for the user to mend.
    Preferences *prefs = m_delegate->preferences();
    prefs->checkStoredValues();
    const QVariant labels = prefs->value(labelNamesKey());
    // One text is no list either: the panel and the preferences window write seven names.
    if (labels.isValid() && labels.typeId() != QMetaType::QStringList
        && labels.typeId() != QMetaType::QVariantList) {
        qCWarning(lcApp).noquote()
            << QStringLiteral("Preference \"%1\" holds \"%2\", not a list of flag names; the "
                              "default names are used.").arg(labelNamesKey(), labels.toString());
    }
    // The delegate rebuilds the table itself whenever "QuickKeys" changes later.
    m_delegate->setupKeyMappings();
}

void ApplicationStartup::checkNumberFormat()
{
    if (m_config.locale.groupSeparator() != m_config.locale.decimalPoint() || !m_ui)
        return;
    Alert alert;
    alert.style = AlertStyle::Warning;
    alert.title = tr("Number format error");
    alert.text = tr("Your system has a ambigous setting for grouping and decimal separator. "
                    "My guess is you have installed BatScope and your number format settings "
                    "are thus set to equal grouping and decimal separator. You should change "
                    "that in System Preferences.");
    alert.buttons = {tr("Ok")};
    alert.window = m_config.alertWindow;
    m_ui->alert(alert);
}

void ApplicationStartup::openNewDocumentIfNeeded()
{
    Preferences *prefs = m_delegate->preferences();
    const bool hasVersion = prefs->contains(kPreferencesVersion);
    if (!hasVersion && !prefs->contains(kFirstStart)) {
        beginFirstStartPanel();
        return;
    }
    if (!hasVersion) {
        // Someone who used a test version: offer better flag labels than colour names.
        prefs->setValue(kPreferencesVersion, 1.0);
        Alert alert;
        alert.style = AlertStyle::Informational;
        alert.title = tr("I would like to set flag labels");
        alert.text = tr("Dear beta user, you may have already discovered the flags you can "
                        "assign to Sessions. I would like to suggest labels to you, that are "
                        "better than just the color names as in the beta. If you have set "
                        "labels yourself already, you may want to keep those.");
        alert.buttons = {tr("Keep my labels and skip this"), tr("Please set flag labels for me")};
        alert.window = m_config.alertWindow;
        if (m_ui && m_ui->alert(alert) == 1)
            beginFirstStartPanel();
        return;
    }
    // A value that is no time counts as none: it is replaced by the current time.
    if (!lastFirmwareCheck()) {
        prefs->setValue(lastFirmwareCheckKey(), now());
        return;
    }
    m_firmwareDelay.start(m_config.timings.firmwareCheckDelayMs);
}

void ApplicationStartup::beginFirstStartPanel()
{
    if (m_hooks.runFirstStartPanel) {
        const QStringList labels = m_hooks.runFirstStartPanel();
        if (!labels.isEmpty())
            m_delegate->preferences()->setValue(labelNamesKey(), labels);
    }
    firstStartPanelDidEnd(m_hooks.hasOpenDocument && m_hooks.hasOpenDocument());
}

void ApplicationStartup::firstStartPanelDidEnd(bool documentOpen)
{
    Preferences *prefs = m_delegate->preferences();
    if (!documentOpen && !prefs->contains(kFirstStart)) {
        if (m_hooks.openUntitledDocument)
            m_hooks.openUntitledDocument();
        prefs->setValue(kFirstStart, true);
    }
    prefs->setValue(kPreferencesVersion, 1.0);
}

void ApplicationStartup::checkFirmwareDate()
{
    m_firmwareDelay.stop();
    if (!m_delegate->hasInternet()) {
        Q_EMIT firmwareCheckFinished(0, false);
        return;
    }
    m_firmware->start(MakerWebSite::firmwareDateAddress(*m_delegate->preferences()),
                      m_config.timings.firmwareReadTimeoutMs);
}

bool ApplicationStartup::isFirmwareCheckRunning() const
{
    return m_firmware->isRunning();
}

void ApplicationStartup::onFirmwareDate(qint64 serverTime)
{
    Preferences *prefs = m_delegate->preferences();
    const std::optional<qint64> lastCheck = lastFirmwareCheck();
    // A failed read gives 0, which is never newer than any check.
    const bool newer = serverTime > 0 && (!lastCheck || *lastCheck < serverTime);
    if (newer) {
        // A clock behind the server would otherwise announce the same firmware at every
        // launch.
        prefs->setValue(lastFirmwareCheckKey(), qMax(now(), serverTime));
        Q_EMIT firmwareUpdateAvailable();
    }
    Q_EMIT firmwareCheckFinished(serverTime, newer);
}

std::optional<qint64> ApplicationStartup::lastFirmwareCheck() const
{
    const QVariant stored = m_delegate->preferences()->value(lastFirmwareCheckKey());
    if (!stored.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = stored.toLongLong(&ok);
    if (ok)
        return seconds;
    qCWarning(lcApp).noquote()
        << QStringLiteral("Preference \"%1\" holds \"%2\", not a time in seconds; it counts "
                          "as no check.").arg(lastFirmwareCheckKey(), stored.toString());
    return std::nullopt;
}

qint64 ApplicationStartup::now() const
{
    return m_config.now ? m_config.now() : QDateTime::currentSecsSinceEpoch();
}

} // namespace tessivar

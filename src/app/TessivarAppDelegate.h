#pragma once

#include "base/Result.h"
#include "services/ApplicationServices.h"
#include "base/TextCodec.h"

#include <QGeoCoordinate>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

class QGeoPositionInfo;
class QGeoPositionInfoSource;

namespace tessivar {

class ConnectivityProbe;
class MerklisteSide;
class Preferences;
class RecentDocumentsController;
class SharedMenu;
class TerminationController;
class UserInterfaceService;

// The application-wide services that windows share: preference defaults, the quick-key
// table, CSV conventions, reachability and its alert, the user's position, the shared
// menus, the recent databases and a few application states. Created once by the program
// entry, which passes in the preferences and the user-interface service; GUI thread only.
class TessivarAppDelegate : public ApplicationServices {
    Q_OBJECT
public:
    // Neither argument is owned; both must outlive this object.
    TessivarAppDelegate(Preferences *preferences, UserInterfaceService *ui,
                        QObject *parent = nullptr);
    ~TessivarAppDelegate() override;

    Preferences *preferences() const override { return m_preferences; }

    // Writes the defaults of absent preferences (see Preferences::setUserDefaults).
    Status setUserDefaults();

    // Rebuilds keyMappings() from "QuickKeys"; also runs whenever "QuickKeys" changes.
    void setupKeyMappings();
    // Name (taxon abbreviation or command name) -> key string.
    const QHash<QString, QString> &keyMappings() const override { return m_keyMappings; }
    // The name whose key string is `keyString`; empty when none.
    QString nameForKey(const QString &keyString) const;

    // CSV conventions from "CSVColumnSeparator", "CSVLineSeparator" and "CSVEncoding".
    QString columnSeparator() const;
    QString lineSeparator() const;
    TextEncoding csvEncoding() const;

    bool hasInternet() const { return m_hasInternet; }
    void setHasInternet(bool hasInternet);
    // NO at launch; YES once the launch-time reachability probe succeeded.
    bool onlineNewsChecked() const { return m_onlineNewsChecked; }
    void setOnlineNewsChecked(bool checked) { m_onlineNewsChecked = checked; }

    // Asks the user to connect; on "Ok" probes at once without blocking and sets
    // hasInternet() from the answer. `done` receives hasInternet() afterwards (unchanged
    // on "Cancel").
    void displayNoInternetAlert(std::function<void(bool)> done = {});

    // 49.0 N, 11.0 E until a position source reports a position off both zero lines.
    QGeoCoordinate userLocation() const { return m_userLocation; }
    void setUserLocation(const QGeoCoordinate &location);
    // Starts position updates from `source` (taken over), or from the system's default
    // source when null; without any source the default position stays.
    void startLocationUpdates(QGeoPositionInfoSource *source = nullptr);
    // Handles one position update; stops updates once a usable position arrived.
    void locationUpdated(const QGeoPositionInfo &info);

    bool isInVersionsMode() const { return m_isInVersionsMode; }
    void setIsInVersionsMode(bool inVersionsMode);

    // YES during the first second after the application became active.
    bool justActivated() const { return m_justActivated; }
    void setJustActivated(bool justActivated);
    void applicationWillFinishLaunching();
    void applicationDidBecomeActive();

    // "Open with <application>" or "No Open with" when there is none.
    QString openWithMenuTitle() const override { return m_openWithMenuTitle; }
    void setOpenWithMenuTitle(const QString &title);

    // The application's Flag, session-type and "Open with" items, which documents fill and
    // enable; all start disabled and empty. The "Open with" item is titled
    // openWithMenuTitle() and follows its changes.
    SharedMenu *flaggedMenu() const override { return m_flaggedMenu; }
    SharedMenu *typeMenu() const override { return m_typeMenu; }
    SharedMenu *openWithMenu() const { return m_openWithMenu; }

    // The recent databases of the start window.
    RecentDocumentsController *recentDocumentsController() const override
    {
        return m_recentDocuments;
    }

    // The watch list, made by `factory` on first use (the window library provides it).
    void setMerklisteFactory(std::function<MerklisteSide *()> factory);
    bool hasMerkliste() const override { return bool(m_merklisteFactory); }
    // Shows the watch list, creating it on first use.
    void showMerkliste() override;
    // Shows the watch list and adds `entry`, whose comment the user then types.
    void addToMerkliste(const QVariantMap &entry) override;
    // The watch list once made; null before.
    MerklisteSide *merkliste() const { return m_merkliste; }

    static QGeoCoordinate defaultLocation() { return QGeoCoordinate(49.0, 11.0); }

    // Where open documents register to be asked before the application quits.
    TerminationController *terminationController() const { return m_termination; }

Q_SIGNALS:
    void hasInternetChanged(bool hasInternet);
    void userLocationChanged(const QGeoCoordinate &location);
    void isInVersionsModeChanged(bool inVersionsMode);
    void justActivatedChanged(bool justActivated);

private:
    void stopLocationUpdates();

    Preferences *m_preferences;
    UserInterfaceService *m_ui;
    ConnectivityProbe *m_probe;
    TerminationController *m_termination;
    RecentDocumentsController *m_recentDocuments;
    QGeoPositionInfoSource *m_positionSource = nullptr;
    std::function<MerklisteSide *()> m_merklisteFactory;
    MerklisteSide *m_merkliste = nullptr;
    QTimer m_activationTimer;
    QHash<QString, QString> m_keyMappings;
    QGeoCoordinate m_userLocation = defaultLocation();
    QString m_openWithMenuTitle;
    SharedMenu *m_flaggedMenu;
    SharedMenu *m_typeMenu;
    SharedMenu *m_openWithMenu;
    bool m_hasInternet = false;
    bool m_onlineNewsChecked = false;
    bool m_isInVersionsMode = false;
    bool m_justActivated = false;
};

} // namespace tessivar

#pragma once

#include <QString>
#include <QUrl>

namespace tessivar {

class Preferences;

// Addresses of the recorder maker's web services used at start-up: the site itself (the
// reachability probe) and its firmware-date text. The site comes from the setting
// "MakerWebSiteAddress" (not written at launch), so tests can point it at a loopback
// server. Any thread, given the preferences are not written meanwhile.
namespace MakerWebSite {

QString addressKey();
QUrl defaultAddress();
// The stored address when it is a valid absolute URL, else defaultAddress().
QUrl address(const Preferences &preferences);
// "/echovane/updatedatetime.php" on the site.
QUrl firmwareDateAddress(const Preferences &preferences);
// Where users are told to write when the application cannot start.
QString contactAddress();

// The activity database: "ActivityServiceAddress" (not written at launch) when it is a
// valid absolute URL, else the site; uploads go to "/aktivitaet/upload.php" on it.
QString activityServiceKey();
QUrl activityUploadAddress(const Preferences &preferences);

// The collection service's FTP account: "CollectionUploadAddress" (default FTP on the
// site's host), "CollectionUploadUser" and "CollectionUploadPassword", none written at
// launch. The password is handed to the transfer on its own, never put into a URL.
struct CollectionAccount {
    QUrl address;
    QString user;
    QString password;
};
QString collectionAddressKey();
QString collectionUserKey();
QString collectionPasswordKey();
CollectionAccount collectionAccount(const Preferences &preferences);

} // namespace MakerWebSite
} // namespace tessivar

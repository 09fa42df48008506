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

} // namespace MakerWebSite
} // namespace tessivar

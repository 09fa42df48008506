#pragma once

#include <QString>

#include <functional>

namespace tessivar {

class Preferences;
class UserInterfaceService;

// What the report windows use of the application: the alert and panel service, the
// preferences they read at the point of use, the CSV column separator of the moment, where
// the HTML reports come from and go, and how a copied report folder is shown. Filled by the
// program entry (tests fill their own); GUI thread.
struct ReportServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
    // "," ";" or a tab; "," when empty.
    std::function<QString()> columnSeparator;
    // The activity report's template; empty: the application's resource.
    QString templatePath;
    // Where the report folders go; empty: the user's temporary directory.
    QString temporaryRoot;
    // Shows a folder in the file browser; empty: the desktop's default.
    std::function<void(const QString &path)> openFolder;
};

} // namespace tessivar

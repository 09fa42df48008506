#pragma once

#include "locations/LocationExport.h"

#include <QString>

#include <functional>

namespace tessivar {

class Pasteboards;
class Preferences;
class UserInterfaceService;

// What the Locations, map and geolocation windows need from the program: messages, the
// preferences (sidebar order, map tile and geocoder addresses, image export), the
// application's internet reachability with its alert, and the hand-over of a written file
// to the desktop's default application. All must outlive every document.
struct LocationServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
    // Whether the last reachability check found a connection; unset: assumed reachable.
    std::function<bool()> internetReachable;
    // The application's "No internet connection" alert (its Ok checks again).
    std::function<void()> noInternetAlert;
    // The application's pasteboards, for copying locations between documents; null: Copy
    // and Paste stay disabled.
    Pasteboards *pasteboards = nullptr;
    // The CSV conventions of the preferences for the table export; empty: ";", LF, UTF-8.
    std::function<LocationExport::TableFormat()> tableFormat;
    // The alert sound of a failed export; may be empty.
    std::function<void()> beep;
    // Opens a file with its default application; false when it could not. Empty: the
    // desktop's own opener.
    std::function<bool(const QString &path)> openFile;
};

} // namespace tessivar

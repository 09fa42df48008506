#pragma once

#include <QString>

#include <functional>

namespace tessivar {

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
    // Opens a file with its default application; false when it could not. Empty: the
    // desktop's own opener.
    std::function<bool(const QString &path)> openFile;
};

} // namespace tessivar

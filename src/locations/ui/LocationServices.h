#pragma once

#include <functional>

namespace tessivar {

class Preferences;
class UserInterfaceService;

// What the Locations and map windows need from the program: messages, the preferences
// (sidebar order, map tile and geocoder addresses, image export) and the application's
// internet reachability with its alert. All must outlive every document.
struct LocationServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
    // Whether the last reachability check found a connection; unset: assumed reachable.
    std::function<bool()> internetReachable;
    // The application's "No internet connection" alert (its Ok checks again).
    std::function<void()> noInternetAlert;
};

} // namespace tessivar

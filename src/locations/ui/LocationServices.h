#pragma once

#include <QString>

#include <functional>

namespace tessivar {

class Preferences;
class UserInterfaceService;

// What the Locations, map and geolocation windows need from the program: messages, the
// preferences (sidebar order, map tile and geocoder addresses) and the hand-over of a written
// file to the desktop's default application. All must outlive every document.
struct LocationServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
    // Opens a file with its default application; false when it could not. Empty: the
    // desktop's own opener.
    std::function<bool(const QString &path)> openFile;
};

} // namespace tessivar

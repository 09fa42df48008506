#pragma once

namespace tessivar {

class Preferences;
class UserInterfaceService;

// What the Locations and map windows need from the program: messages and the preferences
// (sidebar order, map tile and geocoder addresses). Both must outlive every document.
struct LocationServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
};

} // namespace tessivar

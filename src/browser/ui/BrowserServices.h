#pragma once

#include <functional>

namespace tessivar {

class Preferences;
class UserInterfaceService;

// What the call browser uses of the application: the alert and panel service, the
// preferences read at the point of use ("CallBrowserHelpLines", "SonaPreviewLength",
// "ActiveStereoChannel") and the beep of a refused key or action. Filled by the program
// entry (tests fill their own); GUI thread.
struct BrowserServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
    // Empty: QApplication::beep().
    std::function<void()> beep;
};

} // namespace tessivar

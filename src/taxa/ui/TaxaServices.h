#pragma once

#include <functional>

namespace tessivar {

class Preferences;
class UserInterfaceService;

// What the taxon editor uses of the application: the alert and panel service, the
// preferences read at the point of use ("PathToInitialSpeciesList") and the beep of a
// refused action. Filled by the program entry (tests fill their own); GUI thread.
struct TaxaServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
    // Empty: QApplication::beep().
    std::function<void()> beep;
};

} // namespace tessivar

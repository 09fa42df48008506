#pragma once

#include <QString>

#include <functional>

namespace tessivar {

class Preferences;
class UserInterfaceService;

// What the taxa windows use of the application: the alert and panel service, the
// preferences read at the point of use ("PathToInitialSpeciesList", the CSV and image
// choices), the beep of a refused action and where the species list's report comes from
// and goes. Filled by the program entry (tests fill their own); GUI thread.
struct TaxaServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
    // Empty: QApplication::beep().
    std::function<void()> beep;
    // The species list's template and its four images; empty: the application's resources.
    QString templateFolder;
    // Where the report folders go; empty: the user's temporary directory.
    QString temporaryRoot;
};

} // namespace tessivar

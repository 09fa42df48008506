#pragma once

#include <functional>
#include <memory>

namespace tessivar {

class ApplicationServices;
class AudioOutput;
class FileManager;
class Preferences;
class UserInterfaceService;

// What the call browser uses of the application: the alert and panel service, the
// preferences read at the point of use ("CallBrowserHelpLines", "SonaPreviewLength",
// "ActiveStereoChannel") and the beep of a refused key or action. Filled by the program
// entry (tests fill their own); GUI thread.
struct BrowserServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
    // The quick-key table (keyMappings) and the "Open with" title; null: no quick keys.
    ApplicationServices *application = nullptr;
    // Reveals recordings in the file manager; null: the command is disabled.
    FileManager *files = nullptr;
    // Empty: QApplication::beep().
    std::function<void()> beep;
    // A new output for each player; empty: the sound device's (tests play offline).
    std::function<std::unique_ptr<AudioOutput>()> audioOutput;

    // The beep of a refused key or action: `beep`, or the system's.
    void refusalBeep() const;
};

} // namespace tessivar

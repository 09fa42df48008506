#pragma once

#include "operations/FilelocRepair.h"

#include <functional>

class QObject;

namespace tessivar {

class EVDocumentWindow;
class FileManager;
class Preferences;
class UserInterfaceService;
struct NeighbourServices;

// What the session tools need of the application; every pointer must outlive the hooks.
struct OperationsServices {
    UserInterfaceService *ui = nullptr; // required
    FileManager *files = nullptr;       // null: folders are not shown
    Preferences *preferences = nullptr; // null: the defaults of the repair's settings
    // Adjusts the folder repair's settings read from the preferences (tests: where to
    // search, shorter pauses); may be empty.
    std::function<void(FilelocRepair::Settings &settings)> repairSettings;
};

// Puts the session tools into the document windows: their commands into the neighbour
// services' document actions (the Session menu), and the database check's window among
// the window factories. Once, at start-up; GUI thread.
void installSessionOperations(NeighbourServices &neighbours, const OperationsServices &services);

// Gives one document window its session tools (SessionToolsController): the filter
// button, and what the commands need of the window. GUI thread.
void attachSessionOperations(EVDocumentWindow &window, const OperationsServices &services);

} // namespace tessivar

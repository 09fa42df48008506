#pragma once

#include "export/ExportOptions.h"

#include <functional>

namespace tessivar {

class FileManager;
class Preferences;
class UserInterfaceService;
struct NeighbourServices;

// Fills the neighbour services' hooks of this subsystem: the window factories of the export
// sheet and of the two uploads, and the document window's Page Setup… and Print…. Called
// once by the program entry.
namespace ExportHooks {

struct Services {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
    std::function<ExportOptions()> options;
    // Reveals the kept archive of a collection upload; null: the choice does nothing.
    FileManager *files = nullptr;
};

void install(NeighbourServices &neighbours, const Services &services);

} // namespace ExportHooks
} // namespace tessivar

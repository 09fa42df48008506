#pragma once

#include "export/ExportOptions.h"

#include <functional>

namespace tessivar {

class Preferences;
class UserInterfaceService;
struct NeighbourServices;

// Fills the neighbour services' hooks of this subsystem: the export sheet's window factory
// and the document window's Page Setup… and Print…. Called once by the program entry.
namespace ExportHooks {

struct Services {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
    std::function<ExportOptions()> options;
};

void install(NeighbourServices &neighbours, const Services &services);

} // namespace ExportHooks
} // namespace tessivar

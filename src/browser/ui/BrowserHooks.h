#pragma once

#include "browser/ui/BrowserServices.h"

namespace tessivar {

struct NeighbourServices;

// Fills the neighbour services' window factory of the call browser ("EVFileBrowser"),
// which enables Analysis > Call Browser and Alt+Return in the recordings table. Called once
// by the program entry; the services must outlive every document.
namespace BrowserHooks {

void install(NeighbourServices &neighbours, const BrowserServices &services);

} // namespace BrowserHooks
} // namespace tessivar

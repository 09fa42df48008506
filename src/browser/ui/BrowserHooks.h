#pragma once

#include "browser/ui/BrowserServices.h"

namespace tessivar {

struct NeighbourServices;

// Fills the neighbour services' window factories of the call browser ("EVFileBrowser"),
// which enables Analysis > Call Browser and Alt+Return in the recordings table, and of the
// recording-details pane's content ("EVRecDetails"), which Return in the recordings table
// opens. Called once by the program entry; the services must outlive every document.
namespace BrowserHooks {

void install(NeighbourServices &neighbours, const BrowserServices &services);

} // namespace BrowserHooks
} // namespace tessivar

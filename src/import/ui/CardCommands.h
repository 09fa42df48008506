#pragma once

#include "import/ui/ImportSheet.h"

namespace tessivar {

struct NeighbourServices;

// Fills the card hooks of the document windows: the card button's state from the
// watcher, and the card menu's commands (import sheet, file browser, formatting, eject).
// The watcher and the services must outlive the hooks. GUI thread.
void installCardCommands(NeighbourServices &neighbours, EVSDCardHelper &watcher,
                         const ImportSheetServices &services);

} // namespace tessivar

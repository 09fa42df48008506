#pragma once

namespace tessivar {

class EVSDCardHelper;
struct NeighbourServices;

// Fills the document windows' recorder-card hooks from the watcher: whether a card is
// mounted, its size for the card button, starting the watcher, and a callback on every
// arrival and removal. GUI thread.
void installCardHooks(NeighbourServices &services, EVSDCardHelper &watcher);

} // namespace tessivar

#pragma once

namespace tessivar {

struct NeighbourServices;
struct OperationsServices;

// Puts the commands that make and split sessions into the document windows' menus: new,
// from recordings, duplicate (with or without the folder), split into nights, compress,
// and the virtual split of recordings. Once, at start-up; GUI thread.
void installSessionCreationOperations(NeighbourServices &neighbours,
                                      const OperationsServices &services);

} // namespace tessivar

#pragma once

#include "support/BenchStore.h"

namespace tessivar {

// What the graph benchmarks share. The frames' labels need the fonts of a GUI application
// (offscreen is enough); it is made before any other application object, so every
// benchmark of bench_graphs starts with ensureGuiApplication().
void ensureGuiApplication();

} // namespace tessivar

#pragma once

namespace tessivar {

// The frames' labels need the fonts of a GUI application (offscreen is enough); made
// before any other application object, so every benchmark of bench_graphs starts here.
void ensureGuiApplication();

} // namespace tessivar

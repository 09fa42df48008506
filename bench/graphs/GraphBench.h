#pragma once

#include "store/ObjectId.h"
#include "support/BenchProcess.h"

#include <QList>

#include <memory>

namespace tessivar {

class Store;

// What the graph benchmarks share. The frames' labels need the fonts of a GUI application
// (offscreen is enough); it is made before any other application object, so every
// benchmark of bench_graphs starts with ensureGuiApplication() of the bench support.
// Every recording of a survey, as the listed recordings of all its sessions hand them over.
QList<ObjectId> everyRecording(const std::shared_ptr<Store> &store);

} // namespace tessivar

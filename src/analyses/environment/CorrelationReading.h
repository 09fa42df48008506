#pragma once

#include "analyses/environment/EnvironmentCorrelation.h"
#include "base/CancellationToken.h"
#include "base/Result.h"
#include "store/ObjectId.h"

#include <QList>

namespace tessivar {

class Store;

// Reads the snapshot the correlation works on from what is saved: per recording its key,
// time, stored value and the result keys of its species, and the keys' colours from their
// taxa. Runs on a worker with its own connection; any thread.
namespace CorrelationReading {

enum class StoredValue { None, WindSpeed, Temperature };

// The recordings of `ids` with a time, earliest first. Per species the keys are the taxa's
// abbreviations (sorted), per group their groups (sorted; a group's colour is that of its
// last taxon by abbreviation); taxa without one count only in "All". An empty snapshot
// when cancelled (check the token).
Result<EnvironmentCorrelation::Snapshot> read(const Store &store, const QList<ObjectId> &ids,
                                              EnvironmentCorrelation::Level level,
                                              StoredValue stored,
                                              const CancellationToken &token = {});

} // namespace CorrelationReading
} // namespace tessivar

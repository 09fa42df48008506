#pragma once

#include "base/Result.h"

#include <QString>

namespace tessivar {

// Tells, without writing a byte, whether a file is a database that can be opened: the
// store's own read-only check (not open in another process, no interrupted save to roll
// back, header against size, SQLite's integrity check for files up to 32 MiB, store
// metadata, a version this build reads, a complete layout) against the document schema,
// phrased for the user, with the store's FileProblem as the error code. Runs before anything else may touch the file (the backup check copies it,
// the store migrates it). Stateless; blocks on the file; any thread.
namespace DocumentFileCheck {

// The error names the file and says whether it is missing, unreadable, not a database,
// damaged (and what to do), from a newer version, interrupted in a save, or open elsewhere.
Status verify(const QString &path);

} // namespace DocumentFileCheck
} // namespace tessivar

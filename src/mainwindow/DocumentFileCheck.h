#pragma once

#include "base/Result.h"

#include <QString>

namespace tessivar {

// Tells, without writing a byte, whether a file is a database that can be opened: the
// store's own read-only check (header against size, SQLite's quick check for files up to
// 32 MiB, store metadata, a version this build reads) against the document schema, phrased
// for the user. Runs before anything else may touch the file (the backup check copies it,
// the store migrates it). Stateless; blocks on the file; any thread.
namespace DocumentFileCheck {

// The error names the file and says whether it is missing, unreadable, not a database,
// damaged, or from a newer version.
Status verify(const QString &path);

} // namespace DocumentFileCheck
} // namespace tessivar

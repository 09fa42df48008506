#pragma once

#include "base/Result.h"

#include <QString>

namespace tessivar {

// Tells, without writing a byte, whether a file is a database that can be opened: an SQLite
// file whose size agrees with its header, whose pages pass SQLite's quick check (files up
// to 32 MiB; larger ones are checked as they are read) and that holds store metadata.
// Runs before anything else may touch the file (the backup check copies it, the store
// migrates it). Stateless; blocks on the file; any thread.
namespace DocumentFileCheck {

// The error names the file and says whether it is missing, not a database, or damaged.
Status verify(const QString &path);

} // namespace DocumentFileCheck
} // namespace tessivar

#pragma once

#include "base/Result.h"

#include <QString>

namespace tessivar {

// Copies a database file as one consistent state through SQLite's online backup, however
// many connections (of this process or another) write to it meanwhile: the copy holds a read
// transaction for its whole run, so writers wait for it (and it for them) within the usual
// busy timeout. The source is opened read-only and never changed; a source with an
// unfinished save (a hot journal) is refused, since only a writer may roll that back.
// `targetPath` is created or overwritten in place: write to a temporary name and rename it;
// errors then name `targetName` (the final name) instead. Blocks; any thread.
Status copyDatabase(const QString &sourcePath, const QString &targetPath,
                    const QString &targetName = {});

} // namespace tessivar

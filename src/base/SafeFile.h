#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

namespace tessivar {

// Writes a whole file or nothing: the old file stays until the new one is complete
// (QSaveFile). The error names the file and the system's reason. Any thread.
Status writeFileAtomically(const QString &path, const QByteArray &data);

// Reads a whole file; the error names the file and the reason.
Result<QByteArray> readFile(const QString &path);

} // namespace tessivar

#pragma once

#include "base/Result.h"
#include "sound/CallMeasures.h"

#include <QString>
#include <QVariantList>

namespace tessivar {

// The call list kept beside a recording (".evCalls"): an XML property list whose root is an
// array with one call-measure dictionary per call, in time order. Stateless; any thread.
namespace CallListFile {

// "<folder>/<base>.evCalls" for the sound file "<folder>/<base>.<ext>": the extension is
// replaced, not appended.
QString pathForSoundFile(const QString &soundPath);
// The same with the extension "csv" (the call-measurement table).
QString tablePathForSoundFile(const QString &soundPath);

// The calls as call-measure dictionaries, in their order.
QVariantList toDictionaries(const CallList &calls);

// Writes the dictionaries atomically, replacing an earlier list. Integers, reals, text
// and booleans are written as such; the error names the file.
Status write(const QVariantList &calls, const QString &path);
// Reads a whole list; an error names the file when it is missing, not a property list or
// not an array of dictionaries.
Result<QVariantList> read(const QString &path);

} // namespace CallListFile
} // namespace tessivar

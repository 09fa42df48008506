#pragma once

#include "browser/BrowserCall.h"

#include <QString>
#include <QVariantList>

#include <vector>

namespace tessivar {

// Reading the calls of one recording for the call browser. Stateless; any thread.
namespace BrowserCallList {

// One call from its call-list dictionary: the start point (0, SFreq), the track points
// "Time%d"/"Freq%d" for 1 .. m - 1, and the end point (Size, EFreq), where m is the
// largest index from ceil(Size x 10) down to 1 that has a "Freq%d" (1 when none has).
BrowserCall fromDictionary(const QVariantMap &dictionary);
std::vector<BrowserCall> fromDictionaries(const QVariantList &dictionaries);

// The calls beside the sound file `soundPath`: its ".evCalls" list, or, when that is
// missing, damaged or empty, the list of the same form with the extension ".data".
// Empty when neither yields calls; nothing is reported.
std::vector<BrowserCall> load(const QString &soundPath);

// "<folder>/<base>.data" for "<folder>/<base>.<ext>".
QString dataPathForSoundFile(const QString &soundPath);

} // namespace BrowserCallList
} // namespace tessivar

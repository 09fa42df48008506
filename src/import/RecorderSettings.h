#pragma once

#include "import/SessionImportRecord.h"

#include <QString>

namespace tessivar {

// The settings field of a session header: four whole numbers separated by ";", with or
// without enclosing double quotes: quality, threshold in dB (without its sign),
// post-trigger (ms) and critical frequency (kHz). A field of fewer than four numbers gives
// the defaults 20, "-36 dB", 600, 16; parts beyond the fourth are ignored; a part that is
// not a number counts as 0. Never fails. Pure; any thread.
RecorderSettings settingsDictFromString(const QString &field);

// What the oldest log generation, which logs no settings, is given.
inline const QString OldLogSettings = QStringLiteral("\"20;27;400;16\"");

} // namespace tessivar

#pragma once

#include "base/Result.h"

#include <QString>

#include <memory>

namespace tessivar {

class EVSoundContainerLight;

// Reads a recording for one of the players: the whole file as floats, refused with a
// message naming the file when it cannot be read or holds no samples. Main thread; blocks
// while reading.
namespace PlaybackFile {

Result<std::unique_ptr<EVSoundContainerLight>> read(const QString &path);

} // namespace PlaybackFile
} // namespace tessivar

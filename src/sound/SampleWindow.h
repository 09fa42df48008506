#pragma once

#include "base/Result.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessivar {

// Reads one stretch of a recording without loading the rest: channel 0 as 32-bit floats,
// full scale 1.0, exactly as EVSoundContainerLight would hold them. Raw files (".raw", any
// case: headerless 16-bit little-endian mono) by seeking; everything else through the
// sound-file library's seek; a ".wav" the library refuses through the container's own
// reading of the whole file. Stateless; any thread; blocks while reading.
namespace SampleWindow {

// Error codes, so that callers can tell a short recording from an unreadable file.
enum ErrorCode { Unreadable = 1, TooShort = 2 };

// `count` samples from sample `first`. Fails, naming the file, when it cannot be read as
// sound (code Unreadable) or ends before first + count (code TooShort).
Result<std::vector<float>> read(const QString &path, std::int64_t first, std::int64_t count);

} // namespace SampleWindow
} // namespace tessivar

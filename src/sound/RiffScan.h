#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace tessivar {

// The last resort for a ".wav" file the sound-file library refuses: look for the "fmt "
// and "data" tags anywhere in the bytes and take what follows "data" as signed 16-bit
// little-endian mono samples up to the end of the file (the chunk size is not trusted).
// Never reads outside `bytes`. Pure function; any thread.
struct RiffScan {
    enum class Outcome {
        Samples,      // mono samples found (possibly none)
        Empty,        // the file has no bytes
        Unreadable,   // no "fmt " tag, a cut-off format, no channels or rate, no "data" tag
        MultiChannel, // more than one channel: not read
    };

    Outcome outcome = Outcome::Unreadable;
    int channels = 0;
    std::int32_t sampleRate = 0;
    std::int64_t dataOffset = 0;  // first sample byte
    std::int64_t sampleCount = 0; // samples per channel

    static RiffScan scan(std::string_view bytes);
};

} // namespace tessivar

#pragma once

#include <cstdint>

namespace tessivar {

// How samples are laid out: in memory (the sound container's client format) or in a
// file. Field meanings follow the usual linear-PCM stream description.
struct AudioStreamDescription {
    // Bits of formatFlags.
    enum Flag : std::uint32_t {
        Float = 1,
        BigEndian = 2,
        SignedInteger = 4,
        Packed = 8,
        NonInterleaved = 32,
    };
    // formatID of linear PCM: the four characters "lpcm".
    static constexpr std::uint32_t LinearPCM = 0x6c70636d;

    double sampleRate = 0.0; // Hz
    std::uint32_t formatID = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t reserved = 0;

    bool operator==(const AudioStreamDescription &) const = default;
};

} // namespace tessivar

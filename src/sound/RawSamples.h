#pragma once

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <cstdint>

// The sample formats of headerless recordings and the float scale used in memory: a
// 16-bit value v is v / 32768 (full scale -1.0 to 0.999969); the way back multiplies by
// 32767 and truncates toward zero. Any thread.
namespace tessivar::RawSamples {

constexpr double DefaultSampleRate = 500000.0;
constexpr float Scale16 = 1.0f / 32768.0f;
constexpr float Scale8 = 1.0f / 256.0f;

// `count` little-endian 16-bit samples from `bytes` (2 x count bytes) to floats. Written
// so that the compiler turns it into vector code.
inline void decode16LE(const unsigned char *bytes, std::int64_t count, float *out)
{
    for (std::int64_t i = 0; i < count; ++i) {
        std::int16_t v;
        std::memcpy(&v, bytes + 2 * i, 2);
        out[i] = float(qFromLittleEndian(v)) * Scale16;
    }
}

// The same for the loaders, which fill a whole recording block by block: the values are
// those of decode16LE() bit for bit, in the widest vector code the processor runs. With
// `streaming` the floats go straight to memory instead of first bringing every target
// line into the cache, which halves the memory traffic of a buffer larger than the caches
// (the stores are complete when the function returns).
void decode16LEBlock(const unsigned char *bytes, std::int64_t count, float *out,
                     bool streaming);

// Native 16-bit samples (as the sound-file library hands them over) to floats.
inline void decode16(const std::int16_t *samples, std::int64_t count, float *out)
{
    for (std::int64_t i = 0; i < count; ++i)
        out[i] = float(samples[i]) * Scale16;
}

// The same for big-endian samples.
inline void decode16BE(const unsigned char *bytes, std::int64_t count, float *out)
{
    for (std::int64_t i = 0; i < count; ++i) {
        const auto v = std::int16_t(std::uint16_t(bytes[2 * i]) << 8 |
                                    std::uint16_t(bytes[2 * i + 1]));
        out[i] = float(v) * Scale16;
    }
}

// Signed 8-bit samples to floats.
inline void decode8(const unsigned char *bytes, std::int64_t count, float *out)
{
    for (std::int64_t i = 0; i < count; ++i)
        out[i] = float(std::int8_t(bytes[i])) * Scale8;
}

// A float back to 16 bits: x 32767, truncated toward zero, clamped to the 16-bit range
// (never wrapped); NaN gives 0.
inline std::int16_t to16(float x)
{
    const float v = x * 32767.0f;
    if (!(v == v))
        return 0;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    return std::int16_t(v);
}

// A float to 32 bits: x 2147483647, truncated toward zero, clamped; NaN gives 0.
inline std::int32_t to32(float x)
{
    const double v = double(x) * 2147483647.0;
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return std::int32_t(v);
}

} // namespace tessivar::RawSamples

/*
 * Decodes blocks of little-endian 16-bit samples to floats with x86 vector instructions when built
 * for little-endian x86-64 with a GCC-compatible compiler, and otherwise with the scalar
 * decode16LE(). Each vector path first decodes single samples until the output is aligned, then
 * runs a wide loop with aligned or non-temporal stores, and finally hands the remainder to the
 * scalar loop.
 */
#include "sound/RawSamples.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TESSIVAR_X86_VECTORS 1
#endif

#include <cstdint>

namespace tessivar::RawSamples {

namespace {

#if defined(TESSIVAR_X86_VECTORS) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN

// Samples one by one until `out + i` sits on an `alignment`-byte boundary.
std::int64_t alignTarget(const unsigned char *bytes, std::int64_t count, float *out,
                         std::uintptr_t alignment)
{
    std::int64_t i = 0;
    // Aligned stores need this boundary: with 16-byte alignment and `out` at an address 8 past a
    // boundary, two 4-byte floats are decoded singly first.
    while (i < count && (reinterpret_cast<std::uintptr_t>(out + i) & (alignment - 1)) != 0) {
        decode16LE(bytes + 2 * i, 1, out + i);
        ++i;
    }
    return i;
}

// Eight samples per vector: sign-extended to 32 bits, converted and scaled (by a power of
// two, so exactly as the scalar loop).
__attribute__((target("avx2"))) void decodeAvx2(const unsigned char *bytes, std::int64_t count,
                                                float *out, bool streaming)
{
    std::int64_t i = alignTarget(bytes, count, out, 32);
    const __m256 scale = _mm256_set1_ps(Scale16);
    // Sixteen samples (32 input bytes) go per pass as two vectors of eight; the input is loaded
    // unaligned because only the output was aligned.
    for (; i + 16 <= count; i += 16) {
        const auto *p = reinterpret_cast<const __m128i *>(bytes + 2 * i);
        const __m256 a =
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(p))), scale);
        const __m256 b = _mm256_mul_ps(
            _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(p + 1))), scale);
        if (streaming) {
            _mm256_stream_ps(out + i, a);
            _mm256_stream_ps(out + i + 8, b);
        } else {
            _mm256_store_ps(out + i, a);
            _mm256_store_ps(out + i + 8, b);
        }
    }
    // The fewer than 16 samples left over go through the scalar loop.
    decode16LE(bytes + 2 * i, count - i, out + i);
    // The fence orders the non-temporal stores before the return, so the floats are in memory when
    // the caller reads them.
    if (streaming)
        _mm_sfence();
}

void decodeSse2(const unsigned char *bytes, std::int64_t count, float *out, bool streaming)
{
    std::int64_t i = alignTarget(bytes, count, out, 16);
    const __m128 scale = _mm_set1_ps(Scale16);
    // Eight samples go per pass, as two vectors of four.
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 2 * i));
        // Each sample moved to the top of a 32-bit lane and shifted back down with its sign.
        const __m128 lo =
            _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16)), scale);
        const __m128 hi =
            _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)), scale);
        if (streaming) {
            _mm_stream_ps(out + i, lo);
            _mm_stream_ps(out + i + 4, hi);
        } else {
            _mm_store_ps(out + i, lo);
            _mm_store_ps(out + i + 4, hi);
        }
    }
    decode16LE(bytes + 2 * i, count - i, out + i);
    if (streaming)
        _mm_sfence();
}

#endif

} // namespace

void decode16LEBlock(const unsigned char *bytes, std::int64_t count, float *out,
                     bool streaming)
{
#if defined(TESSIVAR_X86_VECTORS) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // The processor is checked once, on the first call. SSE2 is part of every x86-64 processor, so
    // that path needs no check.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        decodeAvx2(bytes, count, out, streaming);
    else
        decodeSse2(bytes, count, out, streaming);
#else
    (void)streaming;
    decode16LE(bytes, count, out);
#endif
}

} // namespace tessivar::RawSamples

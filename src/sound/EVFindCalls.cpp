/*
 * Reads raw 16-bit little-endian recordings and runs the call search on them. Both file entry
 * points read into a buffer kept per thread and pass it to the sample functions, which first
 * subtract the DC offset in place. The call path then derives the crossing hysteresis from the
 * corrected samples, scans 250-sample windows through scanForCalls with a CallTrack, and cleans up
 * the list. The block path only lists the starts of windows judged as calls. The offset has to go
 * first, because hysteresis, trigger level and crossings are all measured against zero.
 */
#include "sound/EVFindCalls.h"

#include "sound/CallCleanUp.h"
#include "sound/CallScan.h"
#include "sound/CallTrack.h"
#include "sound/CallWindow.h"

#include <QFile>
#include <QtEndian>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tessivar {

namespace {

// Samples per scan window. Crossing arrays hold one more entry because judgeWindow reads each
// window's right-hand neighbour.
constexpr qint64 kWindow = 250;
constexpr qint64 kOffsetSamples = 500000;
constexpr qint64 kHysteresisBlock = 1000;
// Below this rate (samples per ms) the 0.1 ms track steps vanish; nothing is searched.
constexpr qint64 kSmallestSampleFactor = 10;
// A thread's sample buffer is kept up to this size (16 s at 500 kHz, 16 MB).
constexpr qint64 kKeptBufferSamples = 8000000;

} // namespace

Status readRawSamples(const QString &path, RawSampleBuffer &samples)
{
    samples.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(QStringLiteral("Cannot read the recording “%1”: %2")
                         .arg(path, file.errorString()));
    const qint64 bytes = file.size();
    // An odd trailing byte is not read.
    samples.resize(size_t(bytes / 2));
    const qint64 wanted = qint64(samples.size()) * 2;
    qint64 got = 0;
    while (got < wanted) {
        // read may deliver less than asked, so it is repeated until everything has arrived or it
        // returns 0 or -1.
        const qint64 n = file.read(reinterpret_cast<char *>(samples.data()) + got, wanted - got);
        if (n <= 0)
            break;
        got += n;
    }
    // A short read leaves the buffer empty rather than half filled.
    if (got != wanted) {
        samples.clear();
        return Error(QStringLiteral("Cannot read the recording “%1”: %2")
                         .arg(path, file.error() != QFileDevice::NoError
                                        ? file.errorString()
                                        : QStringLiteral("the file ended early")));
    }
    // Samples are stored little-endian, so only big-endian hosts swap them.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (qint16 &s : samples)
            s = qFromLittleEndian(s);
    }
    return {};
}

Result<RawSampleBuffer> readRawSamples(const QString &path)
{
    RawSampleBuffer samples;
    if (Status read = readRawSamples(path, samples); !read)
        return read.error();
    return samples;
}

namespace {

// Each worker thread keeps its sample buffer from recording to recording: a fresh buffer
// per file costs page faults, and releasing it blocks the other threads' faults.
template <typename Work>
auto withThreadBuffer(const QString &path, Work work)
    -> Result<decltype(work(std::declval<RawSampleBuffer &>()))>
{
    // readRawSamples clears and resizes the buffer, which keeps its capacity, so later files of
    // similar length reuse the same pages.
    thread_local RawSampleBuffer buffer;
    Status read = readRawSamples(path, buffer);
    if (!read)
        return read.error();
    auto result = work(buffer);
    // Only swapping with an empty vector frees the memory; clear would keep the capacity.
    if (buffer.capacity() > size_t(kKeptBufferSamples))
        RawSampleBuffer().swap(buffer);
    return result;
}

} // namespace

EVFindCalls::EVFindCalls(const CallFinderSettings &settings)
{
    m_params.convertForRawFinder(settings);
}

Result<CallList> EVFindCalls::getMeasuresFromFile(const QString &path) const
{
    return withThreadBuffer(
        path, [this](RawSampleBuffer &samples) { return getMeasuresFromSamples(samples); });
}

Result<std::vector<qint64>> EVFindCalls::getBlocksFromFile(const QString &path) const
{
    return withThreadBuffer(
        path, [this](RawSampleBuffer &samples) { return getBlocksFromSamples(samples); });
}

CallList EVFindCalls::getMeasuresFromSamples(std::span<qint16> samples) const
{
    // The offset is subtracted in place before the hysteresis is measured on the same samples.
    getIntOffset(samples);
    const qint64 zeroThres = getHysterese(samples);
    CallList calls = findCalls(samples, zeroThres);
    cleanUpTDaten(calls, m_params, m_params.adaptiveInterval);
    return calls;
}

qint64 EVFindCalls::getIntOffset(std::span<qint16> samples)
{
    const qint64 n = std::min<qint64>(qint64(samples.size()), kOffsetSamples);
    if (n == 0)
        return 0;
    const qint64 sum = sampleSum(samples.first(size_t(n)));
    const float mean = static_cast<float>(sum) / static_cast<float>(n);
    // Truncates toward zero: a sum of -1500 over 1000 samples gives -1.5 and an offset of -1. Any
    // mean between -1 and 1 leaves the samples untouched.
    const qint64 offset = static_cast<qint64>(mean);
    if (offset == 0)
        return 0;
    // Saturating: a loud sample must not turn into its opposite. The mean of 16-bit
    // samples is itself a 16-bit value, so the vector code's saturating subtraction is
    // exactly the clamped one.
    const int off = int(offset);
    qint16 *data = samples.data();
    const qint64 count = qint64(samples.size());
    qint64 i = 0;
#if defined(__SSE2__)
    const __m128i o = _mm_set1_epi16(qint16(off));
    for (; i + 8 <= count; i += 8) {
        auto *p = reinterpret_cast<__m128i *>(data + i);
        // Eight samples at a time with saturation. The scalar loop takes the rest and clamps the
        // same way, so -32760 minus an offset of 20 stays at -32768.
        _mm_storeu_si128(p, _mm_subs_epi16(_mm_loadu_si128(p), o));
    }
#endif
    for (; i < count; ++i)
        data[i] = static_cast<qint16>(std::clamp(int(data[i]) - off, -32768, 32767));
    return offset;
}

qint64 EVFindCalls::sampleSum(std::span<const qint16> samples)
{
    const qint16 *data = samples.data();
    const qint64 n = qint64(samples.size());
    qint64 sum = 0;
    qint64 i = 0;
#if defined(__SSE2__)
    // Pairs of samples added into four 32-bit lanes, in blocks short enough that a lane
    // cannot overflow (4096 pairs of at most 2^16); the total is exact.
    const __m128i ones = _mm_set1_epi16(1);
    while (n - i >= 8) {
        // The end is rounded down to whole groups of eight, so the vector loop never reads past n.
        // At most seven samples are left for the scalar loop.
        const qint64 end = i + std::min<qint64>((n - i) / 8 * 8, 32768);
        __m128i lanes = _mm_setzero_si128();
        for (; i < end; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
            lanes = _mm_add_epi32(lanes, _mm_madd_epi16(v, ones));
        }
        alignas(16) qint32 parts[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(parts), lanes);
        sum += qint64(parts[0]) + parts[1] + parts[2] + parts[3];
    }
#endif
    for (; i < n; ++i)
        sum += data[i];
    return sum;
}

qint64 EVFindCalls::getHysterese(std::span<const qint16> samples) const
{
    const qint64 n = qint64(samples.size());
    const qint64 sf = m_params.sampleFactor;
    qint64 level = 0;
    // The adaptive level needs more than 550 * sampleFactor samples. Otherwise, and when useHyst
    // is off, it comes from ampThres as a fraction of full scale.
    if (m_params.useHyst && n - 50 * sf > 500 * sf) {
        const qint64 limit = n - 50 * sf;
        // With n 1000000 and sampleFactor 50, limit is 997500 and step is 99750, so blocks of 1000
        // samples start at 1250, 101000, ... 899000, ten in all.
        const qint64 step = limit / 10;
        // Above any 16-bit magnitude, so the first nonzero peak always replaces it.
        int smallest = 32769;
        for (qint64 p = 25 * sf; p < limit; p += step) {
            // The block is cut at the end of the file (which only low rates reach).
            const qint64 end = std::min(p + kHysteresisBlock, n);
            int peak = 0;
            for (qint64 i = p; i < end; ++i)
                peak = std::max(peak, std::abs(int(samples[size_t(i)])));
            // Silent blocks are skipped; the quietest block that has any sound sets the level.
            if (peak >= 1 && peak < smallest)
                smallest = peak;
        }
        level = static_cast<qint64>(static_cast<float>(2 * smallest) * m_params.hystThres);
    } else {
        level = static_cast<qint64>(m_params.ampThres * 32768.0f);
    }
    if (level == 0 || level == 32769)
        level = 10;
    return level;
}

qint16 EVFindCalls::triggerLevel() const
{
    // zfthreshold as a fraction of full scale, truncated: 0.01 gives 327.
    return static_cast<qint16>(static_cast<qint64>(m_params.zfthreshold * 32768.0f));
}

CallList EVFindCalls::findCalls(std::span<const qint16> samples, qint64 zeroThres) const
{
    CallList calls;
    const qint64 n = qint64(samples.size());
    const qint64 sf = m_params.sampleFactor;
    // One window reads 251 samples. Shorter input, or a rate below the threshold, yields an empty
    // list.
    if (n < 252 || sf < kSmallestSampleFactor)
        return calls;
    const qint16 level = triggerLevel();
    const qint16 *data = samples.data();
    // A fresh CallTrack per search keeps its work arrays local to this thread.
    CallTrack track(m_params);
    qint64 crossings[kWindow + 1];
    scanForCalls(data, 0, n, kWindow, level, zeroThres, m_params, crossings, track, calls);
    return calls;
}

std::vector<qint64> EVFindCalls::getBlocksFromSamples(std::span<qint16> samples) const
{
    getIntOffset(samples);
    std::vector<qint64> blocks;
    const qint64 n = qint64(samples.size());
    const qint16 level = triggerLevel();
    qint64 crossings[kWindow + 1];
    // Non-overlapping windows start at 0, 250, 500, ... while w + 251 < n, so the neighbour at w +
    // 250 stays inside. Only windows judged Call are listed, and no hysteresis is used.
    for (qint64 w = 0; w < n - 251; w += kWindow) {
        if (judgeWindow(samples.data(), w, kWindow, level, m_params.smooth, m_params.samplehi,
                        crossings)
            == WindowKind::Call)
            blocks.push_back(w);
    }
    return blocks;
}

} // namespace tessivar

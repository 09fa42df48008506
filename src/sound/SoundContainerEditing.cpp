// Writing, resampling and editing of EVSoundContainerLight.
#include "sound/EVSoundContainerLight.h"

#include "base/SafeFile.h"
#include "sound/RawSamples.h"
#include "sound/SoundContainerDelegate.h"
#include "sound/SoundFileWriter.h"
#include "sound/SoundLog.h"

#include <QCoreApplication>

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace tessivar {

namespace {

// Frames converted and written per block. The scratch buffer grows with the channel count: stereo
// 16-bit uses 16384 shorts.
constexpr std::int64_t kWriteBlockFrames = 8192;

} // namespace

// The format label picks the writer. An unknown label returns an error before the file is touched.
Status EVSoundContainerLight::writeSoundToURL(const QString &path, const QString &format)
{
    if (format == QLatin1String("Echovane Audio"))
        return writeRaw(path);
    if (format == QLatin1String("Windows Wave") || format == QLatin1String("AIFF Audio"))
        return writeWithLibrary(path, format);
    return Error(tr("Could not write \"%1\": \"%2\" is not a sound format that can be written.")
                     .arg(path, format));
}

Status EVSoundContainerLight::writeRaw(const QString &path)
{
    // Raw output has room for one channel, so a stereo container warns the delegate, if there is
    // one, before it is reduced.
    if (channelCount() > 1) {
        const SoundAlert alert{
            tr("Only the first channel will be exported"),
            tr("Echovane Audio supports only mono files. Thus, only the first channel will be "
               "exported")};
        if (m_delegate)
            m_delegate->postAlert(alert);
        // Applied to the container itself, not to a copy, so the reduction outlasts the export.
        // The loop below reads only indices below m_sampleCount, which in the planar buffer is the
        // first plane.
        setChannelCount(1);
    }
    QByteArray bytes;
    try {
        // Two bytes per sample. An allocation failure becomes an error instead of an exception.
        bytes.resize(qsizetype(m_sampleCount * 2));
    } catch (const std::bad_alloc &) {
        qCWarning(lcSound) << "Malloc error for raw converter";
        return Error(tr("Could not write \"%1\": not enough memory.").arg(path));
    }
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    for (std::int64_t i = 0; i < m_sampleCount; ++i) {
        // Through uint16 the shifts split the two's-complement value into low and high bytes: -2
        // becomes 0xFFFE and is written FE then FF.
        const auto v = std::uint16_t(RawSamples::to16(m_samples[std::size_t(i)]));
        out[2 * i] = static_cast<unsigned char>(v & 0xff);
        out[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    return writeFileAtomically(path, bytes);
}

Status EVSoundContainerLight::writeWithLibrary(const QString &path, const QString &format)
{
    const bool aiff = format == QLatin1String("AIFF Audio");
    const int channels = channelCount();
    // The rate is rounded, 44100.4 to 44100, and must fit the int that SF_INFO holds.
    const long rate = std::lround(sampleRate());
    if (rate <= 0 || rate > 0x7fffffff)
        return Error(tr("Could not write \"%1\": the sample rate %2 Hz can not be stored.")
                         .arg(path)
                         .arg(sampleRate()));
    // WAV is written as 16-bit PCM and AIFF as 32-bit PCM.
    SoundFileWriter writer(path,
                           aiff ? (SF_FORMAT_AIFF | SF_FORMAT_PCM_32)
                                : (SF_FORMAT_WAV | SF_FORMAT_PCM_16),
                           channels, int(rate));
    // The writer's own error, which already names the path, is passed on unchanged.
    if (Status opened = writer.open(); !opened)
        return opened;

    std::vector<std::int16_t> block16;
    std::vector<std::int32_t> block32;
    if (aiff)
        block32.resize(std::size_t(kWriteBlockFrames * channels));
    else
        block16.resize(std::size_t(kWriteBlockFrames * channels));
    // The last block takes what is left: 20000 samples go out as 8192, 8192 and 3616 frames.
    for (std::int64_t start = 0; start < m_sampleCount; start += kWriteBlockFrames) {
        const std::int64_t frames = std::min(kWriteBlockFrames, m_sampleCount - start);
        bool written = false;
        // Planar in memory, interleaved in the file.
        if (aiff) {
            for (int c = 0; c < channels; ++c) {
                // Plane c begins at c * m_sampleCount; its sample i goes to slot i * channels + c
                // of the interleaved block.
                const float *plane = m_samples.data() + c * m_sampleCount + start;
                for (std::int64_t i = 0; i < frames; ++i)
                    block32[std::size_t(i * channels + c)] = RawSamples::to32(plane[i]);
            }
            written = writer.writeFrames(block32.data(), frames);
        } else {
            for (int c = 0; c < channels; ++c) {
                const float *plane = m_samples.data() + c * m_sampleCount + start;
                for (std::int64_t i = 0; i < frames; ++i)
                    block16[std::size_t(i * channels + c)] = RawSamples::to16(plane[i]);
            }
            written = writer.writeFrames(block16.data(), frames);
        }
        // Returning here drops the writer without commit(), so the target file is not replaced.
        if (!written)
            return Error(tr("Could not write \"%1\": %2").arg(path, writer.errorString()));
    }
    // Closing finishes the header, and only then is the target replaced.
    return writer.commit();
}

Status EVSoundContainerLight::convertSampleRateTo(double newRate, bool highQuality)
{
    const double oldRate = sampleRate();
    // A zero or negative rate, an unchanged rate or an empty container counts as success with
    // nothing done.
    if (oldRate <= 0.0 || newRate <= 0.0 || oldRate == newRate || m_sampleCount == 0)
        return {};
    const int channels = channelCount();
    const double ratio = newRate / oldRate;
    // Truncated: 1001 samples taken from 48000 to 44100 Hz give 919.67, so 919 samples.
    const auto newCount = std::int64_t(ratio * double(m_sampleCount));
    SampleBuffer resampled;
    try {
        // Zero-filled so that whatever the converter leaves unwritten is silence.
        resampled.resize(std::size_t(newCount) * std::size_t(channels), 0.0f);
    } catch (const std::bad_alloc &) {
        qCWarning(lcSound) << "Converter newSound alloc error";
        return Error(tr("The sound can not be converted to %1 Hz: not enough memory.")
                         .arg(newRate));
    }
    // Per-channel plane pointers. SOXR_FLOAT32_S is soxr's split float layout, which matches the
    // planar buffers.
    std::vector<const float *> in(static_cast<std::size_t>(channels));
    std::vector<float *> out(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        in[std::size_t(c)] = m_samples.data() + c * m_sampleCount;
        out[std::size_t(c)] = resampled.data() + c * newCount;
    }
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    // highQuality chooses the very-high-quality recipe over the high-quality one.
    const soxr_quality_spec_t quality = soxr_quality_spec(highQuality ? SOXR_VHQ : SOXR_HQ, 0);
    std::size_t used = 0;
    std::size_t made = 0;
    const soxr_error_t error = soxr_oneshot(
        oldRate, newRate, unsigned(channels), in.data(), std::size_t(m_sampleCount), &used,
        out.data(), std::size_t(newCount), &made, &io, &quality, nullptr);
    // On error the old samples and count stay as they were.
    if (error) {
        qCWarning(lcSound, "Error: %s (%s)", "Sample-rate conversion", error);
        return Error(tr("The sound can not be converted to %1 Hz: %2")
                         .arg(newRate)
                         .arg(QString::fromLocal8Bit(error)));
    }
    // The converter may fall a sample or two short at the end; that tail stays silent.
    m_samples = std::move(resampled);
    m_sampleCount = newCount;
    // The overview depends on the samples, so it is rebuilt after each change to them.
    fillCache();
    return {};
}

// Removes `size` samples at `first` from every channel. Out-of-range or empty requests do nothing.
void EVSoundContainerLight::cutFrom(std::int64_t first, std::int64_t size)
{
    if (first < 0 || size <= 0 || first >= m_sampleCount)
        return;
    // Clipped to the end: with 100 samples, first 90 and size 20 give size 10 and 90 samples left.
    size = std::min(size, m_sampleCount - first);
    const std::int64_t newCount = m_sampleCount - size;
    const int channels = channelCount();
    float *data = m_samples.data();
    // Every destination lies at or before its source, so moving forward in order is safe.
    for (int c = 0; c < channels; ++c) {
        const float *plane = data + c * m_sampleCount;
        float *target = data + c * newCount;
        // Plane c moves down to c * newCount. For plane 0 the head stays where it is and only the
        // tail moves.
        std::memmove(target, plane, std::size_t(first) * sizeof(float));
        std::memmove(target + first, plane + first + size,
                     std::size_t(m_sampleCount - first - size) * sizeof(float));
    }
    // Shrinking drops the now unused end of the buffer.
    m_samples.resize(std::size_t(newCount) * std::size_t(channels));
    m_sampleCount = newCount;
    fillCache();
}

void EVSoundContainerLight::insertZerosFrom(std::int64_t first, std::int64_t size)
{
    // `first` may equal m_sampleCount, which appends silence.
    if (first < 0 || size <= 0 || first > m_sampleCount)
        return;
    const int channels = channelCount();
    const std::int64_t newCount = m_sampleCount + size;
    SampleBuffer grown;
    try {
        // The allocator leaves the new floats unset, but the three steps below write every one of
        // them. If allocation fails, the container is left unchanged and only a warning is logged.
        grown.resize(std::size_t(newCount) * std::size_t(channels));
    } catch (const std::bad_alloc &) {
        qCWarning(lcSound) << "Could not make room for" << size << "samples";
        return;
    }
    for (int c = 0; c < channels; ++c) {
        const float *plane = m_samples.data() + c * m_sampleCount;
        float *target = grown.data() + c * newCount;
        std::copy(plane, plane + first, target);
        // Example: [a b c d] with first 2 and size 3 becomes [a b 0 0 0 c d].
        std::fill(target + first, target + first + size, 0.0f);
        std::copy(plane + first, plane + m_sampleCount, target + first + size);
    }
    m_samples = std::move(grown);
    m_sampleCount = newCount;
    fillCache();
}

} // namespace tessivar

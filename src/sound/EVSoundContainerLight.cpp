#include "sound/EVSoundContainerLight.h"

#include "sound/RawSamples.h"
#include "sound/RiffScan.h"
#include "sound/SoundContainerDelegate.h"
#include "sound/SoundLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace tessivar {

namespace {

// The start value of the client format: 500000 Hz mono planar 32-bit float.
AudioStreamDescription startFormat()
{
    AudioStreamDescription f;
    f.sampleRate = RawSamples::DefaultSampleRate;
    f.formatID = AudioStreamDescription::LinearPCM;
    f.formatFlags = AudioStreamDescription::Float | AudioStreamDescription::Packed |
                    AudioStreamDescription::NonInterleaved;
    f.bytesPerPacket = 4;
    f.framesPerPacket = 1;
    f.bytesPerFrame = 4;
    f.channelsPerFrame = 1;
    f.bitsPerChannel = 32;
    return f;
}

// Files are read in blocks of about one core's second-level cache: few enough system calls,
// and each block is still in the cache when it is converted.
constexpr std::int64_t kRawBlockBytes = 1024 * 1024;
constexpr sf_count_t kReadBlockFrames = 16384;
// Buffers of at least this size are written past the caches (see decode16LEBlock()); a
// smaller sound stays in the cache for whoever reads it next.
constexpr std::int64_t kStreamingBytes = 8 * 1024 * 1024;

// A read buffer that is overwritten before it is read: not zeroed.
std::unique_ptr<unsigned char[]> readBlock(std::int64_t bytes)
{
    return std::unique_ptr<unsigned char[]>(new unsigned char[std::size_t(bytes)]);
}

// Whether the library's raw read hands over exactly the samples that sf_readf_short()
// would: 16-bit samples stored uncompressed in this process's byte order, which only the
// RIFF family guarantees (other containers may compress a 16-bit subtype).
bool storesPlainSamples(SNDFILE *sound, const SF_INFO &info)
{
    switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_W64:
    case SF_FORMAT_RF64:
        return sf_command(sound, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_FALSE;
    default:
        return false;
    }
}

// Makes room for `frames` more frames at the end of every plane; returns the first new
// frame's index.
std::size_t growPlanes(std::vector<SampleBuffer> &planes, sf_count_t frames)
{
    const std::size_t at = planes[0].size();
    for (SampleBuffer &plane : planes)
        plane.resize(at + std::size_t(frames));
    return at;
}

// The samples of a file that storesPlainSamples(), read straight into a block and
// converted from there into the planes: no copy inside the library and none between
// blocks. Stops after `announced` frames or where the file ends.
void readPlainSamples(SNDFILE *sound, int channels, sf_count_t announced,
                      std::vector<SampleBuffer> &planes)
{
    const sf_count_t frameBytes = 2 * sf_count_t(channels);
    const sf_count_t blockFrames = std::max<sf_count_t>(kRawBlockBytes / frameBytes, 1);
    const auto block = readBlock(blockFrames * frameBytes);
    const bool streaming = std::int64_t(planes[0].capacity()) * channels
                               * std::int64_t(sizeof(float))
                           >= kStreamingBytes;
    for (sf_count_t done = 0; done < announced;) {
        const sf_count_t want = std::min(blockFrames, announced - done);
        const sf_count_t got = sf_read_raw(sound, block.get(), want * frameBytes) / frameBytes;
        if (got <= 0)
            break;
        const std::size_t at = growPlanes(planes, got);
        if (channels == 1) {
            RawSamples::decode16LEBlock(block.get(), got, planes[0].data() + at, streaming);
        } else {
            for (int c = 0; c < channels; ++c) {
                float *target = planes[std::size_t(c)].data() + at;
                for (sf_count_t i = 0; i < got; ++i)
                    RawSamples::decode16LE(block.get() + (i * channels + c) * 2, 1, target + i);
            }
        }
        done += got;
    }
}

// Any other file, in blocks through the library's conversion (16-bit samples as integers,
// scaled here).
void readSamples(SNDFILE *sound, int channels, bool pcm16, std::vector<SampleBuffer> &planes)
{
    std::vector<std::int16_t> shortBlock(pcm16 ? std::size_t(kReadBlockFrames * channels) : 0);
    std::vector<float> block(std::size_t(kReadBlockFrames * channels));
    for (;;) {
        sf_count_t got = 0;
        if (pcm16) {
            got = sf_readf_short(sound, shortBlock.data(), kReadBlockFrames);
            if (got > 0)
                RawSamples::decode16(shortBlock.data(), got * channels, block.data());
        } else {
            got = sf_readf_float(sound, block.data(), kReadBlockFrames);
        }
        if (got <= 0)
            break;
        const std::size_t at = growPlanes(planes, got);
        for (int c = 0; c < channels; ++c) {
            float *target = planes[std::size_t(c)].data() + at;
            if (channels == 1) {
                std::memcpy(target, block.data(), std::size_t(got) * sizeof(float));
            } else {
                for (sf_count_t i = 0; i < got; ++i)
                    target[i] = block[std::size_t(i * channels + c)];
            }
        }
    }
}

} // namespace

EVSoundContainerLight::EVSoundContainerLight(SoundContainerDelegate *delegate)
    : m_clientFormat(startFormat()), m_delegate(delegate)
{
}

EVSoundContainerLight::EVSoundContainerLight(const QString &path,
                                             SoundContainerDelegate *delegate)
    : EVSoundContainerLight(delegate)
{
    m_loadStatus = loadSoundFromURL(path);
}

EVSoundContainerLight::EVSoundContainerLight(const QString &path, const QVariantMap &settings,
                                             SoundContainerDelegate *delegate)
    : EVSoundContainerLight(delegate)
{
    m_clientFormat.sampleRate = settings.value(QStringLiteral("samplerate")).toInt();
    m_clientFormat.formatFlags = AudioStreamDescription::Float | AudioStreamDescription::Packed;
    m_loadStatus = loadWithSettings(path, settings);
    if (m_delegate)
        m_delegate->setFileType(QStringLiteral("Imported"));
    fillCache();
}

EVSoundContainerLight::~EVSoundContainerLight() = default;

Status EVSoundContainerLight::fail(const QString &title, const QString &text, bool alert)
{
    qCWarning(lcSound).noquote() << title << "-" << text;
    if (alert && m_delegate)
        m_delegate->postAlert({title, text});
    return Error(text);
}

void EVSoundContainerLight::clearSamples()
{
    m_samples = {};
    m_sampleCount = 0;
}

Status EVSoundContainerLight::loadSoundFromURL(const QString &path)
{
    clearSamples();
    const QString extension = QFileInfo(path).suffix().toLower();
    try {
        if (extension == QLatin1String("raw"))
            return loadRaw(path);
        return loadWithLibrary(path, extension == QLatin1String("wav"));
    } catch (const std::bad_alloc &) {
        clearSamples();
        return fail(tr("Error opening file"),
                    tr("The file %1 is too large to be read into memory.").arg(path));
    }
}

Status EVSoundContainerLight::loadRaw(const QString &path)
{
    // A raw file is one channel; its rate is whatever the caller set (500000 Hz unless
    // told otherwise).
    m_clientFormat.channelsPerFrame = 1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(tr("Error accessing file"),
                    tr("The file %1 could not be accessed for reading.").arg(path));
    const std::int64_t count = file.size() / 2;
    m_samples.resize(std::size_t(count));
    const bool streaming = count * std::int64_t(sizeof(float)) >= kStreamingBytes;
    const auto block = readBlock(std::min(count * 2, kRawBlockBytes));
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t want = std::min<std::int64_t>(count - done, kRawBlockBytes / 2);
        const qint64 got = file.read(reinterpret_cast<char *>(block.get()), want * 2);
        if (got <= 0)
            break;
        const std::int64_t samples = got / 2;
        RawSamples::decode16LEBlock(block.get(), samples, m_samples.data() + done, streaming);
        done += samples;
        if (got % 2 != 0)
            break; // an odd read only happens at a file that changed under us
    }
    if (done < count) {
        // The file shrank while it was read: keep what is there, and say so.
        qCWarning(lcSound).noquote()
            << "Error: read (" << path << "ended after" << done << "of" << count << "samples)";
        m_samples.resize(std::size_t(done));
    }
    m_sampleCount = done;
    return {};
}

Status EVSoundContainerLight::loadWithLibrary(const QString &path, bool isWav)
{
    SF_INFO info = {};
    SNDFILE *sound = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!sound) {
        qCWarning(lcSound, "Error: %s (%s)", "Couldn't open file", sf_strerror(nullptr));
        if (isWav)
            return loadByRiffScan(path);
        return fail(tr("Error accessing file"),
                    tr("The file %1 could not be accessed for reading.").arg(path));
    }
    struct Closer {
        SNDFILE *s;
        ~Closer()
        {
            if (sf_close(s) != 0)
                qCWarning(lcSound, "Error: %s (%s)", "Couldn't close file", sf_strerror(s));
        }
    } closer{sound};
    if (info.channels <= 0 || info.samplerate <= 0)
        return fail(tr("Error reading file format"),
                    tr("The format of file %1 can not be interpreted.").arg(path));

    const int channels = info.channels;
    m_clientFormat.channelsPerFrame = std::uint32_t(channels);
    m_clientFormat.sampleRate = info.samplerate;

    // The announced length sizes the buffer, but a file may hold fewer or more frames
    // than announced; the planes grow as frames arrive and never take more than read.
    const sf_count_t announced = std::max<sf_count_t>(info.frames, 0);
    const std::int64_t fileBytes = QFileInfo(path).size();
    // A damaged header must not make us reserve more than a generous multiple of the file.
    const sf_count_t reserve = std::min<sf_count_t>(announced, fileBytes * 16 / channels + 1);
    std::vector<SampleBuffer> planes(static_cast<std::size_t>(channels));
    for (auto &plane : planes)
        plane.reserve(std::size_t(reserve + kReadBlockFrames));

    // 16-bit files come as they are and are scaled here, in vector code; the library's own
    // float conversion is much slower. Anything else the library converts.
    const bool pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    if (pcm16 && storesPlainSamples(sound, info))
        readPlainSamples(sound, channels, announced, planes);
    else
        readSamples(sound, channels, pcm16, planes);
    if (sf_error(sound) != SF_ERR_NO_ERROR)
        qCWarning(lcSound, "Error: %s (%s)", "Couldn't read samples", sf_strerror(sound));

    const std::int64_t frames = std::int64_t(planes[0].size());
    if (channels == 1) {
        m_samples = std::move(planes[0]);
    } else {
        m_samples.resize(std::size_t(frames * channels));
        for (int c = 0; c < channels; ++c)
            std::copy(planes[std::size_t(c)].begin(), planes[std::size_t(c)].end(),
                      m_samples.begin() + std::ptrdiff_t(c * frames));
    }
    m_sampleCount = frames;
    return {};
}

Status EVSoundContainerLight::loadByRiffScan(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(tr("Error accessing file"),
                    tr("The file %1 could not be accessed for reading.").arg(path));
    const QByteArray bytes = file.readAll();
    const RiffScan scan = RiffScan::scan(std::string_view(bytes.constData(),
                                                          std::size_t(bytes.size())));
    switch (scan.outcome) {
    case RiffScan::Outcome::Empty:
        return fail(tr("Error reading file format"), tr("The file %1 is empty.").arg(path),
                    false);
    case RiffScan::Outcome::Unreadable:
        return fail(tr("Error reading file format"),
                    tr("The format of file %1 can not be interpreted.").arg(path));
    case RiffScan::Outcome::MultiChannel:
        return fail(tr("Error reading file format"),
                    tr("The file %1 has %2 channels; a damaged WAV file can only be read "
                       "when it is mono.")
                        .arg(path)
                        .arg(scan.channels),
                    false);
    case RiffScan::Outcome::Samples:
        break;
    }
    m_clientFormat.channelsPerFrame = 1;
    m_clientFormat.sampleRate = scan.sampleRate;
    m_samples.resize(std::size_t(scan.sampleCount));
    RawSamples::decode16LE(reinterpret_cast<const unsigned char *>(bytes.constData()) +
                               scan.dataOffset,
                           scan.sampleCount, m_samples.data());
    m_sampleCount = scan.sampleCount;
    if (m_delegate)
        m_delegate->setFileType(QStringLiteral("Batsound Wave"));
    return {};
}

Status EVSoundContainerLight::loadWithSettings(const QString &path, const QVariantMap &settings)
{
    clearSamples();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(tr("Error accessing file"),
                    tr("The file %1 could not be accessed for reading.").arg(path));
    const QByteArray bytes = file.readAll();
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const QString format = settings.value(QStringLiteral("sampleformat")).toString();
    try {
        if (format == QLatin1String("8-bit")) {
            m_samples.resize(std::size_t(bytes.size()));
            RawSamples::decode8(data, bytes.size(), m_samples.data());
        } else if (format == QLatin1String("16-bit Intel")) {
            m_samples.resize(std::size_t(bytes.size() / 2));
            RawSamples::decode16LE(data, bytes.size() / 2, m_samples.data());
        } else if (format == QLatin1String("16-bit PPC")) {
            m_samples.resize(std::size_t(bytes.size() / 2));
            RawSamples::decode16BE(data, bytes.size() / 2, m_samples.data());
        } else {
            return fail(tr("Error reading file format"),
                        tr("The file %1 can not be read as \"%2\".").arg(path, format));
        }
    } catch (const std::bad_alloc &) {
        clearSamples();
        return fail(tr("Error opening file"),
                    tr("The file %1 is too large to be read into memory.").arg(path));
    }
    m_sampleCount = std::int64_t(m_samples.size());
    return {};
}

void EVSoundContainerLight::setNewSoundBytes(const float *samples)
{
    if (samples && !m_samples.empty())
        std::memcpy(m_samples.data(), samples,
                    std::size_t(m_sampleCount) * std::size_t(channelCount()) * sizeof(float));
}

std::vector<float> EVSoundContainerLight::soundDataFloatWithRange(SampleRange range) const
{
    const std::int64_t total = std::int64_t(m_samples.size());
    const std::int64_t first = std::clamp<std::int64_t>(range.location, 0, total);
    const std::int64_t last =
        std::clamp<std::int64_t>(range.location + std::max<std::int64_t>(range.length, 0),
                                 first, total);
    std::vector<float> out(std::size_t(last - first));
    for (std::int64_t i = first; i < last; ++i)
        out[std::size_t(i - first)] = m_samples[std::size_t(i)] * RawSamples::Scale16;
    return out;
}

float EVSoundContainerLight::soundLength() const
{
    if (m_clientFormat.sampleRate == 0.0)
        return 0.0f;
    return float(double(m_sampleCount) / m_clientFormat.sampleRate);
}

void EVSoundContainerLight::setChannelCount(int count)
{
    if (count < 1) {
        qCWarning(lcSound) << "Ignored a channel count of" << count;
        return;
    }
    // The buffer always holds channels x sampleCount floats: planes are added as silence
    // or dropped from the end.
    m_samples.resize(std::size_t(count) * std::size_t(m_sampleCount), 0.0f);
    m_clientFormat.channelsPerFrame = std::uint32_t(count);
    m_clientFormat.bytesPerFrame = 4 * std::uint32_t(count);
    m_clientFormat.bytesPerPacket = m_clientFormat.bytesPerFrame * m_clientFormat.framesPerPacket;
    Q_EMIT stereoChanged();
}

bool EVSoundContainerLight::littleEndian() const
{
    return (m_clientFormat.formatFlags & AudioStreamDescription::BigEndian) == 0;
}

void EVSoundContainerLight::setSampleCount(std::int64_t count)
{
    count = std::max<std::int64_t>(count, 0);
    m_samples.resize(std::size_t(count) * std::size_t(channelCount()), 0.0f);
    m_sampleCount = count;
}

} // namespace tessivar

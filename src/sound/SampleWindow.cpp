/*
 * Reads `count` samples of the first channel from sample `first` as floats, without keeping the
 * rest of the file. read() rejects negative ranges and picks a path by suffix. ".raw" files go to
 * readRaw(), which seeks to the byte offset and decodes 16-bit little-endian samples. Other files
 * go to readWithLibrary(), which seeks through libsndfile. If libsndfile cannot open a ".wav",
 * readByContainer() loads the whole file through EVSoundContainerLight. Every failure is built by
 * unreadable() or tooShort(), so callers see only the Unreadable or TooShort codes.
 */
#include "sound/SampleWindow.h"

#include "sound/EVSoundContainerLight.h"
#include "sound/RawSamples.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace tessivar::SampleWindow {

namespace {

// Translation context "SampleWindow" groups these messages for translators.
QString tr(const char *text)
{
    return QCoreApplication::translate("SampleWindow", text);
}

Error unreadable(const QString &path, const QString &why)
{
    return Error(tr("%1 is no readable sound file: %2.").arg(path, why), Unreadable);
}

// Example: 1000 samples on file with first 900 and count 200 gives "holds 1000 samples, the
// measurement needs 1100".
Error tooShort(const QString &path, std::int64_t have, std::int64_t need)
{
    return Error(tr("%1 is too short: it holds %2 samples, the measurement needs %3.")
                     .arg(path)
                     .arg(have)
                     .arg(need),
                 TooShort);
}

Result<std::vector<float>> readRaw(const QString &path, std::int64_t first, std::int64_t count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(path, file.errorString());
    // Two bytes per sample; a trailing odd byte is dropped, so 2001 bytes count as 1000 samples.
    const std::int64_t samples = file.size() / 2;
    // Checking the length before seeking reports a short file as TooShort rather than as a failed
    // read.
    if (samples < first + count)
        return tooShort(path, samples, first + count);
    if (!file.seek(first * 2))
        return unreadable(path, file.errorString());
    const QByteArray bytes = file.read(count * 2);
    // A read that returns fewer bytes than asked is treated as unreadable, with the device's error
    // text.
    if (bytes.size() != count * 2)
        return unreadable(path, file.errorString());
    std::vector<float> out(static_cast<std::size_t>(count));
    RawSamples::decode16LE(reinterpret_cast<const unsigned char *>(bytes.constData()), count,
                           out.data());
    return out;
}

// A file the library refuses is read as the container reads it (a damaged WAV header).
Result<std::vector<float>> readByContainer(const QString &path, std::int64_t first,
                                           std::int64_t count, const QString &why)
{
    // Loads the entire recording, so this path costs memory in proportion to the file, not the
    // window.
    EVSoundContainerLight container(path);
    // A container that loads but holds no samples is reported with libsndfile's reason `why`, not
    // the container's.
    if (!container.loadStatus().ok() || container.sampleCount() <= 0)
        return unreadable(path, why);
    if (container.sampleCount() < first + count)
        return tooShort(path, container.sampleCount(), first + count);
    const float *start = container.rawSoundBytes() + first;
    return std::vector<float>(start, start + count);
}

Result<std::vector<float>> readWithLibrary(const QString &path, std::int64_t first,
                                           std::int64_t count)
{
    SF_INFO info = {};
    // encodeName turns the path into the local 8-bit form that sf_open expects.
    SNDFILE *sound = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!sound) {
        // With a null handle, sf_strerror reports the error of the failed open.
        const QString why = QString::fromLocal8Bit(sf_strerror(nullptr));
        if (QFileInfo(path).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0)
            return readByContainer(path, first, count, why);
        return unreadable(path, why);
    }
    struct Closer {
        SNDFILE *s;
        // Closes the handle on every return from here on, including the error returns below.
        ~Closer() { sf_close(s); }
    } closer{sound};
    if (info.channels <= 0 || info.samplerate <= 0)
        return unreadable(path, tr("no channels"));
    // info.frames counts frames, that is samples per channel, which is the unit of `first` and
    // `count`.
    if (info.frames < first + count)
        return tooShort(path, info.frames, first + count);
    // sf_seek returns the frame position it reached; any other value is a failure.
    if (sf_seek(sound, first, SEEK_SET) != first)
        return unreadable(path, QString::fromLocal8Bit(sf_strerror(sound)));

    const int channels = info.channels;
    std::vector<float> out(static_cast<std::size_t>(count));
    // 16-bit files are scaled here as the container scales them, so both give the same
    // floats; anything else the library converts.
    const bool pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    // Only one scratch buffer is non-empty. It holds shorts for 16-bit data and interleaved floats
    // for multi-channel data of other widths. Mono float data is read straight into `out`.
    std::vector<std::int16_t> shorts(pcm16 ? std::size_t(count * channels) : 0);
    std::vector<float> frames(!pcm16 && channels > 1 ? std::size_t(count * channels) : 0);
    sf_count_t got = 0;
    if (pcm16) {
        got = sf_readf_short(sound, shorts.data(), count);
        for (sf_count_t i = 0; i < got; ++i)
            out[std::size_t(i)] = float(shorts[std::size_t(i * channels)]) * RawSamples::Scale16;
    } else if (channels == 1) {
        got = sf_readf_float(sound, out.data(), count);
    } else {
        got = sf_readf_float(sound, frames.data(), count);
        for (sf_count_t i = 0; i < got; ++i)
            out[std::size_t(i)] = frames[std::size_t(i * channels)];
    }
    // A read that ends early reports how far the file actually reached, first + got.
    if (got < count)
        return tooShort(path, first + got, first + count);
    return out;
}

} // namespace

// Any suffix other than "raw" goes to libsndfile, including ".wav", which may still fall back to
// the container.
Result<std::vector<float>> read(const QString &path, std::int64_t first, std::int64_t count)
{
    if (first < 0 || count < 0)
        return unreadable(path, tr("a negative range"));
    if (QFileInfo(path).suffix().compare(QLatin1String("raw"), Qt::CaseInsensitive) == 0)
        return readRaw(path, first, count);
    return readWithLibrary(path, first, count);
}

} // namespace tessivar::SampleWindow

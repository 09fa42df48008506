/*
 * Helpers shared by the sound tests. A delegate records what a sound container reports to it, and
 * plain helpers write and read files byte for byte. Others build 16-bit little-endian raw data and
 * canonical WAV headers, and write or read sound files through libsndfile. Writing helpers stop
 * the run with qFatal when a file cannot be created, while readBytes and readSoundFile report
 * failure through an empty or unopened result.
 */
#pragma once

#include "sound/SoundContainerDelegate.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>

#include <sndfile.h>

#include <cstdint>
#include <vector>

namespace tessivar::test {

// Records what a sound container tells its delegate.
class RecordingSoundDelegate : public SoundContainerDelegate {
public:
    // Returns the public channel field, so a test switches channels by assigning it.
    int activeChannel() const override { return channel; }
    void setFileType(const QString &label) override { fileTypes << label; }
    void postAlert(const SoundAlert &alert) override { alerts << alert; }

    QStringList alertTitles() const
    {
        QStringList titles;
        for (const SoundAlert &a : alerts)
            titles << a.title;
        return titles;
    }

    int channel = 0;
    QStringList fileTypes;
    QList<SoundAlert> alerts;
};

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure, like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(path));
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, just like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 16-bit little-endian samples as a raw file's bytes.
inline QByteArray raw16(const std::vector<std::int16_t> &samples)
{
    QByteArray bytes;
    for (std::int16_t s : samples) {
        // The cast to unsigned keeps the shift defined for negative samples: -2 becomes 0xFFFE,
        // written as 0xFE then 0xFF.
        bytes.append(char(std::uint16_t(s) & 0xff));
        bytes.append(char(std::uint16_t(s) >> 8));
    }
    return bytes;
}

inline void appendLE(QByteArray &bytes, std::uint32_t value, int width)
{
    // Writes the lowest width bytes, least significant first: 16 with width 2 becomes 0x10 0x00.
    for (int i = 0; i < width; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

// A canonical 44-byte header of a 16-bit PCM WAV file; `riffTag` lets a test damage it.
inline QByteArray wavHeader(int channels, int rate, std::uint32_t dataBytes,
                            const char *riffTag = "RIFF")
{
    // Takes exactly four bytes of the tag.
    QByteArray h(riffTag, 4);
    // The RIFF size counts everything after its first 8 bytes: the 36 remaining header bytes plus
    // the data.
    appendLE(h, 36 + dataBytes, 4);
    h.append("WAVEfmt ", 8);
    appendLE(h, 16, 4);
    appendLE(h, 1, 2);
    // A negative count wraps when cast and keeps its low two bytes, so -2 is stored as 0xFFFE.
    appendLE(h, std::uint32_t(channels), 2);
    appendLE(h, std::uint32_t(rate), 4);
    // Byte rate and block size for 16-bit samples: rate 192000 in mono gives 384000 and 2.
    appendLE(h, std::uint32_t(rate * channels * 2), 4);
    appendLE(h, std::uint32_t(channels * 2), 2);
    appendLE(h, 16, 2);
    h.append("data", 4);
    appendLE(h, dataBytes, 4);
    return h;
}

// Writes `interleaved` floats through the sound-file library in `format`.
inline void writeSoundFile(const QString &path, int format, int channels, int rate,
                           const std::vector<float> &interleaved)
{
    SF_INFO info = {};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        qFatal("cannot create %s: %s", qPrintable(path), sf_strerror(nullptr));
    // The frame count is the number of floats divided by the channel count.
    sf_writef_float(file, interleaved.data(), sf_count_t(interleaved.size()) / channels);
    sf_close(file);
}

// What the sound-file library reads back from a file.
struct SoundFileInfo {
    bool opened = false;
    SF_INFO info = {};
    std::vector<std::int16_t> samples; // interleaved
};

inline SoundFileInfo readSoundFile(const QString &path)
{
    SoundFileInfo result;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &result.info);
    if (!file)
        return result;
    result.opened = true;
    // Makes room for every frame of every channel, which the library delivers as 16-bit values.
    result.samples.resize(std::size_t(result.info.frames * result.info.channels));
    sf_readf_short(file, result.samples.data(), result.info.frames);
    sf_close(file);
    return result;
}

} // namespace tessivar::test

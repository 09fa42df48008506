#pragma once

#include "base/Result.h"

#include <QSaveFile>
#include <QString>

#include <cstdint>

struct sf_private_tag;

namespace tessivar {

// Writes one sound file through the sound-file library into a QSaveFile, so that the file
// appears whole on commit() or not at all (an older file of that name stays until then).
// Samples are handed over interleaved and already converted. One thread at a time.
class SoundFileWriter {
public:
    // `format` is the library's major and subtype format code (e.g. WAV | PCM_16).
    SoundFileWriter(const QString &path, int format, int channels, int sampleRate);
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter &) = delete;
    SoundFileWriter &operator=(const SoundFileWriter &) = delete;

    // Creates the temporary file and writes the header; the error names the file.
    Status open();
    bool isOpen() const { return m_sound != nullptr; }

    // Writes `frames` frames; false when not all of them were written.
    bool writeFrames(const std::int16_t *interleaved, std::int64_t frames);
    bool writeFrames(const std::int32_t *interleaved, std::int64_t frames);

    // Completes the header and puts the file in place; the error names the file.
    Status commit();

    // The library's or the system's reason for the last failure.
    QString errorString() const;
    QString path() const { return m_path; }

private:
    Status failure(const QString &reason) const;

    QString m_path;
    int m_format;
    int m_channels;
    int m_sampleRate;
    QSaveFile m_file;
    sf_private_tag *m_sound = nullptr;
};

} // namespace tessivar

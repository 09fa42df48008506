#pragma once

#include "base/Result.h"

#include <QString>

#include <memory>

namespace tessivar {

class SoundAlertSink;
class SoundFileWriter;

// Turns one raw recording into a 16-bit mono WAV file at 500000 Hz in a chosen folder,
// sample for sample, named after the raw file with the extension "wav", and gives it the
// raw file's modification time so that the recording time survives (Linux keeps no
// settable creation time). The new file replaces an older one only when it is complete.
// One converter per file, used by one worker thread; converters share nothing.
class EVRaw2Wav {
public:
    // `alerts` receives the failure alert of configureOutputFile(); may be null.
    EVRaw2Wav(const QString &source, const QString &targetDirectory,
              SoundAlertSink *alerts = nullptr);
    ~EVRaw2Wav();
    EVRaw2Wav(const EVRaw2Wav &) = delete;
    EVRaw2Wav &operator=(const EVRaw2Wav &) = delete;

    // The WAV file this converter writes.
    QString targetPath() const;

    // Prepares the output file; on failure posts the alert "ExtAudioFileCreateNew FAILED!".
    Status configureOutputFile();
    // Copies the samples in chunks of 32000 frames, closes the file and sets its time.
    // Blocks; the error names the file. A failed write leaves any older file untouched.
    Status writeRawSamplesToWav();

    // Frames per write.
    static constexpr std::int64_t ChunkFrames = 32000;
    static constexpr int SampleRate = 500000;

private:
    QString m_source;
    QString m_targetDirectory;
    SoundAlertSink *m_alerts;
    std::unique_ptr<SoundFileWriter> m_writer;
};

} // namespace tessivar

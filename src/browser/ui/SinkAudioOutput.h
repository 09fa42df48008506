#pragma once

#include "browser/AudioOutput.h"

#include <QAudioDevice>

#include <memory>

class QThread;

namespace tessivar {

class SinkWorker;

// The sound device's output: a pull-mode audio sink at 44100 Hz, mono, 32-bit float (16-bit
// integers when the device refuses floats), living in a thread of its own whose reads call
// the renderer. Without an output device available() is false and start() refuses. Made,
// started and stopped on the main thread.
class SinkAudioOutput : public AudioOutput {
public:
    SinkAudioOutput();
    ~SinkAudioOutput() override;

    bool available() const override { return !m_device.isNull(); }
    QString errorString() const override;
    bool start(AudioRenderer *renderer) override;
    void stop() override;
    bool isActive() const override { return m_active; }

private:
    QAudioDevice m_device;
    QThread *m_thread = nullptr;
    SinkWorker *m_worker = nullptr;
    bool m_active = false;
    QString m_error;
};

} // namespace tessivar

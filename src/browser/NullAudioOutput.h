#pragma once

#include "browser/AudioOutput.h"

#include <vector>

namespace tessivar {

// An output without a device: nothing is pulled until pull() asks, so tests and the render
// tool drive the players offline in slices of their choice. With `available` false it
// stands for a machine without sound output. Main thread (or the test's thread).
class NullAudioOutput : public AudioOutput {
public:
    explicit NullAudioOutput(bool available = true) : m_available(available) {}

    bool available() const override { return m_available; }
    QString errorString() const override;
    bool start(AudioRenderer *renderer) override;
    void stop() override;
    bool isActive() const override { return m_renderer != nullptr; }

    // Renders `frames` into `out` through the running renderer; silence when stopped.
    void pull(float *out, std::int64_t frames);
    std::vector<float> pull(std::int64_t frames);
    // How often start() was called while stopped.
    int starts() const { return m_starts; }

private:
    bool m_available;
    AudioRenderer *m_renderer = nullptr;
    int m_starts = 0;
};

} // namespace tessivar

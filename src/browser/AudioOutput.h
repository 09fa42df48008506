#pragma once

#include <QString>

#include <cstdint>

namespace tessivar {

// What an audio output pulls: mono 32-bit floats at 44100 Hz. render() is called on the
// output's own thread and must never lock, allocate or touch files or the store.
class AudioRenderer {
public:
    virtual ~AudioRenderer() = default;
    virtual void render(float *out, std::int64_t frames) noexcept = 0;
};

// A place to play: the sound device, or a stand-in that tests pull by hand. Driven from
// the main thread; the renderer must outlive the run (until stop() returns).
class AudioOutput {
public:
    static constexpr int SampleRate = 44100;

    virtual ~AudioOutput() = default;
    // An output device exists; when not, start() refuses and errorString() says why.
    virtual bool available() const = 0;
    virtual QString errorString() const = 0;
    // Starts pulling `renderer`; a running output keeps running. False when refused.
    virtual bool start(AudioRenderer *renderer) = 0;
    // Stops pulling; when it returns, render() is no longer running or called.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

} // namespace tessivar

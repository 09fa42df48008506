#pragma once

#include "browser/AudioOutput.h"
#include "browser/FFTConvoluter.h"
#include "dsp/Biquad.h"
#include "dsp/PeakLimiter.h"
#include "dsp/StreamResampler.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessivar {

// The pull chain of both players: a generator at the feed rate, a streaming resampler to
// 44100 Hz, for the heterodyne a low-pass (800 Hz, Q 0.7071) and a low shelf (200 Hz,
// +18 dB), a peak limiter with its pre-gain and the output gain. The time-expansion
// generator loops the recording; the heterodyne's renders whole 512-frame blocks, each
// band-passed around the oscillator and mixed with it, so the output does not depend on
// the slices the output asks for. load() and restart() run on the main thread while the
// output is stopped; render() on the output's thread, which never allocates or locks; the
// knob values are atomics read once per block.
class PlaybackChain : public AudioRenderer {
public:
    enum class Mode { TimeExpansion, Heterodyne };
    static constexpr int BlockSize = 512;
    static constexpr int SineSize = 32768;

    explicit PlaybackChain(Mode mode);
    ~PlaybackChain() override;

    Mode mode() const { return m_mode; }

    // Feed rates (Hz, truncated) for a file's rate. Time expansion: the file's own rate
    // below 192000 Hz, else a tenth of it. Heterodyne: ten times the file's rate below
    // 192000 Hz (such files are taken as already slowed down), else its own.
    static std::uint64_t timeExpansionFeedRate(double fileRate);
    static std::uint64_t heterodyneFeedRate(double fileRate);
    // The oscillator's table step per sample: trunc(f / feedRate x 32768), f the oscillator
    // frequency, or a tenth of it when the feed rate is below it.
    static int oscillatorStep(std::int64_t osziFreq, double feedRate);

    // Takes a private copy of `count` samples (non-finite ones become 0) to be fed at
    // `feedRate` Hz, and rewinds to the first frame. False (nothing changes) for an empty
    // recording or a feed rate the resampler refuses.
    bool load(const float *samples, std::int64_t count, std::uint64_t feedRate);
    bool isLoaded() const { return !m_samples.empty(); }
    std::uint64_t feedRate() const { return m_feedRate; }
    std::int64_t sampleCount() const { return std::int64_t(m_samples.size()); }

    // Back to frame `position` with a silent resampler, filters, limiter and oscillator.
    void restart(std::int64_t position = 0);

    void setOsziFreq(std::int64_t hz) { m_osziFreq.store(hz, std::memory_order_relaxed); }
    std::int64_t osziFreq() const { return m_osziFreq.load(std::memory_order_relaxed); }
    void setPreGain(float dB) { m_limiter.setPreGain(dB); }
    float preGain() const { return m_limiter.preGain(); }
    float volume() const { return m_volume; }
    // The next frame of the recording the generator reads.
    std::int64_t position() const { return m_position.load(std::memory_order_relaxed); }

    void render(float *out, std::int64_t frames) noexcept override;

    // How many slices were silenced because a value in the chain was not finite.
    int silencedSlices() const { return m_silenced.load(std::memory_order_relaxed); }

protected:
    // The next `frames` feed frames (always one block for the heterodyne). Virtual so that
    // tests can feed the chain's later stages with signals a recording cannot hold.
    virtual void generate(float *out, int frames) noexcept;

private:
    // Position, oscillator and filter states, keeping the resampler.
    void rewind(std::int64_t position);
    void generateExpanded(float *out, int frames) noexcept;
    void generateHeterodyne(float *out) noexcept;

    Mode m_mode;
    float m_volume;
    std::vector<float> m_samples;
    std::uint64_t m_feedRate = 0;
    std::atomic<std::int64_t> m_position{0};
    std::unique_ptr<StreamResampler> m_resampler;
    std::vector<float> m_feed;  // one chunk of feed frames
    std::vector<float> m_ready; // the resampler's output of the last chunk
    std::size_t m_readyCount = 0;
    std::size_t m_readyUsed = 0; // frames of m_ready already rendered
    std::vector<float> m_sine;
    int m_phase = 0;
    std::atomic<std::int64_t> m_osziFreq{20000};
    std::unique_ptr<FFTConvoluter> m_bandPass;
    Biquad m_lowPass;
    Biquad m_lowShelf;
    PeakLimiter m_limiter;
    std::atomic<int> m_silenced{0};
};

} // namespace tessivar

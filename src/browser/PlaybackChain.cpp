/*
 * Produces 44100 Hz output from a loaded recording. It generates feed chunks at the feed rate,
 * resamples them into m_ready, and hands out ready frames across calls of any size. render()
 * refills m_ready when it is used up, then applies the heterodyne filters, the limiter and the
 * volume to the whole slice. load() and restart() replace the resampler and call rewind(), which
 * clears the ready counters, the oscillator phase and the filter states. Both must run while the
 * output is stopped.
 */
#include "browser/PlaybackChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tessivar {

namespace {

// Feed frames generated at a time; the heterodyne's are its band-pass blocks.
constexpr int ExpansionChunk = 1024;

} // namespace

PlaybackChain::PlaybackChain(Mode mode)
    : m_mode(mode),
      m_volume(mode == Mode::TimeExpansion ? 0.5f : 1.0f),
      m_feed(std::size_t(mode == Mode::TimeExpansion ? ExpansionChunk : BlockSize), 0.0f),
      m_limiter(AudioOutput::SampleRate, mode == Mode::TimeExpansion ? 28.0f : 24.0f)
{
    // The sine table, the band-pass and the two biquads are set up only for the heterodyne, the
    // only mode whose generator and filter steps use them.
    if (mode == Mode::Heterodyne) {
        m_sine.resize(SineSize);
        for (int i = 0; i < SineSize; ++i)
            m_sine[std::size_t(i)] = float(std::sin(2.0 * std::numbers::pi * i / SineSize));
        m_bandPass = std::make_unique<FFTConvoluter>(BlockSize);
        m_lowPass = Biquad::lowPass(AudioOutput::SampleRate, 800.0, 0.7071);
        m_lowShelf = Biquad::lowShelf(AudioOutput::SampleRate, 200.0, 18.0, 1.0);
    }
}

PlaybackChain::~PlaybackChain() = default;

std::uint64_t PlaybackChain::timeExpansionFeedRate(double fileRate)
{
    return std::uint64_t(fileRate < 192000.0 ? fileRate : fileRate / 10.0);
}

std::uint64_t PlaybackChain::heterodyneFeedRate(double fileRate)
{
    // Example: a 44100 Hz file feeds at 441000 Hz, and a 250000 Hz file feeds at 250000 Hz.
    return std::uint64_t(fileRate < 192000.0 ? fileRate * 10.0 : fileRate);
}

int PlaybackChain::oscillatorStep(std::int64_t osziFreq, double feedRate)
{
    if (feedRate <= 0.0)
        return 0;
    // Example: 20000 Hz at a 441000 Hz feed gives trunc(1486.08) = 1486. 20000 Hz at a 10000 Hz
    // feed uses 2000 Hz and gives 6553.
    const double f = feedRate < double(osziFreq) ? double(osziFreq) / 10.0 : double(osziFreq);
    return int(std::trunc(f / feedRate * SineSize));
}

bool PlaybackChain::load(const float *samples, std::int64_t count, std::uint64_t feedRate)
{
    if (!samples || count <= 0 || feedRate == 0)
        return false;
    auto resampler = std::make_unique<StreamResampler>(double(feedRate),
                                                       AudioOutput::SampleRate, m_feed.size());
    // The resampler is checked before any member changes, so a refused rate leaves the loaded
    // recording and its state as they were.
    if (!resampler->isValid())
        return false;
    m_samples.assign(samples, samples + count);
    for (float &s : m_samples)
        if (!std::isfinite(s))
            s = 0.0f;
    m_feedRate = feedRate;
    m_resampler = std::move(resampler);
    m_ready.assign(m_resampler->outputCapacity(), 0.0f);
    rewind(0);
    return true;
}

void PlaybackChain::restart(std::int64_t position)
{
    // A fresh resampler drops the history of the old stream; before any load there is no rate to
    // build one from.
    if (m_feedRate > 0)
        m_resampler = std::make_unique<StreamResampler>(double(m_feedRate),
                                                        AudioOutput::SampleRate, m_feed.size());
    rewind(position);
}

void PlaybackChain::rewind(std::int64_t position)
{
    // A position out of range falls back to frame 0; with no samples loaded the position is stored
    // as given.
    if (!m_samples.empty() && (position < 0 || position >= sampleCount()))
        position = 0;
    m_position.store(position, std::memory_order_relaxed);
    m_phase = 0;
    m_readyUsed = m_readyCount = 0;
    m_lowPass.reset();
    m_lowShelf.reset();
    m_limiter.reset();
}

void PlaybackChain::generate(float *out, int frames) noexcept
{
    if (m_mode == Mode::TimeExpansion)
        generateExpanded(out, frames);
    else
        generateHeterodyne(out);
}

void PlaybackChain::generateExpanded(float *out, int frames) noexcept
{
    // Seamless loop; a recording shorter than the chunk repeats as often as needed.
    const std::int64_t count = sampleCount();
    std::int64_t p = position();
    int done = 0;
    while (done < frames) {
        // Example: 700 samples at position 500, asked for 1024 frames, copy 200, then 700, then
        // 124, leaving the position at 124.
        const std::int64_t n = std::min<std::int64_t>(frames - done, count - p);
        std::memcpy(out + done, m_samples.data() + p, std::size_t(n) * sizeof(float));
        done += int(n);
        p += n;
        if (p >= count)
            p = 0;
    }
    m_position.store(p, std::memory_order_relaxed);
}

void PlaybackChain::generateHeterodyne(float *out) noexcept
{
    // At the recording's end: its rest, silence to the end of the block, then frame 0.
    const std::int64_t count = sampleCount();
    std::int64_t p = position();
    const std::int64_t n = std::min<std::int64_t>(BlockSize, count - p);
    std::memcpy(out, m_samples.data() + p, std::size_t(n) * sizeof(float));
    std::fill(out + n, out + BlockSize, 0.0f);
    p += n;
    // Example: 700 samples at position 512 copy 188 frames, pad 324 zeros and store position 0.
    m_position.store(p >= count ? 0 : p, std::memory_order_relaxed);

    const std::int64_t freq = osziFreq();
    m_bandPass->convoluteSignal(out, out, float(freq), m_feedRate);
    // The mask keeps both the step and the phase inside the power-of-two table; the phase carries
    // on into the next block.
    const int step = oscillatorStep(freq, double(m_feedRate)) & (SineSize - 1);
    int phase = m_phase;
    const float *sine = m_sine.data();
    for (int i = 0; i < BlockSize; ++i) {
        out[i] *= sine[phase];
        phase = (phase + step) & (SineSize - 1);
    }
    m_phase = phase;
}

void PlaybackChain::render(float *out, std::int64_t frames) noexcept
{
    if (frames <= 0)
        return;
    if (m_samples.empty() || !m_resampler) {
        std::fill(out, out + frames, 0.0f);
        return;
    }
    std::int64_t done = 0;
    while (done < frames) {
        if (m_readyUsed == m_readyCount) {
            generate(m_feed.data(), int(m_feed.size()));
            m_readyCount = m_resampler->convert(m_feed.data(), m_feed.size(), m_ready.data());
            m_readyUsed = 0;
            // Checks again instead of copying, because convert may return no frames for a chunk,
            // and then another chunk must be generated.
            continue;
        }
        const std::size_t n =
            std::min<std::size_t>(m_readyCount - m_readyUsed, std::size_t(frames - done));
        std::memcpy(out + done, m_ready.data() + m_readyUsed, n * sizeof(float));
        m_readyUsed += n;
        done += std::int64_t(n);
    }
    if (m_mode == Mode::Heterodyne) {
        m_lowPass.process(out, long(frames));
        m_lowShelf.process(out, long(frames));
    }
    m_limiter.process(out, long(frames));
    bool finite = true;
    for (std::int64_t i = 0; i < frames; ++i) {
        out[i] *= m_volume;
        finite = finite && std::isfinite(out[i]);
    }
    if (!finite) {
        // Whatever went wrong stays out of the filters' and limiter's memory.
        m_lowPass.reset();
        m_lowShelf.reset();
        m_limiter.reset();
        std::fill(out, out + frames, 0.0f);
        // The whole slice is zeroed, not just the bad frames, and the slice is counted for
        // silencedSlices().
        m_silenced.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace tessivar

/*
 * Tests the playback chain in its time-expansion and heterodyne modes. Covered are feed rates and
 * the oscillator step, the FFT band-pass, and output pitch measured from the spectrum. Further
 * tests check that slicing and looping leave the output unchanged, the end-of-recording behaviour,
 * the handling of non-finite samples, and the Biquad filters and PeakLimiter it uses. Output is
 * analysed at 44100 Hz throughout.
 */
#include "browser/FFTConvoluter.h"
#include "browser/NullAudioOutput.h"
#include "browser/PlaybackChain.h"
#include "dsp/Biquad.h"
#include "dsp/PeakLimiter.h"
#include "browser/PlaybackSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

namespace tessivar::test {
namespace {

using Mode = PlaybackChain::Mode;

// Renders `frames` output frames of `samples` fed at `feedRate` in slices of `slice`.
std::vector<float> renderChain(PlaybackChain &chain, std::int64_t frames, int slice)
{
    // The last slice is shortened so that exactly frames values are written.
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (std::int64_t done = 0; done < frames; done += slice)
        chain.render(out.data() + done, std::min<std::int64_t>(slice, frames - done));
    return out;
}

TEST(PlaybackChainTest, FeedRatesOfBothPlayers)
{
    struct Case {
        double fileRate;
        std::uint64_t expanded;
        std::uint64_t heterodyne;
    };
    // In these cases, rates up to 96000 play unchanged in time expansion and ten times faster in
    // heterodyne. Higher rates are fed at a tenth in time expansion and unchanged in heterodyne.
    const Case cases[] = {{500000, 50000, 500000},
                          {44100, 44100, 441000},
                          {96000, 96000, 960000},
                          {192000, 19200, 192000},
                          {250000, 25000, 250000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileRate);
        EXPECT_EQ(PlaybackChain::timeExpansionFeedRate(c.fileRate), c.expanded);
        EXPECT_EQ(PlaybackChain::heterodyneFeedRate(c.fileRate), c.heterodyne);
    }
}

TEST(PlaybackChainTest, OscillatorStepAndBandPassBins)
{
    // The step is frequency / rate × 32768, truncated: 20000 / 500000 × 32768 = 1310.72 gives
    // 1310.
    EXPECT_EQ(PlaybackChain::oscillatorStep(20000, 500000), 1310);
    // Fed below the oscillator frequency, a tenth of it is used.
    EXPECT_EQ(PlaybackChain::oscillatorStep(35000, 30000), int(3500.0 / 30000 * 32768));
    // At 512 points and 500 kHz a bin is 976.5625 Hz wide, so 20 kHz falls at bin 20.48, between
    // the kept bins 17 and 23.
    const auto bins = FFTConvoluter::keptBins(512, 20000.0f, 500000);
    EXPECT_EQ(bins.low, 17);
    EXPECT_EQ(bins.high, 23);
}

TEST(PlaybackChainTest, BandPassKeepsOnlyTheToneAroundTheOscillator)
{
    const double rate = 500000;
    const auto input = tones({{12000, 0.3}, {20500, 0.3}, {30000, 0.3}}, rate, 512 * 200);
    FFTConvoluter bandPass(512);
    std::vector<float> out(input.size());
    for (std::size_t at = 0; at < input.size(); at += 512)
        bandPass.convoluteSignal(input.data() + at, out.data() + at, 20000.0f, 500000);
    const double kept = levelAt(out, rate, 20500);
    EXPECT_NEAR(kept, 0.3, 0.06);
    // Rectangular blocks leak: at least 30 dB down, not the 40 dB an ideal filter gives.
    EXPECT_LT(dB(levelAt(out, rate, 12000) / kept), -30.0);
    EXPECT_LT(dB(levelAt(out, rate, 30000) / kept), -30.0);
    // In place, the same.
    std::vector<float> inPlace(input.begin(), input.begin() + 512);
    // This matches the first block's earlier output even after 199 more blocks. So each block's
    // result depends only on that block's input.
    bandPass.convoluteSignal(inPlace.data(), inPlace.data(), 20000.0f, 500000);
    for (int i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ(inPlace[std::size_t(i)], out[std::size_t(i)]);
}

TEST(PlaybackChainTest, OutputFrequencies)
{
    struct Case {
        const char *name;
        Mode mode;
        double fileRate;
        double toneHz;
        std::int64_t osziFreq;
        double expectedHz;
        double toleranceHz;
    };
    // Quiet tones, so that the limiter stays linear.
    const Case cases[] = {
        {"40 kHz ten times slower", Mode::TimeExpansion, 500000, 40000, 0, 4000, 10},
        {"96 kHz file at its own speed", Mode::TimeExpansion, 96000, 3000, 0, 3000, 10},
        {"20.5 kHz against 20 kHz", Mode::Heterodyne, 500000, 20500, 20000, 511, 10},
        {"45 kHz tuned at 43 kHz", Mode::Heterodyne, 500000, 45000, 43000, 2000, 30},
        {"time-expanded file, ten times faster", Mode::Heterodyne, 44100, 2050, 20000, 511,
         10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackChain chain(c.mode);
        if (c.osziFreq)
            chain.setOsziFreq(c.osziFreq);
        // One second of file at amplitude 0.001.
        const auto samples = tones({{c.toneHz, 0.001}}, c.fileRate, std::int64_t(c.fileRate));
        const auto feed = c.mode == Mode::TimeExpansion
                              ? PlaybackChain::timeExpansionFeedRate(c.fileRate)
                              : PlaybackChain::heterodyneFeedRate(c.fileRate);
        ASSERT_TRUE(chain.load(samples.data(), std::int64_t(samples.size()), feed));
        const auto out = renderChain(chain, 16384, 882);
        // Step 1310 stands for 1310 / 32768 × 500000 ≈ 19989 Hz. So 20500 Hz comes out near 511 Hz
        // rather than 500.
        const double peak = peakFrequency(out, 44100, 100, 10000, 5, 2048);
        EXPECT_NEAR(peak, c.expectedHz, c.toleranceHz);
        // The tone at the peak must be louder than its 0.001 input.
        EXPECT_GT(levelAt(out, 44100, peak, 2048), 0.001);
    }
}

TEST(PlaybackChainTest, SliceSizeDoesNotChangeTheOutput)
{
    const auto samples = tones({{20500, 0.01}, {41000, 0.02}}, 500000, 300000);
    for (Mode mode : {Mode::TimeExpansion, Mode::Heterodyne}) {
        SCOPED_TRACE(int(mode));
        PlaybackChain small(mode), large(mode);
        // The same feed rates the first test derives for a 500 kHz file.
        const auto feed = mode == Mode::TimeExpansion ? 50000 : 500000;
        ASSERT_TRUE(small.load(samples.data(), std::int64_t(samples.size()), feed));
        ASSERT_TRUE(large.load(samples.data(), std::int64_t(samples.size()), feed));
        const auto a = renderChain(small, 40000, 100);
        const auto b = renderChain(large, 40000, 4096);
        // Slices of 100 and 4096 frames must give bit-identical output.
        ASSERT_EQ(a, b);
        EXPECT_GT(*std::max_element(a.begin(), a.end()), 0.01f);
    }
}

TEST(PlaybackChainTest, LoopingIsSeamless)
{
    // A stretch of noise looped by the player sounds like the same stretch written out ten
    // times, also when it is shorter than a chunk of feed.
    for (std::int64_t length : {300, 7777}) {
        SCOPED_TRACE(length);
        std::vector<float> once(static_cast<std::size_t>(length));
        std::uint32_t seed = 7;
        for (float &s : once) {
            // A linear congruential generator gives repeatable noise. Its top 16 bits are centred
            // and scaled to ±0.01.
            seed = seed * 1664525u + 1013904223u;
            s = float(int(seed >> 16) - 32768) / 32768.0f * 0.01f;
        }
        std::vector<float> tenTimes;
        for (int i = 0; i < 10; ++i)
            tenTimes.insert(tenTimes.end(), once.begin(), once.end());
        PlaybackChain looped(Mode::TimeExpansion), written(Mode::TimeExpansion);
        ASSERT_TRUE(looped.load(once.data(), length, 50000));
        ASSERT_TRUE(written.load(tenTimes.data(), std::int64_t(tenTimes.size()), 50000));
        // Nine passes' worth of output: 300 samples at feed 50000 become 300 × 9 × 44100 / 50000 ≈
        // 2381 frames. This stays within the ten written copies, so the written recording never
        // wraps.
        const std::int64_t frames = std::int64_t(double(length) * 9 * 44100 / 50000);
        EXPECT_EQ(renderChain(looped, frames, 512), renderChain(written, frames, 512));
    }
}

TEST(PlaybackChainTest, HeterodyneAtTheEndPlaysTheRestThenSilenceThenFrameZero)
{
    PlaybackChain chain(Mode::Heterodyne);
    const auto samples = tones({{20500, 0.01}}, 500000, 1000);
    ASSERT_TRUE(chain.load(samples.data(), 1000, 500000));
    // 1000 frames make two blocks (512, then 488 and silence), then it starts over.
    std::vector<float> out(50);
    std::set<std::int64_t> positions;
    // 200 renders of 50 frames each. The position is only ever seen at block starts 0 and 512.
    for (int i = 0; i < 200; ++i) {
        chain.render(out.data(), 50);
        positions.insert(chain.position());
    }
    EXPECT_EQ(positions, (std::set<std::int64_t>{0, 512}));
}

TEST(PlaybackChainTest, RefusesEmptyRecordingsAndCleansNonFiniteSamples)
{
    PlaybackChain chain(Mode::Heterodyne);
    const float none = 0.0f;
    // A zero count or a null pointer is refused, and the chain stays unloaded.
    EXPECT_FALSE(chain.load(&none, 0, 500000));
    EXPECT_FALSE(chain.load(nullptr, 10, 500000));
    EXPECT_FALSE(chain.isLoaded());
    auto samples = tones({{20500, 0.01}}, 500000, 50000);
    // These are cleaned at load, so no slice has to be silenced later.
    samples[100] = std::numeric_limits<float>::quiet_NaN();
    samples[2000] = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(chain.load(samples.data(), std::int64_t(samples.size()), 500000));
    const auto out = renderChain(chain, 8820, 882);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return std::isfinite(s); }));
    EXPECT_EQ(chain.silencedSlices(), 0);
}

// Feeds the chain's later stages an infinity once, as a broken stage would.
class PoisonedChain : public PlaybackChain {
public:
    PoisonedChain() : PlaybackChain(Mode::Heterodyne) {}
    int blocks = 0;

protected:
    // The parent fills the block first. The 20th call then overwrites one value with infinity, so
    // the later stages receive it once.
    void generate(float *out, int frames) noexcept override
    {
        PlaybackChain::generate(out, frames);
        if (++blocks == 20)
            out[10] = std::numeric_limits<float>::infinity();
    }
};

TEST(PlaybackChainTest, NonFiniteValueSilencesItsSliceAndThePlayerGoesOn)
{
    PoisonedChain chain;
    const auto samples = tones({{20500, 0.01}}, 500000, 500000);
    ASSERT_TRUE(chain.load(samples.data(), std::int64_t(samples.size()), 500000));
    chain.setOsziFreq(20000);
    const auto out = renderChain(chain, 44100, 882);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return std::isfinite(s); }));
    EXPECT_GE(chain.silencedSlices(), 1);
    // The feed rate and knob values stay, and the sound comes back.
    EXPECT_EQ(chain.feedRate(), 500000u);
    EXPECT_EQ(chain.osziFreq(), 20000);
    // The last 8820 frames (0.2 s) must again carry the 511 Hz heterodyne tone.
    const std::vector<float> tail(out.end() - 8820, out.end());
    EXPECT_NEAR(peakFrequency(tail, 44100, 100, 2000, 5), 511, 15);
}

TEST(PlaybackChainTest, FiltersAndLimiter)
{
    const Biquad lowPass = Biquad::lowPass(44100, 800, 0.7071);
    // A second-order low-pass at 800 Hz with Q 0.7071 is 3 dB down at its corner, flat far below
    // it, and more than 38 dB down a decade above.
    EXPECT_NEAR(dB(lowPass.magnitudeAt(44100, 800)), -3.0, 0.1);
    EXPECT_NEAR(dB(lowPass.magnitudeAt(44100, 10)), 0.0, 0.01);
    EXPECT_LT(dB(lowPass.magnitudeAt(44100, 8000)), -38.0);
    const Biquad shelf = Biquad::lowShelf(44100, 200, 18, 1);
    // The shelf gives its full 18 dB far below 200 Hz, half of it at the corner, and none high up.
    EXPECT_NEAR(dB(shelf.magnitudeAt(44100, 5)), 18.0, 0.1);
    EXPECT_NEAR(dB(shelf.magnitudeAt(44100, 200)), 9.0, 0.1);
    EXPECT_NEAR(dB(shelf.magnitudeAt(44100, 10000)), 0.0, 0.1);

    // 66 dB on loud noise: nothing passes full scale; the gain comes back within 0.3 s.
    PeakLimiter limiter(44100, 66.0f);
    std::vector<float> loud(44100);
    std::uint32_t seed = 1;
    for (float &s : loud) {
        seed = seed * 1664525u + 1013904223u;
        s = float(int(seed >> 16) - 32768) / 32768.0f;
    }
    limiter.process(loud.data(), long(loud.size()));
    EXPECT_LE(*std::max_element(loud.begin(), loud.end(),
                                [](float a, float b) { return std::fabs(a) < std::fabs(b); }),
              1.0f + 1e-6f);
    // 13230 frames are 0.3 s at 44100. Full recovery means 1e−5 × 10^(66/20) ≈ 0.02.
    std::vector<float> quiet(13230, 1e-5f);
    limiter.process(quiet.data(), long(quiet.size()));
    EXPECT_NEAR(quiet.back(), 1e-5f * std::pow(10.0f, 66.0f / 20.0f), 1e-3f);
}

} // namespace
} // namespace tessivar::test

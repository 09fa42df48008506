/*
 * Tests the level arithmetic of EVSoundContainerLight on samples set straight from memory. It
 * covers RMS scaled so a full-scale sine reads 1 and capped, decibels from linear levels, and min
 * and max over a range. It also covers overview points over half-overlapping windows, wave levels
 * over time windows, and drawing paths that must stay within the samples. The tests call fillCache
 * before reading the overview, and call it again after the delegate switches channel.
 */
#include "sound/EVSoundContainerLight.h"

#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessivar {
namespace {

// Builds a container from memory. The planes hold channel 0's samples, then channel 1's, and the
// sample count per channel is size / channels.
std::unique_ptr<EVSoundContainerLight> containerWith(const std::vector<float> &planes,
                                                     int channels = 1,
                                                     SoundContainerDelegate *delegate = nullptr)
{
    auto sound = std::make_unique<EVSoundContainerLight>(delegate);
    sound->setChannelCount(channels);
    sound->setSampleCount(std::int64_t(planes.size()) / channels);
    sound->setNewSoundBytes(planes.data());
    return sound;
}

TEST(SoundLevelsTest, RmsIsScaledToFullScaleSineAndCapped)
{
    std::vector<float> sine(50000);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = float(std::sin(2 * M_PI * double(i) / 100.0));
    // A sine with a 100-sample period over 500 periods has RMS 1/√2; scaled by √2 it reads 1.
    EXPECT_NEAR(EVSoundContainerLight::RMSforSamples(sine.data(), 50000), 1.0, 1e-4);
    const std::vector<float> constant(100, 1.0f);
    // A constant 1 would scale to √2 ≈ 1.414 and is capped at 1.
    EXPECT_EQ(EVSoundContainerLight::RMSforSamples(constant.data(), 100), 1.0f);
    const std::vector<float> half(100, 0.5f);
    EXPECT_NEAR(EVSoundContainerLight::RMSforSamples(half.data(), 100), 0.70710678, 1e-6);
    // A count of 0 gives 0 rather than dividing by zero.
    EXPECT_EQ(EVSoundContainerLight::RMSforSamples(half.data(), 0), 0.0f);
}

TEST(SoundLevelsTest, DecibelsOfLinearLevels)
{
    // 20 log10(0.5) = -6.0206.
    EXPECT_NEAR(EVSoundContainerLight::convertLinearToDecibels(0.5), -6.0206, 1e-4);
    // The sign is dropped: -0.1 gives 20 log10(0.1) = -20.
    EXPECT_NEAR(EVSoundContainerLight::convertLinearToDecibels(-0.1), -20.0, 1e-9);
    EXPECT_EQ(EVSoundContainerLight::convertLinearToDecibels(0.0),
              -std::numeric_limits<double>::infinity());
}

TEST(SoundLevelsTest, MinAndMaxIncludeZero)
{
    auto sound = containerWith({0.2f, 0.5f, 0.3f, 0.1f});
    float min = 9.0f;
    float max = 9.0f;
    // Range {0, 3} covers 0.2, 0.5 and 0.3, yet the minimum is 0, since zero is taken into the
    // range.
    sound->findMin(min, max, {0, 3});
    EXPECT_EQ(min, 0.0f);
    EXPECT_EQ(max, 0.5f);

    // An empty range, or one not shorter than the sound, stores nothing.
    min = max = 9.0f;
    sound->findMin(min, max, {0, 0});
    sound->findMin(min, max, {0, 4});
    EXPECT_EQ(min, 9.0f);
    EXPECT_EQ(max, 9.0f);

    // A range reaching past the samples is clipped.
    sound->findMin(min, max, {3, 3});
    EXPECT_EQ(max, 0.1f);
}

TEST(SoundLevelsTest, OverviewPointsAreHalfOverlappingWindowsOfFifty)
{
    struct Case {
        std::int64_t samples;
        std::int64_t count;
    };
    // Each case pairs a sample count with the expected overviewCount: 50 samples, or none, give
    // -1, while 51 give 0.
    for (const Case &c : {Case{100, 1}, Case{50, -1}, Case{51, 0}, Case{0, -1}, Case{1000, 37}}) {
        SCOPED_TRACE(c.samples);
        auto sound = containerWith(std::vector<float>(std::size_t(c.samples), 0.25f));
        sound->fillCache();
        EXPECT_EQ(sound->overviewCount(), c.count);
        for (std::size_t k = 0; k < sound->overview().size(); ++k) {
            EXPECT_EQ(sound->overview()[k].x(), double(k));
            // For a constant 0.25, every point has the scaled RMS 0.25 × √2, and x is the point's
            // index.
            EXPECT_NEAR(sound->overview()[k].y(), 0.25 * std::sqrt(2.0), 1e-6);
        }
    }

    // The second channel's plane when the delegate shows the second channel.
    std::vector<float> planes(200, 0.0f);
    // Planar stereo: the second 100 floats are channel 1.
    std::fill(planes.begin() + 100, planes.end(), 0.5f);
    test::RecordingSoundDelegate delegate;
    auto stereo = containerWith(planes, 2, &delegate);
    stereo->fillCache();
    EXPECT_EQ(stereo->overview()[0].y(), 0.0);
    delegate.channel = 1;
    stereo->fillCache();
    EXPECT_NEAR(stereo->overview()[0].y(), 0.5 * std::sqrt(2.0), 1e-6);
}

TEST(SoundLevelsTest, WaveLevelsOverWindows)
{
    // 10 ms at 500 kHz are windows of 5000 samples: one at 0.5, one at -0.25, one cut short.
    std::vector<float> samples(12000, 0.5f);
    std::fill(samples.begin() + 5000, samples.begin() + 10000, -0.25f);
    std::fill(samples.begin() + 10000, samples.end(), 0.0f);
    auto sound = containerWith(samples);
    float max = 0, min = 0, offset = 0, rms = 0;
    sound->getWaveLinearMax(max, min, offset, rms, {0, 11999}, 10.0);
    EXPECT_EQ(max, 0.5f);
    EXPECT_EQ(min, -0.25f);
    // The offset averages the three window means 0.5, -0.25 and 0. The rms averages the scaled
    // window values 0.5√2, 0.25√2 and 0.
    EXPECT_NEAR(offset, (0.5 - 0.25 + 0.0) / 3, 1e-6);
    EXPECT_NEAR(rms, (0.5 + 0.25) * std::sqrt(2.0) / 3, 1e-6);

    // The whole sound: min and max from the last window.
    sound->getWaveLinearMax(max, min, offset, rms, {0, 12000}, 10.0);
    EXPECT_EQ(max, 0.0f);
    EXPECT_EQ(min, 0.0f);

    // An empty range sets max, min and offset to -1 and leaves rms alone, which the 7 shows.
    rms = 7.0f;
    sound->getWaveLinearMax(max, min, offset, rms, {0, 0}, 10.0);
    EXPECT_EQ(max, -1.0f);
    EXPECT_EQ(min, -1.0f);
    EXPECT_EQ(offset, -1.0f);
    EXPECT_EQ(rms, 7.0f);
}

TEST(SoundLevelsTest, PathsStayInsideTheSamplesAndTheOverview)
{
    std::vector<float> samples(10000);
    // The sign alternates while the magnitude rises from 0 to nearly 0.5, so the loudest part lies
    // at the end.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 2 ? 0.5f : -0.5f) * float(i) / 10000.0f;
    auto sound = containerWith(samples);
    sound->fillCache();

    // Samples themselves: every fourth one, ending back on the axis.
    const QList<QPointF> wave = sound->pathForSamplesFromRange({10.0, 5.0}, 4.0);
    ASSERT_GE(wave.size(), 3);
    // The path starts on the axis at x 10, then takes sample 40, the start 10 times the zoom 4.
    EXPECT_EQ(wave.first(), QPointF(10.0, 0.0));
    EXPECT_EQ(wave[1], QPointF(10.0, double(samples[40])));
    EXPECT_EQ(wave.last().y(), 0.0);

    // Ranges far beyond the end are clipped rather than read.
    for (double zoom : {1.0, 4.0, 25.0, 26.0, 100.0, 1000.0}) {
        SCOPED_TRACE(zoom);
        const QList<QPointF> path = sound->pathForSamplesFromRange({0.0, 1e6}, zoom);
        ASSERT_GE(path.size(), 2);
        for (const QPointF &p : path)
            EXPECT_LE(std::abs(p.y()), 1.0);
    }
    for (double zoom : {0.5, 1.0, 3.0, 50.0}) {
        SCOPED_TRACE(zoom);
        const QList<QPointF> path = sound->pathForSamplesFromSampleRange({9000, 50000}, zoom);
        ASSERT_GE(path.size(), 3);
        EXPECT_EQ(path.last().y(), 0.0);
    }
    // A zoom of 0 gives an empty path.
    EXPECT_TRUE(sound->pathForSamplesFromRange({0.0, 10.0}, 0.0).isEmpty());

    // The envelope's peak is the loudest overview point in reach.
    const QList<QPointF> envelope = sound->pathForSamplesFromSampleRange({0, 10000}, 10.0);
    double peak = 0.0;
    for (const QPointF &p : envelope)
        peak = std::max(peak, p.y());
    // Since the samples grow louder toward the end, the loudest overview point is the last one.
    EXPECT_NEAR(peak, sound->overview().back().y(), 0.01);
}

} // namespace
} // namespace tessivar

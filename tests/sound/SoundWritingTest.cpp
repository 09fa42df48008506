/*
 * Exercises the container's writers and in-memory edits: raw, WAV and AIFF output, sample-rate
 * conversion, cutting, and zero insertion. Each test builds its sound directly in memory with
 * containerWith instead of loading a file. It then inspects either the written bytes through
 * readBytes or the planar samples through plane. Written output is checked against exact expected
 * 16-bit values, against golden files kept in the source tree, or by loading the file back.
 */
#include "sound/EVSoundContainerLight.h"

#include "support/TempHome.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessivar {
namespace {

using test::RecordingSoundDelegate;
using test::raw16;
using test::readBytes;
using test::writeBytes;

constexpr float kStep = 1.0f / 32768.0f;

// Golden files live under the source directory, not in the temporary home, so they persist between
// runs. TESSIVAR_SOURCE_DIR is joined to the suffix by string-literal concatenation.
QString golden(const QString &name)
{
    return QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/sound/") + name;
}

// A mono or stereo container holding `samples` in each channel's plane.
std::unique_ptr<EVSoundContainerLight> containerWith(const std::vector<float> &plane,
                                                     int channels = 1, double rate = 500000,
                                                     SoundContainerDelegate *delegate = nullptr)
{
    // Channels are set first and the sample count is per channel, so six floats with two channels
    // give three samples per plane. setNewSoundBytes then takes the whole planar vector.
    auto sound = std::make_unique<EVSoundContainerLight>(delegate);
    sound->setChannelCount(channels);
    sound->setSampleCount(std::int64_t(plane.size()) / channels);
    sound->setNewSoundBytes(plane.data());
    sound->setSampleRate(rate);
    return sound;
}

std::vector<float> plane(const EVSoundContainerLight &sound, int channel = 0)
{
    // Channel c's plane starts c * sampleCount floats into the buffer.
    const float *p = sound.rawSoundBytes() + channel * sound.sampleCount();
    return {p, p + sound.sampleCount()};
}

class SoundWritingTest : public ::testing::Test {
protected:
    QString file(const QString &name) const { return home.file(name); }
    test::TempHome home;
};

// Worked values: 0.5 * 32767 = 16383.5 truncates to 16383, and -0.99999 gives -32766.67, which
// truncates toward zero to -32766. 1.5 clamps to 32767, -3.0 clamps to -32768, -1.0 becomes only
// -32767, and NaN becomes 0.
TEST_F(SoundWritingTest, RawWritingTruncatesAndClampsInsteadOfWrapping)
{
    auto sound = containerWith({0.5f, -1.0f, 1.0f, 0.0f, 1.5f, -3.0f, -0.99999f, NAN});
    ASSERT_TRUE(sound->writeSoundToURL(file("out.raw"), QStringLiteral("Echovane Audio")).ok());
    EXPECT_EQ(readBytes(file("out.raw")),
              raw16({16383, -32767, 32767, 0, 32767, -32768, -32766, 0}));
}

TEST_F(SoundWritingTest, StereoBecomesMonoWhenWrittenRaw)
{
    RecordingSoundDelegate delegate;
    // Three frames per channel. Raw output keeps only the left plane, so 0.5, 0.25 and 0.0 become
    // 16383, 8191 and 0. Writing also drops the container to one channel, so the warning appears
    // only once.
    auto sound = containerWith({0.5f, 0.25f, 0.0f, -0.5f, -0.25f, -0.125f}, 2, 500000, &delegate);
    ASSERT_TRUE(sound->writeSoundToURL(file("left.raw"), QStringLiteral("Echovane Audio")).ok());
    EXPECT_EQ(delegate.alertTitles(),
              QStringList{QStringLiteral("Only the first channel will be exported")});
    EXPECT_EQ(sound->channelCount(), 1);
    EXPECT_EQ(readBytes(file("left.raw")), raw16({16383, 8191, 0}));

    // Once mono, a second write has nothing to warn about.
    ASSERT_TRUE(sound->writeSoundToURL(file("left.raw"), QStringLiteral("Echovane Audio")).ok());
    EXPECT_EQ(delegate.alerts.size(), 1);
}

// Both a missing folder and a refused format must fail, and the refused format must leave the
// existing file's bytes untouched.
TEST_F(SoundWritingTest, FailedWritesAreReportedAndLeaveOldFilesAlone)
{
    auto sound = containerWith({0.5f});
    const Status missingFolder = sound->writeSoundToURL(file("no/such/folder/x.raw"),
                                                        QStringLiteral("Echovane Audio"));
    EXPECT_FALSE(missingFolder.ok());
    EXPECT_TRUE(missingFolder.errorMessage().contains(QStringLiteral("x.raw")));
    EXPECT_FALSE(sound->writeSoundToURL(file("no/such/folder/x.wav"),
                                        QStringLiteral("Windows Wave"))
                     .ok());

    writeBytes(file("keep.wav"), "old");
    EXPECT_FALSE(sound->writeSoundToURL(file("keep.wav"), QStringLiteral("MP3")).ok());
    EXPECT_EQ(readBytes(file("keep.wav")), QByteArray("old"));
}

// The writers' output, byte for byte: a short stereo sound in each format.
TEST_F(SoundWritingTest, WritersMatchTheirGoldenFiles)
{
    // Twelve floats are six frames per channel in stereo, or twelve samples in mono. The 2.0 value
    // exercises clamping in every format.
    const std::vector<float> samples{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f,
                                     0.1f, -0.1f, 0.75f, -0.75f, 2.0f, 0.0f};
    struct Case {
        const char *format;
        const char *file;
        int channels;
    };
    for (const Case &c : {Case{"Windows Wave", "stereo.wav", 2},
                          Case{"AIFF Audio", "stereo.aiff", 2},
                          Case{"Echovane Audio", "mono.raw", 1}}) {
        SCOPED_TRACE(c.format);
        auto sound = containerWith(samples, c.channels, 48000);
        ASSERT_TRUE(sound->writeSoundToURL(file(c.file), QString::fromLatin1(c.format)).ok());
        // With TESSIVAR_REGENERATE_GOLDEN set, the golden file is overwritten with the current
        // output before the comparison, which then passes by construction.
        if (qEnvironmentVariableIsSet("TESSIVAR_REGENERATE_GOLDEN"))
            writeBytes(golden(c.file), readBytes(file(c.file)));
        EXPECT_EQ(readBytes(file(c.file)), readBytes(golden(c.file)));
    }
}

TEST_F(SoundWritingTest, WrittenFilesReadBackWithTheirChannelsAndRate)
{
    std::vector<float> samples;
    // 20000 floats form two planes of 10000, and the same vector serves as both the planar input
    // and the expectation.
    for (int i = 0; i < 20000; ++i)
        samples.push_back(float(std::sin(i * 0.01)) * 0.8f);
    auto sound = containerWith(samples, 2, 250000);
    for (const char *format : {"Windows Wave", "AIFF Audio"}) {
        SCOPED_TRACE(format);
        // The file name has no extension, so the format argument alone picks the writer, and the
        // loader must recognise the result from its content.
        ASSERT_TRUE(sound->writeSoundToURL(file("back"), QString::fromLatin1(format)).ok());
        EVSoundContainerLight back(file("back"));
        ASSERT_TRUE(back.loadStatus().ok());
        EXPECT_EQ(back.channelCount(), 2);
        EXPECT_EQ(back.sampleRate(), 250000.0);
        ASSERT_EQ(back.sampleCount(), 10000);
        // Every 997th sample of each plane is compared, within 1/16384, two 16-bit steps.
        for (int c = 0; c < 2; ++c)
            for (std::int64_t i = 0; i < 10000; i += 997)
                EXPECT_NEAR(plane(back, c)[std::size_t(i)], samples[std::size_t(c * 10000 + i)],
                            1.0 / 16384);
    }
}

// convertSampleRateTo changes the samples but leaves the rate to the caller. 500000 samples
// converted to 250000 Hz become 250000 samples, while sampleRate still reads 500000 until it is
// set.
TEST_F(SoundWritingTest, ResamplingHalvesTheCountButNotTheReportedRate)
{
    std::vector<float> tone(500000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(std::sin(2 * M_PI * 1000.0 * double(i) / 500000.0)) * 0.5f;
    for (bool highQuality : {false, true}) {
        SCOPED_TRACE(highQuality ? "high quality" : "normal quality");
        auto sound = containerWith(tone);
        ASSERT_TRUE(sound->convertSampleRateTo(250000.0, highQuality).ok());
        EXPECT_EQ(sound->sampleCount(), 250000);
        EXPECT_EQ(sound->sampleRate(), 500000.0);
        sound->setSampleRate(250000.0);
        EXPECT_FLOAT_EQ(sound->soundLength(), 1.0f);
        // The 1 kHz tone survives: sample 1000 at 250 kHz is 4 ms in, like sample 2000.
        EXPECT_NEAR(plane(*sound)[1000 + 63], tone[2000 + 126], 0.01);
        EXPECT_NEAR(EVSoundContainerLight::RMSforSamples(sound->rawSoundBytes() + 1000, 100000),
                    0.5, 0.01);
    }
}

TEST_F(SoundWritingTest, ResamplingTreatsEveryChannelAlike)
{
    std::vector<float> planes(2 * 48000);
    for (std::size_t i = 0; i < 48000; ++i) {
        planes[i] = float(std::sin(2 * M_PI * 440.0 * double(i) / 48000.0)) * 0.5f;
        planes[48000 + i] = -planes[i];
    }
    // The right plane is the exact negative of the left, so any difference in how the channels are
    // converted shows up as left[i] != -right[i]. Indices near both ends are skipped.
    auto sound = containerWith(planes, 2, 48000);
    ASSERT_TRUE(sound->convertSampleRateTo(96000.0).ok());
    ASSERT_EQ(sound->sampleCount(), 96000);
    const std::vector<float> left = plane(*sound, 0);
    const std::vector<float> right = plane(*sound, 1);
    for (std::size_t i = 100; i < 95000; i += 1234)
        EXPECT_NEAR(left[i], -right[i], 1e-5) << i;

    // No rate, no change.
    auto unknown = containerWith({0.1f, 0.2f}, 1, 0.0);
    ASSERT_TRUE(unknown->convertSampleRateTo(96000.0).ok());
    EXPECT_EQ(unknown->sampleCount(), 2);
}

TEST_F(SoundWritingTest, CuttingRemovesTheStretchFromEveryChannel)
{
    std::vector<float> samples(1000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i) / 1000.0f;
    auto mono = containerWith(samples);
    // cutFrom takes a start and a length: removing the first 100 of 1000 samples leaves 900,
    // starting at old sample 100.
    mono->cutFrom(0, 100);
    ASSERT_EQ(mono->sampleCount(), 900);
    EXPECT_EQ(plane(*mono)[0], samples[100]);
    EXPECT_EQ(mono->overviewCount(), 33) << "the overview follows the edit";

    // Two channels: samples 0-4 left, 5-9 right.
    auto stereo = containerWith({0, 1, 2, 3, 4, 10, 11, 12, 13, 14}, 2);
    stereo->cutFrom(1, 2);
    EXPECT_EQ(plane(*stereo, 0), (std::vector<float>{0, 3, 4}));
    EXPECT_EQ(plane(*stereo, 1), (std::vector<float>{10, 13, 14}));

    // Past the end: clipped; outside: nothing.
    stereo->cutFrom(2, 100);
    EXPECT_EQ(plane(*stereo, 1), (std::vector<float>{10, 13}));
    stereo->cutFrom(5, 1);
    stereo->cutFrom(-1, 1);
    EXPECT_EQ(stereo->sampleCount(), 2);
}

TEST_F(SoundWritingTest, InsertingOpensAGapOfZerosInEveryChannel)
{
    std::vector<float> samples(2000, 0.5f);
    auto mono = containerWith(samples);
    // insertZerosFrom(10, 1000) puts zeros at 10 to 1009 and shifts old sample 10 to 1010, so 2000
    // samples become 3000.
    mono->insertZerosFrom(10, 1000);
    ASSERT_EQ(mono->sampleCount(), 3000);
    const std::vector<float> after = plane(*mono);
    EXPECT_EQ(after[9], 0.5f);
    for (std::size_t i = 10; i < 1010; ++i)
        ASSERT_EQ(after[i], 0.0f) << i;
    EXPECT_EQ(after[1010], 0.5f);
    EXPECT_EQ(after[2999], 0.5f);

    auto stereo = containerWith({1, 2, 3, 4, 5, 6}, 2);
    // Position 3 equals the end of a three-frame sound and is accepted as an append. Position 6
    // then lies past the new end of 5 and is refused.
    stereo->insertZerosFrom(3, 2);
    EXPECT_EQ(plane(*stereo, 0), (std::vector<float>{1, 2, 3, 0, 0}));
    EXPECT_EQ(plane(*stereo, 1), (std::vector<float>{4, 5, 6, 0, 0}));
    stereo->insertZerosFrom(6, 2);
    EXPECT_EQ(stereo->sampleCount(), 5) << "a position beyond the end is refused";
}

} // namespace
} // namespace tessivar

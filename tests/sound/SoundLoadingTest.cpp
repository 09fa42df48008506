/*
 * Exercises loading sound files into EVSoundContainerLight through its path constructor, its
 * path-plus-settings constructor and loadSoundFromURL. Each test writes its input into a temporary
 * home, either as hand-built bytes from the fixtures (raw16, wavHeader) or through libsndfile via
 * writeSoundFile. It then checks the container's float samples, channel count and rate, and what
 * the delegate recorded. Samples are planar: all of channel 0 first, then all of channel 1. A load
 * that fails must leave a sample count of zero and an error message naming the path, and each case
 * states whether an alert is also expected.
 */
#include "sound/EVSoundContainerLight.h"

#include "support/TempHome.h"
#include "SoundFixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace tessivar {
namespace {

using test::RecordingSoundDelegate;
using test::raw16;
using test::wavHeader;
using test::writeBytes;

// One 16-bit step as a float. An integer sample v is expected to load as v * kStep, so -32768
// gives exactly -1.0 and 16384 gives 0.5.
constexpr float kStep = 1.0f / 32768.0f;

// Each test gets a fresh temporary home and one delegate that records alerts and reported file
// types. That delegate is shared by every load in the test, so tests that need per-load alerts
// create their own.
class SoundLoadingTest : public ::testing::Test {
protected:
    // Resolves a name inside the temporary home, so writing to the same name again within one test
    // overwrites the earlier input.
    QString file(const QString &name) const { return home.file(name); }
    test::TempHome home;
    RecordingSoundDelegate delegate;
};

// One headerless input: the bytes written under fileName and the float samples the container must
// hold after loading them.
struct RawCase {
    const char *name;
    const char *fileName;
    QByteArray bytes;
    std::vector<float> samples;
};

// The extension alone, in any letter case, selects the raw reader. There is no header, so every
// byte pair is one little-endian sample and the sound is always mono.
TEST_F(SoundLoadingTest, RawFilesAreHeaderless16BitLittleEndianOfAnyExtensionCase)
{
    // The seven-byte input gives three samples: its unpaired last byte is dropped, not treated as
    // an error. An empty file loads successfully with zero samples.
    const std::vector<RawCase> cases = {
        {"seven bytes give three samples", "seven.raw",
         QByteArray("\x01\x00\x02\x00\x03\x00\x7f", 7),
         {1 * kStep, 2 * kStep, 3 * kStep}},
        {"empty file is a sound of no samples", "empty.raw", QByteArray(), {}},
        {"full scale", "scale.raw", raw16({-32768, 32767, 0, -1}),
         {-1.0f, 32767 * kStep, 0.0f, -kStep}},
        {"upper-case extension", "LOUD.RAW", raw16({16384}), {0.5f}},
        {"mixed-case extension", "mixed.Raw", raw16({-16384}), {-0.5f}},
    };
    // Samples are compared for exact float equality, which holds because each 16-bit value times
    // kStep is exactly representable.
    for (const RawCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file(c.fileName), c.bytes);
        EVSoundContainerLight sound(file(c.fileName), &delegate);
        // Streaming the error message makes a failed case show why it failed, next to the
        // SCOPED_TRACE name.
        ASSERT_TRUE(sound.loadStatus().ok()) << sound.loadStatus().errorMessage().toStdString();
        ASSERT_EQ(sound.sampleCount(), std::int64_t(c.samples.size()));
        for (std::size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_EQ(sound.rawSoundBytes()[i], c.samples[i]) << "sample " << i;
        EXPECT_EQ(sound.channelCount(), 1);
    }
    // No case, including the empty file, may raise an alert.
    EXPECT_TRUE(delegate.alerts.isEmpty());
}

// 1,000,000 zero bytes are 500,000 samples, and at the default rate of 500,000 Hz that is exactly
// one second.
TEST_F(SoundLoadingTest, OneSecondRawRecordingAtTheDefaultRate)
{
    writeBytes(file("second.raw"), QByteArray(1000000, '\0'));
    EVSoundContainerLight sound(file("second.raw"));
    ASSERT_TRUE(sound.loadStatus().ok());
    EXPECT_EQ(sound.sampleCount(), 500000);
    EXPECT_EQ(sound.channelCount(), 1);
    EXPECT_EQ(sound.sampleRate(), 500000.0);
    EXPECT_FLOAT_EQ(sound.soundLength(), 1.0f);
    EXPECT_FALSE(sound.stereo());
    EXPECT_TRUE(sound.littleEndian());
    EXPECT_EQ(sound.byteFormat(), 41u);
    EXPECT_EQ(sound.overviewCount(), -1) << "loading from a path does not fill the overview";

    // A session's own rate, set by the caller, survives loading another raw file.
    sound.setSampleRate(384000.0);
    ASSERT_TRUE(sound.loadSoundFromURL(file("second.raw")).ok());
    EXPECT_EQ(sound.sampleRate(), 384000.0);
}

// libsndfile writes 100 interleaved frames, and the container must hold them deinterleaved, left
// plane first.
TEST_F(SoundLoadingTest, StereoWavIsPlanar)
{
    // Left ramps up, right is its negative.
    std::vector<float> interleaved;
    for (int i = 0; i < 100; ++i) {
        interleaved.push_back(float(i) * kStep);
        interleaved.push_back(-float(i) * kStep);
    }
    test::writeSoundFile(file("stereo.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                         interleaved);
    EVSoundContainerLight sound(file("stereo.wav"), &delegate);
    ASSERT_TRUE(sound.loadStatus().ok());
    EXPECT_EQ(sound.channelCount(), 2);
    EXPECT_TRUE(sound.stereo());
    EXPECT_EQ(sound.sampleRate(), 44100.0);
    ASSERT_EQ(sound.sampleCount(), 100);
    // s[i] is left sample i and s[sampleCount + i] is right sample i. Right sample 0 is -0.0f,
    // which compares equal to 0.0f.
    const float *s = sound.rawSoundBytes();
    EXPECT_EQ(s[5], 5 * kStep);
    EXPECT_EQ(s[sound.sampleCount()], -0.0f);
    EXPECT_EQ(s[sound.sampleCount() + 5], -5 * kStep);
    // A file opened by the library reports no file type to the delegate, while the fallback and
    // headerless readers tested below each report one.
    EXPECT_TRUE(delegate.fileTypes.isEmpty());
}

TEST_F(SoundLoadingTest, DamagedWavHeaderFallsBackToTheRiffScan)
{
    // 1000 ramp samples from -500 to 499 make 2000 bytes, matching the data size passed to
    // wavHeader below, whose fourth argument replaces the RIFF tag.
    QByteArray samples;
    for (int i = 0; i < 1000; ++i)
        samples += raw16({std::int16_t(i - 500)});
    // "RIFF" damaged: the library no longer recognises the file.
    writeBytes(file("mono.wav"), wavHeader(1, 250000, 2000, "XXXX") + samples);
    EVSoundContainerLight sound(file("mono.wav"), &delegate);
    ASSERT_TRUE(sound.loadStatus().ok()) << sound.loadStatus().errorMessage().toStdString();
    EXPECT_EQ(sound.sampleCount(), 1000);
    EXPECT_EQ(sound.sampleRate(), 250000.0);
    EXPECT_EQ(sound.rawSoundBytes()[0], -500 * kStep);
    EXPECT_EQ(sound.rawSoundBytes()[999], 499 * kStep);
    // The fallback chunk scan announces its file type to the delegate exactly once.
    EXPECT_EQ(delegate.fileTypes, QStringList{QStringLiteral("Batsound Wave")});

    // Two channels are refused, quietly, but the error names the file.
    writeBytes(file("two.wav"), wavHeader(2, 250000, 2000, "XXXX") + samples);
    // Reusing the container shows that a refused load also discards the 1000 samples loaded
    // before. No alert is raised, so the returned status is the only report of the refusal.
    EXPECT_EQ(sound.loadSoundFromURL(file("two.wav")).errorMessage().contains(file("two.wav")),
              true);
    EXPECT_EQ(sound.sampleCount(), 0) << "a failed load leaves no samples";
    EXPECT_TRUE(delegate.alerts.isEmpty());
}

// The loaders read in blocks of a megabyte and write buffers of 8 MB and more past the
// caches; whatever the length, each sample must come out as the library reads it.
TEST_F(SoundLoadingTest, LoadsMatchTheLibraryAtBlockEdgesAndOddLengths)
{
    constexpr std::int64_t block = 512 * 1024;  // samples per read block
    // As 4-byte floats, 2 Mi samples fill 8 MB, so lengths around streamed cross that buffer size,
    // while block is 1 MB of 16-bit input.
    constexpr std::int64_t streamed = 2 * 1024 * 1024;  // samples of an 8 MB buffer
    // A fixed seed makes the data, and any failing sample index, reproducible. The first two
    // samples are forced to the 16-bit extremes so full scale is covered at every length.
    std::mt19937 random(11);
    std::vector<std::int16_t> samples(std::size_t(streamed + 40));
    for (std::int16_t &s : samples)
        s = std::int16_t(random());
    samples[0] = -32768;
    samples[1] = 32767;
    const auto firstSamples = [&](std::int64_t n) {
        return std::vector<std::int16_t>(samples.begin(), samples.begin() + n);
    };
    // The expected vector is planar, so the same check serves stereo: count times channels must
    // equal its length, and each float must equal its 16-bit source times kStep.
    const auto expectSamples = [](const EVSoundContainerLight &sound,
                                  const std::vector<std::int16_t> &planar) {
        ASSERT_EQ(sound.sampleCount() * sound.channelCount(), std::int64_t(planar.size()));
        for (std::size_t i = 0; i < planar.size(); ++i)
            ASSERT_EQ(sound.rawSoundBytes()[i], float(planar[i]) * kStep) << "sample " << i;
    };
    // Lengths sit one below, at and one above each edge, plus odd sizes such as 15, 17 and 2 *
    // block + 9, so partial last blocks are read too.
    const std::int64_t lengths[] = {1, 15, 17, block - 1, block, block + 1, 2 * block + 9,
                                    streamed - 1, streamed, streamed + 33};
    for (const std::int64_t n : lengths) {
        SCOPED_TRACE(testing::Message() << n << " samples");
        const std::vector<std::int16_t> mono = firstSamples(n);
        // Raw, with and without an odd last byte that is no sample.
        QByteArray bytes = raw16(mono);
        writeBytes(file("block.raw"), bytes);
        expectSamples(EVSoundContainerLight(file("block.raw")), mono);
        // A trailing 0x55 byte has no partner and must be ignored, leaving the same samples.
        writeBytes(file("block.raw"), bytes + QByteArray("\x55", 1));
        expectSamples(EVSoundContainerLight(file("block.raw")), mono);
        // WAV, mono, with a chunk after the samples that must not be read as samples.
        writeBytes(file("block.wav"),
                   wavHeader(1, 500000, std::uint32_t(bytes.size())) + bytes
                       + QByteArray("LIST\x04\x00\x00\x00" "abcd", 12));
        // The 12-byte LIST chunk after the data must not show up as samples: the expected count is
        // still n.
        expectSamples(EVSoundContainerLight(file("block.wav")), mono);
        // WAV cut short: its header promises more samples than the file holds.
        writeBytes(file("cut.wav"), wavHeader(1, 500000, std::uint32_t(bytes.size() + 64))
                                        + bytes + QByteArray("\x55", 1));
        // The header claims 64 more data bytes than actually follow. The load must still succeed
        // with the n real samples and ignore the odd trailing byte.
        expectSamples(EVSoundContainerLight(file("cut.wav")), mono);
    }
    // With block / 2 + 1 frames the stereo data holds block + 2 samples, one frame past a full
    // block; streamed / 2 + 1 does the same past the 8 MB buffer.
    for (const std::int64_t frames : {std::int64_t(3), block / 2 + 1, streamed / 2 + 1}) {
        SCOPED_TRACE(testing::Message() << frames << " stereo frames");
        const std::vector<std::int16_t> interleaved = firstSamples(2 * frames);
        std::vector<std::int16_t> planar(interleaved.size());
        // Builds the expected planar layout: even interleaved samples go to the left plane and odd
        // ones to the right plane, which starts at offset frames.
        for (std::int64_t i = 0; i < frames; ++i) {
            planar[std::size_t(i)] = interleaved[std::size_t(2 * i)];
            planar[std::size_t(frames + i)] = interleaved[std::size_t(2 * i + 1)];
        }
        const QByteArray bytes = raw16(interleaved);
        writeBytes(file("stereo.wav"), wavHeader(2, 500000, std::uint32_t(bytes.size())) + bytes);
        expectSamples(EVSoundContainerLight(file("stereo.wav")), planar);
    }
    // A big-endian RIFF file stores its samples byte-swapped: the library converts them.
    std::vector<float> floats;
    for (const std::int16_t v : firstSamples(1001))
        floats.push_back(float(v) * kStep);
    test::writeSoundFile(file("big.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1,
                         500000, floats);
    // The expectation comes from the library's own read-back rather than from the input floats, so
    // the container must match the library's decoding of the swapped bytes exactly.
    const test::SoundFileInfo library = test::readSoundFile(file("big.wav"));
    ASSERT_TRUE(library.opened);
    // Confirms the file really was written big-endian; otherwise the check would not exercise the
    // byte swap.
    ASSERT_EQ(library.info.format & SF_FORMAT_ENDMASK, SF_ENDIAN_BIG);
    expectSamples(EVSoundContainerLight(file("big.wav")), library.samples);
}

// One possibly broken input: how to create it, then either the sample and channel counts a
// successful load must give or, when samples is -1, the alert title a failed load must raise.
struct BadInput {
    const char *name;
    const char *fileName;
    std::function<void(const QString &path)> make;
    // Expected when it loads:
    std::int64_t samples = -1; // -1: the load fails
    int channels = 1;
    // Expected when it fails: the alert title (empty: no alert).
    QString alertTitle = {};
};

TEST_F(SoundLoadingTest, BadInputLoadsCorrectlyOrFailsWithAMessage)
{
    const QByteArray ramp = raw16({100, 200, 300, 400});
    // Wraps a fixed byte array in a maker that writes it to the case's path. The array is captured
    // by value, so each maker owns its bytes.
    const auto bytes = [](QByteArray b) {
        return [b](const QString &path) { writeBytes(path, b); };
    };
    const QString formatTitle = QStringLiteral("Error reading file format");
    // Cases that give only four fields must load with that many samples, one channel and no alert.
    // A text file renamed .aiff fails with the same access alert as a missing file, not with the
    // format alert.
    const std::vector<BadInput> cases = {
        {"zero-length wav", "empty.wav", bytes(QByteArray()), -1, 1, QString()},
        {"odd byte count raw", "odd.raw", bytes(QByteArray("\x01\x00\x02", 3)), 1},
        {"wav cut inside the format chunk", "cut.wav", bytes(wavHeader(1, 8000, 8).left(30)), -1,
         1, formatTitle},
        {"wav cut before the data tag", "cut2.wav", bytes(wavHeader(1, 8000, 8).left(36)), -1, 1,
         formatTitle},
        {"wav whose data size is larger than the file", "long.wav",
         bytes(wavHeader(1, 8000, 100000) + ramp), 4},
        {"damaged wav whose data size is larger than the file", "longx.wav",
         bytes(wavHeader(1, 8000, 100000, "XXXX") + ramp), 4},
        {"damaged wav with no channels", "zero.wav",
         bytes(wavHeader(0, 8000, 8, "XXXX") + ramp), -1, 1, formatTitle},
        {"damaged wav with no data tag", "nodata.wav",
         bytes(wavHeader(1, 8000, 8, "XXXX").left(36) + ramp), -1, 1, formatTitle},
        {"text file renamed .wav", "text.wav",
         bytes("These are not the samples you are looking for.\n"), -1, 1, formatTitle},
        {"text file renamed .aiff", "text.aiff", bytes("Nothing to hear here.\n"), -1, 1,
         QStringLiteral("Error accessing file")},
        {"missing file", "missing.wav", [](const QString &) {}, -1, 1,
         QStringLiteral("Error accessing file")},
        {"missing raw file", "missing.raw", [](const QString &) {}, -1, 1,
         QStringLiteral("Error accessing file")},
        {"24-bit wav", "deep.wav",
         [](const QString &p) {
             test::writeSoundFile(p, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 96000,
                                  {0.5f, -0.25f, 0.0f});
         },
         3},
        {"float wav", "float.wav",
         [](const QString &p) {
             test::writeSoundFile(p, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 96000,
                                  {0.5f, -0.25f, 0.0f});
         },
         3},
        {"stereo aiff", "stereo.aiff",
         [](const QString &p) {
             test::writeSoundFile(p, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 96000,
                                  {0.5f, -0.5f, -0.25f, 0.25f, 0.0f, 0.0f});
         },
         3, 2},
    };
    for (const BadInput &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh delegate per case keeps one case's alerts from counting against the next.
        RecordingSoundDelegate seen;
        const QString path = file(c.fileName);
        c.make(path);
        EVSoundContainerLight sound(path, &seen);
        // A case with samples >= 0 must load cleanly: it checks the counts and that no alert
        // appeared, then skips the failure checks.
        if (c.samples >= 0) {
            ASSERT_TRUE(sound.loadStatus().ok())
                << sound.loadStatus().errorMessage().toStdString();
            EXPECT_EQ(sound.sampleCount(), c.samples);
            EXPECT_EQ(sound.channelCount(), c.channels);
            EXPECT_TRUE(seen.alerts.isEmpty());
            continue;
        }
        // Every failure must name the path and leave no samples. It then raises either exactly one
        // alert, with the expected title and the path in its text, or none when the title is
        // empty.
        ASSERT_FALSE(sound.loadStatus().ok());
        EXPECT_TRUE(sound.loadStatus().errorMessage().contains(path))
            << sound.loadStatus().errorMessage().toStdString();
        EXPECT_EQ(sound.sampleCount(), 0);
        if (c.alertTitle.isEmpty()) {
            EXPECT_TRUE(seen.alerts.isEmpty());
        } else {
            ASSERT_EQ(seen.alertTitles(), QStringList{c.alertTitle});
            EXPECT_TRUE(seen.alerts.first().text.contains(path));
        }
    }
}

// Sample formats other than 16-bit are read as floats close to the written values; EXPECT_FLOAT_EQ
// allows for 24-bit rounding.
TEST_F(SoundLoadingTest, DecodedValuesOfOtherSampleFormats)
{
    test::writeSoundFile(file("deep.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 96000,
                         {0.5f, -0.25f});
    EVSoundContainerLight deep(file("deep.wav"));
    ASSERT_EQ(deep.sampleCount(), 2);
    EXPECT_FLOAT_EQ(deep.rawSoundBytes()[0], 0.5f);
    EXPECT_FLOAT_EQ(deep.rawSoundBytes()[1], -0.25f);

    // The first channel of the AIFF file, then the second.
    test::writeSoundFile(file("s.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 96000,
                         {0.5f, -0.5f, -0.25f, 0.25f});
    EVSoundContainerLight stereo(file("s.aiff"));
    // The four interleaved values form the frames (0.5, -0.5) and (-0.25, 0.25), so the planar
    // layout holds 0.5 and -0.25 first, then -0.5 and 0.25.
    const float *s = stereo.rawSoundBytes();
    EXPECT_EQ((std::vector<float>{s[0], s[1], s[2], s[3]}),
              (std::vector<float>{0.5f, -0.25f, -0.5f, 0.25f}));
}

// One four-byte file is read under three sampleformat settings. With no header, the settings alone
// decide sample width, byte order and rate.
TEST_F(SoundLoadingTest, HeaderlessFilesWithSettings)
{
    // As 8-bit samples, 0x80 and 0x40 give -0.5 and 0.25. As 16-bit little-endian, the pairs are
    // 128 and 64 steps. As 16-bit big-endian, they are -32768 and 16384, which give -1.0 and 0.5.
    const QByteArray bytes("\x80\x00\x40\x00", 4);
    writeBytes(file("imported.dat"), bytes);
    struct Case {
        const char *format;
        std::vector<float> samples;
    };
    const std::vector<Case> cases = {
        {"8-bit", {-0.5f, 0.0f, 0.25f, 0.0f}},
        {"16-bit Intel", {128 * kStep, 64 * kStep}},
        {"16-bit PPC", {-1.0f, 0.5f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        RecordingSoundDelegate seen;
        const QVariantMap settings{{QStringLiteral("sampleformat"), QString::fromLatin1(c.format)},
                                   {QStringLiteral("samplerate"), 44100}};
        EVSoundContainerLight sound(file("imported.dat"), settings, &seen);
        ASSERT_TRUE(sound.loadStatus().ok());
        EXPECT_EQ(std::vector<float>(sound.rawSoundBytes(),
                                     sound.rawSoundBytes() + sound.sampleCount()),
                  c.samples);
        EXPECT_EQ(sound.sampleRate(), 44100.0);
        EXPECT_EQ(sound.byteFormat(), 9u);
        EXPECT_EQ(seen.fileTypes, QStringList{QStringLiteral("Imported")});
    }

    // An unknown layout reads nothing, and says why.
    RecordingSoundDelegate seen;
    // A sampleformat the reader does not know fails the load with the format alert, even though
    // the file exists.
    EVSoundContainerLight unknown(file("imported.dat"),
                                  {{QStringLiteral("sampleformat"), QStringLiteral("12-bit")}},
                                  &seen);
    EXPECT_FALSE(unknown.loadStatus().ok());
    EXPECT_EQ(unknown.sampleCount(), 0);
    EXPECT_EQ(seen.alertTitles(), QStringList{QStringLiteral("Error reading file format")});
}

// Switching a loaded mono sound to two channels must emit stereoChanged once and widen the client
// frame to 8 bytes, two 4-byte floats.
TEST_F(SoundLoadingTest, ChannelCountChangesAnnounceStereo)
{
    writeBytes(file("four.raw"), raw16({1, 2, 3, 4}));
    EVSoundContainerLight sound(file("four.raw"));
    QSignalSpy spy(&sound, &EVSoundContainerLight::stereoChanged);
    sound.setChannelCount(2);
    EXPECT_TRUE(sound.stereo());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(sound.clientFormat().bytesPerFrame, 8u);
    // The second plane exists, silent, so the planar layout stays valid.
    EXPECT_EQ(sound.rawSoundBytes()[3], 4 * kStep);
    // With four samples per channel, the new right plane occupies indices 4 to 7.
    EXPECT_EQ(sound.rawSoundBytes()[7], 0.0f);
}

// Ranges are a start and a length clipped to the sound: {2, 10} keeps samples 2 and 3, {-1, 3}
// keeps 0 and 1, and {9, 3} lies wholly past the end and yields nothing.
TEST_F(SoundLoadingTest, SampleAccessIsClippedToTheSound)
{
    writeBytes(file("four.raw"), raw16({32767, -32768, 16384, 0}));
    EVSoundContainerLight sound(file("four.raw"));
    const std::vector<float> tail = sound.soundDataFloatWithRange({2, 10});
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0], 0.5f / 32768.0f);
    EXPECT_EQ(sound.soundDataFloatWithRange({-1, 3}).size(), 2u);
    EXPECT_TRUE(sound.soundDataFloatWithRange({9, 3}).empty());

    // setNewSoundBytes takes a pointer without a length, so this vector supplies exactly the four
    // samples the sound holds.
    std::vector<float> replacement{0.1f, 0.2f, 0.3f, 0.4f};
    sound.setNewSoundBytes(replacement.data());
    EXPECT_EQ(sound.rawSoundBytes()[3], 0.4f);
}

} // namespace
} // namespace tessivar

/*
 * Tests the heterodyne knob helpers and both players, using a NullAudioOutput whose rendered
 * samples the tests pull directly. The knob tests check angle-to-value mappings, drag and scroll
 * arithmetic and seven-segment cells. The player tests write a sine of amplitude 0.001 into a
 * temporary home as raw samples or WAV, load it, and wait on the event loop for playback. They
 * then measure the strongest output frequency with peakFrequency. Refused files and an output
 * without a device are covered as well.
 */
#include "browser/EVDelayPlayer.h"
#include "browser/HeterodyneControls.h"
#include "browser/HeterodynePlayer.h"
#include "browser/NullAudioOutput.h"
#include "browser/PlaybackSignals.h"
#include "support/SignalGenerator.h"
#include "support/TempHome.h"

#include <QFile>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

namespace HC = HeterodyneControls;

TEST(HeterodyneControlsTest, KnobMappings)
{
    // These values fit 10000 Hz plus 10000 Hz per radian: angle 0 gives 10000, angle 1 gives 20000
    // and angle 2.5 gives 35000.
    EXPECT_EQ(HeterodynePlayer::frequencyForAngle(2.5f), 35000);
    EXPECT_EQ(HeterodynePlayer::frequencyForAngle(0.0f), 10000);
    EXPECT_EQ(HeterodynePlayer::frequencyForAngle(1.0f), 20000);
    // Pre-gain falls as the angle grows: 66 at angle 0, 39 at angle 2, and 0 just below the
    // 5-radian limit.
    EXPECT_EQ(HeterodynePlayer::preGainForAngle(2.0f), 39);
    EXPECT_EQ(HeterodynePlayer::preGainForAngle(0.0f), 66);
    EXPECT_EQ(HeterodynePlayer::preGainForAngle(4.99f), 0);
}

TEST(HeterodyneControlsTest, AnglesDragsAndScrolling)
{
    // The accepted range ends just below 5: angle 4.99 passes and angle 5.0 is refused.
    EXPECT_FALSE(HC::acceptedAngle(5.0f));
    EXPECT_EQ(HC::acceptedAngle(4.99f), 4.99f);
    EXPECT_EQ(HC::acceptedAngle(0.0f), 0.0f);
    // A quarter turn counter-clockwise around (50, 50) raises the angle by pi/2.
    EXPECT_NEAR(HC::dragAngle(1.0f, 50, 50, 90, 50, 50, 90), 1.0f + 1.5707963f, 1e-5f);
    // Below 0 the knob wraps above the limit, so the turn is refused and the knob stops.
    const float wrapped =
        HC::dragAngle(0.2f, 50, 50, 90, 50, 50 + 40 * std::cos(-0.5f), 50 + 40 * std::sin(-0.5f));
    // The drag turns the knob by -0.5 from a start of 0.2. That gives -0.3, which wraps by 6 to
    // 5.7. Because 5.7 lies past 5, acceptedAngle refuses it.
    EXPECT_NEAR(wrapped, 5.7f, 1e-5f);
    EXPECT_GT(wrapped, 5.0f);
    EXPECT_FALSE(HC::acceptedAngle(wrapped));
    // For the volume knob, a scroll of 2 adds 0.157. For the frequency knob, a scroll of 1 goes
    // below 0 and wraps by the same 6 as a drag.
    EXPECT_NEAR(HC::scrollAngle(2.0f, 2.0f, HC::VolumeScrollStep), 2.0f + 0.15707963f, 1e-6f);
    EXPECT_NEAR(HC::scrollAngle(0.0f, 1.0f, HC::FrequencyScrollStep), 6.0f - 0.06544985f,
                1e-6f);
}

TEST(HeterodyneControlsTest, SevenSegmentCells)
{
    // Digit cells sit 60 apart. The dot takes its own cell, placed 50 after the previous digit,
    // and the next digit follows only 10 later.
    const auto cells = HC::lcdCells(QStringLiteral("20.0"));
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].x, 0.0);
    EXPECT_EQ(cells[0].mask, 0x6D);
    EXPECT_EQ(cells[1].x, 60.0);
    EXPECT_EQ(cells[1].mask, 0x3F);
    EXPECT_TRUE(cells[2].dot);
    EXPECT_EQ(cells[2].x, 110.0);
    EXPECT_EQ(cells[3].x, 120.0);
    // A blank, a dash and an unknown character each give a single unlit cell with no dot.
    for (const QString &dim : {QStringLiteral(" "), QStringLiteral("-"), QStringLiteral("x")}) {
        const auto one = HC::lcdCells(dim);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].mask, 0);
        EXPECT_FALSE(one[0].dot);
    }
    const int digits[10] = {0x3F, 0x18, 0x6D, 0x7C, 0x5A, 0x76, 0x77, 0x1C, 0x7F, 0x7E};
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ(HC::segmentMask(QChar('0' + d)), digits[d]);
}

class PlayersTest : public ::testing::Test {
protected:
    // The extension decides the format. A WAV file carries the given rate in its header, while a
    // raw file holds the bare samples. The path is returned even when the write failed, and that
    // failure is already recorded.
    QString writeTone(const QString &name, double rate, double hz, qint64 count)
    {
        const QString path = m_home.file(name);
        const auto samples = tones({{hz, 0.001}}, rate, count);
        const Status written = name.endsWith(QLatin1String(".wav"))
                                   ? writeWav(path, samples, qint64(rate))
                                   : writeRaw(path, toRawSamples(samples));
        EXPECT_TRUE(written) << qPrintable(written.errorMessage());
        return path;
    }
    TempHome m_home;
};

TEST_F(PlayersTest, TimeExpansionPlaysTenTimesSlowerAndToggles)
{
    auto *output = new NullAudioOutput;
    EVDelayPlayer player{std::unique_ptr<AudioOutput>(output)};
    // This writes half a second of 40 kHz audio at 500 kHz. The player reports a tenth of the
    // rate, so the tone should come out at 4000 Hz.
    const QString path = writeTone(QStringLiteral("tone.raw"), 500000, 40000, 250000);
    ASSERT_TRUE(player.loadSoundURL(path).ok());
    EXPECT_EQ(player.sampleRate(), 50000u);
    EXPECT_EQ(player.fileURL(), path);
    // The start comes half a second later.
    EXPECT_FALSE(player.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isRunning(); }, 2000));
    const auto out = output->pull(16384);
    // The analysis skips the first 2048 of the 16384 samples, leaving 14336. The FFT therefore
    // uses 8192 of them, with bins about 5.4 Hz wide, refined in 5 Hz steps.
    EXPECT_NEAR(peakFrequency(out, 44100, 500, 10000, 5, 2048), 4000, 10);
    player.togglePlay();
    EXPECT_FALSE(player.isRunning());
    EXPECT_FALSE(output->isActive());
    // Two presses within the delay: two starts, one playback.
    player.togglePlay();
    player.togglePlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isRunning(); }, 2000));
    QTest::qWait(100);
    EXPECT_TRUE(output->isActive());
    EXPECT_EQ(output->starts(), 2);
}

TEST_F(PlayersTest, RefusedRecordingsAndNoOutput)
{
    QFile empty(m_home.file(QStringLiteral("empty.raw")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile garbage(m_home.file(QStringLiteral("garbage.wav")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a sound file at all");
    garbage.close();
    // Each bad path is tried on fresh players: an empty raw file, a WAV with no valid header, and
    // a missing file.
    for (const QString &path : {empty.fileName(), garbage.fileName(),
                                m_home.file(QStringLiteral("missing.raw"))}) {
        SCOPED_TRACE(path.toStdString());
        EVDelayPlayer expanded{std::make_unique<NullAudioOutput>()};
        const Status refused = expanded.loadSoundURL(path);
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.errorMessage().contains(QFileInfo(path).fileName()))
            << qPrintable(refused.errorMessage());
        EXPECT_TRUE(expanded.fileURL().isEmpty());
        HeterodynePlayer heterodyne{std::make_unique<NullAudioOutput>()};
        EXPECT_FALSE(heterodyne.loadSoundURL(path).ok());
    }
    // Without an output device nothing pretends to play.
    const QString tone = writeTone(QStringLiteral("tone.raw"), 500000, 40000, 5000);
    // Without a device, the time-expansion player refuses at load. The heterodyne player accepts
    // the load and reports the problem through failed only when started.
    EVDelayPlayer silent{std::make_unique<NullAudioOutput>(false)};
    const Status noDevice = silent.loadSoundURL(tone);
    ASSERT_FALSE(noDevice.ok());
    EXPECT_TRUE(noDevice.errorMessage().contains(QLatin1String("No audio output")));
    HeterodynePlayer heterodyne{std::make_unique<NullAudioOutput>(false)};
    ASSERT_TRUE(heterodyne.loadSoundURL(tone).ok());
    QString failure;
    QObject::connect(&heterodyne, &HeterodynePlayer::failed,
                     [&](const QString &message) { failure = message; });
    heterodyne.startHeterodyne();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failure.isEmpty(); }, 2000));
    EXPECT_FALSE(heterodyne.isRunning());
}

TEST_F(PlayersTest, HeterodyneFeedsInRealTimeAndFollowsItsKnobs)
{
    auto *output = new NullAudioOutput;
    HeterodynePlayer player{std::unique_ptr<AudioOutput>(output)};
    EXPECT_EQ(player.osziFreq(), 20000);
    EXPECT_EQ(player.preGain(), 24);
    const QString expanded = writeTone(QStringLiteral("expanded.wav"), 44100, 2050, 44100);
    ASSERT_TRUE(player.loadSoundURL(expanded).ok());
    // The WAV's 44100 Hz header rate is reported ten times higher, at 441000.
    EXPECT_EQ(player.sampleRate(), 441000u);
    const QString real = writeTone(QStringLiteral("real.raw"), 500000, 45000, 500000);
    ASSERT_TRUE(player.loadSoundURL(real).ok());
    EXPECT_EQ(player.sampleRate(), 500000u);
    EXPECT_FALSE(player.isRunning());
    player.startHeterodyne();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isRunning(); }, 2000));
    EXPECT_EQ(player.chain().position() % 512, 1);
    // The 45 kHz tone minus the 43 kHz oscillator should leave a difference tone near 2000 Hz.
    player.setOsziFreq(HeterodynePlayer::frequencyForAngle(3.3f)); // 43000 Hz
    EXPECT_EQ(player.osziFreq(), 43000);
    output->pull(4410); // the old tuning drains out of the resampler
    const auto out = output->pull(16384);
    EXPECT_NEAR(peakFrequency(out, 44100, 200, 8000, 5), 2000, 30);
    // A new recording while playing: handed over between slices, and it plays on.
    ASSERT_TRUE(player.loadSoundURL(expanded).ok());
    EXPECT_TRUE(player.isRunning());
    EXPECT_TRUE(output->isActive());
    EXPECT_EQ(player.fileURL(), expanded);
    EXPECT_EQ(player.sampleRate(), 441000u);
    player.setOsziFreq(20000);
    const auto after = output->pull(16384);
    // Read at ten times its header rate, the 2050 Hz tone sits at 20500 Hz. A 20000 Hz oscillator
    // therefore leaves a difference near 500 Hz, inside 511 ± 15.
    EXPECT_NEAR(peakFrequency(after, 44100, 200, 8000, 5, 2048), 511, 15);
    // Calling startHeterodyne while running stops playback and deactivates the output.
    player.startHeterodyne();
    EXPECT_FALSE(player.isRunning());
    EXPECT_FALSE(output->isActive());
}

} // namespace
} // namespace tessivar::test

/*
 * Tests the conversion of a raw recording of 16-bit samples into a WAV file in a separate folder,
 * with every file under a temporary home. Each conversion is two calls on one EVRaw2Wav:
 * configureOutputFile, then writeRawSamplesToWav, and convert stops after the first if it fails.
 * The tests check the WAV format and samples against the raw bytes and against
 * EVSoundContainerLight reading the raw file, compare with a byte-for-byte golden file, and check
 * that the modification time is copied. They also check that an existing WAV is replaced only by a
 * finished one and that a folder that does not exist gives one alert and no file.
 */
#include "sound/EVRaw2Wav.h"
#include "sound/EVSoundContainerLight.h"

#include "support/TempHome.h"
#include "SoundFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tessivar {
namespace {

using test::RecordingSoundDelegate;
using test::raw16;
using test::readBytes;
using test::writeBytes;

class Raw2WavTest : public ::testing::Test {
protected:
    // Every test converts into home/wav, so the folder must exist before the first conversion.
    void SetUp() override { QDir(home.path()).mkpath(QStringLiteral("wav")); }
    QString file(const QString &name) const { return home.file(name); }
    QString wavFolder() const { return home.file(QStringLiteral("wav")); }

    // Converts `rawName` into the wav folder; returns the outcome of both steps.
    Status convert(const QString &rawName, SoundAlertSink *alerts = nullptr)
    {
        EVRaw2Wav converter(file(rawName), wavFolder(), alerts);
        // A failed configure is returned as it is, and writing is not attempted.
        if (Status configured = converter.configureOutputFile(); !configured)
            return configured;
        return converter.writeRawSamplesToWav();
    }

    test::TempHome home;
};

// Sizes around the 32000-frame chunk: none, a part, exactly one, one and a part, several.
TEST_F(Raw2WavTest, SamplesArriveUnchangedAt500kHz16BitMono)
{
    // At 2 bytes a frame, 64000 bytes are exactly 32000 frames and 64002 one frame past them.
    // 200001 is 100000 frames plus one odd byte.
    for (int bytes : {0, 1000, 64000, 64002, 100000, 200001}) {
        SCOPED_TRACE(bytes);
        QByteArray raw(bytes, '\0');
        // The pattern changes from byte to byte, so shifted, dropped or swapped bytes would not
        // compare equal.
        for (int i = 0; i < bytes; ++i)
            raw[i] = char((i * 7919) >> 3);
        writeBytes(file(QStringLiteral("rec.raw")), raw);
        ASSERT_TRUE(convert(QStringLiteral("rec.raw")).ok());

        const QString wav = wavFolder() + QStringLiteral("/rec.wav");
        const test::SoundFileInfo info = test::readSoundFile(wav);
        ASSERT_TRUE(info.opened);
        EXPECT_EQ(info.info.samplerate, 500000);
        EXPECT_EQ(info.info.channels, 1);
        EXPECT_EQ(info.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // bytes / 2 rounds down, so a trailing odd byte makes no frame: 200001 bytes give 100000
        // frames, and 1000 give 500.
        ASSERT_EQ(info.info.frames, bytes / 2);
        // Viewing the WAV's samples as bytes and comparing with the whole-sample prefix of the raw
        // data checks every sample at once, e.g. the first 200000 of 200001 bytes.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(info.samples.data()),
                             qsizetype(info.samples.size() * 2)),
                  raw.left(bytes / 2 * 2));

        // raw -> WAV -> container gives the samples of raw -> container.
        EVSoundContainerLight fromRaw(file(QStringLiteral("rec.raw")));
        EVSoundContainerLight fromWav(wav);
        ASSERT_TRUE(fromWav.loadStatus().ok());
        EXPECT_EQ(fromWav.sampleRate(), 500000.0);
        ASSERT_EQ(fromWav.sampleCount(), fromRaw.sampleCount());
        EXPECT_TRUE(std::equal(fromRaw.rawSoundBytes(),
                               fromRaw.rawSoundBytes() + fromRaw.sampleCount(),
                               fromWav.rawSoundBytes()));
    }
}

TEST_F(Raw2WavTest, MatchesItsGoldenFile)
{
    writeBytes(file(QStringLiteral("golden.RAW")), raw16({0, 1, -1, 32767, -32768, 1234}));
    ASSERT_TRUE(convert(QStringLiteral("golden.RAW")).ok());
    const QString golden = QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/sound/raw2wav.wav");
    // With TESSIVAR_REGENERATE_GOLDEN set, this run's output first overwrites the golden file in
    // the source tree, so the comparison then holds by construction.
    if (qEnvironmentVariableIsSet("TESSIVAR_REGENERATE_GOLDEN"))
        writeBytes(golden, readBytes(wavFolder() + QStringLiteral("/golden.wav")));
    EXPECT_EQ(readBytes(wavFolder() + QStringLiteral("/golden.wav")), readBytes(golden));
}

TEST_F(Raw2WavTest, KeepsTheRecordingsModificationTime)
{
    const QString raw = file(QStringLiteral("night.raw"));
    writeBytes(raw, raw16({1, 2, 3}));
    const QDateTime recorded(QDate(2024, 6, 21), QTime(23, 14, 5), Qt::UTC);
    {
        QFile f(raw);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(recorded, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(convert(QStringLiteral("night.raw")).ok());
    // toUTC makes the comparison hold whatever the machine's local time zone.
    EXPECT_EQ(QFileInfo(wavFolder() + QStringLiteral("/night.wav")).lastModified().toUTC(),
              recorded);
}

TEST_F(Raw2WavTest, ReplacesAnOlderFileOnlyWhenComplete)
{
    const QString wav = wavFolder() + QStringLiteral("/rec.wav");
    writeBytes(wav, "older file");

    // The source vanishes between preparing and writing: the older file stays.
    writeBytes(file(QStringLiteral("rec.raw")), raw16({1, 2}));
    {
        RecordingSoundDelegate alerts;
        EVRaw2Wav converter(file(QStringLiteral("rec.raw")), wavFolder(), &alerts);
        ASSERT_TRUE(converter.configureOutputFile().ok());
        // Removing the source after a successful configure makes only the writing step fail.
        QFile::remove(file(QStringLiteral("rec.raw")));
        const Status written = converter.writeRawSamplesToWav();
        EXPECT_FALSE(written.ok());
        EXPECT_TRUE(written.errorMessage().contains(QStringLiteral("rec.raw")));
        EXPECT_EQ(alerts.alertTitles(), QStringList{QStringLiteral("Error accessing file")});
    }
    EXPECT_EQ(readBytes(wav), QByteArray("older file"));
    EXPECT_EQ(QDir(wavFolder()).entryList(QDir::Files), QStringList{QStringLiteral("rec.wav")})
        << "no temporary file is left behind";

    // A second, complete conversion does replace the older text with a WAV holding the two
    // samples.
    writeBytes(file(QStringLiteral("rec.raw")), raw16({1, 2}));
    ASSERT_TRUE(convert(QStringLiteral("rec.raw")).ok());
    EXPECT_EQ(test::readSoundFile(wav).samples, (std::vector<std::int16_t>{1, 2}));
}

TEST_F(Raw2WavTest, AnUnwritableFolderRaisesTheAlertOnce)
{
    writeBytes(file(QStringLiteral("rec.raw")), raw16({1, 2}));
    RecordingSoundDelegate alerts;
    // The output folder named missing does not exist, and the conversion must not create it.
    EVRaw2Wav converter(file(QStringLiteral("rec.raw")), file(QStringLiteral("missing")),
                        &alerts);
    const Status configured = converter.configureOutputFile();
    EXPECT_FALSE(configured.ok());
    ASSERT_EQ(alerts.alertTitles(), QStringList{QStringLiteral("ExtAudioFileCreateNew FAILED!")});
    EXPECT_TRUE(alerts.alerts.first().text.contains(QStringLiteral("rec.wav")));
    // Writing after a failed configure also fails.
    EXPECT_FALSE(converter.writeRawSamplesToWav().ok());
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("missing"))));
}

} // namespace
} // namespace tessivar

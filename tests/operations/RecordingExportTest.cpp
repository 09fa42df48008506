// Getting sound files out: raw recordings become WAV files at 500 kHz with the same
// samples (an older WAV of that name replaced), WAV recordings are copied unchanged, and
// copying keeps every file already at the destination, skips invalid folders and reports
// its failures once.
#include "RecordingFilesFixture.h"

#include "operations/RecordingExport.h"
#include "sound/EVSoundContainerLight.h"

namespace tessivar::test {
namespace {

using namespace RecordingExport;

class RecordingExportTest : public RecordingFilesFixture {
protected:
    QString target() const { return m_home.file(QStringLiteral("out")); }
    void SetUp() override
    {
        RecordingFilesFixture::SetUp();
        QDir().mkpath(target());
    }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(RecordingExportTest, RawBecomesWavWithTheSameSamples)
{
    Session *session = addSession(QStringLiteral("S"));
    const QList<qint16> samples{0, 1, -1, 32767, -32768, 1234, -4321};
    const QString raw = folderOf(QStringLiteral("S")) + QStringLiteral("/R0001.raw");
    writeFile(raw, rawSamples(samples));
    const QDateTime stamp(QDate(2023, 6, 1), QTime(22, 15, 30));
    setModified(raw, stamp);
    // An older export of the same name, and a WAV recording that goes as it is.
    writeFile(target() + QStringLiteral("/R0001.wav"), "old");
    const QByteArray wavRecording = wavBytes(384000, {5, 6, 7});
    writeFile(folderOf(QStringLiteral("S")) + QStringLiteral("/W.wav"), wavRecording);
    addRecording(session, QStringLiteral("R0001.raw"));
    addRecording(session, QStringLiteral("W.wav"));

    const Outcome outcome = exportWaveFiles(sources(session->myRecordings()), target());
    EXPECT_TRUE(outcome.failures.isEmpty()) << qPrintable(outcome.failures.join('\n'));
    EXPECT_EQ(outcome.written.size(), 2);

    EVSoundContainerLight sound(target() + QStringLiteral("/R0001.wav"));
    ASSERT_TRUE(sound.loadStatus().ok());
    EXPECT_EQ(sound.sampleRate(), 500000.0);
    ASSERT_EQ(sound.sampleCount(), samples.size());
    for (int i = 0; i < samples.size(); ++i)
        EXPECT_FLOAT_EQ(sound.rawSoundBytes()[i], float(samples[i]) / 32768.0f) << i;
    EXPECT_EQ(QFileInfo(target() + QStringLiteral("/R0001.wav")).lastModified(), stamp);
    EXPECT_EQ(read(target() + QStringLiteral("/W.wav")), wavRecording);

    // Exported into its own folder, a WAV recording is never copied onto itself.
    const Outcome self = exportWaveFiles(sources({session->myRecordings()}),
                                         folderOf(QStringLiteral("S")));
    EXPECT_EQ(read(folderOf(QStringLiteral("S")) + QStringLiteral("/W.wav")), wavRecording);
    ASSERT_EQ(self.failures.size(), 1);
    EXPECT_TRUE(self.failures.first().contains(QStringLiteral("W.wav")));
}

TEST_F(RecordingExportTest, CopyKeepsExistingFilesAndSkipsInvalidFolders)
{
    Session *a = addSession(QStringLiteral("A"));
    Session *b = addSession(QStringLiteral("B"));
    Session *lost = addSession(QStringLiteral("L"), std::nullopt, false);
    writeFile(folderOf(QStringLiteral("A")) + QStringLiteral("/a1.raw"), "a1");
    writeFile(folderOf(QStringLiteral("A")) + QStringLiteral("/a2.raw"), "a2");
    writeFile(folderOf(QStringLiteral("B")) + QStringLiteral("/b1.raw"), "b1");
    writeFile(target() + QStringLiteral("/a2.raw"), "mine");
    QList<Recording *> selected{addRecording(b, QStringLiteral("b1.raw")),
                                addRecording(lost, QStringLiteral("l1.raw")),
                                addRecording(a, QStringLiteral("a1.raw")),
                                addRecording(a, QStringLiteral("a2.raw"))};

    const Outcome outcome = copyRecordingstoDestination(sources(selected), target());
    // Folder by folder; the invalid one is left out without a word.
    EXPECT_EQ(outcome.written, (QStringList{QStringLiteral("a1.raw"), QStringLiteral("b1.raw")}));
    EXPECT_EQ(read(target() + QStringLiteral("/a2.raw")), QByteArray("mine"));
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures.first().contains(QStringLiteral("a2.raw")));
    const auto alert = failureAlert(QStringLiteral("Copy"), outcome);
    ASSERT_TRUE(alert.has_value());
    EXPECT_TRUE(alert->text.contains(QStringLiteral("a2.raw")));

    // A selection whose folders are all invalid copies nothing.
    EXPECT_TRUE(copyRecordingstoDestination(sources({selected.at(1)}), target())
                    .written.isEmpty());
}

TEST_F(RecordingExportTest, FailuresNameTheFile)
{
    Session *session = addSession(QStringLiteral("S"));
    writeFile(folderOf(QStringLiteral("S")) + QStringLiteral("/here.raw"), rawSamples({1, 2}));
    QList<Recording *> selected{addRecording(session, QStringLiteral("gone.raw")),
                                addRecording(session, QStringLiteral("here.raw"))};
    // The target is a file, not a folder: nothing can be written there.
    const QString notAFolder = m_home.file(QStringLiteral("plain"));
    writeFile(notAFolder, "x");
    const Outcome exported = exportWaveFiles(sources(selected), notAFolder);
    ASSERT_EQ(exported.failures.size(), 2);
    EXPECT_TRUE(exported.failures.at(0).contains(QStringLiteral("gone.raw")));
    EXPECT_TRUE(exported.failures.at(1).contains(QStringLiteral("here")));
    EXPECT_TRUE(exported.written.isEmpty());
    const Outcome copied = copyRecordingstoDestination(sources(selected), notAFolder);
    EXPECT_EQ(copied.failures.size(), 2);
    EXPECT_TRUE(copied.written.isEmpty());
    EXPECT_EQ(read(notAFolder), QByteArray("x"));
}

} // namespace
} // namespace tessivar::test

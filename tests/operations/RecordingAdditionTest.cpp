// Adding sound files to a session: lengths from file size and sample rate (the first WAV
// file sets the rate of the run), times from the file's modification time with the
// daylight-saving shift, which files of a folder count, duplicates and vanished files
// skipped and told, and bad input that adds nothing.
#include "RecordingFilesFixture.h"

#include "model/SessionDetails.h"
#include "operations/RecordingAdder.h"
#include "operations/RecordingAddition.h"
#include "services/ScriptedUserInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimeZone>

#include <unistd.h>

namespace tessivar::test {
namespace {

using namespace RecordingAddition;

// Helpers shared by the cases below: settings for the Europe/Berlin zone, and files written into
// session S's folder, which the apply and adder cases expect to become the session's file
// location.
class RecordingAdditionTest : public RecordingFilesFixture {
protected:
    // Builds Settings with a delay factor of 10 and the Berlin zone. An invalid (default) now is
    // replaced by noon on 1 July 2024, a summer-time instant, so the daylight-saving shift depends
    // only on the file's modification time unless a case passes its own now.
    Settings berlin(std::optional<qint64> samplerate, bool dst = false,
                    const QDateTime &now = {}) const
    {
        Settings settings;
        settings.samplerate = samplerate;
        settings.delayFactor = 10;
        settings.daylightSavingAdjustment = dst;
        settings.zone = QTimeZone("Europe/Berlin");
        settings.now = now.isValid() ? now : QDateTime(QDate(2024, 7, 1), QTime(12, 0),
                                                       settings.zone);
        return settings;
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        // Every file lands in S's folder, which apply later records as the session's location.
        const QString path = QDir(folderOf(QStringLiteral("S"))).filePath(name);
        writeFile(path, bytes);
        return path;
    }
};

TEST_F(RecordingAdditionTest, LengthsFollowTheRunsSampleRate)
{
    addSession(QStringLiteral("S"));
    // Each case is one run: files are read in list order, so an earlier WAV can set the rate used
    // for later raw files.
    struct Case {
        const char *name;
        QStringList files;          // in run order
        std::optional<qint64> rate; // the session's sample rate
        float lastLength;           // s, of the last file
        std::optional<qint64> setRate;
    };
    // At 500 kHz, 1000000 bytes give 1000000 / (2 × 500000) = 1.0 s, at two bytes per sample.
    const QString raw1M = write(QStringLiteral("R1.raw"), QByteArray(1000000, '\0'));
    // The header says 44100 Hz, and the expected run rate is 441000, the header rate times the
    // delay factor 10. The length 882044 / (2 × 441000) counts the whole file, header included.
    const QString wav44 = write(QStringLiteral("W44.wav"), wavOfSize(44100, 882044));
    // A header rate of 500000 is expected to be kept as is, giving 1000044 / (2 × 500000) =
    // 1.000044 s, while the session's 384000 is ignored.
    const QString wav500 = write(QStringLiteral("W500.wav"), wavOfSize(500000, 1000044));
    // 882000 bytes read at the WAV's 441000 give exactly 1.0 s; at the session's 500000 they would
    // give 0.882 s.
    const QString raw882 = write(QStringLiteral("R882.raw"), QByteArray(882000, '\0'));
    const Case cases[] = {
        {"raw at 500 kHz", {raw1M}, 500000, 1.0f, std::nullopt},
        {"time-expanded WAV", {wav44}, 500000, 882044.0f / 882000.0f, 441000},
        {"WAV at 500 kHz", {wav500}, 384000, 1.000044f, 500000},
        {"raw after a WAV", {wav44, raw882}, 500000, 1.0f, 441000},
        {"sample rate 0", {raw1M}, 0, 1.0f, std::nullopt},
        {"no sample rate", {raw1M}, std::nullopt, 1.0f, std::nullopt},
    };
    // Raw-only runs leave batch->samplerate empty, and a zero or missing session rate still gives
    // the 1000000-byte file the same 1.0 s as 500 kHz does.
    for (const Case &c : cases) {
        auto batch = readFiles(c.files, berlin(c.rate));
        ASSERT_TRUE(batch.ok()) << c.name << ": " << qPrintable(batch.errorMessage());
        ASSERT_EQ(batch->recordings.size(), c.files.size()) << c.name;
        // The tolerance of 1e-6 allows for lengths held as float.
        EXPECT_NEAR(batch->recordings.last().length, c.lastLength, 1e-6) << c.name;
        EXPECT_EQ(batch->samplerate, c.setRate) << c.name;
    }
}

TEST_F(RecordingAdditionTest, DaylightSavingShiftUnderBerlinTime)
{
    const QTimeZone zone("Europe/Berlin");
    // At 22:30 Berlin is on CET (UTC+1) in January and on CEST (UTC+2) in July, so the two
    // instants differ by an hour of offset.
    const QDateTime winter(QDate(2024, 1, 15), QTime(22, 30), zone);
    const QDateTime summer(QDate(2024, 7, 15), QTime(22, 30), zone);
    const QString file = write(QStringLiteral("T.raw"), QByteArray(1000, '\0'));
    struct Case {
        const char *name;
        QDateTime modified;
        QDateTime now;
        bool on;
        int shift; // s
    };
    // The shift is now's UTC offset minus the file's. Summer now over a winter file adds 3600 s
    // and the reverse subtracts 3600 s; equal offsets, or the adjustment turned off, add nothing.
    const Case cases[] = {
        {"winter file, summer now", winter, summer, true, 3600},
        {"summer file, winter now", summer, winter, true, -3600},
        {"summer file, summer now", summer, summer, true, 0},
        {"adjustment off", winter, summer, false, 0},
    };
    for (const Case &c : cases) {
        // The same file is reused, and only its modification time changes between cases.
        setModified(file, c.modified);
        auto batch = readFiles({file}, berlin(500000, c.on, c.now));
        ASSERT_TRUE(batch.ok()) << c.name;
        EXPECT_EQ(batch->recordings.first().recordingTime.toSecsSinceEpoch(),
                  c.modified.toSecsSinceEpoch() + c.shift)
            << c.name;
    }
}

TEST_F(RecordingAdditionTest, WhichPathsAreSoundFiles)
{
    // Only files directly in the folder count. The extension check ignores case (A.RAW), other
    // extensions are dropped, and sub/d.raw is not found because subfolders are not entered.
    const QString folder = folderOf(QStringLiteral("F"));
    writeFile(folder + QStringLiteral("/A.RAW"), "aa");
    writeFile(folder + QStringLiteral("/b.wav"), "bb");
    writeFile(folder + QStringLiteral("/c.txt"), "cc");
    writeFile(folder + QStringLiteral("/sub/d.raw"), "dd");
    auto plan = planFiles({folder});
    ASSERT_TRUE(plan.ok());
    // The planned folder is the cleaned path of the dropped folder.
    EXPECT_EQ(plan->folder, QDir::cleanPath(folder));
    QStringList names;
    for (const QString &path : plan->files)
        names << QFileInfo(path).fileName();
    // The names come back in the order listed, A.RAW before b.wav.
    EXPECT_EQ(names, (QStringList{QStringLiteral("A.RAW"), QStringLiteral("b.wav")}));

    // Dropped paths none of which is a sound file add nothing.
    auto none = planFiles({folder + QStringLiteral("/c.txt"), folder + QStringLiteral("/x.mp3")});
    // With no sound file among the paths the plan fails, and its message is the text of the
    // no-sound-files alert.
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.errorMessage(), noSoundFilesAlert().text);
}

TEST_F(RecordingAdditionTest, ApplyMakesRecordsInOneUndoStepWithTheFolder)
{
    Session *session = addSession(QStringLiteral("S"));
    // The session starts with no file location, so apply is expected to set it from the plan's
    // folder.
    ASSERT_TRUE(session->setFilelocation(QString()).ok());
    // old.raw is already a record of the session, with the count set to match, and the save clears
    // the edited flag before the run.
    addRecording(session, QStringLiteral("old.raw"));
    session->setRecordingsCount(1);
    save();
    const QString a = write(QStringLiteral("a.raw"), QByteArray(1000000, '\0'));
    const QString old = write(QStringLiteral("old.raw"), QByteArray(10, '\0'));
    auto plan = planFiles({a, old});
    ASSERT_TRUE(plan.ok());
    auto batch = readFiles(plan->files, settingsFor(*session, 10, false));
    ASSERT_TRUE(batch.ok());
    // A file whose name matches an existing record is listed as a duplicate by file name and is
    // named in the skipped alert.
    EXPECT_EQ(batch->duplicates, QStringList{QStringLiteral("old.raw")});
    ASSERT_TRUE(skippedAlert(*batch).has_value());
    EXPECT_TRUE(skippedAlert(*batch)->text.contains(QStringLiteral("old.raw")));

    auto made = apply(*m_document, session->objectId(), *plan, *batch);
    ASSERT_TRUE(made.ok()) << qPrintable(made.errorMessage());
    // apply returns the number of new records, here one because old.raw was skipped, and the count
    // goes from 1 to 2.
    EXPECT_EQ(made.value(), 1);
    EXPECT_EQ(session->myRecordings().size(), 2);
    EXPECT_EQ(session->recordingsCount(), 2);
    EXPECT_EQ(session->filelocation(), QDir::cleanPath(folderOf(QStringLiteral("S"))));
    // After apply the document is expected not to be marked edited, and its undo step carries
    // UndoName.
    EXPECT_FALSE(m_document->isDocumentEdited());
    EXPECT_EQ(m_document->undoManager()->undoText(), UndoName);

    // The folder and the records go back together.
    m_document->undoManager()->undo();
    // Undo restores the empty location and the count of 1 in the same step that removes the
    // record.
    EXPECT_EQ(session->myRecordings().size(), 1);
    EXPECT_TRUE(session->filelocation().isEmpty());
    EXPECT_EQ(session->recordingsCount(), 1);
    // Redo brings the records, the count and the folder back together.
    m_document->undoManager()->redo();
    EXPECT_EQ(session->myRecordings().size(), 2);
    EXPECT_EQ(session->recordingsCount(), 2);
    EXPECT_FALSE(session->filelocation().isEmpty());
    m_document->undoManager()->undo();
    EXPECT_EQ(session->myRecordings().size(), 1);
    // Undoing back to the saved state leaves the document unedited again.
    EXPECT_FALSE(m_document->isDocumentEdited());
}

TEST_F(RecordingAdditionTest, BadInputAddsNothingAndNamesTheFile)
{
    Session *session = addSession(QStringLiteral("S"));
    save();
    // A WAV file cut off inside its header.
    const QString truncated = write(QStringLiteral("cut.wav"), wavOfSize(500000, 1044).left(20));
    const QString raw = write(QStringLiteral("r.raw"), QByteArray(100, '\0'));
    // One bad file fails the whole read even though r.raw is fine, and the error names the cut
    // file's path.
    auto bad = readFiles({raw, truncated}, settingsFor(*session, 10, false));
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.errorMessage().contains(truncated)) << qPrintable(bad.errorMessage());

    // A file gone by the time the worker looks: skipped and told, the others added.
    const QString gone = QDir(folderOf(QStringLiteral("S"))).filePath(QStringLiteral("gone.raw"));
    // The missing file is listed first to show that it does not stop the files after it.
    auto batch = readFiles({gone, raw}, settingsFor(*session, 10, false));
    ASSERT_TRUE(batch.ok());
    // Vanished files are listed in gone by full path, while duplicates are listed by file name.
    EXPECT_EQ(batch->gone, QStringList{gone});
    EXPECT_EQ(batch->recordings.size(), 1);
    EXPECT_TRUE(skippedAlert(*batch)->text.contains(gone));

    // A folder that cannot be listed (not testable as root, who reads everything).
    if (::geteuid() != 0) {
        const QString locked = folderOf(QStringLiteral("locked"));
        QDir().mkpath(locked);
        // With only write permission for the owner, and no read or execute, the folder cannot be
        // listed.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        auto plan = planFiles({locked});
        // Permissions are restored before the assertions, so a failing ASSERT, which returns
        // early, does not leave the folder unreadable.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner);
        ASSERT_FALSE(plan.ok());
        // The planning error names the folder it could not list.
        EXPECT_TRUE(plan.errorMessage().contains(locked));
    }
}

// The whole run through the adder, with the answers of a user.
TEST_F(RecordingAdditionTest, AdderAsksBeforeMovingTheSessionsFolder)
{
    Session *session = addSession(QStringLiteral("S"));
    // The session already points at another folder, so adding files from S's folder would move its
    // location, and the adder asks first.
    ASSERT_TRUE(session->setFilelocation(folderOf(QStringLiteral("elsewhere"))).ok());
    save();
    const QString a = write(QStringLiteral("a.raw"), QByteArray(1000, '\0'));
    ScriptedUserInterface ui;

    // Answer 0 cancels: the call returns false after exactly one alert, and no record is made.
    ui.queueAlertAnswer(0); // "Cancel import"
    auto *cancelled = new RecordingAdder(*m_document, ui, {});
    EXPECT_FALSE(cancelled->addRecordingsFromArray({a}, session->objectId()));
    EXPECT_EQ(ui.alertTitles(), QStringList{QStringLiteral("Different file location")});
    EXPECT_TRUE(session->myRecordings().isEmpty());

    // Answer 1 continues: the call returns true with the reading still running on the document's
    // work queue.
    ui.queueAlertAnswer(1); // "Continue anyway"
    auto *adder = new RecordingAdder(*m_document, ui, {});
    QSignalSpy finished(adder, &RecordingAdder::finished);
    // Closing waits for the worker.
    ASSERT_TRUE(adder->addRecordingsFromArray({a}, session->objectId()));
    EXPECT_TRUE(m_document->workQueues()->hasRunningTasks());
    // finished carries the number of records made, here 1, and waiting up to 5 s lets the event
    // loop deliver it.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.first().at(0).toInt(), 1);
    EXPECT_FALSE(m_document->workQueues()->hasRunningTasks());
    EXPECT_EQ(session->myRecordings().size(), 1);
    // Once the run is done, the session's location has moved to S's folder.
    EXPECT_EQ(session->filelocation(), QDir::cleanPath(folderOf(QStringLiteral("S"))));
}

TEST_F(RecordingAdditionTest, CardLocationsAreRefusedWithCode1000)
{
    // A path in a card location is refused. The error carries CardErrorCode and a message that
    // starts with the fixed sentence and names the path.
    const Error error = cardError({QStringLiteral("/media/u/ECHOVANE/R1.raw")});
    EXPECT_EQ(error.code, CardErrorCode);
    EXPECT_TRUE(error.message.startsWith(QStringLiteral(
        "Recordings can not reside on the SD card. Please copy the recordings to hard disk "
        "before adding them to Tessivar.")));
    EXPECT_TRUE(error.message.contains(QStringLiteral("/media/u/ECHOVANE/R1.raw")));
}

} // namespace
} // namespace tessivar::test

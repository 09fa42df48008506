// Removing sessions and deleting recordings with their files, answered by a scripted user:
// Cancel changes nothing, No keeps every file, Yes trashes the files that exist (a name
// shared by two records once, companions of a vanished sound file kept when sessions go),
// the counts follow, the document will not close while files move, and files the trash
// refuses are told in one alert while the records go as asked.
#include "RecordingFilesFixture.h"

#include "base/WorkQueue.h"
#include "operations/RecordingDeletion.h"
#include "operations/SessionRemoval.h"
#include "services/ScriptedUserInterface.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

namespace tessivar::test {
namespace {

class RecordingDeletionTest : public RecordingFilesFixture {
protected:
    // Session "A" with R1 (sound and all companions), R2 (sound and csv), R3 (companions
    // only: its sound is gone) and R1 a second time; session "B" with one recording.
    void SetUp() override
    {
        RecordingFilesFixture::SetUp();
        m_a = addSession(QStringLiteral("A"));
        m_b = addSession(QStringLiteral("B"));
        const QString a = folderOf(QStringLiteral("A"));
        for (const char *name : {"R1.raw", "R1.csv", "R1.evCalls", "R1.res", "R2.raw", "R2.csv",
                                 "R3.csv", "R3.res"})
            writeFile(a + QLatin1Char('/') + QLatin1String(name), "x");
        // B's one recording has only its sound file.
        writeFile(folderOf(QStringLiteral("B")) + QStringLiteral("/B1.raw"), "x");
        m_r1 = addRecording(m_a, QStringLiteral("R1.raw"));
        m_r2 = addRecording(m_a, QStringLiteral("R2.raw"));
        m_r3 = addRecording(m_a, QStringLiteral("R3.raw"));
        m_r1again = addRecording(m_a, QStringLiteral("R1.raw"));
        m_b1 = addRecording(m_b, QStringLiteral("B1.raw"));
        // The counts are set by hand to match the records and then saved, so every case starts
        // from an unedited document.
        m_a->setRecordingsCount(4);
        m_b->setRecordingsCount(1);
        save();
    }

    // File names of everything the fake trash took, sorted so the comparison ignores the order in
    // which the files were trashed.
    QStringList trashedNames()
    {
        QStringList names;
        for (const QString &path : trashed())
            names << QFileInfo(path).fileName();
        names.sort();
        return names;
    }

    bool exists(const QString &session, const QString &name) const
    {
        return QFileInfo::exists(folderOf(session) + QLatin1Char('/') + name);
    }

    // Waits for the file tasks on the other-tasks queue, then processes pending events so that
    // results handed back to the main thread are in place before the checks.
    void drainFileQueue()
    {
        m_document->workQueues()->otherTasksQueue()->waitForDone();
        QCoreApplication::processEvents();
    }

    Session *m_a = nullptr;
    Session *m_b = nullptr;
    Recording *m_r1 = nullptr;
    Recording *m_r2 = nullptr;
    Recording *m_r3 = nullptr;
    Recording *m_r1again = nullptr;
    Recording *m_b1 = nullptr;
};

TEST_F(RecordingDeletionTest, RemoveSessionsByAnswer)
{
    struct Case {
        const char *name;
        int answer;
        bool removed;
        QStringList trashed;
    };
    const Case cases[] = {
        {"Cancel", SessionRemoval::Cancel, false, {}},
        {"No", SessionRemoval::No, true, {}},
        // R3's companions stay: its sound file is gone. R1 is trashed once.
        {"Yes", SessionRemoval::Yes, true,
         {"B1.raw", "R1.csv", "R1.evCalls", "R1.raw", "R1.res", "R2.csv", "R2.raw"}},
    };
    for (const Case &c : cases) {
        // Each case rebuilds the fixture, because earlier answers have already removed sessions
        // and trashed files.
        TearDown();
        SetUp();
        ScriptedUserInterface ui;
        ui.queueAlertAnswer(c.answer);
        // The list starts non-empty, so the Yes case proves the callback ran and received an empty
        // list.
        QStringList stayed{QStringLiteral("not called")};
        const auto outcome = SessionRemoval::removeSessions(
            *m_document, {m_a->objectId(), m_b->objectId()}, ui, nullptr, fakeTrash(),
            [&stayed](const QStringList &paths) { stayed = paths; });
        // The file moves run on the queue, so the queue is drained before checking.
        drainFileQueue();
        // Exactly one question is asked for every answer, Cancel included.
        EXPECT_EQ(ui.alertTitles(), QStringList{QStringLiteral("Remove all files?")}) << c.name;
        EXPECT_EQ(outcome.cancelled, !c.removed) << c.name;
        auto left = context().count(FetchRequest(Session::EntityName));
        // Cancel keeps both sessions, while No and Yes remove both.
        EXPECT_EQ(left.value(), c.removed ? 0 : 2) << c.name;
        EXPECT_EQ(trashedNames(), c.trashed) << c.name;
        // R3.csv survives every answer because R3's sound file does not exist.
        EXPECT_EQ(exists(QStringLiteral("A"), QStringLiteral("R3.csv")), true) << c.name;
        if (c.answer == SessionRemoval::Yes) {
            // For this set of sessions, outcome.fileOperations is expected to be 8.
            EXPECT_EQ(outcome.fileOperations, 8) << c.name;
            EXPECT_TRUE(stayed.isEmpty()) << c.name;
            EXPECT_EQ(m_document->undoManager()->undoText(), SessionRemoval::UndoName);
        }
    }
}

TEST_F(RecordingDeletionTest, SessionsWithoutRecordingsGoWithoutAQuestion)
{
    Session *empty = addSession(QStringLiteral("E"));
    save();
    ScriptedUserInterface ui;
    // A session with no recordings has no files to ask about, so it is removed without an alert,
    // leaving A and B.
    const auto outcome = SessionRemoval::removeSessions(*m_document, {empty->objectId()}, ui,
                                                        nullptr, fakeTrash());
    EXPECT_TRUE(ui.alerts().isEmpty());
    EXPECT_EQ(outcome.removed, 1);
    EXPECT_EQ(context().count(FetchRequest(Session::EntityName)).value(), 2);
}

TEST_F(RecordingDeletionTest, ClosingIsRefusedWhileFilesMoveAndRefusalsAreTold)
{
    // entered signals that a trash call has begun, and release holds that call until the test has
    // checked closing.
    QSemaphore entered;
    QSemaphore release;
    const FileTrash inner = fakeTrash();
    // The fake trash refuses B1.raw, so it must come back as stayed.
    m_refused << folderOf(QStringLiteral("B")) + QStringLiteral("/B1.raw");
    // Each trash call signals, then waits for a release permit before handing the path to the fake
    // trash.
    const FileTrash blocking([&](const QString &path) {
        entered.release();
        release.acquire();
        return inner.trash(path);
    });
    ScriptedUserInterface ui;
    ui.queueAlertAnswer(SessionRemoval::Yes);
    QStringList stayed;
    bool told = false;
    SessionRemoval::removeSessions(*m_document, {m_a->objectId(), m_b->objectId()}, ui,
                                   nullptr, blocking, [&](const QStringList &paths) {
                                       stayed = paths;
                                       told = true;
                                   });
    // Waits up to 5 s for the first trash call to begin on the worker.
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    // The records are gone already; the files still move.
    EXPECT_EQ(context().count(FetchRequest(Session::EntityName)).value(), 0);
    ScriptedUserInterface closing;
    // While a trash call is held, the document refuses to close and tells the user with one alert.
    EXPECT_FALSE(m_document->workQueues()->mayClose(closing));
    EXPECT_EQ(closing.alerts().size(), 1);
    // 100 permits cover every remaining trash call, so none of them blocks.
    release.release(100);
    drainFileQueue();
    EXPECT_TRUE(told);
    EXPECT_EQ(stayed, QStringList{m_refused.first()});
    EXPECT_TRUE(exists(QStringLiteral("B"), QStringLiteral("B1.raw")));
    // The alert for the refused file counts it and names its folder.
    const Alert alert = SessionRemoval::stayedAlert(stayed);
    EXPECT_TRUE(alert.text.contains(QStringLiteral("1 file")));
    EXPECT_TRUE(alert.text.contains(folderOf(QStringLiteral("B"))));
    // With the queue empty, closing is allowed again.
    EXPECT_TRUE(m_document->workQueues()->mayClose(closing));
}

TEST_F(RecordingDeletionTest, DeleteRecordingsByAnswer)
{
    struct Case {
        const char *name;
        int answer;
        int left;           // recordings of session A afterwards
        QStringList trashed;
    };
    const Case cases[] = {
        {"Cancel", RecordingDeletion::Cancel, 4, {}},
        {"No", RecordingDeletion::No, 1, {}},
        // Companions of R3 go with its record; R1's files once for its two records.
        {"Yes", RecordingDeletion::Yes, 1,
         {"R1.csv", "R1.evCalls", "R1.raw", "R1.res", "R3.csv", "R3.res"}},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        // changedate is kept to check that the session is marked changed unless the user cancels.
        const QDateTime before = m_a->changedate();
        ScriptedUserInterface ui;
        ui.queueAlertAnswer(c.answer);
        const FileTrash trash = fakeTrash();
        // The list names R3 and R1 twice, and the trash step receives the plan of files per
        // recording.
        const auto outcome = RecordingDeletion::deleteRecordings(
            *m_document, {m_r3->objectId(), m_r1->objectId(), m_r1again->objectId()}, ui,
            nullptr, [&trash](const QList<RecordingDeletion::RecordingFiles> &plan) {
                return RecordingDeletion::trashFiles(plan, trash);
            });
        EXPECT_EQ(outcome.cancelled, c.answer == RecordingDeletion::Cancel) << c.name;
        // Cancel keeps four records. No and Yes delete the three listed records, leaving R2, and
        // the count follows to 1.
        EXPECT_EQ(m_a->myRecordings().size(), c.left) << c.name;
        EXPECT_EQ(m_a->recordingsCount(), c.left == 4 ? 4 : 1) << c.name;
        // Unlike session removal, deleting recordings trashes R3's companions even though its
        // sound file is gone, and R1's files go only once for its two records.
        EXPECT_EQ(trashedNames(), c.trashed) << c.name;
        if (c.answer != RecordingDeletion::Cancel)
            EXPECT_NE(m_a->changedate(), before) << c.name;
        // Session B is never touched.
        EXPECT_EQ(m_b->myRecordings().size(), 1) << c.name;
    }
}

TEST_F(RecordingDeletionTest, CancelledFileWorkDeletesOnlyTheRecordingsHandled)
{
    ScriptedUserInterface ui;
    ui.queueAlertAnswer(RecordingDeletion::Yes);
    // The fake trash will refuse R2.csv.
    m_refused << folderOf(QStringLiteral("A")) + QStringLiteral("/R2.csv");
    const FileTrash trash = fakeTrash();
    CancellationSource cancel;
    // The progress callback cancels on its first call, so work stops after the first recording's
    // files.
    const auto outcome = RecordingDeletion::deleteRecordings(
        *m_document, {m_r2->objectId(), m_b1->objectId()}, ui, nullptr,
        [&](const QList<RecordingDeletion::RecordingFiles> &plan) {
            // Cancel pressed while the first recording's files move.
            return RecordingDeletion::trashFiles(plan, trash, cancel.token(),
                                                 [&cancel](int) { cancel.cancel(); });
        });
    // The plan goes folder by folder: A's R2 first, B's B1 never.
    EXPECT_EQ(outcome.deleted, 1);
    // Only R2's record goes: A keeps three records, and B keeps B1 and its file.
    EXPECT_EQ(m_a->myRecordings().size(), 3);
    EXPECT_EQ(m_b->myRecordings().size(), 1);
    EXPECT_TRUE(exists(QStringLiteral("B"), QStringLiteral("B1.raw")));
    // The refused table is told once, at the end.
    EXPECT_EQ(outcome.stayed, QStringList{m_refused.first()});
    // Two alerts are shown: the question, and at the end the refused file with A's folder.
    ASSERT_EQ(ui.alerts().size(), 2);
    EXPECT_TRUE(ui.alerts().last().text.contains(folderOf(QStringLiteral("A"))));
}

TEST_F(RecordingDeletionTest, DeleteRecordingsFilesKeepsRecordsAndCompanions)
{
    ScriptedUserInterface ui;
    // Trashes only the sound files and asks nothing: R1.raw once although two records name it, and
    // B1.raw. The companions and all four records of A stay.
    const QStringList stayed = RecordingDeletion::deleteRecordingsFiles(
        *m_document, {m_r1->objectId(), m_r1again->objectId(), m_b1->objectId()}, ui,
        nullptr, fakeTrash());
    EXPECT_TRUE(stayed.isEmpty());
    EXPECT_TRUE(ui.alerts().isEmpty());
    EXPECT_EQ(trashedNames(), (QStringList{QStringLiteral("B1.raw"), QStringLiteral("R1.raw")}));
    EXPECT_TRUE(exists(QStringLiteral("A"), QStringLiteral("R1.csv")));
    EXPECT_EQ(m_a->myRecordings().size(), 4);
}

TEST(FileTrashTest, GoneCountsAsTrashedAndARefusalStays)
{
    TempHome home;
    const QString kept = home.file(QStringLiteral("kept.raw"));
    // Creates kept.raw as an empty file; gone.raw is never created.
    QFile(kept).open(QIODevice::WriteOnly);
    // This trash refuses every path.
    const FileTrash refusing([](const QString &) { return false; });
    // trash returns the paths that still exist after a refusal. A path that is already gone counts
    // as trashed and is not returned.
    EXPECT_EQ(refusing.trash(QStringList{home.file(QStringLiteral("gone.raw")), kept}),
              QStringList{kept});
    // The refused file is left in place.
    EXPECT_TRUE(QFileInfo::exists(kept));
}

} // namespace
} // namespace tessivar::test

// The recording-file commands in a document window: their places in the Session and
// Recording menus and their enabling, the open panel that refuses a recorder card and
// opens again, and the recording-details pane that Return opens and closes.
#include "mainwindow/window/ui/MainWindowTestFixture.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "model/Session.h"
#include "operations/ui/RecordingDetailsPane.h"
#include "operations/ui/RecordingFileOperations.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSplitter>
#include <QTest>

namespace tessivar::test {
namespace {

// The operations are installed into m_neighbours before MainWindowFixture::SetUp runs.
class RecordingFileOperationsWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        RecordingOperationsServices services;
        services.ui = &m_ui;
        // This trash refuses every path, so any delete that removes files must report a failure.
        services.trash = FileTrash([](const QString &) { return false; });
        // Everything under "/cardmount" lies on a recorder card.
        services.volumeLabel = [](const QString &path) {
            // Paths outside the card mount get an empty label.
            return path.startsWith(QStringLiteral("/cardmount")) ? QStringLiteral("ECHOVANE")
                                                                 : QString();
        };
        installRecordingFileOperations(m_neighbours, services);
        MainWindowFixture::SetUp();
    }

    // One session with recordings selected, and its first recording.
    void selectRecording()
    {
        // The session is the first fixture session that still exists in the context and has at
        // least one recording. If none does, the ASSERT below ends the test.
        Session *session = nullptr;
        for (const FixtureSession &fixture : m_contents.sessions) {
            auto found = m_document->managedObjectContext()->existingObject(fixture.id);
            auto *candidate = found ? dynamic_cast<Session *>(found.value()) : nullptr;
            if (candidate && !candidate->myRecordings().isEmpty()) {
                session = candidate;
                break;
            }
        }
        ASSERT_TRUE(session);
        ASSERT_TRUE(selectSessions({session->objectId()}));
        DocumentWindowSide *side = m_window.get();
        // The recording list fills after the session selection, so the test waits before reading
        // its first id.
        ASSERT_TRUE(waitUntil([side] { return !side->shownRecordingIds().isEmpty(); }));
        // Only one recording is selected, which enables the single-recording commands.
        side->selectRecordings({side->shownRecordingIds().first()});
        ASSERT_TRUE(settle());
    }
};

TEST_F(RecordingFileOperationsWindowTest, CommandsJoinTheirMenus)
{
    const QStringList recordingCommands{
        QStringLiteral("showRecordingDetails"), QStringLiteral("openWithQuorrin"),
        QStringLiteral("showInFinder"),         QStringLiteral("exportWaveFiles"),
        QStringLiteral("copyRecordings"),       QStringLiteral("deleteRecordings"),
        QStringLiteral("deleteRecordingsFiles")};
    for (const QString &name : recordingCommands) {
        QAction *action = m_window->documentAction(name);
        ASSERT_TRUE(action) << qPrintable(name);
        EXPECT_TRUE(m_window->recordingMenu()->actions().contains(action)) << qPrintable(name);
    }
    for (const char *name : {"addRecordingsFromOpenPanel", "removeSession"}) {
        QAction *action = m_window->documentAction(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        EXPECT_TRUE(m_window->sessionMenu()->actions().contains(action)) << name;
    }
    // With the session selection cleared and settled, the export command has nothing to act on and
    // is disabled.
    m_window->sessionSelection()->clearSelection();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(m_window->documentAction(QStringLiteral("exportWaveFiles"))->isEnabled());
    // The call browser and the upload are listed but wait for their windows.
    ASSERT_TRUE(m_window->childWindowAction(QStringLiteral("showFileBrowser")));
    ASSERT_TRUE(m_window->childWindowAction(QStringLiteral("uploadRecordings")));

    selectRecording();
    EXPECT_TRUE(m_window->documentAction(QStringLiteral("exportWaveFiles"))->isEnabled());
    EXPECT_TRUE(m_window->documentAction(QStringLiteral("deleteRecordings"))->isEnabled());
    // The call-browser action exists but stays disabled even with a recording selected.
    EXPECT_FALSE(m_window->childWindowAction(QStringLiteral("showFileBrowser"))->isEnabled());

    // To look at: TESSIVAR_SCREENSHOT_DIR gets the Recording menu.
    if (const QString out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR"); !out.isEmpty()) {
        QMenu *menu = m_window->recordingMenu();
        // The menu is grabbed only once it is visible; a hidden menu would give an empty picture.
        menu->popup(m_window->mapToGlobal(QPoint(200, 30)));
        ASSERT_TRUE(waitUntil([menu] { return menu->isVisible(); }));
        const QString path = QDir(out).filePath(QStringLiteral("recording-menu.png"));
        EXPECT_TRUE(menu->grab().save(path)) << path.toStdString();
        menu->hide();
    }
}

TEST_F(RecordingFileOperationsWindowTest, CardPathsAreRefusedAndThePanelOpensAgain)
{
    selectRecording();
    m_ui.clear();
    // Only one path is queued. The first panel returns the card path, which raises the alert and
    // reopens the panel; the second panel finds nothing queued and counts as cancelled, hence two
    // open requests and one alert.
    m_ui.queueOpenPaths({QStringLiteral("/cardmount/20240601-2200/R1.raw")});
    // The second time the user cancels.
    m_window->documentAction(QStringLiteral("addRecordingsFromOpenPanel"))->trigger();
    EXPECT_EQ(m_ui.openRequests().size(), 2);
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().text.startsWith(
        QStringLiteral("Recordings can not reside on the SD card.")));
    EXPECT_EQ(m_ui.openRequests().first().title, QStringLiteral("Add recordings"));

    // Several sessions: the panel does not open.
    m_ui.clear();
    // Selecting every fixture session makes the single-session rule fail before any panel is
    // shown.
    QSet<ObjectId> all;
    for (const FixtureSession &fixture : m_contents.sessions)
        all.insert(fixture.id);
    ASSERT_TRUE(selectSessions(all));
    m_window->documentAction(QStringLiteral("addRecordingsFromOpenPanel"))->trigger();
    EXPECT_TRUE(m_ui.openRequests().isEmpty());
    EXPECT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("Select a single Session")});
}

TEST_F(RecordingFileOperationsWindowTest, ReturnOpensAndClosesTheDetailsPane)
{
    selectRecording();
    // The window is enlarged before the pane heights are measured.
    m_window->resize(1000, 800);
    QSplitter *split = m_window->recordingSplitter();
    ASSERT_TRUE(split);
    QAction *details = m_window->documentAction(QStringLiteral("showRecordingDetails"));
    ASSERT_TRUE(details && details->isEnabled());
    details->trigger();
    // Opens a moment later.
    EXPECT_LT(split->sizes().value(1), RecordingDetailsPane::ClosedBelow);
    // Any height of 10 or more counts as open here; the exact open height is checked on the next
    // line.
    ASSERT_TRUE(waitUntil([split] { return split->sizes().value(1) >= 10; }));
    EXPECT_EQ(split->sizes().value(1), RecordingDetailsPane::OpenHeight);
    details->trigger();
    // Closing takes effect at once, without waiting.
    EXPECT_EQ(split->sizes().value(1), 0);
    // Closing the document closes an open pane first.
    details->trigger();
    ASSERT_TRUE(waitUntil([split] { return split->sizes().value(1) >= 10; }));
    m_window->hideRecordingDetails();
    EXPECT_EQ(split->sizes().value(1), 0);
}

TEST_F(RecordingFileOperationsWindowTest, DeletingBehindTheProgressSheetLeavesTheListUpToDate)
{
    selectRecording();
    DocumentWindowSide *side = m_window.get();
    const int before = int(side->shownRecordingIds().size());
    const ObjectId first = side->shownRecordingIds().first();
    m_ui.clear();
    // Answer 0 picks the first button of the first alert. The refusing trash then produces the
    // second alert, yet the recording is still removed from the list.
    m_ui.queueAlertAnswer(0); // "Yes": the files go first, but this trash refuses them
    m_window->documentAction(QStringLiteral("deleteRecordings"))->trigger();
    EXPECT_EQ(m_ui.alertTitles(), (QStringList{QStringLiteral("Delete files as well?"),
                                               QStringLiteral("Not able to delete all files!")}));
    EXPECT_EQ(int(side->shownRecordingIds().size()), before - 1);
    EXPECT_FALSE(side->shownRecordingIds().contains(first));
    // No task may remain in the work queues once the delete has finished.
    EXPECT_FALSE(m_document->workQueues()->hasRunningTasks());
}

} // namespace
} // namespace tessivar::test

/*
 * Tests the document controller end to end against a scripted user interface, a recording notifier
 * and a real termination controller. Dialog answers are queued on the interface before each call
 * that asks for them, and alerts and notifications are read back afterwards. The cases cover
 * creating, closing and reopening a document, failures reported with the file's path, quitting
 * while one document has a running task, and a failed autosave.
 */
#include "DocumentFixture.h"

#include "services/ScriptedUserInterface.h"
#include "services/TerminationController.h"
#include "base/CancellationToken.h"
#include "base/WorkQueue.h"
#include "mainwindow/DocumentWorkQueues.h"
#include "mainwindow/EVDocumentController.h"
#include "mainwindow/RecordingUserNotifier.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSignalSpy>

using namespace tessivar;
using namespace tessivar::test;

namespace {

// Each test gets a fresh controller. The interface, notifier and termination controller are
// declared before it, so they outlive the controller that holds pointers to them.
class DocumentControllerTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The factory yields the fixture's settings with the recording notifier put in, so every
        // document the controller makes reports to m_notifier.
        m_controller = std::make_unique<EVDocumentController>(&m_ui, &m_termination, [this] {
            DocumentSettings s = settings();
            s.notifier = &m_notifier;
            return s;
        });
    }
    // Destroys the controller, and with it any documents still open, while the members it points
    // to still exist.
    void TearDown() override { m_controller.reset(); }

    ScriptedUserInterface m_ui;
    RecordingUserNotifier m_notifier;
    TerminationController m_termination;
    std::unique_ptr<EVDocumentController> m_controller;
};

TEST_F(DocumentControllerTest, CreateCloseAndOpenAgain)
{
    m_ui.queueSavePath(docPath("Bats.tvr3sql"));
    // The queued save path answers the new-document dialog. The new document registers as a closer
    // with the termination controller, hence the count of 1.
    EVDocument *made = m_controller->newDocument();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(m_controller->documentCount(), 1);
    EXPECT_EQ(m_termination.closerCount(), 1);

    std::optional<bool> closed;
    // The callback must have run by the time closeDocument returns, otherwise the assertion below
    // sees no value.
    m_controller->closeDocument(made, [&closed](bool c) { closed = c; });
    ASSERT_EQ(closed, true);
    EXPECT_EQ(m_controller->documentCount(), 0);
    EXPECT_EQ(m_termination.closerCount(), 0);

    m_ui.queueOpenPaths({docPath("Bats.tvr3sql")});
    const QList<EVDocument *> opened = m_controller->openDocument();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first()->displayName(), QStringLiteral("Bats.tvr3sql"));
    EXPECT_NE(opened.first()->lastImport(), nullptr);
    // The day's backup was made and announced.
    ASSERT_EQ(m_notifier.delivered().size(), 1);
    // The same file again: the open document answers.
    EXPECT_EQ(m_controller->openDocumentAt(docPath("Bats.tvr3sql")), opened.first());
    EXPECT_EQ(m_controller->documentCount(), 1);
    EXPECT_TRUE(m_ui.alerts().isEmpty()) << m_ui.alertTexts().join('|').toStdString();
}

TEST_F(DocumentControllerTest, FailuresAreToldNamingTheFile)
{
    // No save path is queued, so the dialog comes back cancelled and the controller returns null
    // without an alert.
    EXPECT_EQ(m_controller->newDocument(), nullptr);  // cancelled: nothing to tell
    EXPECT_TRUE(m_ui.alerts().isEmpty());

    const QString path = docPath("Notes.tvr3sql");
    // A plain text file at a store path fails to open, which must give exactly one alert whose
    // text contains the path.
    ASSERT_TRUE(writeBytes(path, "shopping list"));
    EXPECT_EQ(m_controller->openDocumentAt(path), nullptr);
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().text.contains(path));
    EXPECT_EQ(m_controller->documentCount(), 0);
}

TEST_F(DocumentControllerTest, QuitClosesEveryDocumentUnlessOneIsBusy)
{
    m_ui.queueSavePath(docPath("One.tvr3sql"));
    m_ui.queueSavePath(docPath("Two.tvr3sql"));
    ASSERT_TRUE(m_controller->newDocument());
    EVDocument *busy = m_controller->newDocument();
    ASSERT_TRUE(busy);

    QSemaphore release;
    // The task blocks on a semaphore that has no permits, keeping this document's queue busy until
    // the test releases it.
    busy->workQueues()->otherTasksQueue()->addOperation(
        [&release](const CancellationToken &) { release.acquire(); });
    QSignalSpy replies(&m_termination, &TerminationController::replyToApplicationShouldTerminate);
    m_termination.applicationShouldTerminate();
    ASSERT_EQ(replies.size(), 1);
    // The first quit request is refused: the idle document closes, the busy one stays, and the
    // user sees "Tasks running".
    EXPECT_FALSE(replies.first().first().toBool());
    EXPECT_EQ(m_ui.alertTitles(), QStringList{"Tasks running"});
    EXPECT_EQ(m_controller->documentCount(), 1);  // the idle one closed, the busy one stayed

    release.release();
    ASSERT_TRUE(busy->workQueues()->otherTasksQueue()->waitForDone(10000));
    // Runs pending events after the queue has drained, before quitting is asked again.
    QCoreApplication::processEvents();
    m_termination.applicationShouldTerminate();
    ASSERT_EQ(replies.size(), 2);
    EXPECT_TRUE(replies.last().first().toBool());
    EXPECT_EQ(m_controller->documentCount(), 0);
}

} // namespace

namespace {

TEST_F(DocumentControllerTest, AFailedAutosaveIsToldToTheUser)
{
    m_ui.queueSavePath(docPath("Bats.tvr3sql"));
    EVDocument *made = m_controller->newDocument();
    ASSERT_NE(made, nullptr);
    const QString message = QStringLiteral("Could not save the store file “Bats.tvr3sql”: "
                                           "disk full");
    // Emitting the signal by hand must give one alert with the fixed title and the message
    // unchanged as its text.
    Q_EMIT made->autosaveFailed(message);
    ASSERT_EQ(m_ui.alertTitles(), QStringList{QStringLiteral("The database could not be saved")});
    EXPECT_EQ(m_ui.alerts().first().text, message);
}

} // namespace

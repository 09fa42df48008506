/*
 * Checks CallAnalysisMenu's four actions against the fixture's document and controller. All four
 * start disabled, each with a shortcut. Once a session and a recording are selected, Find Calls,
 * Reset and Clean become enabled while Cancel stays off, and triggering Find Calls runs the
 * controller on that selection. With the blocking setting on, the run shows a progress dialog
 * whose maximum is the number of selected recordings, and the dialog is gone once runFinished has
 * arrived.
 */
#include "../CallAnalysisFixture.h"

#include "sound/ui/CallAnalysisMenu.h"

#include <QAction>
#include <QMenu>
#include <QProgressDialog>

using namespace tessivar;
using namespace tessivar::test;

using CallAnalysisMenuTest = CallAnalysisFixture;

// The commands follow the document's selection, and Find Calls runs on it.
TEST_F(CallAnalysisMenuTest, CommandsFollowTheDocumentSelection)
{
    Session *session = addSession(QStringLiteral("night"));
    Recording *recording = addRecording(session, QStringLiteral("a.raw"), 2);
    ASSERT_TRUE(document->save().ok());
    QMenu menu;
    CallAnalysisMenu commands(&menu, document.get(), controller);

    QAction *const actions[] = {commands.findCallsAction(), commands.resetAction(),
                                commands.cleanAction(), commands.cancelAction()};
    for (QAction *action : actions) {
        // The object name is streamed into the failure message, so a failing action, for example
        // one with an empty shortcut, is named in the output.
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        EXPECT_FALSE(action->shortcut().isEmpty()) << action->objectName().toStdString();
    }
    select({session}, {recording});
    EXPECT_TRUE(commands.findCallsAction()->isEnabled());
    EXPECT_TRUE(commands.resetAction()->isEnabled());
    EXPECT_TRUE(commands.cleanAction()->isEnabled());
    // Cancel stays disabled because no run is in progress yet; only the commands that start or
    // change work follow the selection.
    EXPECT_FALSE(commands.cancelAction()->isEnabled());

    QSignalSpy runs(controller, &CallAnalysisController::runFinished);
    commands.findCallsAction()->trigger();
    // One selected recording gives analysed 1. value_or(-1) makes an absent call count fail the
    // check instead of passing as some default.
    EXPECT_EQ(waitForRun(runs).analysed, 1);
    EXPECT_EQ(recording->callCount().value_or(-1), 2);
}

// The blocking run keeps the user behind a progress sheet until it ends.
TEST_F(CallAnalysisMenuTest, BlockingRunShowsItsProgressSheet)
{
    Session *session = addSession(QStringLiteral("night"));
    Recording *a = addRecording(session, QStringLiteral("a.raw"), 1);
    Recording *b = addRecording(session, QStringLiteral("b.raw"), 2);
    select({session}, {a, b});
    // Set before the trigger so that Find Calls takes the blocking path with its progress sheet.
    settings.callFinderBlocking = true;
    QWidget window;
    QMenu *menu = new QMenu(&window);
    CallAnalysisMenu commands(menu, document.get(), controller);

    QSignalSpy runs(controller, &CallAnalysisController::runFinished);
    commands.findCallsAction()->trigger();
    // Read straight after the trigger, before the event loop turns, so the sheet must exist while
    // the run is still going.
    ASSERT_NE(commands.progressSheet(), nullptr);
    // The maximum is 2, one step for each selected recording, a and b.
    EXPECT_EQ(commands.progressSheet()->maximum(), 2);
    EXPECT_EQ(commands.progressSheet()->labelText(), QStringLiteral("Searching calls"));
    EXPECT_EQ(waitForRun(runs).analysed, 2);
    // Once runFinished has been delivered, the menu has dropped its progress sheet and the pointer
    // reads null.
    EXPECT_EQ(commands.progressSheet(), nullptr);
    EXPECT_EQ(b->callCount().value_or(-1), 2);
}

#include "../CallAnalysisFixture.h"

#include "sound/ui/CallAnalysisMenu.h"

#include <QAction>
#include <QMenu>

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
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        EXPECT_FALSE(action->shortcut().isEmpty()) << action->objectName().toStdString();
    }
    select({session}, {recording});
    EXPECT_TRUE(commands.findCallsAction()->isEnabled());
    EXPECT_TRUE(commands.resetAction()->isEnabled());
    EXPECT_TRUE(commands.cleanAction()->isEnabled());
    EXPECT_FALSE(commands.cancelAction()->isEnabled());

    QSignalSpy runs(controller, &CallAnalysisController::runFinished);
    commands.findCallsAction()->trigger();
    EXPECT_EQ(waitForRun(runs).analysed, 1);
    EXPECT_EQ(recording->callCount().value_or(-1), 2);
}

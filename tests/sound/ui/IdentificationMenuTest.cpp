#include "../CallAnalysisFixture.h"
#include "sound/IdentificationController.h"
#include "sound/IdentificationProgram.h"
#include "sound/ResultImport.h"
#include "sound/ui/IdentificationMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>

using namespace tessivar;
using namespace tessivar::test;

using IdentificationMenuTest = CallAnalysisFixture;

// The commands follow the selection; feeding buzzes stay disabled; without a program the
// user is told how to choose one; an import's remarks reach the user once.
TEST_F(IdentificationMenuTest, CommandsAndMessages)
{
    Session *session = addSession(QStringLiteral("night"));
    Recording *recording = addRecording(session, QStringLiteral("a.raw"), 2);
    ASSERT_TRUE(document->save().ok());
    ResultImportQueue imports(document->store(), document->workQueues());
    IdentificationController identification(document->managedObjectContext(), &imports);
    QMenu menu;
    IdentificationMenu commands(&menu, document.get(), &identification, &imports, &ui,
                                [] { return IdentificationController::Options{}; });
    EXPECT_FALSE(commands.identifyAction()->isEnabled());
    EXPECT_FALSE(commands.importAction()->isEnabled());
    select({session}, {recording});
    EXPECT_TRUE(commands.identifyAction()->isEnabled());
    EXPECT_TRUE(commands.importAction()->isEnabled());
    EXPECT_FALSE(commands.feedingBuzzAction()->isEnabled());

    commands.identifyAction()->trigger();
    ASSERT_EQ(ui.alerts().size(), 1);
    EXPECT_EQ(ui.alerts().first().text, IdentificationProgram::notConfiguredMessage());

    // A result file naming no known taxon: imported (no species) and reported.
    QFile res(QDir(session->filelocation()).filePath(QStringLiteral("a.res")));
    ASSERT_TRUE(res.open(QIODevice::WriteOnly));
    res.write("x\tUnknown\t0.5\tZzzz\t0.5");
    res.close();
    commands.importAction()->trigger();
    QDeadlineTimer deadline(20000);
    while (ui.alerts().size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(ui.alerts().size(), 2);
    EXPECT_TRUE(ui.alerts().at(1).text.contains(QStringLiteral("Zzzz (1)")));
}

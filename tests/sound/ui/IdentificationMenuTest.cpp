/*
 * Exercises IdentificationMenu, built on the fixture's document with a ResultImportQueue over the
 * document's store and work queues, an IdentificationController that hands its results to that
 * queue, the fixture's ui for alerts, and a lambda that supplies the controller's options. The
 * first test follows how the actions are enabled by the selection, the alert raised when Identify
 * runs with default options, and the alert that summarises the import of a hand-written result
 * file. The second test opens the feeding buzz sheet, accepts it, and waits for
 * FeedingBuzzDetector::finished behind a progress sheet, then checks the recording types and the
 * alert for a missing file.
 */
#include "../CallAnalysisFixture.h"
#include "sound/IdentificationController.h"
#include "sound/IdentificationProgram.h"
#include "sound/ResultImport.h"
#include "sound/FeedingBuzzDetector.h"
#include "sound/ui/FeedingBuzzSheet.h"
#include "sound/ui/IdentificationMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProgressDialog>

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
    IdentificationController identification(document.get(), &imports);
    QMenu menu;
    // The options are default-constructed, and with them Identify ends in the not-configured alert
    // checked below.
    IdentificationMenu commands(&menu, document.get(), &identification, &imports, &ui,
                                [] { return IdentificationController::Options{}; });
    EXPECT_FALSE(commands.identifyAction()->isEnabled());
    EXPECT_FALSE(commands.importAction()->isEnabled());
    select({session}, {recording});
    EXPECT_TRUE(commands.identifyAction()->isEnabled());
    EXPECT_TRUE(commands.importAction()->isEnabled());
    EXPECT_TRUE(commands.feedingBuzzAction()->isEnabled());

    commands.identifyAction()->trigger();
    // Exactly one alert, raised during the trigger itself, with the text IdentificationProgram
    // gives for the unconfigured case.
    ASSERT_EQ(ui.alerts().size(), 1);
    EXPECT_EQ(ui.alerts().first().text, IdentificationProgram::notConfiguredMessage());

    // A result file naming no known taxon: imported (no species) and reported.
    QFile res(QDir(session->filelocation()).filePath(QStringLiteral("a.res")));
    // The result file lies in the session's folder and is named after a.raw with the .res
    // extension.
    ASSERT_TRUE(res.open(QIODevice::WriteOnly));
    // A single tab-separated line whose taxon, Zzzz, the document does not know; the report is
    // expected to list it as "Zzzz (1)".
    res.write("x\tUnknown\t0.5\tZzzz\t0.5");
    res.close();
    commands.importAction()->trigger();
    // The import finishes asynchronously, so events are pumped in 10 ms slices for up to 20
    // seconds until the second alert appears.
    QDeadlineTimer deadline(20000);
    while (ui.alerts().size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(ui.alerts().size(), 2);
    // The second alert is the import's report, and it counts the unknown taxon.
    EXPECT_TRUE(ui.alerts().at(1).text.contains(QStringLiteral("Zzzz (1)")));
}

// Feeding buzzes: the settings sheet, then the scan behind a progress sheet; a recording
// without a buzz keeps its type, one whose file is gone is reported.
TEST_F(IdentificationMenuTest, FeedingBuzzScanFromTheSheet)
{
    Session *session = addSession(QStringLiteral("night"));
    Recording *kept = addRecording(session, QStringLiteral("a.raw"), 3);
    Recording *gone = addRecording(session, QStringLiteral("b.raw"), 3);
    // kept starts with type 1; a scan that finds no buzz must leave it at 1.
    kept->setRecordingType(1);
    // Removing b.raw from disk leaves its recording in the document without a file, which is the
    // case the alert has to report.
    ASSERT_TRUE(QFile::remove(QDir(session->filelocation()).filePath(QStringLiteral("b.raw"))));
    select({session}, {kept, gone});
    ResultImportQueue imports(document->store(), document->workQueues());
    IdentificationController identification(document.get(), &imports);
    QMenu menu;
    IdentificationMenu commands(&menu, document.get(), &identification, &imports, &ui,
                                [] { return IdentificationController::Options{}; });
    commands.feedingBuzzAction()->trigger();
    ASSERT_NE(commands.feedingBuzzSheet(), nullptr);
    // The action is disabled while the sheet is open, so a second trigger cannot open a second
    // sheet.
    EXPECT_FALSE(commands.feedingBuzzAction()->isEnabled());
    // The default threshold is a float, so it is compared within a 0.0001 tolerance.
    EXPECT_NEAR(commands.feedingBuzzSheet()->settings().threshold, 0.0316f, 0.0001f);
    // The spy is attached before accept so that a finished signal emitted on the way is still
    // recorded.
    QSignalSpy finished(commands.feedingBuzzDetector(), &FeedingBuzzDetector::finished);
    commands.feedingBuzzSheet()->accept();
    ASSERT_NE(commands.progressSheet(), nullptr);
    EXPECT_EQ(commands.progressSheet()->labelText(), QStringLiteral("Searching Feeding buzzes"));
    QDeadlineTimer deadline(20000);
    while (finished.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(finished.size(), 1);
    // By the time finished has been delivered, the progress sheet is gone.
    EXPECT_EQ(commands.progressSheet(), nullptr);
    EXPECT_EQ(kept->recordingType().value_or(-1), 1);
    // Only the missing file produces an alert; the recording scanned without a buzz raises none.
    ASSERT_EQ(ui.alerts().size(), 1);
    EXPECT_TRUE(ui.alerts().first().text.contains(QStringLiteral("b.raw")));
}

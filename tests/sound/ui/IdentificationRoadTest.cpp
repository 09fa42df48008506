// The road a user takes through the Analysis menu: Find Calls writes the tables, the
// stand-in identification program reads them, and the species arrive in the recordings
// table, with "AutoImportResults" on and off, and with the program busy when the second
// hand-off comes.
#include "../CallAnalysisFixture.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "sound/IdentificationController.h"
#include "sound/IdentificationProgram.h"
#include "sound/ResultImport.h"
#include "sound/ui/CallAnalysisMenu.h"
#include "sound/ui/IdentificationMenu.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QMenu>

using namespace tessivar;
using namespace tessivar::test;

namespace {

// Builds the whole chain once for each test: the import queue and identification controller over
// the document, both menus on one QMenu, the identification menu tied to the call-analysis
// controller, and a recordings table over the document's main context.
class IdentificationRoadTest : public CallAnalysisFixture {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because the document, controller and ui it creates are
        // used by everything built below.
        CallAnalysisFixture::SetUp();
        imports = std::make_unique<ResultImportQueue>(document->store(),
                                                      document->workQueues());
        identification = std::make_unique<IdentificationController>(document.get(),
                                                                    imports.get());
        analysisMenu = std::make_unique<CallAnalysisMenu>(&menu, document.get(), controller);
        // The options lambda captures this and reads autoImport every time it is called, so a test
        // can change autoImport before triggering anything and the change takes effect.
        identificationMenu = std::make_unique<IdentificationMenu>(
            &menu, document.get(), identification.get(), imports.get(), &ui, [this] {
                return IdentificationController::Options{
                    QStringLiteral(TESSIVAR_IDENTIFY_CALLS), autoImport, false, 5};
            });
        // Ties the identification side to the controller's runs; the auto-import test relies on
        // this to get species from Find Calls alone.
        identificationMenu->followCallFinding(controller);
        table = std::make_unique<RecordingTableModel>(document->managedObjectContext());
    }

    void TearDown() override
    {
        // Only the busy-program test sets the delay variable; clearing it here keeps it from
        // reaching later tests.
        qunsetenv("IDENTIFY_CALLS_DELAY_MS");
        // The menus go first, then the table, the controller and the queue, all before the base
        // fixture releases the document they point into.
        identificationMenu.reset();
        analysisMenu.reset();
        table.reset();
        identification.reset();
        imports.reset();
        CallAnalysisFixture::TearDown();
    }

    // The species column of the recordings table for the recording of that file name.
    QString speciesShown(const QString &filename) const
    {
        // A linear scan of the table's rows for the recording whose filename matches.
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->recordingAt(row)->filename() == filename)
                return table->data(table->index(row, RecordingTableModel::SpeciesColumn))
                    .toString();
        // This marker is neither empty nor starts with the species prefix, so a missing row fails
        // both the empty check and showsSpecies.
        return QStringLiteral("(no row)");
    }

    // Returns true only when every listed file shows a species starting with "Nnoc "; an empty
    // list returns true.
    bool showsSpecies(const QStringList &filenames) const
    {
        for (const QString &name : filenames)
            if (!speciesShown(name).startsWith(QStringLiteral("Nnoc ")))
                return false;
        return true;
    }

    // Read by the options lambda at trigger time; a test that wants it off sets it false before
    // triggering.
    bool autoImport = true;
    // Both menus add their actions to this one QMenu.
    QMenu menu;
    std::unique_ptr<ResultImportQueue> imports;
    std::unique_ptr<IdentificationController> identification;
    std::unique_ptr<CallAnalysisMenu> analysisMenu;
    std::unique_ptr<IdentificationMenu> identificationMenu;
    std::unique_ptr<RecordingTableModel> table;
};

TEST_F(IdentificationRoadTest, FindCallsBringsSpeciesWithAutoImport)
{
    Session *session = addSession(QStringLiteral("night"));
    Recording *a = addRecording(session, QStringLiteral("a.raw"), 3);
    // quiet.raw is created with 0 calls, so it must end with no species and an empty column.
    Recording *quiet = addRecording(session, QStringLiteral("quiet.raw"), 0);
    select({session}, {a, quiet});
    // Limits the table to this session's recordings, so speciesShown only scans those rows.
    table->setSessions({session->objectId()});
    QSignalSpy imported(imports.get(), &ResultImportQueue::importFinished);

    analysisMenu->findCallsAction()->trigger();
    // Allows up to 60 seconds, because the run, the program and the import all have to finish
    // before the single importFinished arrives.
    ASSERT_TRUE(waitUntil([&] { return imported.size() == 1; }, 60000));
    EXPECT_TRUE(waitUntil([&] { return showsSpecies({"a.raw"}); }))
        << speciesShown("a.raw").toStdString();
    EXPECT_TRUE(speciesShown("quiet.raw").isEmpty());
    // imported is 1 because only a.raw, which has calls, yields results.
    EXPECT_EQ(imported.first().first().value<ResultImportReport>().imported, 1);
    // A normal outcome needs no alert.
    EXPECT_TRUE(ui.alerts().isEmpty()) << ui.alerts().first().text.toStdString();
}

TEST_F(IdentificationRoadTest, IdentifySpeciesThenImportResultsWithoutAutoImport)
{
    // Must be set before the first trigger, since the options lambda reads it at that moment.
    autoImport = false;
    Session *session = addSession(QStringLiteral("night"));
    Recording *a = addRecording(session, QStringLiteral("a.raw"), 3);
    Recording *b = addRecording(session, QStringLiteral("b.raw"), 2);
    select({session}, {a, b});
    table->setSessions({session->objectId()});
    QSignalSpy runs(controller, &CallAnalysisController::runFinished);
    QSignalSpy imported(imports.get(), &ResultImportQueue::importFinished);

    analysisMenu->findCallsAction()->trigger();
    // withCalls is 2 because both selected recordings were created with calls.
    EXPECT_EQ(waitForRun(runs).withCalls, 2);
    EXPECT_FALSE(identification->isBusy());  // nothing goes to the program by itself

    identificationMenu->identifyAction()->trigger();
    // The hand-over alert arrives asynchronously; its expected text is built from the count 2.
    ASSERT_TRUE(waitUntil([&] { return !ui.alerts().isEmpty(); }, 30000));
    EXPECT_EQ(ui.alerts().first().text, IdentificationController::handedOverMessage(2));
    EXPECT_EQ(ui.alerts().first().style, AlertStyle::Informational);
    EXPECT_EQ(speciesShown("a.raw"), QString());  // Identify Species imports nothing

    identificationMenu->importAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return imported.size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return showsSpecies({"a.raw", "b.raw"}); }));
    // Still a single alert: the import itself raises none here.
    EXPECT_EQ(ui.alerts().size(), 1);
}

TEST_F(IdentificationRoadTest, SecondRunWaitsForTheBusyProgram)
{
    // Long enough per table that the second run ends while the first program still works.
    qputenv("IDENTIFY_CALLS_DELAY_MS", "2500");
    Session *session = addSession(QStringLiteral("night"));
    Recording *a = addRecording(session, QStringLiteral("a.raw"), 3);
    Recording *b = addRecording(session, QStringLiteral("b.raw"), 2);
    table->setSessions({session->objectId()});
    QSignalSpy runs(controller, &CallAnalysisController::runFinished);
    QSignalSpy imported(imports.get(), &ResultImportQueue::importFinished);

    select({session}, {a});
    analysisMenu->findCallsAction()->trigger();
    waitForRun(runs);
    // Checked right after the first run. The program must still be working so that the second
    // hand-off has to wait.
    ASSERT_TRUE(identification->program()->isRunning());
    select({session}, {b});
    analysisMenu->findCallsAction()->trigger();
    waitForRun(runs);
    // One hand-off waits behind the running program.
    EXPECT_EQ(identification->waitingHandOffs(), 1);

    EXPECT_TRUE(waitUntil([&] { return showsSpecies({"a.raw", "b.raw"}); }, 60000))
        << speciesShown("a.raw").toStdString() << " / " << speciesShown("b.raw").toStdString();
    EXPECT_FALSE(identification->isBusy());
    // Each recording imported once, the second after its own program run.
    const auto imports = [&] {
        ResultImportReport total;
        for (const QList<QVariant> &signal : imported)
            total.merge(signal.first().value<ResultImportReport>());
        return total.recordings;
    };
    // Waits until there are at least two, then requires exactly two, because a third would mean a
    // recording was imported twice.
    EXPECT_TRUE(waitUntil([&] { return imports() >= 2; }));
    EXPECT_EQ(imports(), 2);
    EXPECT_TRUE(ui.alerts().isEmpty());
}

} // namespace

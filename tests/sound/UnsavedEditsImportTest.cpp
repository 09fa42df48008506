// Importing results while the document holds unsaved edits of the same recordings: the
// import must land in the window and in the file after the next save, not be hidden by
// the stale unsaved values nor written over by them.
#include "IdentificationFixture.h"
#include "mainwindow/document/DocumentSelection.h"
#include "services/ScriptedUserInterface.h"
#include "sound/CallAnalysisController.h"
#include "sound/IdentificationController.h"
#include "sound/ResultImport.h"

#include <QSignalSpy>

using namespace tessivar;
using namespace tessivar::test;

namespace {

class UnsavedEditsImportTest : public IdentificationFixture,
                               public testing::WithParamInterface<bool> {
protected:
    QByteArray result(const char *abbrev)
    {
        return QByteArray("x\t") + abbrev + "\t0.8\t" + abbrev + "\t0.9";
    }
};

// Parameter: Reset Recordings (true) or Clean Results (false) before the import.
TEST_P(UnsavedEditsImportTest, ImportAfterUnsavedResetOrCleanSurvivesTheNextSave)
{
    const bool reset = GetParam();
    ScriptedUserInterface ui;
    CallAnalysisController analysis(m_document.get(), &ui, [] { return CallAnalysisSettings{}; });
    ResultImportQueue imports(m_document->store(), m_document->workQueues());
    IdentificationController identification(m_document.get(), &imports);
    QSignalSpy imported(&imports, &ResultImportQueue::importFinished);
    QSignalSpy cleaned(&analysis, &CallAnalysisController::cleaningBatchDone);
    Session *session = m_recordings.first()->mySession();
    m_document->selection()->setSelectedSessions({session->objectId()});
    m_document->selection()->setSelectedRecordings(m_ids);

    // Earlier results, imported and saved.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writeFile(resultPath(i), result("Mdau")));
    identification.importResults({session}, m_recordings);
    ASSERT_TRUE(waitUntil([&] { return imported.size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return m_recordings.at(2)->speciesCount() == 1; }));
    ASSERT_TRUE(m_document->save().ok());

    // The user clears them (unsaved), then the program writes new results.
    if (reset)
        analysis.resetRecordings();
    else
        analysis.cleanResults();
    ASSERT_TRUE(waitUntil([&] { return !cleaned.isEmpty(); }));
    ASSERT_FALSE(m_recordings.first()->speciesCount().has_value());
    ASSERT_TRUE(m_document->isDocumentEdited());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writeFile(resultPath(i), result("Ppip")));

    identification.importResults({session}, m_recordings);
    ASSERT_TRUE(waitUntil([&] { return imported.size() == 2; }));
    // What the window shows: the document's context has the imported species.
    ASSERT_TRUE(waitUntil([&] {
        for (Recording *r : m_recordings)
            if (r->speciesCache() != QStringLiteral("Ppip 90%"))
                return false;
        return true;
    }));
    for (Recording *r : m_recordings) {
        EXPECT_EQ(r->speciesCount(), 1);
        EXPECT_EQ(r->mySpecies().size(), 1);
    }
    // The next save keeps them in the file.
    ASSERT_TRUE(m_document->save().ok());
    for (int i = 0; i < 3; ++i) {
        const StoredRecording r = stored(i);
        EXPECT_EQ(r.speciesCount, 1) << i;
        EXPECT_EQ(r.speciesCache, "Ppip 90%") << i;
        EXPECT_EQ(r.species, QStringList{"Ppip 0.9 Ppip 0.8 0"}) << i;
    }
    ObjectContext fresh(m_document->store());
    EXPECT_EQ(*fresh.count(FetchRequest(Species::EntityName)), 3);
}

INSTANTIATE_TEST_SUITE_P(ResetOrClean, UnsavedEditsImportTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Reset") : std::string("Clean");
                         });

} // namespace

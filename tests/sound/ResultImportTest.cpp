// Importing result files into species: the documented cases, re-import, the recordings the
// import must leave alone, bad files, batches on the import queue and the final report.
#include "IdentificationFixture.h"
#include "sound/ResultFile.h"
#include "sound/ResultImport.h"

#include "base/WorkQueue.h"

#include <QSignalSpy>

using namespace tessivar;
using namespace tessivar::test;

namespace {

// Joins the fields with one tab between each pair and none at the ends, so {"x", "Ppip"} becomes
// "x\tPpip". No line break is added, so each file written with it holds a single line.
QByteArray tabs(const QList<QByteArray> &fields)
{
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i)
        out += (i ? "\t" : "") + fields.at(i);
    return out;
}

// Adds a one-call import to the identification fixture. Here the fixture provides three recordings
// (ids in m_ids), a document store, result paths per recording and the time m_now.
class ResultImportTest : public IdentificationFixture {
protected:
    ResultImportReport importAll()
    {
        // Imports every fixture recording at once. Other tests pass the batch size, progress
        // callback and awaited flag that this call leaves out.
        return importResultBatch(m_document->store(), m_ids);
    }
};

TEST_F(ResultImportTest, FiveFieldsGiveOneSpecies)
{
    // One group follows the leading field. The stored string puts the fourth and fifth fields
    // first, then the second and third, then the group's rank, which gives "Ppip 0.95 Ppip 0.9 0".
    ASSERT_TRUE(writeFile(resultPath(0), tabs({"x", "Ppip", "0.9", "Ppip", "0.95"})));
    const ResultImportReport report = importAll();
    EXPECT_EQ(report.imported, 1);
    // Only recording 0 has a file, so the other two count as without result.
    EXPECT_EQ(report.withoutResult, 2);
    const StoredRecording r = stored(0);
    EXPECT_EQ(r.species, QStringList{"Ppip 0.95 Ppip 0.9 0"});
    EXPECT_EQ(r.speciesCount, 1);
    // The probability 0.95 appears in the cache as 95%, and resultsOn takes the fixture's current
    // time.
    EXPECT_EQ(r.speciesCache, "Ppip 95%");
    EXPECT_EQ(r.genusCache, "Pipistrellus");
    EXPECT_EQ(r.resultsOn, m_now);
    EXPECT_EQ(r.recordingType, 0);
}

TEST_F(ResultImportTest, UnknownTaxonIsSkippedUsesNoRankAndIsReported)
{
    // Recording 0 has a group with the unknown abbreviation Zzzz before a readable group;
    // recording 1 has only the unknown group.
    ASSERT_TRUE(writeFile(resultPath(0), tabs({"x", "Unknown", "0.4", "Zzzz", "0.5", "Noctule",
                                               "0.3", "Nyct", "0.35"})));
    ASSERT_TRUE(writeFile(resultPath(1), tabs({"x", "Unknown", "0.4", "Zzzz", "0.5"})));
    const ResultImportReport report = importAll();
    // The skipped group takes no rank, so the readable second group is stored with rank 0.
    EXPECT_EQ(stored(0).species, QStringList{"Nyct 0.35 Noctule 0.3 0"});
    EXPECT_EQ(stored(0).speciesCount, 1);
    EXPECT_EQ(stored(1).speciesCount, 0);
    // Zzzz is counted once per file that names it, giving 2, and the report text shows it with
    // that count.
    EXPECT_EQ(report.unknownAbbrevs.value(QStringLiteral("Zzzz")), 2);
    EXPECT_TRUE(report.text().contains(QStringLiteral("Zzzz (2)")));
}

TEST_F(ResultImportTest, SocialSuffixSelectsTaxonAndMarksType2)
{
    // The Soz suffix is cut off the abbreviation, so NyctSoz is stored as Nyct, and the suffix
    // marks the recording as type 2.
    ASSERT_TRUE(writeFile(resultPath(0), tabs({"x", "Nyctaloid", "0.6", "NyctSoz", "0.7"})));
    // The mark is set even when the taxon is unknown.
    ASSERT_TRUE(writeFile(resultPath(1), tabs({"x", "?", "0.6", "ZzzzSoz", "0.7"})));
    importAll();
    EXPECT_EQ(stored(0).species, QStringList{"Nyct 0.7 Nyctaloid 0.6 0"});
    EXPECT_EQ(stored(0).recordingType, 2);
    EXPECT_EQ(stored(1).recordingType, 2);
    EXPECT_EQ(stored(1).speciesCount, 0);
    // Recording 2 has no file and keeps type 0.
    EXPECT_EQ(stored(2).recordingType, 0);
}

TEST_F(ResultImportTest, NineAndSevenFields)
{
    // Nine fields hold two full groups. Seven fields hold one full group plus the first two fields
    // of a second.
    ASSERT_TRUE(writeFile(resultPath(0), tabs({"x", "Ppip", "0.9", "Ppip", "0.95", "Mdau",
                                               "0.1", "Mdau", "0.05"})));
    ASSERT_TRUE(writeFile(resultPath(1), tabs({"x", "Ppip", "0.9", "Ppip", "0.95", "Mdau",
                                               "0.1"})));
    const ResultImportReport report = importAll();
    // The second group is stored with rank 1, and the genus cache lists both genera joined by a
    // comma.
    EXPECT_EQ(stored(0).species,
              (QStringList{"Ppip 0.95 Ppip 0.9 0", "Mdau 0.05 Mdau 0.1 1"}));
    EXPECT_EQ(stored(0).speciesCount, 2);
    EXPECT_EQ(stored(0).genusCache, "Pipistrellus, Myotis");
    EXPECT_EQ(stored(1).species, QStringList{"Ppip 0.95 Ppip 0.9 0"});
    // The cut-off group is imported as far as complete and reported.
    ASSERT_EQ(report.problems.size(), 1);
    EXPECT_TRUE(report.problems.first().contains(resultPath(1)));
}

// A probability that is no finite number from 0 to 100 makes its group unreadable: the
// group is skipped and named, the other groups of the file are imported.
TEST_F(ResultImportTest, ProbabilitiesOutOfRangeSkipTheirGroup)
{
    // Each pair damages one probability of the first group: it is above 100, below 0, or 1e400,
    // which no double can hold. The second group's 95 lies inside 0 to 100 and is kept as written.
    const struct {
        const char *preProb;
        const char *prob;
    } bad[] = {{"0.9", "1e39"}, {"1e400", "0.5"}, {"0.9", "-0.5"}, {"0.9", "100.5"},
               {"0.9", "-1e39"}};
    for (const auto &c : bad) {
        ASSERT_TRUE(writeFile(resultPath(0), tabs({"x", "Odd", c.preProb, "Mdau", c.prob,
                                                   "Ppip", "0.9", "Ppip", "95"})));
        // Only recording 0 is imported, so the single problem must come from its file.
        const ResultImportReport report = importResultBatch(m_document->store(), {m_ids.at(0)});
        // The second group is stored with rank 0, since the skipped group takes no rank.
        EXPECT_EQ(stored(0).species, QStringList{"Ppip 95 Ppip 0.9 0"}) << c.prob;
        ASSERT_EQ(report.problems.size(), 1) << c.prob;
        EXPECT_TRUE(report.problems.first().contains(resultPath(0)));
        // Groups are numbered from 1 in the problem text, so the damaged first group is named
        // group 1.
        EXPECT_TRUE(report.problems.first().contains(QStringLiteral("group 1")));
        EXPECT_TRUE(report.hasRemarks());
    }
}

// Result files naming no species at all are worth a word; a mix with found species is not.
// Awaited results that never came are named.
TEST_F(ResultImportTest, NoSpeciesAndNeverCameAreReported)
{
    // A single field with no tab, and the same with a line break, both name no species yet count
    // as imported.
    ASSERT_TRUE(writeFile(resultPath(0), "rec0"));
    ASSERT_TRUE(writeFile(resultPath(1), "rec1\n"));
    // The fifth argument marks the results as awaited. Recording 2 has no file, so it is listed by
    // its file name rather than counted without result.
    ResultImportReport report = importResultBatch(m_document->store(), m_ids, 0, {}, true);
    EXPECT_EQ(report.imported, 2);
    EXPECT_EQ(report.withoutSpecies, 2);
    EXPECT_EQ(report.neverCame, QStringList{"rec2.raw"});
    EXPECT_TRUE(report.text().contains(QStringLiteral("No species found in 2 recordings")))
        << report.text().toStdString();
    EXPECT_TRUE(report.text().contains(QStringLiteral("rec2.raw")));
    EXPECT_EQ(stored(0).speciesCount, 0);

    // Recording 1 now has a species while recording 0 still has none.
    ASSERT_TRUE(writeFile(resultPath(1), tabs({"x", "Ppip", "0.9", "Ppip", "0.95"})));
    report = importResultBatch(m_document->store(), {m_ids.at(0), m_ids.at(1)});
    EXPECT_FALSE(report.hasRemarks()) << report.text().toStdString();
    // Not awaited: a missing file is only counted.
    report = importResultBatch(m_document->store(), {m_ids.at(2)});
    EXPECT_EQ(report.withoutResult, 1);
    EXPECT_TRUE(report.neverCame.isEmpty());
}

TEST_F(ResultImportTest, ReimportReplacesRatherThanAdds)
{
    ASSERT_TRUE(writeFile(resultPath(0), tabs({"x", "Ppip", "0.9", "Ppip", "0.95", "Mdau",
                                               "0.1", "Mdau", "0.05"})));
    // Importing the same two-group file twice must leave the same species strings and exactly two
    // Species rows in the store.
    importAll();
    const StoredRecording first = stored(0);
    importAll();
    EXPECT_EQ(stored(0).species, first.species);
    ObjectContext context(m_document->store());
    EXPECT_EQ(*context.count(FetchRequest(Species::EntityName)), 2);
    // A new file replaces the old species.
    ASSERT_TRUE(writeFile(resultPath(0), tabs({"x", "Nyct", "1", "Nyct", "1"})));
    importAll();
    EXPECT_EQ(stored(0).species, QStringList{"Nyct 1 Nyct 1 0"});
    // The store's count falls from 2 to 1, so the two earlier rows are gone, not merely
    // outnumbered.
    EXPECT_EQ(*context.count(FetchRequest(Species::EntityName)), 1);
}

// A batch reads its recordings' species up front; a recording listed twice must still end
// with the species of its second visit only, and an id that is no recording is reported.
TEST_F(ResultImportTest, ARecordingListedTwiceInOneBatchKeepsOneSetOfSpecies)
{
    ASSERT_TRUE(writeFile(resultPath(0), tabs({"x", "Ppip", "0.9", "Ppip", "0.95", "Mdau",
                                               "0.1", "Mdau", "0.05"})));
    importAll();
    ObjectContext context(m_document->store());
    const auto species = context.fetch(FetchRequest(Species::EntityName));
    ASSERT_TRUE(species.ok());
    ASSERT_FALSE(species->isEmpty());
    QList<ObjectId> ids = m_ids;
    // The list is the three recordings, then recording 0, a Species id and recording 0 again: six
    // ids in all.
    ids << m_ids.at(0) << species->first()->objectId() << m_ids.at(0);
    const ResultImportReport report = importResultBatch(m_document->store(), ids);
    // Recording 0 is imported on each of its three visits while recordings 1 and 2 have no file,
    // giving 3. The Species id gives the one problem.
    EXPECT_EQ(report.imported, 3);
    ASSERT_EQ(report.problems.size(), 1);
    EXPECT_EQ(stored(0).species,
              (QStringList{"Ppip 0.95 Ppip 0.9 0", "Mdau 0.05 Mdau 0.1 1"}));
    EXPECT_EQ(stored(0).speciesCount, 2);
    EXPECT_EQ(stored(0).speciesCache, "Ppip 95%, Mdau 5%");
    // A fresh context confirms that the repeated visits left exactly two Species rows.
    EXPECT_EQ(*ObjectContext(m_document->store()).count(FetchRequest(Species::EntityName)), 2);
}

// Without a file, or with a file that cannot be read whole, a recording keeps its species,
// counts and caches: the program may not have finished writing yet.
TEST_F(ResultImportTest, BadOrMissingFilesLeaveEarlierResults)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writeFile(resultPath(i), tabs({"x", "Ppip", "0.9", "Ppip", "0.95"})));
    importAll();
    const StoredRecording before = stored(0);
    // Moving the clock an hour on makes any rewrite of a recording visible in resultsOn.
    m_now = m_now.addSecs(3600);
    // Recording 0 loses its file, recording 1 gets an empty file, and recording 2 gets bytes that
    // cannot be read as a result line.
    ASSERT_TRUE(QFile::remove(resultPath(0)));
    ASSERT_TRUE(writeFile(resultPath(1), QByteArray()));
    // The length is given explicitly because the bytes contain a NUL, where construction from a C
    // string would stop.
    ASSERT_TRUE(writeFile(resultPath(2), QByteArray("x\tPpip\0\x07\tPpip\t\x01", 17)));
    const ResultImportReport report = importAll();
    for (int i = 0; i < 3; ++i) {
        const StoredRecording r = stored(i);
        EXPECT_EQ(r.species, before.species) << i;
        EXPECT_EQ(r.speciesCount, 1) << i;
        EXPECT_EQ(r.speciesCache, before.speciesCache) << i;
        EXPECT_EQ(r.resultsOn, before.resultsOn) << i;
    }
    EXPECT_EQ(report.imported, 0);
    // Only the removed file counts as without result. The empty and unreadable files are problems,
    // listed in recording order.
    EXPECT_EQ(report.withoutResult, 1);
    ASSERT_EQ(report.problems.size(), 2);
    EXPECT_TRUE(report.problems.at(0).contains(resultPath(1)));
    EXPECT_TRUE(report.problems.at(1).contains(resultPath(2)));
}

TEST_F(ResultImportTest, Utf8FileIsReadAsUtf8AndReported)
{
    // The name field holds a non-ASCII letter encoded as UTF-8.
    ASSERT_TRUE(writeFile(resultPath(0),
                          QString::fromUtf8("x\tZwergfledermaus ä\t0.9\tPpip\t0.95").toUtf8()));
    const ResultImportReport report = importAll();
    EXPECT_EQ(stored(0).species,
              QStringList{QString::fromUtf8("Ppip 0.95 Zwergfledermaus ä 0.9 0")});
    // The file is still imported, with one problem that mentions UTF-8.
    ASSERT_EQ(report.problems.size(), 1);
    EXPECT_TRUE(report.problems.first().contains(QStringLiteral("UTF-8")));
}

TEST_F(ResultImportTest, ProgressPerBatchWithinOneCommit)
{
    QList<qsizetype> steps;
    // With a batch size of 2, the three recordings form batches of 2 and 1. The callback receives
    // each batch's size, not a running total.
    importResultBatch(m_document->store(), m_ids, 2, [&steps](qsizetype n) { steps << n; });
    EXPECT_EQ(steps, (QList<qsizetype>{2, 1}));
}

TEST_F(ResultImportTest, QueueRunsBatchesReportsOnceAndNotifies)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writeFile(resultPath(i), tabs({"x", "Ppip", "0.9", "Ppip", "0.95"})));
    ResultImportQueue queue(m_document->store(), m_document->workQueues());
    QSignalSpy finished(&queue, &ResultImportQueue::importFinished);
    queue.importResultsWorker(m_ids, ResultFile::batchSize(true, 5));
    EXPECT_EQ(m_document->workQueues()->importCount(), 3u);
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    // The finished signal carries the report as its first argument, read back through QVariant.
    const auto report = finished.first().first().value<ResultImportReport>();
    EXPECT_EQ(report.recordings, 3);
    EXPECT_EQ(report.imported, 3);
    EXPECT_TRUE(waitUntil([&] { return m_notifier.titles().contains("Import finished"); }));
    // The document's own context sees the imported species.
    EXPECT_TRUE(waitUntil([&] { return m_recordings.at(2)->speciesCount() == 1; }));
    // After pending events run, the spy must still hold one signal, so the report is not sent
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 1);
}

} // namespace

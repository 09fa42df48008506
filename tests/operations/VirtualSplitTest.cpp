// The virtual split with block lists handed in: parts where a gap exceeds the post-trigger
// limit, none at the limit or when simulating, the delete option, part names and counts,
// and a first block at sample 0 that still opens the comparison.
#include "OperationsFixture.h"

#include "mainwindow/document/DocumentSelection.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "operations/VirtualSplit.h"
#include "sound/CallFinderSettings.h"
#include "sound/EVFindCalls.h"
#include "support/SignalGenerator.h"

#include <QHash>

namespace tessivar::test {
namespace {

using VirtualSplit::countParts;
using VirtualSplit::gapLimit;

TEST(VirtualSplitRules, PartsFollowTheGapsBeyondTheLimit)
{
    // With simulation off the limit is written as 400 * 500 + 10 = 200010 samples. With simulation
    // on it is the largest qint64, so no gap can ever exceed it.
    const qint64 limit = gapLimit(400, false);
    EXPECT_EQ(limit, 400 * 500 + 10);
    EXPECT_EQ(gapLimit(400, true), std::numeric_limits<qint64>::max());
    struct Case {
        const char *name;
        std::vector<qint64> blocks;
        qint64 limit;
        int parts;
    };
    // countParts counts the gaps between neighbouring blocks that are strictly greater than the
    // limit. A gap of exactly limit gives 0, two gaps of limit + 1 give 2, and an empty list gives
    // 0.
    const QList<Case> cases = {
        {"second gap alone exceeds", {1000, 2000, 2000 + limit + 1}, limit, 1},
        {"gap equal to the limit", {1000, 1000 + limit}, limit, 0},
        {"two gaps", {5, 5 + limit + 1, 5 + 2 * limit + 2}, limit, 2},
        {"first block at sample 0", {0, limit + 1}, limit, 1},
        {"first block at 0, later gaps", {0, 250, 250 + limit + 1}, limit, 1},
        {"simulating never splits", {0, 1000000000}, gapLimit(400, true), 0},
        {"no blocks", {}, limit, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countParts(c.blocks, c.limit), c.parts);
    }
    // levelForItem maps a list index to a threshold. Index 3 has none, so callers must test
    // has_value before dereferencing.
    EXPECT_EQ(VirtualSplit::levelForItem(0), 0.041f);
    EXPECT_EQ(VirtualSplit::levelForItem(1), 0.03f);
    EXPECT_EQ(VirtualSplit::levelForItem(2), 0.014f);
    EXPECT_FALSE(VirtualSplit::levelForItem(3).has_value());
    EXPECT_EQ(VirtualSplit::levelForItem(4), 0.02f);
    // partFileName drops the extension and appends "_" plus the part number with ".raw":
    // ("B_001.wav", 3) gives "B_001_3.raw".
    EXPECT_EQ(VirtualSplit::partFileName(QStringLiteral("B_001.wav"), 3),
              QStringLiteral("B_001_3.raw"));
}

class VirtualSplitTest : public OperationsFixture {};

// loud has one species and blocks that split it, silent has an existing file with no blocks, and
// gone has no file written at all.
TEST_F(VirtualSplitTest, PartsAreCopiesNamedAndMarkedAndEmptyOnesMayGo)
{
    Session *session = addSession(QStringLiteral("S"));
    Taxon *taxon = Taxon::insert(context());
    taxon->setName(QStringLiteral("Nyctalus"));
    Recording *loud = addRecording(session, QStringLiteral("long.wav"));
    loud->setSpeciesCount(1);
    Species *species = Species::insert(context());
    species->setMyTaxon(taxon);
    species->setMyRecording(loud);
    Recording *silent = addRecording(session, QStringLiteral("quiet.raw"));
    Recording *gone = addRecording(session, QStringLiteral("gone.raw"));
    writeFile(QDir(session->filelocation()).filePath(QStringLiteral("long.wav")), "x");
    writeFile(QDir(session->filelocation()).filePath(QStringLiteral("quiet.raw")), "x");
    save();

    const qint64 limit = gapLimit(400, false);
    // For long.wav (limit 200010) the gaps are limit + 1, 1 and 2 * limit - 2 = 400018. The first
    // and last exceed the limit, giving the two parts counted below.
    const QHash<QString, std::vector<qint64>> answers = {
        {QStringLiteral("long.wav"), {0, limit + 1, limit + 2, 3 * limit}},
        {QStringLiteral("quiet.raw"), {}},
    };
    // The finder answers by bare file name. A name not in the hash gets an empty vector from
    // QHash::value.
    const VirtualSplit::BlockFinder finder = [&](const QString &path) {
        return Result<std::vector<qint64>>(answers.value(QFileInfo(path).fileName()));
    };
    const QList<Recording *> recordings = {loud, silent, gone};
    const QStringList paths = VirtualSplit::recordingPaths(recordings);
    std::atomic_int done{0};
    // done counts every path handled, the missing one included, and the results keep the order of
    // paths, so index 2 is gone.raw.
    const QList<VirtualSplit::FileBlocks> blocks =
        VirtualSplit::findBlocks(paths, finder, 2, nullptr, &done);
    EXPECT_EQ(done.load(), 3);
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_TRUE(blocks[2].missing);

    m_document->selection()->setSelectedSessions({session->objectId()});
    // With the delete option set, quiet.raw (no blocks) is removed as an empty recording. gone.raw
    // is only counted as missing.
    auto outcome = VirtualSplit::apply(*m_document, recordings, blocks, limit, true);
    EXPECT_EQ(outcome.parts, 2);
    EXPECT_EQ(outcome.deleted, 1);
    EXPECT_EQ(outcome.missing, 1);
    QStringList names;
    for (const Recording *r : session->myRecordings()) {
        names << r->filename();
        // Each part carries its own copy of the species: the same taxon, but a different Species
        // object from the original.
        if (r->split().value_or(false)) {
            ASSERT_EQ(r->mySpecies().size(), 1);
            EXPECT_EQ(r->mySpecies().first()->myTaxon(), taxon);
            EXPECT_NE(r->mySpecies().first(), species);
        }
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"gone.raw", "long.wav", "long_1.raw", "long_2.raw"}));
    EXPECT_FALSE(loud->split().value_or(false));
    EXPECT_EQ(session->recordingsCount(), 4);
    // apply leaves no session selected afterwards.
    EXPECT_TRUE(m_document->selectedSessions().isEmpty());

    // Splitting again numbers a second series from 1 with the same names.
    m_document->selection()->setSelectedSessions({session->objectId()});
    // Without deleting, the same blocks give long_1.raw and long_2.raw again, so the session grows
    // from 4 to 6 recordings.
    outcome = VirtualSplit::apply(*m_document, {loud}, {blocks[0]}, limit, false);
    EXPECT_EQ(outcome.parts, 2);
    EXPECT_EQ(session->myRecordings().size(), 6);
}

TEST_F(VirtualSplitTest, TheCallFinderSeesTwoTriggerEventsInAGeneratedRecording)
{
    // Two call sequences 1 s apart in 3 s at 500 kHz: one further event at 400 ms.
    test::SignalPlan plan;
    plan.durationMs = 3000.0;
    plan.noiseLevel = 0.001;
    const test::GeneratedCall shape{0, 4.0, 80.0, 35.0, 0.3};
    plan.calls = test::callTrain(5, 40.0, 100.0, shape);
    // The second train is appended to the first. Together the two countParts checks below show
    // that the gap between the trains lies between 400 ms and 2000 ms.
    for (const test::GeneratedCall &call : test::callTrain(5, 1800.0, 100.0, shape))
        plan.calls.push_back(call);
    const QString path = m_home.file(QStringLiteral("two.raw"));
    ASSERT_TRUE(test::writeRaw(path, test::toRawSamples(test::generateSignal(plan))).ok());
    const QString quiet = m_home.file(QStringLiteral("quiet.raw"));
    // The quiet file reuses the plan with the calls removed, so it holds noise only and must yield
    // no blocks.
    plan.calls.clear();
    ASSERT_TRUE(test::writeRaw(quiet, test::toRawSamples(test::generateSignal(plan))).ok());

    EVFindCalls finder(CallFinderSettings::startupDefaults());
    // levelForItem(0) is known to hold a value (0.041), so the dereference here is fine.
    finder.setZfthreshold(*VirtualSplit::levelForItem(0));
    const auto blocks = VirtualSplit::findBlocks({path, quiet}, VirtualSplit::callFinder(finder));
    ASSERT_EQ(blocks.size(), 2);
    ASSERT_FALSE(blocks[0].blocks.empty());
    EXPECT_EQ(countParts(blocks[0].blocks, gapLimit(400, false)), 1);
    EXPECT_EQ(countParts(blocks[0].blocks, gapLimit(2000, false)), 0);
    EXPECT_TRUE(blocks[1].blocks.empty());
}

TEST_F(VirtualSplitTest, CancelAnswersNothing)
{
    // The cancel flag is already set before the search starts, so findBlocks returns an empty list
    // rather than one entry per path.
    std::atomic_bool cancel{true};
    const auto blocks = VirtualSplit::findBlocks(
        {QStringLiteral("/a"), QStringLiteral("/b")},
        [](const QString &) { return Result<std::vector<qint64>>(std::vector<qint64>{1}); }, 2,
        &cancel);
    EXPECT_TRUE(blocks.isEmpty());
}

} // namespace
} // namespace tessivar::test

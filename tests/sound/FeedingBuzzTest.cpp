// Feeding buzzes: the gap rule on window positions, the dB threshold, and the scan on a
// worker that marks recordings of the document's context.
#include "IdentificationFixture.h"
#include "sound/FeedingBuzz.h"
#include "sound/FeedingBuzzDetector.h"
#include "support/SignalGenerator.h"

#include <QSignalSpy>

#include <vector>

using namespace tessivar;
using namespace tessivar::test;

namespace {

TEST(FeedingBuzzRule, PositionSets)
{
    // Each case gives window positions in ascending order and the gap count that countBuzzGaps
    // must return for them; three positions 3000 apart starting at 3000 already give a count of
    // three.
    const struct {
        const char *name;
        std::vector<qint64> positions;
        int count;
    } cases[] = {
        {"five windows 3000 apart", {0, 3000, 6000, 9000, 12000}, 4},
        {"three gaps only", {3000, 6000, 9000}, 3},
        {"short run reset by a long gap", {3000, 6000, 36000}, 0},
        {"a count of four is never reset", {3000, 6000, 9000, 12000, 60000}, 4},
        // 9000 after 3000 grows by more than 999: not counted, but the new reference.
        {"grown gap becomes the reference", {3000, 12000, 21000, 30000, 39000}, 4},
        {"windows inside one call are ignored",
         {3000, 3250, 3500, 6000, 6250, 9000, 9250, 12000, 12250}, 4},
        {"gaps of 2500 are too short", {2500, 5000, 7500, 10000, 12500}, 0},
        {"gaps of 20000 are too long", {20000, 40000, 60000, 80000, 100000}, 0},
        {"no positions", {}, 0},
    };
    // Every case checks both functions, so hasFeedingBuzz must agree with a count of at least four
    // on each position set here, the empty one included.
    for (const auto &c : cases) {
        EXPECT_EQ(FeedingBuzz::countBuzzGaps(c.positions), c.count) << c.name;
        EXPECT_EQ(FeedingBuzz::hasFeedingBuzz(c.positions), c.count >= 4) << c.name;
    }
}

TEST(FeedingBuzzRule, DecibelThreshold)
{
    // The expected values follow 10^(dB/20): -20 dB gives 0.1, and -30 dB gives 10^-1.5, about
    // 0.0316, hence the looser tolerance on that one.
    EXPECT_NEAR(FeedingBuzz::thresholdForDecibels(-30), 0.0316f, 0.00005f);
    EXPECT_FLOAT_EQ(FeedingBuzz::thresholdForDecibels(0), 1.0f);
    EXPECT_NEAR(FeedingBuzz::thresholdForDecibels(-20), 0.1f, 1e-7f);
}

// Runs the detector on the recordings and folder that IdentificationFixture provides; each test
// writes its own files into folder(), and a recording whose file is never written stays
// unreadable.
class FeedingBuzzScanTest : public IdentificationFixture {
protected:
    // Calls of 1.5 ms every `spacingMs`, from 100 ms on.
    void writeCalls(int i, double spacingMs, int calls)
    {
        // Each call lasts 1.5 ms, sweeps from 60 to 40 kHz at amplitude 0.5 over faint noise, and
        // sits in a 400 ms recording; 8 calls 6 ms apart start at 100, 106, ..., 142 ms, all
        // inside the file.
        SignalPlan plan;
        plan.durationMs = 400;
        plan.noiseLevel = 0.001;
        for (int k = 0; k < calls; ++k)
            plan.calls.push_back({100.0 + k * spacingMs, 1.5, 60.0, 40.0, 0.5});
        // The name carries the index, so writeCalls(i, ...) fills the file that the scan reads for
        // m_recordings.at(i), as the rec2.raw problem in the first scan test shows.
        const QString path = QDir(folder()).filePath(QStringLiteral("rec%1.raw").arg(i));
        ASSERT_TRUE(writeRaw(path, toRawSamples(generateSignal(plan))).ok());
    }

    QList<ObjectId> run(const FeedingBuzzSettings &settings, QStringList *problems)
    {
        // The detector runs on a worker; the spy collects its finished signal, whose first
        // argument is the list of marked ids and whose second is the list of problem texts.
        FeedingBuzzDetector detector;
        QSignalSpy finished(&detector, &FeedingBuzzDetector::finished);
        EXPECT_TRUE(detector.feedingBuzzWorker(m_document->managedObjectContext(),
                                               m_recordings, settings));
        EXPECT_TRUE(detector.isRunning());
        EXPECT_TRUE(waitUntil([&] { return finished.size() == 1; }));
        // If the wait timed out there is no signal to read, so an empty list is returned and
        // problems is left as it was.
        if (finished.isEmpty())
            return {};
        *problems = finished.first().at(1).toStringList();
        return finished.first().first().value<QList<ObjectId>>();
    }
};

TEST_F(FeedingBuzzScanTest, MarksBuzzesLeavesOthersAndReportsMissingFiles)
{
    // rec2 is never written, so the scan has exactly one file it cannot read; rec1 is given type 1
    // beforehand to show that a recording without a buzz keeps the type it has.
    writeCalls(0, 6.0, 8);    // a buzz: a call every 6 ms
    writeCalls(1, 100.0, 3);  // ordinary search calls
    m_recordings.at(1)->setRecordingType(1);
    QStringList problems;
    const QList<ObjectId> marked = run({FeedingBuzz::thresholdForDecibels(-30)}, &problems);
    EXPECT_EQ(marked, QList<ObjectId>{m_ids.at(0)});
    EXPECT_EQ(m_recordings.at(0)->recordingType(), 3);
    EXPECT_EQ(m_recordings.at(1)->recordingType(), 1);
    EXPECT_EQ(m_recordings.at(2)->recordingType(), 0);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains(QStringLiteral("rec2.raw")));
}

TEST_F(FeedingBuzzScanTest, SocialCallsAreSkippedWhenAsked)
{
    writeCalls(0, 6.0, 8);
    m_recordings.at(0)->setRecordingType(2);
    FeedingBuzzSettings settings{FeedingBuzz::thresholdForDecibels(-30)};
    settings.ignoreSocialCalls = true;
    QStringList problems;
    // With ignoreSocialCalls set, a recording of type 2 is not marked although its file holds a
    // buzz; the second run over the same files marks it and changes its type to 3.
    EXPECT_TRUE(run(settings, &problems).isEmpty());
    EXPECT_EQ(m_recordings.at(0)->recordingType(), 2);
    settings.ignoreSocialCalls = false;
    EXPECT_EQ(run(settings, &problems), QList<ObjectId>{m_ids.at(0)});
    EXPECT_EQ(m_recordings.at(0)->recordingType(), 3);
}

} // namespace

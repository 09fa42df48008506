/*
 * Tests call analysis at three levels. The static helpers of CallAnalysisSettings and
 * CallAnalysisController turn a threshold into a level and a concurrency setting into batch sizes
 * and batch ranges. RecordingCallAnalysis analyses one recording straight from the store. Whole
 * runs go through the controller: otherFindCalls checks folders and files, then queues batches on
 * the document's analyze queue or, in blocking mode, runs them off the queue; each run ends with
 * one runFinished report. Several tests first park an operation on the analyze queue behind a
 * semaphore, so they can cancel or delete files before any batch starts.
 */
#include "CallAnalysisFixture.h"

#include "base/SafeFile.h"
#include "base/WorkQueue.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/ProgressRowModel.h"
#include "sound/CallListFile.h"
#include "sound/RecordingCallAnalysis.h"

#include <QFile>
#include <QSemaphore>

using namespace tessivar;
using namespace tessivar::test;

namespace {

qint64 callCountOf(Recording *recording)
{
    // A missing count becomes -1, so "never analysed" differs from "analysed, no calls".
    return recording->callCount().value_or(-1);
}

int tableRows(const QString &path)
{
    const auto bytes = readFile(path);
    // Counts newline bytes, so a file of n lines that each end in a newline gives n; an unreadable
    // file gives -1.
    return bytes ? int(bytes->count('\n')) : -1;
}

} // namespace

TEST(CallAnalysisSettings, ThresholdsAndBatchSizes)
{
    struct Threshold {
        qint64 db;
        float level;
    };
    // Expected levels for -30, -18 and -60 dB are 2 to the power dB/6 (-30 gives 2^-5 = 0.03125).
    // +30 is expected to give the same as -30, and -27 and -35 both expect 0.0425.
    for (const Threshold &t : {Threshold{-27, 0.0425f}, {-35, 0.0425f}, {30, 0.03125f},
                               {-30, 0.03125f}, {-18, 0.125f}, {-60, 0.00097656f}}) {
        EXPECT_FLOAT_EQ(CallAnalysisSettings::zfthresholdForSessionThreshold(t.db), t.level)
            << t.db;
    }
    struct Sizes {
        int setting, finding, reset, clean;
    };
    // Settings 0, 1 and 2 have their own finding, reset and clean sizes, and 3 gives a finding
    // size of 1. The cases expect 7 and -1 to fall back to the sizes of setting 0.
    for (const Sizes &s : {Sizes{0, 3, 5, 10}, {1, 5, 10, 25}, {2, 10, 20, 40}, {3, 1, 5, 10},
                           {7, 3, 5, 10}, {-1, 3, 5, 10}}) {
        EXPECT_EQ(CallAnalysisSettings::findingBatchSize(s.setting), s.finding) << s.setting;
        EXPECT_EQ(CallAnalysisSettings::resetBatchSize(s.setting), s.reset) << s.setting;
        EXPECT_EQ(CallAnalysisSettings::cleanBatchSize(s.setting), s.clean) << s.setting;
    }
}

TEST(CallAnalysisSettings, BatchesSplitTheRunAndOnlyTheLastHasNoFollower)
{
    using B = BatchRange;
    // Each range is start, length and whether another batch follows: 7 items in threes give 0–3,
    // 3–3 and 6–1, and only the last has false. Zero items give no batches.
    EXPECT_EQ(CallAnalysisController::batches(7, 3),
              (QList<B>{{0, 3, true}, {3, 3, true}, {6, 1, false}}));
    EXPECT_EQ(CallAnalysisController::batches(6, 3), (QList<B>{{0, 3, true}, {3, 3, false}}));
    EXPECT_EQ(CallAnalysisController::batches(12, 5),
              (QList<B>{{0, 5, true}, {5, 5, true}, {10, 2, false}}));
    EXPECT_EQ(CallAnalysisController::batches(12, 10), (QList<B>{{0, 10, true}, {10, 2, false}}));
    EXPECT_TRUE(CallAnalysisController::batches(0, 3).isEmpty());
}

using RecordingAnalysisTest = CallAnalysisFixture;

TEST_F(RecordingAnalysisTest, CallsGiveCountDateAndBothFilesNoCallsGiveNone)
{
    Session *session = addSession(QStringLiteral("night"));
    Recording *four = addRecording(session, QStringLiteral("a.raw"), 4);
    Recording *none = addRecording(session, QStringLiteral("b.raw"), 0);
    ASSERT_TRUE(document->save().ok());
    // An earlier list of the silent recording stays as it is.
    ASSERT_TRUE(writeFileAtomically(companion(session, QStringLiteral("b.evCalls")), "old").ok());

    const QDateTime now(QDate(2024, 5, 1), QTime(22, 0));
    // The analysis time is passed in, so analyzedOn can be compared exactly.
    const auto a = RecordingCallAnalysis::analyze(document->store(), four->objectId(), settings,
                                                  now);
    // On failure the outcome's problems are printed, joined by ';'.
    ASSERT_EQ(a.outcome, RecordingAnalysis::Outcome::Analysed) << a.problems.join(';').toStdString();
    EXPECT_EQ(a.callCount, 4);
    const auto b = RecordingCallAnalysis::analyze(document->store(), none->objectId(), settings,
                                                  now);
    ASSERT_EQ(b.outcome, RecordingAnalysis::Outcome::Analysed);
    EXPECT_EQ(b.callCount, 0);
    QCoreApplication::processEvents();  // the document merges the workers' saves

    // Both recordings get a count and the date, including the silent one with 0.
    EXPECT_EQ(callCountOf(four), 4);
    EXPECT_EQ(four->analyzedOn(), now);
    EXPECT_EQ(callCountOf(none), 0);
    EXPECT_EQ(none->analyzedOn(), now);
    const auto list = CallListFile::read(companion(session, QStringLiteral("a.evCalls")));
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->size(), 4);
    // Calls in the list are numbered from 1, so the fourth carries 4.
    EXPECT_EQ(list->at(3).toMap().value(QStringLiteral("Call")).toInt(), 4);
    EXPECT_FALSE(list->at(0).toMap().contains(QStringLiteral("IPI")));  // the raw finder
    EXPECT_EQ(tableRows(companion(session, QStringLiteral("a.csv"))), 4);
    // With no calls found, the earlier list is neither replaced nor removed, and no table is
    // written.
    EXPECT_EQ(*readFile(companion(session, QStringLiteral("b.evCalls"))), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(companion(session, QStringLiteral("b.csv"))));
}

// Which finder reads the file: the float finder adds "IPI" to every call.
TEST_F(RecordingAnalysisTest, FinderChoiceFollowsExtensionAndPreference)
{
    Session *session = addSession(QStringLiteral("night"));
    Recording *upper = addRecording(session, QStringLiteral("b.RAW"), 2);
    Recording *wav = addRecording(session, QStringLiteral("c.wav"), 3);
    ASSERT_TRUE(document->save().ok());
    struct Case {
        const char *name;
        Recording *recording;
        bool alwaysDecode;
        QString list;
        int calls;
        bool floatFinder;
    };
    const Case cases[] = {
        {"RAW is raw", upper, false, QStringLiteral("b.evCalls"), 2, false},
        {"raw decoded when asked", upper, true, QStringLiteral("b.evCalls"), 2, true},
        {"WAV always decoded", wav, false, QStringLiteral("c.evCalls"), 3, true},
    };
    // The same settings object changes per case, and each case overwrites the list from the case
    // before.
    for (const Case &c : cases) {
        // With alwaysCoreAudio set, even the upper-case ".RAW" file goes to the float finder;
        // ".wav" goes there either way.
        settings.alwaysCoreAudio = c.alwaysDecode;
        const auto r = RecordingCallAnalysis::analyze(document->store(), c.recording->objectId(),
                                                      settings);
        EXPECT_EQ(r.callCount, c.calls) << c.name;
        const auto list = CallListFile::read(companion(session, c.list));
        ASSERT_TRUE(list.ok()) << c.name;
        EXPECT_EQ(list->value(0).toMap().contains(QStringLiteral("IPI")), c.floatFinder) << c.name;
    }
}

TEST_F(RecordingAnalysisTest, StereoRecordingIsAnalysedOnTheActiveChannel)
{
    Session *session = addSession(QStringLiteral("night"));
    // Silence on the first channel, three calls on the second.
    const std::vector<float> calls = signal(3);
    // Interleaved frames: even indices are channel 0, left at zero, and odd indices carry the
    // calls on channel 1.
    std::vector<float> interleaved(calls.size() * 2, 0.0f);
    for (std::size_t i = 0; i < calls.size(); ++i)
        interleaved[2 * i + 1] = calls[i];
    ASSERT_TRUE(writeWav(companion(session, QStringLiteral("s.wav")), interleaved, 500000, 2).ok());
    Recording *stereo = addRecordingRecord(session, QStringLiteral("s.wav"));
    ASSERT_TRUE(document->save().ok());

    // Channel 1 must find the 3 calls and channel 0 none, so activeStereoChannel counts from 0 in
    // frame order.
    for (const auto &[channel, expected] : {std::pair{1, 3}, std::pair{0, 0}}) {
        settings.activeStereoChannel = channel;
        const auto r = RecordingCallAnalysis::analyze(document->store(), stereo->objectId(),
                                                      settings);
        EXPECT_EQ(r.outcome, RecordingAnalysis::Outcome::Analysed);
        EXPECT_EQ(r.callCount, expected) << "channel " << channel;
    }
}

using CallFindingRunTest = CallAnalysisFixture;

TEST_F(CallFindingRunTest, SevenRecordingsInBatchesOfThreeThreeOne)
{
    Session *session = addSession(QStringLiteral("night"));
    QList<Recording *> recordings;
    // Two recordings hold no calls, so five of the seven should end with calls.
    const int counts[] = {2, 0, 3, 1, 4, 0, 2};
    for (int i = 0; i < 7; ++i)
        recordings << addRecording(session, QStringLiteral("r%1.raw").arg(i), counts[i]);
    select({session}, recordings);

    QSignalSpy runs(controller, &CallAnalysisController::runFinished);
    int batchStarts = 0;
    // The largest operation count seen while queuing should be 3, one operation per batch of 3, 3
    // and 1. The connection is made before otherFindCalls so that no change is missed.
    QObject::connect(document->workQueues()->analyzeQueue(), &WorkQueue::operationCountChanged, controller,
            [&](int count) { batchStarts = std::max(batchStarts, count); });
    EXPECT_EQ(controller->otherFindCalls().size(), 7);
    EXPECT_EQ(batchStarts, 3);  // three operations queued at once
    // The call count covers every queued recording, here 7, before any batch has run.
    EXPECT_EQ(document->workQueues()->analyzeCallCount(), 7u);  // before the first batch ran
    const CallFindingReport report = waitForRun(runs);

    EXPECT_EQ(report.analysed, 7);
    EXPECT_EQ(report.withCalls, 5);
    EXPECT_FALSE(report.cancelled);
    EXPECT_TRUE(ui.alerts().isEmpty()) << ui.alertTitles().join(';').toStdString();
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(callCountOf(recordings[i]), counts[i]);
        EXPECT_TRUE(recordings[i]->analyzedOn().isValid());
        // The list and the table exist only for recordings with calls.
        const bool files = counts[i] > 0;
        EXPECT_EQ(QFile::exists(companion(session, QStringLiteral("r%1.evCalls").arg(i))), files);
        EXPECT_EQ(QFile::exists(companion(session, QStringLiteral("r%1.csv").arg(i))), files);
    }
    EXPECT_TRUE(session->changedate().isValid());
    EXPECT_EQ(document->workQueues()->searchCallsRow()->value(), 7u);
    // waitForRun took the single report, so an empty spy shows that no second report came.
    EXPECT_EQ(runs.size(), 0);  // one report per run
}

TEST_F(CallFindingRunTest, CancelLeavesTheWaitingRecordingsUntouched)
{
    Session *session = addSession(QStringLiteral("night"));
    QList<Recording *> recordings;
    for (int i = 0; i < 7; ++i)
        recordings << addRecording(session, QStringLiteral("r%1.raw").arg(i), 1);
    select({session}, recordings);
    // Setting 3 gives a finding batch size of 1, so seven batches wait behind the held operation.
    settings.concurrencySettingFinding = 3;  // one recording per batch

    // Hold the queue so that every batch is still waiting when the user cancels.
    QSemaphore started, release;
    // The held operation occupies the queue until `release` is signalled; `started` confirms it is
    // running before anything is queued.
    document->workQueues()->analyzeQueue()->addOperation([&](const CancellationToken &) {
        started.release();
        release.acquire();
    });
    started.acquire();
    QSignalSpy runs(controller, &CallAnalysisController::runFinished);
    controller->otherFindCalls();
    // The cancel comes while every batch is still waiting, so none of them may write anything.
    controller->cancelCallAnalysis();
    release.release();
    const CallFindingReport report = waitForRun(runs);

    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.analysed, 0);
    for (Recording *recording : recordings) {
        EXPECT_FALSE(recording->callCount().has_value());
        EXPECT_FALSE(recording->analyzedOn().isValid());
    }
    EXPECT_FALSE(QFile::exists(companion(session, QStringLiteral("r0.evCalls"))));
    // Waits for the queue to empty, so no operation outlives the fixture.
    ASSERT_TRUE(document->workQueues()->analyzeQueue()->waitForDone(10000));
}

// Five recordings fail in different ways. cut.wav is cut to 30 bytes, noise.wav holds text,
// gone.raw exists at check time but is removed before its batch, and never.raw has no file at all.
TEST_F(CallFindingRunTest, BadRecordingsAreCountedAndReportedOnceTheOthersAnalysed)
{
    Session *session = addSession(QStringLiteral("night"));
    Recording *good = addRecording(session, QStringLiteral("good.raw"), 2);
    Recording *truncated = addRecording(session, QStringLiteral("cut.wav"), 2);
    const QString cutPath = companion(session, QStringLiteral("cut.wav"));
    ASSERT_TRUE(writeFileAtomically(cutPath, readFile(cutPath)->left(30)).ok());
    Recording *garbage = addRecordingRecord(session, QStringLiteral("noise.wav"));
    ASSERT_TRUE(writeFileAtomically(companion(session, QStringLiteral("noise.wav")),
                                    QByteArray("not a sound file at all")).ok());
    Recording *vanishing = addRecording(session, QStringLiteral("gone.raw"), 1);
    Recording *missing = addRecordingRecord(session, QStringLiteral("never.raw"));
    select({session}, {good, truncated, garbage, vanishing, missing});

    // "gone.raw" disappears after the check, before its batch runs.
    QSemaphore started, release;
    document->workQueues()->analyzeQueue()->addOperation([&](const CancellationToken &) {
        started.release();
        release.acquire();
    });
    started.acquire();
    QSignalSpy runs(controller, &CallAnalysisController::runFinished);
    // Only never.raw fails the check before queuing, so 4 recordings are queued and one alert
    // names 1 recording.
    EXPECT_EQ(controller->otherFindCalls().size(), 4);
    ASSERT_EQ(ui.alertTitles(), QStringList{QStringLiteral("Missing recording files")});
    EXPECT_TRUE(ui.alertTexts().first().startsWith(QStringLiteral("For 1 recordings")));
    // The file is removed while the queue is still held, after it passed the check.
    ASSERT_TRUE(QFile::remove(companion(session, QStringLiteral("gone.raw"))));
    release.release();
    const CallFindingReport report = waitForRun(runs);

    // Of the four queued, only good.raw is analysed; the other three count as not analysed, and
    // never.raw is left out of the report.
    EXPECT_EQ(report.analysed, 1);
    EXPECT_EQ(report.notAnalysed, 3);
    EXPECT_EQ(callCountOf(good), 2);
    for (Recording *bad : {truncated, garbage, vanishing, missing}) {
        EXPECT_FALSE(bad->callCount().has_value()) << bad->filename().toStdString();
        EXPECT_FALSE(bad->analyzedOn().isValid());
    }
    EXPECT_FALSE(QFile::exists(companion(session, QStringLiteral("cut.evCalls"))));
    EXPECT_FALSE(QFile::exists(companion(session, QStringLiteral("noise.csv"))));
    // One alert for the whole run, naming the files.
    ASSERT_EQ(ui.alerts().size(), 2);
    const QString text = ui.alertTexts().last();
    EXPECT_TRUE(text.contains(QStringLiteral("cut.wav")));
    EXPECT_TRUE(text.contains(QStringLiteral("noise.wav")));
    EXPECT_TRUE(text.contains(QStringLiteral("gone.raw")));
    // Nothing half-written: a fresh look at the store agrees with the document.
    ObjectContext fresh(document->store());
    auto stored = fresh.existingObject(truncated->objectId());
    ASSERT_TRUE(stored.ok());
    EXPECT_FALSE(dynamic_cast<Recording *>(*stored)->callCount().has_value());
}

TEST_F(CallFindingRunTest, WriteProtectedFolderStopsBeforeAnyWork)
{
    Session *writable = addSession(QStringLiteral("ok"));
    Session *locked = addSession(QStringLiteral("locked"));
    Session *invalid = addSession(QStringLiteral("moved"));
    Recording *a = addRecording(writable, QStringLiteral("a.raw"), 1);
    Recording *b = addRecording(locked, QStringLiteral("b.raw"), 1);
    // Removing the folder makes this session invalid, and making the folder read-only makes the
    // other one write protected.
    ASSERT_TRUE(QDir(invalid->filelocation()).removeRecursively());  // marked invalid now
    ASSERT_TRUE(QFile::setPermissions(locked->filelocation(),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The invalid session is selected before the locked one.
    select({writable, invalid, locked}, {a, b});

    const QDateTime changedBefore = writable->changedate();
    // A write-protected folder stops the run before anything is queued or changed, with one alert
    // and no change date on the writable session.
    EXPECT_TRUE(controller->otherFindCalls().isEmpty());
    EXPECT_EQ(ui.alertTitles(), QStringList{QStringLiteral("Write protected filepath")});
    EXPECT_EQ(document->workQueues()->analyzeQueue()->operationCount(), 0);
    EXPECT_EQ(document->workQueues()->analyzeCallCount(), 0u);
    EXPECT_EQ(writable->changedate(), changedBefore);
    EXPECT_FALSE(a->callCount().has_value());

    // Without the locked folder the invalid session is not tested and the run goes on.
    ui.clear();
    select({writable, invalid}, {a});
    QSignalSpy runs(controller, &CallAnalysisController::runFinished);
    EXPECT_EQ(controller->otherFindCalls().size(), 1);
    EXPECT_EQ(waitForRun(runs).analysed, 1);
    // The owner gets write permission back on the locked folder.
    QFile::setPermissions(locked->filelocation(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner);
}

using CleaningTest = CallAnalysisFixture;

TEST_F(CleaningTest, ResetThenFindRunsOnceAndResetAloneIsOneUndoableStep)
{
    Session *session = addSession(QStringLiteral("night"));
    QList<Recording *> recordings;
    for (int i = 0; i < 3; ++i)
        recordings << addRecording(session, QStringLiteral("r%1.raw").arg(i), i + 1);
    for (Recording *r : recordings) {
        // Values that the reset must remove before the finder runs again.
        r->setCallCount(99);
        r->setRecordingType(5);
    }
    select({session}, recordings);
    settings.cleanCallsBeforeCallFinder = true;

    QSignalSpy runs(controller, &CallAnalysisController::runFinished);
    controller->otherFindCalls();
    const CallFindingReport report = waitForRun(runs);
    EXPECT_EQ(report.queued, 3);
    // No second report within 300 ms: reset and find together make one run.
    EXPECT_FALSE(runs.wait(300));  // exactly one run
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(callCountOf(recordings[i]), i + 1);
        // The finder leaves recordingType at 0 after the reset removed the earlier 5.
        EXPECT_EQ(recordings[i]->recordingType().value_or(-1), 0);
    }

    // Reset alone: everything derived goes, as one "Cleaning Calls" step.
    QSignalSpy batches(controller, &CallAnalysisController::cleaningBatchDone);
    // resetRecordings removes the count and the date as well, and a single undo brings them back.
    controller->resetRecordings();
    ASSERT_TRUE(batches.wait(10000));
    EXPECT_FALSE(recordings[0]->callCount().has_value());
    EXPECT_FALSE(recordings[2]->analyzedOn().isValid());
    EXPECT_EQ(document->undoManager()->undoText(), QStringLiteral("Cleaning Calls"));
    document->undoManager()->undo();
    EXPECT_EQ(callCountOf(recordings[2]), 3);
}

TEST_F(CleaningTest, CleanKeepsTheAnalysis)
{
    Session *session = addSession(QStringLiteral("night"));
    Recording *r = addRecordingRecord(session, QStringLiteral("a.raw"));
    r->setCallCount(7);
    r->setAnalyzedOn(m_now);
    r->setRecordingType(2);
    r->setSpeciesCache(QStringLiteral("Ppip 90%"));
    select({session}, {r});

    QSignalSpy batches(controller, &CallAnalysisController::cleaningBatchDone);
    // cleanResults clears only the species cache and keeps count, date and recording type.
    controller->cleanResults();
    ASSERT_TRUE(batches.wait(10000));
    EXPECT_EQ(callCountOf(r), 7);
    EXPECT_EQ(r->analyzedOn(), m_now);
    EXPECT_EQ(r->recordingType().value_or(-1), 2);
    EXPECT_TRUE(r->speciesCache().isEmpty());
}

TEST_F(CallFindingRunTest, BlockingPreferenceRunsOneByOneOffTheQueue)
{
    Session *session = addSession(QStringLiteral("night"));
    QList<Recording *> recordings;
    for (int i = 0; i < 4; ++i)
        recordings << addRecording(session, QStringLiteral("r%1.raw").arg(i), i);
    // The stored 42 has to give way to the 1 call actually in r1, because cleaning runs first.
    recordings[1]->setCallCount(42);
    select({session}, recordings);
    settings.callFinderBlocking = true;
    settings.cleanCallsBeforeCallFinder = true;
    const QDateTime changedBefore = session->changedate();

    QSignalSpy runs(controller, &CallAnalysisController::runFinished);
    QSignalSpy progress(controller, &CallAnalysisController::linearProgress);
    int largestQueue = 0;
    QObject::connect(document->workQueues()->analyzeQueue(), &WorkQueue::operationCountChanged,
                     controller, [&](int count) { largestQueue = std::max(largestQueue, count); });
    // In blocking mode the recordings are analysed one by one without using the analyze queue, so
    // its largest count stays 0.
    EXPECT_EQ(controller->otherFindCalls().size(), 4);
    EXPECT_TRUE(controller->isLinearRunActive());
    EXPECT_TRUE(controller->otherFindCalls().isEmpty());  // one blocking run at a time
    // The document counts the blocking run as a running task until it ends.
    EXPECT_TRUE(document->workQueues()->hasRunningTasks());  // closing is refused meanwhile
    const CallFindingReport report = waitForRun(runs);

    EXPECT_EQ(report.analysed, 4);
    EXPECT_EQ(report.withCalls, 3);
    // One linearProgress signal per recording, the last carrying 4.
    EXPECT_EQ(progress.size(), 4);
    EXPECT_EQ(progress.last().at(0).toInt(), 4);
    EXPECT_EQ(largestQueue, 0);
    EXPECT_EQ(document->workQueues()->analyzeCallCount(), 0u);
    EXPECT_FALSE(controller->isLinearRunActive());
    EXPECT_FALSE(document->workQueues()->hasRunningTasks());
    // Unlike the queued run, the blocking run leaves the session's change date as it was.
    EXPECT_EQ(session->changedate(), changedBefore);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(callCountOf(recordings[i]), i);
}

// Inputs come from the recording's session; details without a rate analyse at 500 kHz.
TEST_F(RecordingAnalysisTest, InputsComeFromTheSession)
{
    // Details without threshold or rate: readInput gives 500000 Hz and no threshold.
    Session *plain = addSession(QStringLiteral("plain"), std::nullopt, std::nullopt);
    Session *set = addSession(QStringLiteral("set"), -36, 384000);
    Recording *a = addRecordingRecord(plain, QStringLiteral("a.wav"));
    Recording *b = addRecordingRecord(set, QStringLiteral("b.raw"));
    // A recording with no session: readInput still reports it as existing, but analyzeFile returns
    // MissingFile.
    Recording *orphan = addRecordingRecord(nullptr, QStringLiteral("c.raw"));
    ASSERT_TRUE(document->save().ok());

    const auto inA = RecordingCallAnalysis::readInput(context(), a->objectId());
    EXPECT_EQ(inA.samplerate, 500000);
    EXPECT_FALSE(inA.threshold.has_value());
    EXPECT_EQ(inA.soundPath, companion(plain, QStringLiteral("a.wav")));
    const auto inB = RecordingCallAnalysis::readInput(context(), b->objectId());
    EXPECT_EQ(inB.samplerate, 384000);
    EXPECT_EQ(inB.threshold.value_or(0), -36);
    const auto inOrphan = RecordingCallAnalysis::readInput(context(), orphan->objectId());
    EXPECT_TRUE(inOrphan.exists);
    EXPECT_EQ(RecordingCallAnalysis::analyzeFile(inOrphan, settings).outcome,
              RecordingAnalysis::Outcome::MissingFile);
}

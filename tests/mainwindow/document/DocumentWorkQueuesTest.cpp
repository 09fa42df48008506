/*
 * Tests DocumentWorkQueues, which provides analysis, cleaning, import and other-tasks work queues,
 * plus a progress row for each of the first three. The fixture replaces the delayed call with a
 * recorder, so a row whose queue has drained stays working until the test fires the recorded
 * calls. It also holds chosen operations at a semaphore gate that gives way on cancellation. The
 * tests follow counts and drain notices through a batch, and check that each queue drives only its
 * own row. They also check that one queue runs its operations one at a time while other queues run
 * alongside, that sleep is held off while any queue works, and that closing is refused while work
 * runs or cancels that work.
 */
#include "services/ScriptedUserInterface.h"
#include "support/WaitUntil.h"
#include "base/WorkQueue.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/ProgressRowModel.h"
#include "mainwindow/document/RecordingUserNotifier.h"
#include "platform/SleepInhibitor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace tessivar;
using tessivar::test::waitUntil;
using Row = DocumentWorkQueues::Row;

namespace {

constexpr int Generous = 10000; // ms; only a bound for a hung test, never a measurement

// An operation that returns at once; it adds a queue entry that takes no time to run.
void nothing(const CancellationToken &) {}

// One parameter of DelayedRow: the row under test and the title and text of the notice expected
// when its queue drains.
struct ExpectedNotice {
    Row row;
    const char *title;
    const char *text;
};

// A document's queues whose delayed idle resets wait until the test fires them.
class DocumentWorkQueuesTest : public ::testing::Test {
protected:
    // The gate and notifier members are declared before queues, so they outlive the queues'
    // destructor and any operation still waiting in pass during it.
    DocumentWorkQueuesTest() : queues(&notifier)
    {
        // Each delayed call is recorded with its delay instead of being scheduled. The calls run
        // only when fireDelayed is called, so the test decides when a drained row resets.
        queues.setDelayedCall([this](int msecs, std::function<void()> call) {
            delays.push_back(msecs);
            pending.push_back(std::move(call));
        });
    }

    // Runs each recorded call once. The list is moved out first and then cleared, since a
    // moved-from vector's contents are unspecified; a call that records a new delayed call adds to
    // the fresh list and is not run in this pass.
    void fireDelayed()
    {
        auto calls = std::move(pending);
        pending.clear();
        for (auto &call : calls)
            call();
    }

    // Waits until every queue is empty and every count change has reached the rows.
    void settle()
    {
        // Only the three queues that have rows are checked here; the other-tasks queue is waited
        // on separately just after.
        for (Row r : {Row::CallFinding, Row::Cleaning, Row::Import})
            ASSERT_TRUE(queues.queue(r)->waitForDone(Generous));
        ASSERT_TRUE(queues.otherTasksQueue()->waitForDone(Generous));
        // Empty queues are not enough: the row updates still wait as events on this thread until
        // they are processed here.
        QCoreApplication::processEvents();
    }

    // Holds an operation until the test opens it, or until its queue cancels it, so that a
    // failing test cannot leave the queues' destructor waiting forever.
    void pass(const CancellationToken &token)
    {
        // Polls the gate every 5 ms, so a cancellation is seen within one interval. Each release
        // of the gate lets exactly one held operation through.
        while (!gate.tryAcquire(1, 5)) {
            if (token.isCancelled())
                return;
        }
    }

    // Starts with no permits, so every operation that calls pass waits until the test releases it.
    QSemaphore gate;
    RecordingUserNotifier notifier;
    DocumentWorkQueues queues;
    // Delays the queues asked for, in the order they asked.
    std::vector<int> delays;
    // Calls recorded by the delayed-call hook that have not yet been fired.
    std::vector<std::function<void()>> pending;
};

// Runs one batch scenario on the call-finding and cleaning rows, which reset after a delay; the
// import row resets at once and has its own test.
class DelayedRow : public DocumentWorkQueuesTest,
                   public ::testing::WithParamInterface<ExpectedNotice> {
};

} // namespace

TEST_P(DelayedRow, FollowsTheCountsAndGoesIdleAfterTheDelay)
{
    const ExpectedNotice expected = GetParam();
    ProgressRowModel *row = queues.row(expected.row);
    WorkQueue *queue = queues.queue(expected.row);

    EXPECT_EQ(row->state(), ProgressRowModel::State::Idle);
    EXPECT_FALSE(row->isButtonEnabled());

    // 30 recordings queued, then 50 more while they are still waiting.
    row->addToCounter(30);
    // The first operation waits at the gate, so the row stays working while 50 more recordings are
    // counted in.
    queue->addOperation([&](const CancellationToken &t) { pass(t); });
    ASSERT_TRUE(waitUntil([&] { return row->isWorking(); }));
    // maximum follows the counter: 30 now, 30 + 50 = 80 after the second addToCounter below.
    EXPECT_EQ(row->maximum(), 30u);
    EXPECT_TRUE(row->isAnimating());
    EXPECT_TRUE(row->isButtonEnabled());
    EXPECT_TRUE(row->isCaptionEnabled());

    row->addToCounter(50);
    queue->addOperation(nothing);
    ASSERT_TRUE(waitUntil([&] { return row->maximum() == 80u; }));
    // advanceProgress moves value apart from the queue: here to 30 of the 80.
    queues.advanceProgress(expected.row, 30);
    ASSERT_TRUE(waitUntil([&] { return row->value() == 30u; }));

    gate.release();
    // A single notice after settling means the two operations were reported as one batch, not one
    // notice each.
    ASSERT_TRUE(waitUntil([&] { return !notifier.delivered().isEmpty(); }));
    settle();
    ASSERT_EQ(notifier.delivered().size(), 1);
    EXPECT_EQ(notifier.delivered()[0].title, QString::fromUtf8(expected.title));
    EXPECT_EQ(notifier.delivered()[0].informativeText, QString::fromUtf8(expected.text));

    // Drained, but the row stays as it was until the delay has passed.
    ASSERT_EQ(pending.size(), 1u);
    // Exactly one delayed call, with IdleResetDelayMs; until it fires the row keeps counting 80
    // recordings.
    EXPECT_EQ(delays, std::vector<int>{DocumentWorkQueues::IdleResetDelayMs});
    EXPECT_TRUE(row->isWorking());
    EXPECT_EQ(row->counter(), 80u);

    fireDelayed();
    EXPECT_EQ(row->state(), ProgressRowModel::State::Idle);
    EXPECT_EQ(row->counter(), 0u);
    EXPECT_EQ(row->value(), 0u);
    EXPECT_FALSE(row->isAnimating());
    EXPECT_FALSE(row->isButtonEnabled());
    EXPECT_FALSE(row->isCaptionEnabled());

    // The next batch counts from 0 again.
    row->addToCounter(7);
    queue->addOperation(nothing);
    // Without a gate this operation finishes at once, so a second notice marks the drain. A
    // maximum of 7 rather than 87 shows the counter restarted from zero.
    ASSERT_TRUE(waitUntil([&] { return notifier.delivered().size() == 2; }));
    EXPECT_EQ(row->maximum(), 7u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DelayedRow,
    ::testing::Values(
        ExpectedNotice{Row::CallFinding, "Found all calls",
                       "I must have found all calls - nothing to do now"},
        ExpectedNotice{Row::Cleaning, "Call cleaning finished", "All calls are reported clean"}));

// Work queued on one queue, recordings counted and progress reported for its row show on
// that row alone: a crossed wire would move another row or count another queue's work.
TEST_F(DocumentWorkQueuesTest, EachQueueDrivesOnlyItsOwnRowAndCount)
{
    // Pairs each row id with the queue, row and count accessor that should belong to it, so a
    // crossed accessor shows up as a mismatch on the wrong lane.
    struct Lane {
        const char *name;
        Row id;
        WorkQueue *queue;
        ProgressRowModel *row;
        std::function<quint64()> count;
    };
    const Lane lanes[] = {
        {"call finding", Row::CallFinding, queues.analyzeQueue(), queues.searchCallsRow(),
         [this] { return queues.analyzeCallCount(); }},
        {"cleaning", Row::Cleaning, queues.cleaningQueue(), queues.cleanCallsRow(),
         [this] { return queues.cleanCallCount(); }},
        {"import", Row::Import, queues.importQueue(), queues.importRow(),
         [this] { return queues.importCount(); }},
    };
    for (const Lane &lane : lanes) {
        SCOPED_TRACE(lane.name);
        lane.row->addToCounter(3);
        lane.queue->addOperation([&](const CancellationToken &t) { pass(t); });
        ASSERT_TRUE(waitUntil([&] { return lane.row->isWorking(); }));
        queues.advanceProgress(lane.id, 2);
        ASSERT_TRUE(waitUntil([&] { return lane.row->value() == 2u; }));
        // The count is the 3 recordings added to this row, not its progress value of 2.
        EXPECT_EQ(lane.count(), 3u);
        for (const Lane &other : lanes) {
            if (&other == &lane)
                continue;
            EXPECT_FALSE(other.row->isWorking()) << other.name;
            EXPECT_EQ(other.row->value(), 0u) << other.name;
            EXPECT_EQ(other.count(), 0u) << other.name;
        }
        // Release, settle and fire the delayed reset, so this lane is idle with a count of zero
        // before the next lane starts and is compared against it.
        gate.release();
        settle();
        fireDelayed();
        EXPECT_EQ(lane.row->state(), ProgressRowModel::State::Idle);
        EXPECT_EQ(lane.count(), 0u);
    }
}

TEST_F(DocumentWorkQueuesTest, OperationsOfOneQueueNeverOverlapWhileAnotherQueueRuns)
{
    // Shared with the operations, which may outlive this body when an assertion fails.
    struct Seen {
        QSemaphore firstStarted;
        QSemaphore importDone;
        std::atomic<int> analyzing{0};
        std::atomic<bool> overlapped{false};
        std::atomic<bool> firstDone{false};
        std::atomic<bool> secondStarted{false};
        std::atomic<bool> secondSawFirstDone{false};
        std::atomic<bool> importSawFirstRunning{false};
    };
    // Each lambda holds a copy of this shared_ptr, so Seen stays alive for any operation still
    // running after the test body has returned.
    auto seen = std::make_shared<Seen>();

    queues.analyzeQueue()->addOperation([this, seen](const CancellationToken &token) {
        // Incrementing before the check counts this operation, so a result above 1 means another
        // analysis operation is running at the same time.
        if (++seen->analyzing > 1)
            seen->overlapped = true;
        seen->firstStarted.release();
        pass(token);  // held until the test opens the gate
        seen->firstDone = true;
        --seen->analyzing;
    });
    queues.analyzeQueue()->addOperation([seen](const CancellationToken &) {
        if (++seen->analyzing > 1)
            seen->overlapped = true;
        seen->secondSawFirstDone = seen->firstDone.load();
        seen->secondStarted = true;
        --seen->analyzing;
    });
    ASSERT_TRUE(seen->firstStarted.tryAcquire(1, Generous));

    // The import queue is not held up by the analysis that is still running.
    queues.importQueue()->addOperation([seen](const CancellationToken &) {
        // True only while the first analysis is mid-run: exactly one analysis active and not yet
        // done.
        seen->importSawFirstRunning = seen->analyzing.load() == 1 && !seen->firstDone;
        seen->importDone.release();
    });
    ASSERT_TRUE(seen->importDone.tryAcquire(1, Generous));
    EXPECT_TRUE(seen->importSawFirstRunning.load());
    EXPECT_FALSE(seen->secondStarted.load());
    // The first analysis operation is running and the second is waiting, so the queue still counts
    // 2.
    EXPECT_EQ(queues.analyzeQueue()->operationCount(), 2);

    gate.release();
    settle();
    EXPECT_TRUE(seen->secondStarted.load());
    EXPECT_TRUE(seen->secondSawFirstDone.load());
    EXPECT_FALSE(seen->overlapped.load());
}

// Stands in for the login manager: notes every hold and release.
class RecordingSleepInhibitor : public SleepInhibitor {
public:
    explicit RecordingSleepInhibitor(QStringList *events) : m_events(events) {}
    void acquire(const QString &reason) override { *m_events << "hold: " + reason; }
    void release() override { *m_events << QStringLiteral("release"); }

private:
    // Owned by the test, which must keep the list alive for as long as the inhibitor.
    QStringList *m_events;
};

TEST_F(DocumentWorkQueuesTest, SleepIsHeldOffWhileAnyQueueWorksAndAllowedOnceAllAreEmpty)
{
    QStringList events;
    // The inhibitor is installed before any work is queued, so the first event recorded below
    // belongs to this test's queues.
    queues.setSleepInhibitor(std::make_unique<RecordingSleepInhibitor>(&events));
    EXPECT_TRUE(events.isEmpty());  // an idle document lets the computer sleep
    const QString hold = QStringLiteral("hold: long computation");
    const QString release = QStringLiteral("release");

    // Each queue alone: call finding, cleaning, result import and file tasks (WAV export).
    for (WorkQueue *queue : {queues.analyzeQueue(), queues.cleaningQueue(),
                             queues.importQueue(), queues.otherTasksQueue()}) {
        SCOPED_TRACE(queue->name().toStdString());
        events.clear();
        queue->addOperation([&](const CancellationToken &t) { pass(t); });
        // Two operations on one queue must give a single hold, with the release only after both
        // have run.
        queue->addOperation(nothing);
        ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
        EXPECT_EQ(events, QStringList{hold});
        gate.release();
        settle();
        EXPECT_EQ(events, (QStringList{hold, release}));
    }

    // Two queues: held once, and released only when the second is empty too.
    events.clear();
    std::atomic<bool> exportDone = false;
    // A separate gate, so the export stays held after the analysis has been let through.
    QSemaphore exportGate;
    queues.analyzeQueue()->addOperation([&](const CancellationToken &t) { pass(t); });
    queues.otherTasksQueue()->addOperation([&](const CancellationToken &t) {
        while (!exportGate.tryAcquire(1, 5) && !t.isCancelled()) {
        }
        exportDone = true;
    });
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    gate.release();
    // Waiting for the analysis queue alone, then processing events, gives time for any release
    // tied to that drain to arrive. Only one hold afterwards means the running export still keeps
    // sleep off.
    ASSERT_TRUE(queues.analyzeQueue()->waitForDone(Generous));
    QCoreApplication::processEvents();
    EXPECT_FALSE(exportDone);
    EXPECT_EQ(events, QStringList{hold});
    exportGate.release();
    settle();
    EXPECT_EQ(events, (QStringList{hold, release}));
}

TEST(DocumentWorkQueues, ClosingDownReleasesAHeldSleepLock)
{
    QStringList events;
    QSemaphore gate;
    // A null notifier: this test looks only at sleep events.
    auto queues = std::make_unique<DocumentWorkQueues>(nullptr);
    queues->setSleepInhibitor(std::make_unique<RecordingSleepInhibitor>(&events));
    queues->importQueue()->addOperation([&gate](const CancellationToken &t) {
        while (!gate.tryAcquire(1, 5) && !t.isCancelled()) {
        }
    });
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    queues.reset();  // cancels the running import
    // The release is recorded during destruction, after the cancelled import has returned.
    EXPECT_EQ(events, (QStringList{QStringLiteral("hold: long computation"),
                                   QStringLiteral("release")}));
}

// Three import operations give one notice, and the import row goes idle without any delayed call.
TEST_F(DocumentWorkQueuesTest, ImportDrainNotifiesOnceAndResetsAtOnce)
{
    ProgressRowModel *row = queues.importRow();
    row->addToCounter(12);
    queues.importQueue()->addOperation([&](const CancellationToken &t) { pass(t); });
    queues.importQueue()->addOperation(nothing);
    queues.importQueue()->addOperation(nothing);
    ASSERT_TRUE(waitUntil([&] { return row->isWorking(); }));
    EXPECT_EQ(row->maximum(), 12u);

    gate.release();
    settle();
    ASSERT_EQ(notifier.delivered().size(), 1);
    EXPECT_EQ(notifier.delivered()[0].title, QStringLiteral("Import finished"));
    EXPECT_EQ(notifier.delivered()[0].informativeText,
              QStringLiteral("Import of results finished"));
    // No delayed call was asked for: the import row resets as soon as its queue drains.
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(row->state(), ProgressRowModel::State::Idle);
    EXPECT_EQ(queues.importCount(), 0u);
}

TEST_F(DocumentWorkQueuesTest, ResetDueAfterADrainSparesWorkQueuedMeanwhile)
{
    ProgressRowModel *row = queues.searchCallsRow();
    row->addToCounter(10);
    queues.analyzeQueue()->addOperation(nothing);
    // The batch of 10 drains at once, leaving its delayed reset pending while new work arrives.
    ASSERT_TRUE(waitUntil([&] { return notifier.delivered().size() == 1; }));
    ASSERT_EQ(pending.size(), 1u);

    // Within the delay, 5 more recordings are queued and start running.
    row->addToCounter(5);
    queues.analyzeQueue()->addOperation([&](const CancellationToken &t) { pass(t); });
    // The reset left over from the first drain fires while the new work runs. It leaves the row
    // working and the count at 10 + 5 = 15.
    fireDelayed();
    EXPECT_TRUE(row->isWorking());
    EXPECT_EQ(queues.analyzeCallCount(), 15u);
    ASSERT_TRUE(waitUntil([&] { return row->maximum() == 15u; }));
    EXPECT_TRUE(row->isButtonEnabled());

    // Its own drain still returns the row to idle.
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return notifier.delivered().size() == 2; }));
    settle();
    // This delayed reset comes from the new work's own drain, and it returns the row to idle.
    fireDelayed();
    EXPECT_EQ(row->state(), ProgressRowModel::State::Idle);
    EXPECT_EQ(queues.analyzeCallCount(), 0u);

    // The same holds for the import row, which resets without delay, and for an explicit
    // request to reset it.
    queues.importRow()->addToCounter(4);
    queues.importQueue()->addOperation([&](const CancellationToken &t) { pass(t); });
    // Asked to reset while an import is running, the import row keeps its count of 4; the count
    // drops to zero only at the drain.
    queues.resetImportIndicator();
    EXPECT_EQ(queues.importCount(), 4u);
    gate.release();
    settle();
    EXPECT_EQ(queues.importCount(), 0u);
}

TEST_F(DocumentWorkQueuesTest, CancelCallAnalysisEmptiesTheQueueAndEndsAsUsual)
{
    // On an empty queue it changes nothing.
    queues.cancelCallAnalysis();
    QCoreApplication::processEvents();
    EXPECT_TRUE(notifier.delivered().isEmpty());
    EXPECT_TRUE(pending.empty());

    QSemaphore started;
    std::atomic<int> processed{0};
    std::atomic<int> laterRuns{0};
    // 300 recordings are counted, but only the first operation does any work; the row still has to
    // end idle.
    queues.searchCallsRow()->addToCounter(300);
    queues.analyzeQueue()->addOperation([&](const CancellationToken &token) {
        // Processes item 0, signals that it has started, then spins until cancelled. So processed
        // ends at exactly 1 if the cancel reaches the running operation.
        for (int item = 0; item < 100 && !token.isCancelled(); ++item) {
            ++processed;
            if (item == 0)
                started.release();
            while (item == 0 && !token.isCancelled())
                QThread::yieldCurrentThread();
        }
    });
    // Two waiting operations that the cancel must drop without running them.
    queues.analyzeQueue()->addOperation([&](const CancellationToken &) { ++laterRuns; });
    queues.analyzeQueue()->addOperation([&](const CancellationToken &) { ++laterRuns; });
    ASSERT_TRUE(started.tryAcquire(1, Generous));

    queues.cancelCallAnalysis();
    settle();
    EXPECT_EQ(processed.load(), 1);
    EXPECT_EQ(laterRuns.load(), 0);
    // A cancelled batch still ends with the usual drain notice, sent once.
    EXPECT_EQ(notifier.titles(), QStringList{QStringLiteral("Found all calls")});
    fireDelayed();
    EXPECT_EQ(queues.searchCallsRow()->state(), ProgressRowModel::State::Idle);
}

TEST_F(DocumentWorkQueuesTest, RunningTasksRefuseClosingWithoutCancellingThem)
{
    ScriptedUserInterface ui;
    EXPECT_FALSE(queues.hasRunningTasks());
    EXPECT_TRUE(queues.mayClose(ui));
    EXPECT_TRUE(ui.alerts().isEmpty());

    struct Case {
        const char *name;
        WorkQueue *queue; // null: a file-recycling task instead
    };
    const Case cases[] = {
        {"recycling task", nullptr},
        {"otherTasksQueue", queues.otherTasksQueue()},
        {"analyzeQueue", queues.analyzeQueue()},
        {"cleaningQueue", queues.cleaningQueue()},
        {"importQueue", queues.importQueue()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        // Shared with the operation, so the flag outlives the body if an assertion returns early
        // while the operation is still held.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        if (c.queue) {
            c.queue->addOperation([this, finished](const CancellationToken &token) {
                pass(token);
                *finished = !token.isCancelled();
            });
        } else {
            // A recycling task is counted with incrementBgOPs instead of being run on a queue;
            // decrementBgOPs below ends it.
            queues.incrementBgOPs();
        }
        EXPECT_TRUE(queues.hasRunningTasks());
        EXPECT_FALSE(queues.mayClose(ui));
        ASSERT_EQ(ui.alerts().size(), 1);
        EXPECT_EQ(ui.alerts()[0].title, QStringLiteral("Tasks running"));
        EXPECT_EQ(ui.alerts()[0].text,
                  QStringLiteral("There are some tasks still running in the background. "
                                 "Tessivar will resume."));
        EXPECT_EQ(ui.alerts()[0].buttons, QStringList{QStringLiteral("Ok")});

        if (c.queue) {
            gate.release();
            settle();
            EXPECT_TRUE(finished->load());
        } else {
            queues.decrementBgOPs();
        }
        // Fires any pending row reset, so each case starts with idle rows and an empty pending
        // list.
        fireDelayed();
        EXPECT_FALSE(queues.hasRunningTasks());
    }
}

// Uses the queues' own delayed call instead of the recorder, so the reset is awaited in real time.
TEST(DocumentWorkQueues, RowGoesIdleByItselfAfterTheDelay)
{
    RecordingUserNotifier notifier;
    DocumentWorkQueues queues(&notifier);
    queues.cleanCallsRow()->addToCounter(2);
    queues.cleaningQueue()->addOperation(nothing);
    ASSERT_TRUE(waitUntil([&] { return notifier.delivered().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !queues.cleanCallsRow()->isWorking(); }));
    EXPECT_EQ(queues.cleanCallCount(), 0u);
}

TEST(DocumentWorkQueues, ClosingDownCancelsAndWaitsForRunningWork)
{
    // Created on the heap so the test chooses the moment of destruction with reset().
    auto queues = std::make_unique<DocumentWorkQueues>(nullptr);
    QSemaphore started;
    std::atomic<bool> sawCancel{false};
    queues->otherTasksQueue()->addOperation([&](const CancellationToken &token) {
        started.release();
        while (!token.isCancelled())
            QThread::yieldCurrentThread();
        sawCancel = true;
    });
    queues->analyzeQueue()->addOperation(nothing);
    ASSERT_TRUE(started.tryAcquire(1, Generous));
    // Destruction must cancel the spinning operation and wait for it to return, because sawCancel
    // is read on the next line.
    queues.reset();
    EXPECT_TRUE(sawCancel.load());
    QCoreApplication::processEvents(); // count changes announced meanwhile find no receiver
}

#include "base/CancellationToken.h"
#include "base/WorkQueue.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace tessivar;

namespace {

constexpr int Generous = 10000; // ms; only a bound for a hung test, never a measurement

// Keeps every announced count, from whichever thread announced it.
struct CountLog {
    QMutex mutex;
    std::vector<int> counts;

    void attach(WorkQueue &queue)
    {
        QObject::connect(&queue, &WorkQueue::operationCountChanged, &queue,
                         [this](int c) {
                             QMutexLocker lock(&mutex);
                             counts.push_back(c);
                         },
                         Qt::DirectConnection);
    }
    std::vector<int> snapshot()
    {
        QMutexLocker lock(&mutex);
        return counts;
    }
};

} // namespace

TEST(CancellationToken, CopiesShareTheSourcesFlag)
{
    EXPECT_FALSE(CancellationToken().isCancelled());
    CancellationSource source;
    const CancellationToken token = source.token();
    const CancellationToken copy = token;
    EXPECT_FALSE(copy.isCancelled());
    source.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_FALSE(CancellationSource().token().isCancelled());
}

TEST(WorkQueue, RunsOperationsOneAtATimeInOrderOffTheCallersThread)
{
    WorkQueue queue(QStringLiteral("serial"));
    EXPECT_EQ(queue.name(), QStringLiteral("serial"));
    QMutex mutex;
    std::vector<int> order;
    std::atomic<int> active{0};
    std::atomic<int> mostActive{0};
    std::atomic<bool> ranOnCaller{false};
    QThread *caller = QThread::currentThread();

    for (int i = 0; i < 40; ++i) {
        queue.addOperation([&, i](const CancellationToken &) {
            const int now = ++active;
            int seen = mostActive.load();
            while (now > seen && !mostActive.compare_exchange_weak(seen, now)) {
            }
            if (QThread::currentThread() == caller)
                ranOnCaller = true;
            QThread::yieldCurrentThread();
            {
                QMutexLocker lock(&mutex);
                order.push_back(i);
            }
            --active;
        });
    }
    ASSERT_TRUE(queue.waitForDone(Generous));

    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i)
        expected[i] = i;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(mostActive.load(), 1);
    EXPECT_FALSE(ranOnCaller.load());
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(WorkQueue, CountsWaitingAndRunningOperationsAndAnnouncesEachChange)
{
    WorkQueue queue;
    CountLog log;
    log.attach(queue);
    QSemaphore gate;

    queue.addOperation([&](const CancellationToken &) { gate.acquire(); });
    queue.addOperation([](const CancellationToken &) {});
    queue.addOperation([](const CancellationToken &) {});
    EXPECT_EQ(queue.operationCount(), 3);
    EXPECT_FALSE(queue.isEmpty());
    EXPECT_FALSE(queue.waitForDone(0)); // the first one is held at the gate

    gate.release();
    ASSERT_TRUE(queue.waitForDone(Generous));
    EXPECT_EQ(queue.operationCount(), 0);
    EXPECT_EQ(log.snapshot(), (std::vector<int>{1, 2, 3, 2, 1, 0}));

    // A drained queue takes new work.
    queue.addOperation([](const CancellationToken &) {});
    ASSERT_TRUE(queue.waitForDone(Generous));
    EXPECT_EQ(log.snapshot(), (std::vector<int>{1, 2, 3, 2, 1, 0, 1, 0}));
}

TEST(WorkQueue, CancelDropsWaitingWorkAndStopsTheRunningOneBetweenItems)
{
    WorkQueue queue;
    CountLog log;
    log.attach(queue);
    QSemaphore started;
    QSemaphore carryOn;
    std::atomic<int> processed{0};
    std::atomic<int> laterRuns{0};
    std::atomic<bool> sawCancel{false};

    queue.addOperation([&](const CancellationToken &token) {
        for (int item = 0; item < 1000; ++item) {
            if (token.isCancelled()) {
                sawCancel = true;
                return;
            }
            ++processed;
            if (item == 4) {
                started.release();
                carryOn.acquire();
            }
        }
    });
    queue.addOperation([&](const CancellationToken &) { ++laterRuns; });
    queue.addOperation([&](const CancellationToken &) { ++laterRuns; });

    ASSERT_TRUE(started.tryAcquire(1, Generous));
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 1); // the running one counts until it returns
    carryOn.release();
    ASSERT_TRUE(queue.waitForDone(Generous));

    EXPECT_TRUE(sawCancel.load());
    EXPECT_EQ(processed.load(), 5);
    EXPECT_EQ(laterRuns.load(), 0);
    EXPECT_EQ(log.snapshot(), (std::vector<int>{1, 2, 3, 1, 0}));

    // Cancelling an empty queue announces nothing; later work runs with a fresh token.
    queue.cancelAllOperations();
    std::atomic<bool> freshCancelled{true};
    queue.addOperation(
        [&](const CancellationToken &token) { freshCancelled = token.isCancelled(); });
    ASSERT_TRUE(queue.waitForDone(Generous));
    EXPECT_FALSE(freshCancelled.load());
    EXPECT_EQ(log.snapshot(), (std::vector<int>{1, 2, 3, 1, 0, 1, 0}));
}

TEST(WorkQueue, AFailingOperationDoesNotStopTheQueue)
{
    WorkQueue queue(QStringLiteral("failing"));
    std::atomic<bool> nextRan{false};
    queue.addOperation([](const CancellationToken &) { throw std::runtime_error("broken"); });
    queue.addOperation([&](const CancellationToken &) { nextRan = true; });
    ASSERT_TRUE(queue.waitForDone(Generous));
    EXPECT_TRUE(nextRan.load());
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(WorkQueue, DestructionCancelsAndWaitsForTheRunningOperation)
{
    auto queue = std::make_unique<WorkQueue>();
    QSemaphore started;
    std::atomic<bool> returned{false};
    std::atomic<bool> laterRan{false};
    queue->addOperation([&](const CancellationToken &token) {
        started.release();
        while (!token.isCancelled())
            QThread::yieldCurrentThread();
        returned = true;
    });
    queue->addOperation([&](const CancellationToken &) { laterRan = true; });
    ASSERT_TRUE(started.tryAcquire(1, Generous));

    queue.reset();
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(laterRan.load());
}

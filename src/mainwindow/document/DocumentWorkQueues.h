#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace tessivar {

class ProgressRowModel;
class SleepInhibitor;
class UserInterfaceService;
class UserNotifier;
class WorkQueue;
struct Alert;

// The document's four serial work queues, the counter of running file-recycling tasks, the
// three progress rows the queues drive, with their end-of-work notifications, and the hold
// that keeps the computer awake while any queue works. Owned by
// the document for its whole life. GUI thread only, except where a function says otherwise;
// count changes arriving from worker threads are handled on the GUI thread.
class DocumentWorkQueues : public QObject {
    Q_OBJECT

public:
    enum class Row { CallFinding, Cleaning, Import };

    // Schedules `call` on the GUI thread after `msecs`; it must not run once this object is
    // gone. Tests replace it to control when the idle reset happens.
    using DelayedCall = std::function<void(int msecs, std::function<void()> call)>;

    // `notifier` may be null (no notifications) and must outlive this object.
    explicit DocumentWorkQueues(UserNotifier *notifier, QObject *parent = nullptr);
    // Cancels all queued work and waits for the running operations to return.
    ~DocumentWorkQueues() override;

    WorkQueue *analyzeQueue() const { return m_analyzeQueue; }
    WorkQueue *cleaningQueue() const { return m_cleaningQueue; }
    WorkQueue *importQueue() const { return m_importQueue; }
    WorkQueue *otherTasksQueue() const { return m_otherTasksQueue; }

    ProgressRowModel *searchCallsRow() const { return m_searchCallsRow; }
    ProgressRowModel *cleanCallsRow() const { return m_cleanCallsRow; }
    ProgressRowModel *importRow() const { return m_importRow; }
    ProgressRowModel *row(Row row) const;
    WorkQueue *queue(Row row) const;

    // Recordings queued since the row last went idle; add to them through the row's
    // addToCounter() before adding the batches.
    quint64 analyzeCallCount() const;
    quint64 cleanCallCount() const;
    quint64 importCount() const;

    // Advances a row's indicator when a batch of `recordings` has finished. Any thread.
    void advanceProgress(Row row, quint64 recordings);

    // Running file-recycling tasks. Any thread; each task increments once when it starts
    // and decrements once when it ends.
    int bgOPs() const { return m_bgOPs.load(); }
    void incrementBgOPs() { ++m_bgOPs; }
    void decrementBgOPs() { --m_bgOPs; }

    // Cancels all call finding when its queue holds operations; otherwise does nothing.
    void cancelCallAnalysis();

    // Returns the import row to idle, unless the import queue holds work again.
    void resetImportIndicator();

    // A file-recycling task runs or one of the four queues holds an operation.
    bool hasRunningTasks() const;
    // The alert shown when closing is refused.
    static Alert tasksRunningAlert();
    // Whether the document may close now; if not, tells the user through `ui` (as a sheet
    // on `window` when given). Nothing is cancelled either way.
    bool mayClose(UserInterfaceService &ui, QObject *window = nullptr) const;

    // Keeps the computer from sleeping while any of the four queues holds an operation, and
    // lets it sleep again once all are empty (not for the document's whole life: an open
    // database would keep a laptop awake all day). Null: no hold. Replaces the one before.
    void setSleepInhibitor(std::unique_ptr<SleepInhibitor> inhibitor);
    SleepInhibitor *sleepInhibitor() const { return m_sleepInhibitor.get(); }
    // The reason the system is given for the hold.
    static QString sleepReason();

    // Delay between a call-finding or cleaning queue draining and its row going idle.
    static constexpr int IdleResetDelayMs = 500;
    void setDelayedCall(DelayedCall delayedCall);

private:
    void operationCountChanged(Row row, int count);
    void resetRowIfDrained(Row row);
    void notifyDrained(Row row);
    void updateSleepInhibition();

    UserNotifier *m_notifier = nullptr;
    WorkQueue *m_cleaningQueue = nullptr;
    WorkQueue *m_analyzeQueue = nullptr;
    WorkQueue *m_importQueue = nullptr;
    WorkQueue *m_otherTasksQueue = nullptr;
    ProgressRowModel *m_searchCallsRow = nullptr;
    ProgressRowModel *m_cleanCallsRow = nullptr;
    ProgressRowModel *m_importRow = nullptr;
    std::atomic<int> m_bgOPs{0};
    DelayedCall m_delayedCall;
    std::unique_ptr<SleepInhibitor> m_sleepInhibitor;
    bool m_sleepInhibited = false;
};

} // namespace tessivar

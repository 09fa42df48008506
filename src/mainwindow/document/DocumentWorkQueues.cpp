/*
 * Owns the document's four work queues and turns their operation counts into three progress rows,
 * end-of-work notifications and a sleep hold. Count changes from the call-finding, cleaning and
 * import queues arrive queued on the GUI thread. A positive count puts the row into its working
 * state. Zero sends the notification and then returns the row to idle, at once for import and
 * after a delay for the other two, each time only if the queue is still empty. All four queues
 * drive the sleep hold, and closing is refused while any queue holds work or a file-recycling task
 * runs.
 */
#include "mainwindow/document/DocumentWorkQueues.h"

#include "services/UserInterfaceService.h"
#include "base/WorkQueue.h"
#include "mainwindow/document/ProgressRowModel.h"
#include "mainwindow/document/UserNotifier.h"
#include "platform/SleepInhibitor.h"

#include <QMetaObject>
#include <QTimer>

namespace tessivar {

DocumentWorkQueues::DocumentWorkQueues(UserNotifier *notifier, QObject *parent)
    : QObject(parent), m_notifier(notifier)
{
    m_cleaningQueue = new WorkQueue(QStringLiteral("cleaningQueue"), this);
    m_analyzeQueue = new WorkQueue(QStringLiteral("analyzeQueue"), this);
    m_importQueue = new WorkQueue(QStringLiteral("importQueue"), this);
    m_otherTasksQueue = new WorkQueue(QStringLiteral("otherTasksQueue"), this);

    m_searchCallsRow = new ProgressRowModel(tr("Finding calls"), this);
    m_cleanCallsRow = new ProgressRowModel(tr("Cleaning calls"), this);
    m_importRow = new ProgressRowModel(tr("Importing results"), this);

    // The default delayed call, replaced by setDelayedCall. It is used only for the idle reset of
    // the call-finding and cleaning rows.
    m_delayedCall = [this](int msecs, std::function<void()> call) {
        // `this` as context: a pending call dies with the document instead of acting on it.
        QTimer::singleShot(msecs, this, std::move(call));
    };

    // Counts change on worker threads too; every change of a row happens on the GUI thread,
    // in the order the counts changed.
    for (Row r : {Row::CallFinding, Row::Cleaning, Row::Import}) {
        // The other-tasks queue has no row; it drives only the sleep hold below.
        connect(queue(r), &WorkQueue::operationCountChanged, this,
                [this, r](int count) { operationCountChanged(r, count); },
                Qt::QueuedConnection);
    }
    // The hold follows all four queues; the counts are read again when the change arrives.
    for (WorkQueue *q : {m_cleaningQueue, m_analyzeQueue, m_importQueue, m_otherTasksQueue}) {
        connect(q, &WorkQueue::operationCountChanged, this,
                &DocumentWorkQueues::updateSleepInhibition, Qt::QueuedConnection);
    }
}

DocumentWorkQueues::~DocumentWorkQueues()
{
    // Disconnecting first keeps late count changes from touching rows or notifying. Every queue is
    // cancelled before any wait, so all four wind down together instead of one after another.
    WorkQueue *const queues[] = {m_otherTasksQueue, m_analyzeQueue, m_cleaningQueue,
                                 m_importQueue};
    // Rows and notifications are of no interest once the document goes.
    for (WorkQueue *q : queues) {
        disconnect(q, nullptr, this, nullptr);
        q->cancelAllOperations();
    }
    for (WorkQueue *q : queues)
        q->waitForDone();
    // A hold still taken from the last running work is given back so the computer may sleep again.
    if (m_sleepInhibitor && m_sleepInhibited)
        m_sleepInhibitor->release();
}

void DocumentWorkQueues::setSleepInhibitor(std::unique_ptr<SleepInhibitor> inhibitor)
{
    // The old inhibitor's hold is released before it is dropped. The state is then recomputed, so
    // a new inhibitor acquires at once when work is already queued.
    if (m_sleepInhibitor && m_sleepInhibited)
        m_sleepInhibitor->release();
    m_sleepInhibited = false;
    m_sleepInhibitor = std::move(inhibitor);
    updateSleepInhibition();
}

QString DocumentWorkQueues::sleepReason()
{
    return QStringLiteral("long computation");
}

void DocumentWorkQueues::updateSleepInhibition()
{
    if (!m_sleepInhibitor)
        return;
    bool working = false;
    for (const WorkQueue *q : {m_cleaningQueue, m_analyzeQueue, m_importQueue,
                               m_otherTasksQueue})
        working = working || q->operationCount() > 0;
    // Acquire and release are called only when the state flips, so they alternate and are never
    // called twice in a row.
    if (working == m_sleepInhibited)
        return;
    m_sleepInhibited = working;
    if (working)
        m_sleepInhibitor->acquire(sleepReason());
    else
        m_sleepInhibitor->release();
}

ProgressRowModel *DocumentWorkQueues::row(Row row) const
{
    switch (row) {
    case Row::CallFinding:
        return m_searchCallsRow;
    case Row::Cleaning:
        return m_cleanCallsRow;
    case Row::Import:
        return m_importRow;
    }
    return nullptr;
}

WorkQueue *DocumentWorkQueues::queue(Row row) const
{
    switch (row) {
    case Row::CallFinding:
        return m_analyzeQueue;
    case Row::Cleaning:
        return m_cleaningQueue;
    case Row::Import:
        return m_importQueue;
    }
    return nullptr;
}

quint64 DocumentWorkQueues::analyzeCallCount() const
{
    return m_searchCallsRow->counter();
}

quint64 DocumentWorkQueues::cleanCallCount() const
{
    return m_cleanCallsRow->counter();
}

quint64 DocumentWorkQueues::importCount() const
{
    return m_importRow->counter();
}

void DocumentWorkQueues::advanceProgress(Row row, quint64 recordings)
{
    ProgressRowModel *model = this->row(row);
    // The row advances on the GUI thread, where it was created, through a queued call, so workers
    // can report finished batches directly.
    QMetaObject::invokeMethod(
        model, [model, recordings] { model->advance(recordings); }, Qt::QueuedConnection);
}

void DocumentWorkQueues::cancelCallAnalysis()
{
    if (m_analyzeQueue->operationCount() > 0)
        m_analyzeQueue->cancelAllOperations();
}

void DocumentWorkQueues::resetImportIndicator()
{
    resetRowIfDrained(Row::Import);
}

bool DocumentWorkQueues::hasRunningTasks() const
{
    // File-recycling tasks run outside the queues, so their counter is checked apart.
    if (m_bgOPs.load() >= 1)
        return true;
    for (const WorkQueue *q : {m_otherTasksQueue, m_analyzeQueue, m_cleaningQueue,
                               m_importQueue}) {
        if (q->operationCount() > 0)
            return true;
    }
    return false;
}

Alert DocumentWorkQueues::tasksRunningAlert()
{
    Alert alert;
    alert.style = AlertStyle::Warning;
    alert.title = tr("Tasks running");
    alert.text = tr("There are some tasks still running in the background. "
                    "Tessivar will resume.");
    alert.buttons = QStringList{tr("Ok")};
    return alert;
}

// The alert is shown and false returned at once; the caller has to ask again once the work has
// ended.
bool DocumentWorkQueues::mayClose(UserInterfaceService &ui, QObject *window) const
{
    if (!hasRunningTasks())
        return true;
    Alert alert = tasksRunningAlert();
    alert.window = window;
    ui.alert(alert);
    return false;
}

void DocumentWorkQueues::setDelayedCall(DelayedCall delayedCall)
{
    m_delayedCall = std::move(delayedCall);
}

void DocumentWorkQueues::operationCountChanged(Row row, int count)
{
    // Example: the analyze queue goes 0→3→0. At 3 the call-finding row enters its working state.
    // At 0 the user is notified, and 500 ms later the row goes idle, unless new work has been
    // queued by then.
    if (count > 0) {
        this->row(row)->enterWorking();
        return;
    }
    notifyDrained(row);
    if (row == Row::Import)
        resetImportIndicator();
    else
        m_delayedCall(IdleResetDelayMs, [this, row] { resetRowIfDrained(row); });
}

void DocumentWorkQueues::resetRowIfDrained(Row row)
{
    // Work queued after the drain has already been counted into this row; resetting now
    // would zero its counter and leave the running work without a working row.
    if (queue(row)->operationCount() > 0)
        return;
    this->row(row)->resetToIdle();
}

void DocumentWorkQueues::notifyDrained(Row row)
{
    // Without a notifier the drain is silent; the caller still resets the row.
    if (!m_notifier)
        return;
    UserNotification n;
    switch (row) {
    case Row::CallFinding:
        n = {tr("Found all calls"), tr("I must have found all calls - nothing to do now")};
        break;
    case Row::Cleaning:
        n = {tr("Call cleaning finished"), tr("All calls are reported clean")};
        break;
    case Row::Import:
        n = {tr("Import finished"), tr("Import of results finished")};
        break;
    }
    m_notifier->deliver(n);
}

} // namespace tessivar

#pragma once

#include "base/CancellationToken.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <optional>

namespace tessivar {

// A serial queue of background operations: runs them one at a time, in the order they were
// added, on a worker thread of its own pool. Owned by whoever owns the work (a document);
// any thread may add, count or cancel. operationCountChanged is emitted on the thread that
// changed the count (the adder's, or the worker's when an operation ends), in the order of
// the changes; receivers connect with Qt::QueuedConnection.
class WorkQueue : public QObject {
    Q_OBJECT
    Q_PROPERTY(int operationCount READ operationCount NOTIFY operationCountChanged)

public:
    // One operation, normally one batch of items. It checks the token once per item and
    // returns early when it is cancelled.
    using Operation = std::function<void(const CancellationToken &)>;

    explicit WorkQueue(const QString &name = QString(), QObject *parent = nullptr);
    // Cancels every operation and waits for the running one to return.
    ~WorkQueue() override;

    QString name() const;
    void setName(const QString &name);

    void addOperation(Operation operation);

    // Operations waiting plus the one running.
    int operationCount() const;
    bool isEmpty() const { return operationCount() == 0; }

    // Drops the waiting operations unrun and cancels the token of the running one, which
    // stays counted until it returns. Does nothing on an empty queue.
    void cancelAllOperations();

    // Blocks until no operation waits or runs; false when `msecs` passed first (-1: no
    // limit). Never call it from inside one of this queue's operations.
    bool waitForDone(int msecs = -1);

Q_SIGNALS:
    void operationCountChanged(int count);

private:
    struct Pending {
        Operation operation;
        CancellationSource source;
    };

    void drain();
    int countLocked() const;

    // Recursive so that a receiver connected directly may read the count while the
    // change is being announced; announcing under the lock keeps the changes in order.
    mutable QRecursiveMutex m_mutex;
    std::deque<Pending> m_pending;
    std::optional<CancellationSource> m_running;
    bool m_draining = false;
    QString m_name;
    QThreadPool m_pool;
};

} // namespace tessivar

#include "base/WorkQueue.h"

#include <QLoggingCategory>
#include <QThread>

#include <exception>

namespace tessivar {

Q_LOGGING_CATEGORY(lcWorkQueue, "tessivar.workqueue")

WorkQueue::WorkQueue(const QString &name, QObject *parent)
    : QObject(parent), m_name(name)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(name);
}

WorkQueue::~WorkQueue()
{
    cancelAllOperations();
    m_pool.waitForDone();
}

QString WorkQueue::name() const
{
    QMutexLocker lock(&m_mutex);
    return m_name;
}

void WorkQueue::setName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_name = name;
}

int WorkQueue::countLocked() const
{
    return int(m_pending.size()) + (m_running ? 1 : 0);
}

int WorkQueue::operationCount() const
{
    QMutexLocker lock(&m_mutex);
    return countLocked();
}

void WorkQueue::addOperation(Operation operation)
{
    if (!operation)
        return;
    QMutexLocker lock(&m_mutex);
    m_pending.push_back(Pending{std::move(operation), CancellationSource()});
    // One drainer at a time keeps the operations serial and in order; the pool's single
    // thread is only where it runs.
    if (!m_draining) {
        m_draining = true;
        m_pool.start([this] { drain(); });
    }
    Q_EMIT operationCountChanged(countLocked());
}

void WorkQueue::cancelAllOperations()
{
    std::deque<Pending> dropped;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pending.empty() && !m_running)
            return;
        if (m_running)
            m_running->cancel();
        if (!m_pending.empty()) {
            dropped.swap(m_pending);
            Q_EMIT operationCountChanged(countLocked());
        }
    }
    // `dropped` dies here, outside the lock: an operation's captures may have destructors
    // that take locks of their own.
}

bool WorkQueue::waitForDone(int msecs)
{
    return m_pool.waitForDone(msecs);
}

void WorkQueue::drain()
{
    for (;;) {
        Pending next;
        QString name;
        {
            QMutexLocker lock(&m_mutex);
            if (m_pending.empty()) {
                m_draining = false;
                return;
            }
            next = std::move(m_pending.front());
            m_pending.pop_front();
            m_running = next.source;   // moving from waiting to running keeps the count
            name = m_name;
        }
        try {
            next.operation(next.source.token());
        } catch (const std::exception &e) {
            qCWarning(lcWorkQueue) << "operation of queue" << name << "failed:" << e.what();
        } catch (...) {
            qCWarning(lcWorkQueue) << "operation of queue" << name << "failed";
        }
        // Release what the operation holds before anyone can see it counted out.
        next.operation = nullptr;
        QMutexLocker lock(&m_mutex);
        m_running.reset();
        Q_EMIT operationCountChanged(countLocked());
    }
}

} // namespace tessivar

/*
 * Runs the blocking CollectionUpload steps on a thread of the global pool and hands their progress
 * and results back as queued signal emissions on the run's own thread. Shared lives in a
 * shared_ptr held by both the run and each task, so a worker can still finish after the run is
 * gone. The destructor clears Shared::run under the mutex, which makes later posts do nothing, and
 * then waits until the worker calls done().
 */
#include "export/CollectionUploadRun.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

namespace tessivar {

// What the worker and the run share: the run may be gone before the worker ends.
struct CollectionUploadRun::Shared {
    QMutex mutex;
    QWaitCondition ended;
    CollectionUploadRun *run = nullptr;
    std::atomic_bool cancel{false};
    bool working = false;

    template <typename F>
    void post(F &&call)
    {
        // The mutex is held while queuing, so the destructor cannot clear run between the check
        // and the invokeMethod call.
        QMutexLocker lock(&mutex);
        // With r as context object the call runs on r's thread, and Qt discards it if r is
        // destroyed before delivery.
        if (CollectionUploadRun *r = run)
            QMetaObject::invokeMethod(r, [r, call = std::forward<F>(call)] { call(r); },
                                      Qt::QueuedConnection);
    }
    void done()
    {
        QMutexLocker lock(&mutex);
        working = false;
        ended.wakeAll();
    }
};

CollectionUploadRun::CollectionUploadRun(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->run = this;
}

CollectionUploadRun::~CollectionUploadRun()
{
    // The flag is set before taking the lock so the blocking step stops at its next chunk and
    // reaches done() sooner.
    m_shared->cancel = true;
    QMutexLocker lock(&m_shared->mutex);
    m_shared->run = nullptr;
    // QWaitCondition::wait releases the mutex while blocked; the loop re-checks working after
    // every wake-up.
    while (m_shared->working)
        m_shared->ended.wait(&m_shared->mutex);
}

void CollectionUploadRun::cancel()
{
    m_shared->cancel = true;
}

bool CollectionUploadRun::isCancelled() const
{
    return m_shared->cancel.load();
}

bool CollectionUploadRun::isWorking() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->working;
}

void CollectionUploadRun::prepare(const QList<RecordingExport::Source> &sources,
                                  const CollectionUpload::Sender &sender,
                                  const QString &tempRoot, double secondsSince1970)
{
    m_shared->working = true;
    QThreadPool::globalInstance()->start([shared = m_shared, sources, sender, tempRoot,
                                          secondsSince1970] {
        auto result = CollectionUpload::prepare(
            sources, sender, tempRoot, secondsSince1970, &shared->cancel,
            [&shared](double done) {
                shared->post([done](CollectionUploadRun *r) { Q_EMIT r->zipProgress(done); });
            });
        // The result is queued before done(), so a run still alive when the worker ends always
        // gets prepared() or sent().
        shared->post([result](CollectionUploadRun *r) { Q_EMIT r->prepared(result); });
        shared->done();
    });
}

void CollectionUploadRun::send(const CollectionUpload::Account &account, const QString &zipPath,
                               quint64 size)
{
    m_shared->working = true;
    QThreadPool::globalInstance()->start([shared = m_shared, account, zipPath, size] {
        const Status status = CollectionUpload::send(
            account, zipPath, size, &shared->cancel, [&shared](int percent) {
                shared->post(
                    [percent](CollectionUploadRun *r) { Q_EMIT r->sendProgress(percent); });
            });
        shared->post([status](CollectionUploadRun *r) { Q_EMIT r->sent(status); });
        shared->done();
    });
}

} // namespace tessivar

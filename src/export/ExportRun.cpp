/*
 * Runs one export either on the calling thread or on the global thread pool, and hands the rows or
 * text back through deliver() on the run's thread. Shared holds the only link from the worker back
 * to the run: a mutex-guarded pointer that the destructor nulls, plus a flag and condition the
 * destructor waits on. start() is ignored while a run is in progress, and deliver() clears that
 * state, so a run can be started again after it finishes.
 */
#include "export/ExportRun.h"

#include "export/EVData2CSVExport.h"
#include "store/ObjectContext.h"

#include <QMetaObject>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

namespace tessivar {

// What the worker and the run share: the run may go before the worker ends, so the
// worker posts through this and only while the run is still there.
struct ExportRun::Shared {
    QMutex mutex;
    QWaitCondition ended;
    ExportRun *run = nullptr;
    bool working = false;
};

ExportRun::ExportRun(std::shared_ptr<Store> store, ObjectContext *documentContext,
                     Request request, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_documentContext(documentContext),
      m_request(std::move(request)), m_shared(std::make_shared<Shared>())
{
    m_shared->run = this;
}

ExportRun::~ExportRun()
{
    // Cancelling first lets the engine stop early, so the wait below is short.
    m_cancel.cancel();
    QMutexLocker lock(&m_shared->mutex);
    m_shared->run = nullptr;
    // The worker reads the request and the store of this run: wait until it let go.
    while (m_shared->working)
        m_shared->ended.wait(&m_shared->mutex);
}

void ExportRun::cancel()
{
    m_cancel.cancel();
}

ExportRun::Result ExportRun::runEngine(ObjectContext &context, const Request &request,
                                       const CancellationToken &token,
                                       const std::function<void(qsizetype, qsizetype)> &progress)
{
    EVData2CSVExport engine(context, request.options);
    engine.setWithRecordings(request.withRecordings);
    engine.setRecordIds(request.records);
    engine.setCancellation(token);
    engine.setProgress(progress);
    Result result;
    if (request.output == Output::Rows)
        result.rows = engine.exportArrayFromFields(request.fields);
    else
        result.text = engine.exportStringWithFields(request.fields);
    return result;
}

void ExportRun::start()
{
    if (m_running)
        return;
    m_running = true;
    const CancellationToken token = m_cancel.token();
    // Unsaved changes live in the document's context, so the export runs synchronously on it; a
    // fresh context on the store would not see them.
    if (m_documentContext && m_documentContext->hasChanges()) {
        deliver(runEngine(*m_documentContext, m_request, token,
                          [this](qsizetype done, qsizetype total) {
                              Q_EMIT progress(done, total);
                          }));
        return;
    }
    m_shared->working = true;
    // The worker captures copies and the shared state, never this, so it outlives the run safely
    // until it checks run.
    QThreadPool::globalInstance()->start([shared = m_shared, store = m_store,
                                          request = m_request, token] {
        // Posting while holding the mutex means the destructor cannot null the pointer between the
        // check and the post.
        const auto report = [&shared](qsizetype done, qsizetype total) {
            QMutexLocker lock(&shared->mutex);
            if (ExportRun *run = shared->run)
                QMetaObject::invokeMethod(
                    run, [run, done, total] { Q_EMIT run->progress(done, total); },
                    Qt::QueuedConnection);
        };
        Result result;
        {
            ObjectContext context(store);
            context.setUndoRegistrationEnabled(false);
            result = runEngine(context, request, token, report);
        }
        QMutexLocker lock(&shared->mutex);
        if (ExportRun *run = shared->run)
            QMetaObject::invokeMethod(
                run, [run, result = std::move(result)]() mutable { run->deliver(std::move(result)); },
                Qt::QueuedConnection);
        // Cleared only after the result has been posted, then the waiting destructor is woken.
        shared->working = false;
        shared->ended.wakeAll();
    });
}

void ExportRun::deliver(Result result)
{
    m_running = false;
    // A cancelled run discards its result but still emits finished, with the flag set.
    const bool cancelled = m_cancel.isCancelled();
    if (!cancelled) {
        m_rows = std::move(result.rows);
        m_text = std::move(result.text);
    }
    Q_EMIT finished(cancelled);
}

} // namespace tessivar

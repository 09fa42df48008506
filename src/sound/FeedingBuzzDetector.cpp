/*
 * Runs a feeding-buzz scan on a QThread built from a lambda. The worker gets only copied
 * identifiers, paths and types, and it posts progress and its result back to the detector's thread
 * as queued calls. scanDone() joins and deletes the thread, then marks each found recording that
 * still resolves in the context. A non-null m_thread means a scan is running, and m_cancel lives
 * exactly as long as it does.
 */
#include "sound/FeedingBuzzDetector.h"

#include "mainwindow/tables/RecordingTableFiles.h"
#include "model/Recording.h"
#include "store/ObjectContext.h"

#include <QThread>

namespace tessivar {

FeedingBuzzDetector::FeedingBuzzDetector(QObject *parent) : QObject(parent) {}

FeedingBuzzDetector::~FeedingBuzzDetector()
{
    // The worker returns without posting scanDone() once cancelled, so the destructor has to join
    // and delete the thread itself.
    if (m_thread) {
        m_cancel->cancel();
        m_thread->wait();
        delete m_thread;
    }
}

bool FeedingBuzzDetector::feedingBuzzWorker(ObjectContext *context,
                                            const QList<Recording *> &recordings,
                                            const FeedingBuzzSettings &settings)
{
    // A second call while a scan runs, or a call without a context, is refused without touching
    // the running scan.
    if (m_thread || !context)
        return false;
    // Records stay on this thread: the worker gets identifiers, paths and types only.
    QList<FeedingBuzzItem> items;
    items.reserve(recordings.size());
    for (const Recording *r : recordings)
        items.append({r->objectId(), RecordingTableFiles::soundFilePath(*r),
                      r->recordingType().value_or(0)});
    m_context = context;
    m_cancel = std::make_unique<CancellationSource>();
    const CancellationToken token = m_cancel->token();
    const int total = int(items.size());
    m_thread = QThread::create([this, items, settings, token, total] {
        QStringList problems;
        const QList<ObjectId> found =
            FeedingBuzz::scan(items, settings, token, &problems, [this, total](int done) {
                QMetaObject::invokeMethod(
                    this, [this, done, total] { Q_EMIT progressChanged(done, total); },
                    Qt::QueuedConnection);
            });
        // After cancellation no result is posted, so nothing is marked.
        if (token.isCancelled())
            return;
        QMetaObject::invokeMethod(
            this, [this, found, problems] { scanDone(found, problems); },
            Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

void FeedingBuzzDetector::scanDone(const QList<ObjectId> &found, const QStringList &problems)
{
    // scanDone() is the worker's last posted call, so this wait only covers the lambda's return.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_cancel.reset();
    QList<ObjectId> marked;
    // m_context is a QPointer and becomes null if the context is destroyed during the scan. In
    // that case finished still fires, with an empty list.
    if (m_context) {
        for (const ObjectId &id : found) {
            // Ids that no longer resolve, or that are not Recordings, are left out of `marked`.
            if (auto *r = dynamic_cast<Recording *>(m_context->objectWithId(id))) {
                r->setRecordingType(FeedingBuzz::BuzzType);
                marked.append(id);
            }
        }
    }
    Q_EMIT finished(marked, problems);
}

} // namespace tessivar

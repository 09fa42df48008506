#pragma once

#include "base/CancellationToken.h"
#include "sound/FeedingBuzz.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QThread;

namespace tessivar {

class ObjectContext;
class Recording;

// Runs a feeding-buzz scan of selected recordings on a thread of its own and marks the
// recordings with a buzz as type 3 in the document's context when it is done (not saved:
// the change stays in the context). Owned by the document or its window; GUI thread.
// Destroying it cancels a running scan and waits for it; nothing is marked then.
class FeedingBuzzDetector : public QObject {
    Q_OBJECT
public:
    explicit FeedingBuzzDetector(QObject *parent = nullptr);
    ~FeedingBuzzDetector() override;

    // Starts a scan of `recordings` (records of `context`, in order); false while one runs.
    bool feedingBuzzWorker(ObjectContext *context, const QList<Recording *> &recordings,
                           const FeedingBuzzSettings &settings);
    bool isRunning() const { return m_thread != nullptr; }

Q_SIGNALS:
    void progressChanged(int done, int total);
    // The recordings now of type 3, and one message per sound file that could not be read.
    void finished(const QList<tessivar::ObjectId> &marked, const QStringList &problems);

private:
    void scanDone(const QList<ObjectId> &found, const QStringList &problems);

    QPointer<ObjectContext> m_context;
    QThread *m_thread = nullptr;
    std::unique_ptr<CancellationSource> m_cancel;
};

} // namespace tessivar

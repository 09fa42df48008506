#pragma once

#include "base/CancellationToken.h"
#include "base/LatestRun.h"
#include "base/Result.h"
#include "store/ObjectId.h"
#include "taxa/IDTreeElement.h"

#include <QList>
#include <QObject>
#include <QTimeZone>

#include <functional>
#include <memory>

namespace tessivar {

class Store;

// Rebuilds the identification tree of a list of sessions in the chosen measure from what
// is saved, in an object context of its own: the taxa once, then the results of a few
// sessions at a time. Owned by the species tree window's side and parented to it; start,
// cancel and the signals belong to the GUI thread, the work runs on a thread of its own
// pool. compute() is the same work for any thread, blocking.
class IDTreeComputation : public QObject {
    Q_OBJECT
public:
    static constexpr int CancelledError = 1;
    using Progress = std::function<void(int done, int total)>;
    using Tree = std::shared_ptr<const IDTree>;

    // The tree of `sessions` (record ids, in selection order); checks `token` per chunk of
    // sessions. A cancelled run answers the error CancelledError.
    static Result<IDTree> compute(const std::shared_ptr<Store> &store,
                                  const QList<ObjectId> &sessions, IDTreeMeasure measure,
                                  const QTimeZone &zone, const CancellationToken &token = {},
                                  const Progress &progress = {});

    explicit IDTreeComputation(std::shared_ptr<Store> store, QObject *parent = nullptr);

    // Starts a run and cancels the one before; answers its generation, which the signals
    // carry. Only the latest run's answers are signalled.
    quint64 start(const QList<ObjectId> &sessions, IDTreeMeasure measure, const QTimeZone &zone);
    void cancel() { m_run.cancel(); }
    bool isRunning() const { return m_run.isRunning(); }
    bool waitForDone(int msecs = -1) { return m_run.waitForDone(msecs); }

Q_SIGNALS:
    void progressChanged(quint64 generation, int done, int total);
    void finished(quint64 generation, tessivar::IDTreeComputation::Tree tree);
    void failed(quint64 generation, const QString &message);

private:
    std::shared_ptr<Store> m_store;
    LatestRun m_run;
};

} // namespace tessivar

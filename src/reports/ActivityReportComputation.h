#pragma once

#include "base/CancellationToken.h"
#include "base/LatestRun.h"
#include "base/Result.h"
#include "reports/ActivityReportSettings.h"
#include "reports/ActivityReportTable.h"
#include "store/ObjectId.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace tessivar {

class Store;

// Computes the activity report of a list of sessions: rows per taxon at the chosen level,
// columns by the chosen grouping, each taxon cell the chosen measure, and the summary and
// description rows. It reads only what is saved, in an object context of its own: the
// caller saves the document first (after normaliseSampleDates for the night grouping).
// Owned by the report's window side and parented to it; start, cancel and the signals
// belong to the GUI thread, the work runs on a thread of its own pool. compute() is the
// same work for any thread, blocking.
class ActivityReportComputation : public QObject {
    Q_OBJECT
public:
    // Error code of a run that was cancelled: it gives no table.
    static constexpr int CancelledError = 1;
    // Sessions done and in all, after each group of sessions read.
    using Progress = std::function<void(int done, int total)>;

    // The table of `sessions` (record ids, in the order the session list shows them).
    // Checks `token` between reads and per session; a cancelled run answers the error
    // CancelledError. Read errors name the store and what failed.
    static Result<ActivityReportTable> compute(const std::shared_ptr<Store> &store,
                                               const QList<ObjectId> &sessions,
                                               const ActivityReportSettings &settings,
                                               const CancellationToken &token = {},
                                               const Progress &progress = {});

    explicit ActivityReportComputation(std::shared_ptr<Store> store, QObject *parent = nullptr);

    // Starts a run and cancels the one before; answers the run's generation, which the
    // signals carry. Only the latest run's answers are signalled.
    quint64 start(const QList<ObjectId> &sessions, const ActivityReportSettings &settings);
    // Cancels the latest run: it ends without a table and signals nothing more.
    void cancel() { m_run.cancel(); }
    bool isRunning() const { return m_run.isRunning(); }
    // Blocks until no run is left; false when `msecs` passed first (-1: no limit).
    bool waitForDone(int msecs = -1) { return m_run.waitForDone(msecs); }

Q_SIGNALS:
    void progressChanged(quint64 generation, int done, int total);
    void finished(quint64 generation, const tessivar::ActivityReportTable &table);
    void failed(quint64 generation, const QString &message);

private:
    std::shared_ptr<Store> m_store;
    LatestRun m_run;
};

} // namespace tessivar

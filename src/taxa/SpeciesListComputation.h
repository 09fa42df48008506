#pragma once

#include "base/CancellationToken.h"
#include "base/LatestRun.h"
#include "base/Result.h"
#include "store/ObjectId.h"
#include "taxa/SpeciesListTable.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace tessivar {

class Session;
class Store;
struct ModelEnvironment;

// What the species list's columns stand for: the items 1 to 5 of its column selector.
enum class SpeciesListSelector { Filecode = 1, SampleDate, Location, Project, Flag };

// Computes the species list of a list of sessions from what is saved, in an object context
// of its own: the sessions and taxa, the columns, then the results of a few sessions at a
// time. Owned by the species list window and parented to it; start, cancel and the signals
// belong to the GUI thread, the work runs on a background thread. compute() is the same work
// for any thread, blocking.
class SpeciesListComputation : public QObject {
    Q_OBJECT
public:
    static constexpr int CancelledError = 1;
    using Table = std::shared_ptr<const SpeciesListTable>;

    // One column per distinct text of the selector's value (file code, sample date in the
    // medium date style, location display name, project, flag number), in the activity
    // report's column order; sessions without the value in a last "Null" column. Flag
    // columns are headed "Unmarked" for 7 and by the flag group's name where there is one.
    static QList<SpeciesListColumn> columns(const QList<Session *> &sessions,
                                            SpeciesListSelector selector,
                                            const QHash<qint64, QString> &flagNames,
                                            const ModelEnvironment &environment);

    static Result<SpeciesListTable> compute(const std::shared_ptr<Store> &store,
                                            const QList<ObjectId> &sessions,
                                            SpeciesListSelector selector,
                                            const CancellationToken &token = {},
                                            const LatestRun::Progress &progress = {});

    explicit SpeciesListComputation(std::shared_ptr<Store> store, QObject *parent = nullptr);

    quint64 start(const QList<ObjectId> &sessions, SpeciesListSelector selector);
    void cancel() { m_run.cancel(); }
    bool isRunning() const { return m_run.isRunning(); }
    bool waitForDone(int msecs = -1) { return m_run.waitForDone(msecs); }

Q_SIGNALS:
    void progressChanged(quint64 generation, int done, int total);
    void finished(quint64 generation, tessivar::SpeciesListComputation::Table table);
    void failed(quint64 generation, const QString &message);

private:
    std::shared_ptr<Store> m_store;
    LatestRun m_run;
};

} // namespace tessivar

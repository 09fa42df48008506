#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "graphs/NightlyActivityData.h"
#include "graphs/TemperatureData.h"
#include "graphs/YearGraphGeometry.h"
#include "graphs/YearlyActivityImage.h"
#include "store/ObjectId.h"

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace tessivar {

class DocumentSelection;
class ObjectContext;
class Store;

// The reads of the season graphs, all from what is saved, by plain ids. Errors name the
// store and what failed. Stateless; recordingTimes() on any thread (its own connection),
// the others on the thread of `context`.
namespace GraphReading {

// The recordings a graph draws: the selected ones when two or more are selected,
// otherwise every listed recording (the recording set, already filtered).
QList<ObjectId> recordingsToDraw(const DocumentSelection &selection);

// The recording times of `ids`, earliest first (ties by key); ids of other entities or
// stores, unsaved ids and recordings without a time are left out. An empty list when
// cancelled (check the token). `progress` gets the share done, 0 to 1.
Result<QList<RecordingTime>> recordingTimes(const Store &store, const QList<ObjectId> &ids,
                                            const CancellationToken &token = {},
                                            const std::function<void(double)> &progress = {});

// What the nightly chart counts of the recordings of `ids`: the recordings with a time and
// a session, their species assignments with a taxon, their sessions with sun times, and
// every taxon (by abbreviation). An empty input when cancelled.
Result<NightlyInput> nightlyInput(const Store &store, const QList<ObjectId> &ids,
                                  const CancellationToken &token = {});

// The decoded temperature readings of the session details `ids`, by primary key; details
// without a temperature record are left out, a record that does not decode gives no
// readings (and a warning naming it). An empty hash when cancelled.
Result<QHash<qint64, QList<TemperaturePoint>>>
temperatureReadings(const Store &store, const QList<ObjectId> &ids,
                    const CancellationToken &token = {});

// The sessions of `ids` in that order, as the yearly graph sees them; missing ones are
// left out. Sample dates are taken as local days in `zone`.
QList<YearSession> yearSessions(ObjectContext &context, const QList<ObjectId> &ids,
                                const QTimeZone &zone);

} // namespace GraphReading

// Runs the reads of a graph window on a worker thread: each start cancels the run
// before, and only the latest run's answers are signalled. A job reads the store through
// its own connection and answers a value (a QVariant of the window's type). Owned by its
// window; start, cancel and the signals belong to the GUI thread.
class GraphReader : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(double share)>;
    using Job = std::function<Result<QVariant>(const Store &store,
                                               const CancellationToken &token,
                                               const Progress &progress)>;

    explicit GraphReader(std::shared_ptr<Store> store, QObject *parent = nullptr);
    // Cancels a running read and waits for it.
    ~GraphReader() override;

    quint64 start(Job job);
    void cancel();
    bool isRunning() const { return m_running > 0; }
    // Blocks until no read is left, then delivers their answers unless `deliver` is false
    // (they stay queued for the event loop); false when `msecs` passed first.
    bool waitForDone(int msecs = -1, bool deliver = true);

Q_SIGNALS:
    void progressChanged(quint64 generation, double share);
    void finished(quint64 generation, const QVariant &value);
    void failed(quint64 generation, const QString &message);

private:
    std::shared_ptr<Store> m_store;
    QThreadPool m_pool;
    quint64 m_generation = 0;
    // Answers of runs up to this one are dropped: a run may finish just before its cancel
    // and have its answer already queued.
    quint64 m_dropped = 0;
    std::optional<CancellationSource> m_source;
    int m_running = 0;
};

} // namespace tessivar

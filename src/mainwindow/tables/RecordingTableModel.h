#pragma once

#include "mainwindow/tables/RecordTableModel.h"
#include "store/Predicate.h"

#include <QThreadPool>

#include <atomic>
#include <optional>

namespace tessivar {

class Recording;

// The recordings table's rows: the recordings of the selected sessions, by recording time
// unless the user sorts otherwise, loaded a page at a time. Read-only: species, marks and
// flags change through the document's commands, each a named undo step. Owned by the
// document's window side; main thread only.
class RecordingTableModel : public RecordTableModel {
    Q_OBJECT
public:
    enum Column {
        FilenameColumn,
        RecordingTimeColumn,
        LengthColumn,       // s
        CallCountColumn,
        SpeciesColumn,      // speciesCache
        GenusColumn,        // genusCache
        RecordingTypeColumn,
        MarkedColumn,
        AuditedColumn,
        UnsafeColumn,
        TemperatureColumn,  // °C
        WindspeedColumn,
        ColumnCount
    };

    explicit RecordingTableModel(ObjectContext *context, QObject *parent = nullptr);
    ~RecordingTableModel() override;

    // Lists the recordings of these sessions (none for an empty list). Fetches ids at once.
    void setSessions(const QList<ObjectId> &sessions);
    QList<ObjectId> sessions() const { return m_sessions; }
    // Lists nothing.
    void clear() { setSessions({}); }
    // Narrows the listed recordings to those matching `predicate` (none: no narrowing),
    // in the fetch itself. Kept when the sessions change. An error (a predicate the store
    // cannot fetch with) leaves the list unfiltered. When the selected sessions hold at
    // least workerThreshold() recordings and the document has no unsaved changes, the ids
    // are fetched on a worker with its own connection to the saved file and swapped in
    // later (filterApplied); meanwhile the old rows stay, and of several clicks only the
    // newest one's answer is applied. Otherwise the list changes at once.
    Status setFilterPredicate(const std::optional<Predicate> &predicate);
    const std::optional<Predicate> &filterPredicate() const { return m_filter; }
    // True while a filter's ids are being fetched on a worker.
    bool isFiltering() const { return m_pendingGeneration != 0; }
    // Waits until no worker fetch runs (tests, benchmarks); answers still arrive through
    // the event loop.
    void waitForWorkers() { m_pool.waitForDone(); }
    // The selected sessions' recordings from which a filter is fetched on a worker: about
    // 100 ms of SQL on a desktop machine. 0: always (while nothing is unsaved).
    static constexpr qint64 DefaultWorkerThreshold = 60000;
    qint64 workerThreshold() const { return m_workerThreshold; }
    void setWorkerThreshold(qint64 recordings) { m_workerThreshold = recordings; }
    // The fetch for these sessions narrowed by `filter`, as the model makes it.
    static Result<FetchRequest> requestFor(const QList<ObjectId> &sessions,
                                           const std::optional<Predicate> &filter,
                                           const Schema &schema);

    Recording *recordingAt(int row) const;

    // The column's identifier, as windows name columns ("filename", "species",
    // "temperature", "windspeed", ...); columnOfIdentifier is its inverse (-1 if unknown).
    static QString columnIdentifier(int column);
    static int columnOfIdentifier(const QString &identifier);
    // The attribute a column shows and sorts by.
    static QString columnKey(int column);

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // A filter fetched on a worker is listed now.
    void filterApplied();

protected:
    QList<SortDescriptor> sortDescriptorsForColumn(int column) const override;

private:
    void refetch();
    bool fetchesOnWorker();
    void fetchOnWorker(FetchRequest request);
    void workerFetched(quint64 generation, const Result<QList<ObjectId>> &ids);

    QList<ObjectId> m_sessions;
    std::optional<Predicate> m_filter;
    qint64 m_workerThreshold = DefaultWorkerThreshold;
    std::optional<qint64> m_sessionRecordings; // the selected sessions' recordings, saved
    QThreadPool m_pool;              // the worker fetches; waited for on destruction
    quint64 m_generation = 0;        // one per fetch started, here or on a worker
    std::atomic<quint64> m_latestGeneration{0}; // the newest; workers skip older queued ones
    quint64 m_pendingGeneration = 0; // the worker fetch whose answer is awaited; 0: none
    std::optional<FetchRequest> m_pendingRequest; // its request, as the model keeps it
    bool m_pendingStale = false;     // the store changed while it ran
};

} // namespace tessivar

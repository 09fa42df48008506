/*
 * Lists the recordings of the selected sessions, optionally narrowed by a filter, sorted by
 * recording time unless changed, and formats them for a table view. setSessions and
 * setFilterPredicate end in refetch on the GUI thread or, when nothing is unsaved and the sessions
 * hold enough recordings, in fetchOnWorker, which reads ids on the pool with its own context and
 * queues them to workerFetched. A generation number ties each answer to its request: refetch and
 * each newer worker fetch raise it, and an answer whose generation is no longer pending is
 * dropped. Context changes clear the cached count and mark a pending answer stale.
 */
#include "mainwindow/tables/RecordingTableModel.h"

#include "model/Recording.h"
#include "store/ChangeSet.h"
#include "store/ManagedObject.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QPointer>
#include <QSet>

#include <array>

namespace tessivar {

namespace {

struct ColumnInfo {
    const char *identifier;
    const char *key;
};

// The order must follow the column numbers, since lookups index this array by column; key is the
// value read by data() and used for sorting, so species and genus read and sort by their cache
// values.
constexpr std::array<ColumnInfo, RecordingTableModel::ColumnCount> columns{{
    {"filename", "filename"},
    {"recordingTime", "recordingTime"},
    {"length", "length"},
    {"callCount", "callCount"},
    {"species", "speciesCache"},
    {"genus", "genusCache"},
    {"recordingType", "recordingType"},
    {"marked", "marked"},
    {"audited", "audited"},
    {"unsafe", "unsafe"},
    {"temperature", "temperature"},
    {"windspeed", "windspeed"},
}};

// These three columns show a check box and no text.
bool isFlagColumn(int column)
{
    return column == RecordingTableModel::MarkedColumn
        || column == RecordingTableModel::AuditedColumn
        || column == RecordingTableModel::UnsafeColumn;
}

} // namespace

RecordingTableModel::RecordingTableModel(ObjectContext *context, QObject *parent)
    : RecordTableModel(context, Recording::EntityName, parent)
{
    setSortDescriptors({SortDescriptor{QStringLiteral("recordingTime"), true}});
    // A click's answer read before a save, merge or undo may miss its changes.
    m_pool.setMaxThreadCount(2);
    // A change to recordings makes the cached count used by fetchesOnWorker wrong; any change
    // while a worker answer is awaited means that answer may not match the context, so
    // workerFetched will fetch again here instead.
    if (context)
        connect(context, &ObjectContext::objectsDidChange, this, [this](const ChangeSet &changes) {
            if (changes.touches(Recording::EntityName))
                m_sessionRecordings.reset();
            if (m_pendingGeneration)
                m_pendingStale = true;
        });
}

RecordingTableModel::~RecordingTableModel()
{
    // Worker tasks capture this and read m_latestGeneration, so the model must not go while one
    // runs.
    m_pool.waitForDone();
}

void RecordingTableModel::setSessions(const QList<ObjectId> &sessions)
{
    m_sessions = sessions;
    m_sessionRecordings.reset();
    refetch();
}

Status RecordingTableModel::setFilterPredicate(const std::optional<Predicate> &predicate)
{
    // The single invalid id yields a request with no session keys, so only the filter's
    // translation against the schema is tested here.
    if (predicate && context() && context()->store()) {
        // Checked before it is kept, so that a bad filter never empties the list.
        auto request = requestFor({ObjectId()}, predicate, context()->store()->schema());
        if (!request) {
            m_filter.reset();
            refetch();
            return request.error();
        }
    }
    m_filter = predicate;
    // If the worker's request cannot be built, the fetch happens here instead.
    if (fetchesOnWorker()) {
        if (auto request = requestFor(m_sessions, m_filter, context()->store()->schema())) {
            fetchOnWorker(std::move(*request));
            return {};
        }
    }
    refetch();
    return {};
}

// A threshold of zero or less sends every eligible fetch to the worker. Otherwise, with a
// threshold of 5000 and selected sessions holding 1200 recordings, the answer is false. A failed
// request or count also keeps the fetch here.
bool RecordingTableModel::fetchesOnWorker()
{
    // The worker reads the file as saved: unsaved changes are filtered here, in memory.
    if (m_sessions.isEmpty() || !context() || !context()->store() || context()->hasChanges())
        return false;
    if (m_workerThreshold <= 0)
        return true;
    if (!m_sessionRecordings) {
        // One indexed count per selection of sessions.
        auto request = requestFor(m_sessions, std::nullopt, context()->store()->schema());
        if (!request)
            return false;
        auto count = context()->count(*request);
        if (!count)
            return false;
        m_sessionRecordings = *count;
    }
    return *m_sessionRecordings >= m_workerThreshold;
}

void RecordingTableModel::fetchOnWorker(FetchRequest request)
{
    // m_pendingRequest keeps the full request, in-memory test included, so workerFetched can
    // install it together with the ids.
    const quint64 generation = ++m_generation;
    m_pendingGeneration = generation;
    m_pendingStale = false;
    request.sortDescriptors = sortDescriptors();
    FetchRequest onWorker = request;
    // The worker's context holds no unsaved records to judge in memory.
    onWorker.matches = nullptr;
    m_pendingRequest = std::move(request);
    m_latestGeneration.store(generation);
    // The task gets the store pointer, not the model's context, and builds a worker context of its
    // own with undo registration off.
    m_pool.start([this, store = context()->store(), onWorker = std::move(onWorker), generation] {
        // Clicks queued behind a running fetch: only the newest is worth reading.
        if (generation != m_latestGeneration.load())
            return;
        // A failed fetch is sent back too; workerFetched answers it with a fetch here, which
        // reports the failure the usual way.
        Result<QList<ObjectId>> ids = [&] {
            ObjectContext worker(store);
            worker.setUndoRegistrationEnabled(false);
            return worker.fetchIds(onWorker);
        }();
        // Queued to the model, which waits for its workers before it goes.
        QMetaObject::invokeMethod(
            this, [this, generation, ids = std::move(ids)] { workerFetched(generation, ids); },
            Qt::QueuedConnection);
    });
}

// With clicks of generations 7 and 8, an answer to 7 arriving while 8 is pending is dropped, and
// filterApplied is emitted only for 8.
void RecordingTableModel::workerFetched(quint64 generation, const Result<QList<ObjectId>> &ids)
{
    // A newer click, or a fetch here, has taken over.
    if (generation != m_pendingGeneration)
        return;
    m_pendingGeneration = 0;
    FetchRequest request = std::move(*m_pendingRequest);
    m_pendingRequest.reset();
    // The sort is compared as well, because the worker sorted by the descriptors current when it
    // started.
    if (!ids || m_pendingStale || !context() || context()->hasChanges()
        || request.sortDescriptors != sortDescriptors()) {
        // The answer may not be what is saved and sorted now (or failed): fetch here, as
        // without a worker, so that the list is right and a failure is reported as usual.
        refetch();
    } else {
        setRequestWithIds(std::move(request), ids.value());
    }
    Q_EMIT filterApplied();
}

// Raising m_latestGeneration makes worker tasks still queued return without reading.
void RecordingTableModel::refetch()
{
    // A fetch here supersedes any answer still awaited from a worker.
    m_pendingGeneration = 0;
    m_pendingRequest.reset();
    m_latestGeneration.store(++m_generation);
    if (m_sessions.isEmpty() || !context() || !context()->store()) {
        setRequest(std::nullopt);
        return;
    }
    auto request = requestFor(m_sessions, m_filter, context()->store()->schema());
    // A filter that cannot be applied falls back to the sessions alone rather than an empty list.
    if (!request)
        request = requestFor(m_sessions, std::nullopt, context()->store()->schema());
    setRequest(request ? std::optional<FetchRequest>(std::move(*request)) : std::nullopt);
}

// Sessions with keys 3 and 7 give t0."mySession" IN (3,7); with no saved session the condition is
// "0", which matches no saved row, while the in-memory test still accepts recordings of any
// selected session, unsaved ones included. A filter's condition is joined with AND in parentheses
// and its bindings appended after the session condition's; its relationship paths are always
// added, and its in-memory test, when present, must pass as well.
Result<FetchRequest> RecordingTableModel::requestFor(const QList<ObjectId> &sessions,
                                                     const std::optional<Predicate> &filter,
                                                     const Schema &schema)
{
    // The foreign key directly: one indexed IN over the selected sessions, whatever their
    // number; unsaved sessions and recordings are judged in memory.
    QStringList keys;
    for (const ObjectId &id : sessions)
        if (id.isValid() && !id.isTemporary())
            keys << QString::number(id.primaryKey());
    FetchRequest request(Recording::EntityName);
    request.whereSql = keys.isEmpty()
        ? QStringLiteral("0")
        : QStringLiteral("t0.\"mySession\" IN (%1)").arg(keys.join(QLatin1Char(',')));
    const QSet<ObjectId> wanted(sessions.cbegin(), sessions.cend());
    request.matches = [wanted](const ManagedObject &recording) {
        return wanted.contains(recording.toOneId(QStringLiteral("mySession")));
    };
    if (filter) {
        FetchRequest narrowed(Recording::EntityName);
        if (Status s = filter->applyTo(narrowed, schema); !s)
            return s.error();
        if (!narrowed.whereSql.isEmpty()) {
            request.whereSql = QStringLiteral("%1 AND (%2)").arg(request.whereSql,
                                                                 narrowed.whereSql);
            request.bindings += narrowed.bindings;
        }
        request.relationshipPaths += narrowed.relationshipPaths;
        if (narrowed.matches)
            request.matches = [inSessions = std::move(request.matches),
                               test = std::move(narrowed.matches)](const ManagedObject &r) {
                return inSessions(r) && test(r);
            };
    }
    return request;
}

Recording *RecordingTableModel::recordingAt(int row) const
{
    // Null when objectAt gives nothing for the row or the object is not a Recording.
    return dynamic_cast<Recording *>(objectAt(row));
}

QString RecordingTableModel::columnIdentifier(int column)
{
    if (column < 0 || column >= ColumnCount)
        return {};
    return QLatin1String(columns.at(column).identifier);
}

// Unknown identifiers answer -1.
int RecordingTableModel::columnOfIdentifier(const QString &identifier)
{
    for (int column = 0; column < ColumnCount; ++column)
        if (identifier == QLatin1String(columns.at(column).identifier))
            return column;
    return -1;
}

QString RecordingTableModel::columnKey(int column)
{
    if (column < 0 || column >= ColumnCount)
        return {};
    return QLatin1String(columns.at(column).key);
}

int RecordingTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordingTableModel::data(const QModelIndex &index, int role) const
{
    if (!isListIndex(index))
        return {};
    // The id is answered even when the row's record is not loaded.
    if (role == ObjectIdRole)
        return QVariant::fromValue(idAt(index.row()));
    const int column = index.column();
    const bool flag = isFlagColumn(column);
    // Only the raw value, display text and, for flag columns, the check state are served.
    if (role != ValueRole && role != Qt::DisplayRole && !(flag && role == Qt::CheckStateRole))
        return {};
    const Recording *recording = recordingAt(index.row());
    if (!recording)
        return {};
    const QVariant value = recording->value(columnKey(column));
    if (role == ValueRole)
        return value;
    if (role == Qt::CheckStateRole)
        return value.toBool() ? Qt::Checked : Qt::Unchecked;
    // Flag columns have no text, and a missing value shows as empty.
    if (flag || !value.isValid())
        return {};
    const QLocale &locale = recording->environment().locale;
    switch (column) {
    case RecordingTimeColumn: {
        // The time is shown in the recording environment's time zone: the date in the locale's
        // short format, then HH:mm:ss.
        const QDateTime time = value.toDateTime().toTimeZone(recording->environment().timeZone);
        return QString(locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                       + time.time().toString(QStringLiteral("HH:mm:ss")));
    }
    case LengthColumn:
        // In the locale's notation with two decimals, so 3.456 shows as 3.46.
        return locale.toString(value.toDouble(), 'f', 2);
    case TemperatureColumn:
    case WindspeedColumn:
        return locale.toString(value.toDouble(), 'f', 1);
    default:
        return value;
    }
}

QVariant RecordingTableModel::headerData(int section, Qt::Orientation orientation,
                                         int role) const
{
    // Vertical headers and other roles are left to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case FilenameColumn: return tr("File");
    case RecordingTimeColumn: return tr("Time");
    case LengthColumn: return tr("Length");
    case CallCountColumn: return tr("Calls");
    case SpeciesColumn: return tr("Species");
    case GenusColumn: return tr("Genus");
    case RecordingTypeColumn: return tr("Type");
    case MarkedColumn: return tr("Marked");
    case AuditedColumn: return tr("Audited");
    case UnsafeColumn: return tr("Unsafe");
    case TemperatureColumn: return tr("Temperature");
    case WindspeedColumn: return tr("Wind");
    default: return {};
    }
}

QList<SortDescriptor> RecordingTableModel::sortDescriptorsForColumn(int column) const
{
    // One ascending key per column, read from the same table as data(); an out-of-range column
    // gives no sort.
    const QString key = columnKey(column);
    if (key.isEmpty())
        return {};
    return {SortDescriptor{key, true}};
}

} // namespace tessivar

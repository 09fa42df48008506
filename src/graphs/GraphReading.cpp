#include "graphs/GraphReading.h"

#include "mainwindow/DocumentSelection.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tessivar {

namespace GraphReading {

namespace {

// Keys are read as ranges of the table: a run of sorted keys whose gaps stay under
// MaxGap is one range scan, merged with the wanted keys; at most KeysPerRange keys a
// range, so that a cancel is noticed soon. Dense lists (the recordings of whole sessions)
// thus cost one scan of their rows, sparse ones one short scan per key.
constexpr qint64 MaxGap = 64;
constexpr std::size_t KeysPerRange = 20000;

} // namespace

QList<ObjectId> recordingsToDraw(const DocumentSelection &selection)
{
    const QList<ObjectId> selected = selection.selectedRecordings();
    return selected.size() >= 2 ? selected : selection.recordingSet();
}

Result<QList<RecordingTime>> recordingTimes(const Store &store, const QList<ObjectId> &ids,
                                            const CancellationToken &token,
                                            const std::function<void(double)> &progress)
{
    const QString storeId = store.uuid();
    std::vector<qint64> keys;
    keys.reserve(std::size_t(ids.size()));
    for (const ObjectId &id : ids)
        if (id.entityName() == Recording::EntityName && id.storeId() == storeId
            && !id.isTemporary() && id.isValid())
            keys.push_back(id.primaryKey());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    auto connection = store.openConnection();
    if (!connection)
        return connection.error();
    auto statement = (*connection)->prepare(
        QStringLiteral("SELECT \"Z_PK\", \"recordingTime\" FROM \"Recording\" WHERE \"Z_PK\" "
                       "BETWEEN ?1 AND ?2 AND \"recordingTime\" IS NOT NULL"));
    if (!statement)
        return statement.error();
    QList<RecordingTime> times;
    times.reserve(qsizetype(keys.size()));
    for (std::size_t start = 0; start < keys.size();) {
        if (token.isCancelled())
            return QList<RecordingTime>();
        std::size_t end = start + 1;
        while (end < keys.size() && end - start < KeysPerRange
               && keys[end] - keys[end - 1] <= MaxGap)
            ++end;
        statement->reset();
        statement->bind(1, keys[start]);
        statement->bind(2, keys[end - 1]);
        std::size_t wanted = start;
        Status status;
        while (statement->step(&status)) {
            const qint64 key = statement->columnInt(0);
            while (wanted < end && keys[wanted] < key)
                ++wanted;
            if (wanted < end && keys[wanted] == key)
                times.append({key, qint64(std::llround(statement->columnDouble(1) * 1000.0))});
        }
        if (!status)
            return status.error();
        start = end;
        if (progress)
            progress(double(end) / double(keys.size()));
    }
    std::sort(times.begin(), times.end(), [](const RecordingTime &a, const RecordingTime &b) {
        return a.utcMs != b.utcMs ? a.utcMs < b.utcMs : a.id < b.id;
    });
    return times;
}

QList<YearSession> yearSessions(ObjectContext &context, const QList<ObjectId> &ids,
                                const QTimeZone &zone)
{
    QList<YearSession> sessions;
    for (const ObjectId &id : ids) {
        auto *session = dynamic_cast<Session *>(context.objectWithId(id));
        if (!session)
            continue;
        YearSession s;
        const QDateTime sampledate = session->sampledate();
        if (sampledate.isValid())
            s.sampleDate = sampledate.toTimeZone(zone).date();
        s.starttime = session->starttime();
        s.stoptime = session->stoptime();
        s.recordingCount = session->myRecordings().size();
        sessions.append(s);
    }
    return sessions;
}

} // namespace GraphReading

RecordingTimesReader::RecordingTimesReader(std::shared_ptr<Store> store, QObject *parent)
    : QObject(parent), m_store(std::move(store))
{
    // A cancelled read may still be finishing its statement when the next one starts.
    m_pool.setMaxThreadCount(2);
}

RecordingTimesReader::~RecordingTimesReader()
{
    cancel();
    m_pool.waitForDone();
}

quint64 RecordingTimesReader::start(const QList<ObjectId> &recordings)
{
    cancel();
    m_source.emplace();
    const quint64 generation = ++m_generation;
    const CancellationToken token = m_source->token();
    ++m_running;
    m_pool.start([this, store = m_store, recordings, token, generation] {
        const auto progress = [this, generation](double share) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, share] {
                    if (generation == m_generation)
                        Q_EMIT progressChanged(generation, share);
                },
                Qt::QueuedConnection);
        };
        Result<QList<RecordingTime>> result =
            GraphReading::recordingTimes(*store, recordings, token, progress);
        const bool cancelled = token.isCancelled();
        QMetaObject::invokeMethod(
            this,
            [this, generation, cancelled, result = std::move(result)] {
                --m_running;
                if (generation != m_generation || cancelled)
                    return;
                if (result.ok())
                    Q_EMIT finished(generation, result.value());
                else
                    Q_EMIT failed(generation, result.errorMessage());
            },
            Qt::QueuedConnection);
    });
    return generation;
}

void RecordingTimesReader::cancel()
{
    if (m_source)
        m_source->cancel();
}

bool RecordingTimesReader::waitForDone(int msecs)
{
    if (!m_pool.waitForDone(msecs))
        return false;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return m_running == 0;
}

} // namespace tessivar

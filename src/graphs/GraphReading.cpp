/*
 * Reads what the season graphs need straight from the store's SQL tables rather than through
 * objects: recording times, the nightly chart's recordings with their species, sessions and taxa,
 * and archived temperature readings. Each read turns the given object ids into primary keys and
 * lets a key-range scan run a BETWEEN statement over them, stopping when the token is cancelled.
 * yearSessions is the exception and reads live Session objects from an ObjectContext. GraphReader
 * runs such reads on a small thread pool, numbering each start as a generation; progress and
 * results are posted back to the reader's thread and delivered only for the newest generation that
 * cancel has not dropped.
 */
#include "graphs/GraphReading.h"

#include "base/Archive.h"
#include "base/Log.h"

#include "mainwindow/document/DocumentSelection.h"
#include "model/Taxon.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "store/KeyRangeScan.h"
#include "store/ObjectContext.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tessivar {

namespace GraphReading {

// Two or more selected recordings are drawn as they are; with one or none the whole recording set
// is used instead.
QList<ObjectId> recordingsToDraw(const DocumentSelection &selection)
{
    const QList<ObjectId> selected = selection.selectedRecordings();
    return selected.size() >= 2 ? selected : selection.recordingSet();
}

namespace {

using KeyRangeScan::keysOf;
using KeyRangeScan::scan;
qint64 msOf(const SqlStatement &statement, int column)
{
    return KeyRangeScan::msecsOf(statement, column);
}

QDateTime dateOf(const SqlStatement &statement, int column)
{
    // A null column gives an invalid QDateTime; any other value is read as milliseconds in UTC.
    return statement.isNull(column) ? QDateTime()
                                    : QDateTime::fromMSecsSinceEpoch(msOf(statement, column),
                                                                     QTimeZone::utc());
}

} // namespace

Result<QList<RecordingTime>> recordingTimes(const Store &store, const QList<ObjectId> &ids,
                                            const CancellationToken &token,
                                            const std::function<void(double)> &progress)
{
    const std::vector<qint64> keys = keysOf(store, ids, Recording::EntityName);
    auto connection = store.openConnection();
    if (!connection)
        return connection.error();
    QList<RecordingTime> times;
    times.reserve(qsizetype(keys.size()));
    const auto scanned = scan(
        **connection,
        QStringLiteral("SELECT \"Z_PK\", \"recordingTime\" FROM \"Recording\" WHERE \"Z_PK\" "
                       "BETWEEN ?1 AND ?2 AND \"recordingTime\" IS NOT NULL"),
        keys, token, progress, [&times](const SqlStatement &row) {
            times.append({row.columnInt(0), msOf(row, 1)});
        });
    // A failing scan passes its error on. A false value means the read was cancelled, which yields
    // an empty list rather than an error.
    if (!scanned)
        return scanned.error();
    if (!*scanned)
        return QList<RecordingTime>();
    // The list is ordered by time, with ties broken by id: rows (5, 100) and (2, 100) come out as
    // 2 then 5.
    std::sort(times.begin(), times.end(), [](const RecordingTime &a, const RecordingTime &b) {
        return a.utcMs != b.utcMs ? a.utcMs < b.utcMs : a.id < b.id;
    });
    return times;
}

Result<NightlyInput> nightlyInput(const Store &store, const QList<ObjectId> &ids,
                                  const CancellationToken &token)
{
    const std::vector<qint64> keys = keysOf(store, ids, Recording::EntityName);
    auto connection = store.openConnection();
    if (!connection)
        return connection.error();
    SqlDatabase &db = **connection;
    NightlyInput input;
    input.recordings.reserve(keys.size());
    auto scanned = scan(
        db,
        QStringLiteral("SELECT \"Z_PK\", \"mySession\", \"recordingTime\", \"length\" FROM "
                       "\"Recording\" WHERE \"Z_PK\" BETWEEN ?1 AND ?2 AND \"recordingTime\" "
                       "IS NOT NULL AND \"mySession\" IS NOT NULL"),
        keys, token, {}, [&input](const SqlStatement &row) {
            input.recordings.push_back({row.columnInt(0), row.columnInt(1), msOf(row, 2),
                                        float(row.columnDouble(3))});
        });
    // At each stage a scan error is returned, while a cancellation returns an empty NightlyInput
    // instead of the half-filled one.
    if (!scanned || !*scanned)
        return scanned ? Result<NightlyInput>(NightlyInput()) : scanned.error();
    // The species assignments are scanned over the same recording keys, matched through
    // myRecording, and only rows with a taxon are kept.
    scanned = scan(
        db,
        QStringLiteral("SELECT \"myRecording\", \"myTaxon\", \"orderBy\" FROM \"Species\" "
                       "WHERE \"myRecording\" BETWEEN ?1 AND ?2 AND \"myTaxon\" IS NOT NULL"),
        keys, token, {}, [&input](const SqlStatement &row) {
            input.assignments.push_back({row.columnInt(0), row.columnInt(1), row.columnInt(2)});
        });
    if (!scanned || !*scanned)
        return scanned ? Result<NightlyInput>(NightlyInput()) : scanned.error();

    // The session keys are taken from the recordings just read, sorted and made distinct: sessions
    // 7, 3 and 7 become 3 and 7.
    std::vector<qint64> sessions;
    for (const NightRecording &r : input.recordings)
        sessions.push_back(r.session);
    std::sort(sessions.begin(), sessions.end());
    sessions.erase(std::unique(sessions.begin(), sessions.end()), sessions.end());
    // The LEFT JOIN keeps sessions without details, whose sunset and sunrise then come back as
    // invalid date-times.
    scanned = scan(
        db,
        QStringLiteral("SELECT s.\"Z_PK\", s.\"sampledate\", d.\"sunset\", d.\"sunrise\" "
                       "FROM \"Session\" s LEFT JOIN \"SessionDetails\" d ON d.\"Z_PK\" = "
                       "s.\"myDetails\" WHERE s.\"Z_PK\" BETWEEN ?1 AND ?2 ORDER BY s.\"Z_PK\""),
        sessions, token, {}, [&input](const SqlStatement &row) {
            input.sessions.append(
                {row.columnInt(0), dateOf(row, 1), dateOf(row, 2), dateOf(row, 3)});
        });
    if (!scanned || !*scanned)
        return scanned ? Result<NightlyInput>(NightlyInput()) : scanned.error();

    // Every taxon is read, not only those assigned, ordered by abbreviation; this last query does
    // not check the token.
    auto taxa = db.prepare(QStringLiteral(
        "SELECT \"Z_PK\", \"abbrev\", \"genus\", \"group\", \"speciesColor\", "
        "\"genusColor\", \"groupColor\" FROM \"Taxon\" ORDER BY \"abbrev\""));
    if (!taxa)
        return taxa.error();
    Status status;
    // step returns false both at the end and on failure, so the status is checked afterwards to
    // tell the two apart.
    while (taxa->step(&status))
        input.taxa.append({taxa->columnInt(0), taxa->columnText(1), taxa->columnText(2),
                           taxa->columnText(3), taxa->columnBlob(4), taxa->columnBlob(5),
                           taxa->columnBlob(6)});
    if (!status)
        return status.error();
    return input;
}

Result<QHash<qint64, QList<TemperaturePoint>>>
temperatureReadings(const Store &store, const QList<ObjectId> &ids,
                    const CancellationToken &token)
{
    // Here the ids are SessionDetails objects, and their keys index the result.
    const std::vector<qint64> keys = keysOf(store, ids, SessionDetails::EntityName);
    auto connection = store.openConnection();
    if (!connection)
        return connection.error();
    QHash<qint64, QList<TemperaturePoint>> readings;
    auto scanned = scan(
        **connection,
        QStringLiteral("SELECT \"Z_PK\", \"temperatureRec\" FROM \"SessionDetails\" WHERE "
                       "\"Z_PK\" BETWEEN ?1 AND ?2 AND \"temperatureRec\" IS NOT NULL "
                       "ORDER BY \"Z_PK\""),
        keys, token, {}, [&readings, &store](const SqlStatement &row) {
            const qint64 key = row.columnInt(0);
            auto list = Archive::unarchive(
                row.columnBlob(1), QStringLiteral("the temperature readings of session "
                                                  "details %1 in %2")
                                       .arg(key)
                                       .arg(store.uuid()));
            // A blob that fails to unarchive is logged and stored as an empty list under its key,
            // so one bad row does not fail the whole read.
            if (!list)
                qCWarning(lcModel).noquote() << list.errorMessage();
            readings.insert(key, list ? TemperatureData::pointsFromArchive(list->toList())
                                      : QList<TemperaturePoint>());
        });
    if (!scanned)
        return scanned.error();
    if (!*scanned)
        return QHash<qint64, QList<TemperaturePoint>>();
    return readings;
}

QList<YearSession> yearSessions(ObjectContext &context, const QList<ObjectId> &ids,
                                const QTimeZone &zone)
{
    QList<YearSession> sessions;
    for (const ObjectId &id : ids) {
        // Ids that do not resolve to a Session are skipped, so the result can be shorter than ids.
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

GraphReader::GraphReader(std::shared_ptr<Store> store, QObject *parent)
    : QObject(parent), m_store(std::move(store))
{
    // A cancelled read may still be finishing its statement when the next one starts.
    m_pool.setMaxThreadCount(2);
}

// Cancelling and then waiting for the pool ensures no job is still running against this object
// when it goes away.
GraphReader::~GraphReader()
{
    cancel();
    m_pool.waitForDone();
}

// Each start cancels the previous read and gives the new one its own cancellation source and a
// higher generation. The job holds its own shared pointer to the store, which keeps the store
// alive while it runs. Progress and completion are posted to this object's thread. A completion
// always lowers m_running, but it emits finished or failed only if its generation is still the
// newest one, has not been dropped, and its token was not cancelled.
quint64 GraphReader::start(Job job)
{
    cancel();
    m_source.emplace();
    const quint64 generation = ++m_generation;
    const CancellationToken token = m_source->token();
    ++m_running;
    m_pool.start([this, store = m_store, job = std::move(job), token, generation] {
        const auto progress = [this, generation](double share) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, share] {
                    if (generation == m_generation && generation > m_dropped)
                        Q_EMIT progressChanged(generation, share);
                },
                Qt::QueuedConnection);
        };
        Result<QVariant> result = job(*store, token, progress);
        const bool cancelled = token.isCancelled();
        QMetaObject::invokeMethod(
            this,
            [this, generation, cancelled, result = std::move(result)] {
                --m_running;
                if (generation != m_generation || generation <= m_dropped || cancelled)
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

void GraphReader::cancel()
{
    if (m_source)
        m_source->cancel();
    // Marking every generation so far as dropped silences all pending progress and results; the
    // next start takes a higher number and is delivered again.
    m_dropped = m_generation;
}

bool GraphReader::waitForDone(int msecs, bool deliver)
{
    // Returns false if the jobs do not finish in time.
    if (!m_pool.waitForDone(msecs))
        return false;
    if (!deliver)
        return true;
    // Delivers the completions already posted to this object now, so finished or failed are
    // emitted before returning. The result then tells whether every started job's completion has
    // been handled.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return m_running == 0;
}

} // namespace tessivar

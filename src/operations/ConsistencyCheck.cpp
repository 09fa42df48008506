#include "operations/ConsistencyCheck.h"

#include "model/Session.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <QHash>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace tessivar {

namespace {

// Every session with its location link and its recordings' earliest and latest times, in
// one pass over each table.
const QString kSessionFactsSql = QStringLiteral(
    "SELECT s.Z_PK, s.\"filecode\", s.\"sampledate\", s.\"starttime\", s.\"stoptime\", "
    "s.\"myLocation\", s.\"sessionType\", r.earliest, r.latest FROM \"Session\" s "
    "LEFT JOIN (SELECT \"mySession\" AS owner, MIN(\"recordingTime\") AS earliest, "
    "MAX(\"recordingTime\") AS latest FROM \"Recording\" GROUP BY \"mySession\") r "
    "ON r.owner = s.Z_PK");

// Without the recording check the recordings are not read at all.
const QString kSessionOnlySql = QStringLiteral(
    "SELECT s.Z_PK, s.\"filecode\", s.\"sampledate\", s.\"starttime\", s.\"stoptime\", "
    "s.\"myLocation\", s.\"sessionType\", NULL, NULL FROM \"Session\" s");

std::optional<double> seconds(const SqlStatement &row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.columnDouble(column);
}

QDateTime dateOf(const std::optional<double> &s)
{
    if (!s)
        return {};
    return QDateTime::fromMSecsSinceEpoch(qRound64(*s * 1000.0), Qt::UTC);
}

} // namespace

void ConsistencyCheck::judge(const Facts &facts, const Options &options, Row &row)
{
    const auto apart = [](const std::optional<double> &a, const std::optional<double> &b) {
        return a && b && std::abs(*a - *b) > DayTolerance;
    };
    row.timeProblem = apart(facts.sampledate, facts.starttime)
                      || apart(facts.sampledate, facts.stoptime);
    row.locationProblem = !options.ignoreMissingLocation && !facts.hasLocation;
    row.recProblem = false;
    if (options.includeRecordingCheck) {
        const bool early = facts.earliestRecording && facts.starttime
                           && *facts.earliestRecording - *facts.starttime + RecordingTolerance
                                  < 0;
        const bool late = facts.latestRecording && facts.stoptime
                          && *facts.latestRecording - *facts.stoptime - RecordingTolerance > 0;
        row.recProblem = early || late;
    }
}

Result<QList<ConsistencyCheck::Row>> ConsistencyCheck::diagnose(const Store &store,
                                                                const QList<ObjectId> &sessions,
                                                                const Options &options,
                                                                const CancellationToken &token)
{
    QHash<qint64, qsizetype> position;
    position.reserve(sessions.size());
    for (qsizetype i = 0; i < sessions.size(); ++i)
        if (sessions.at(i).entityName() == Session::EntityName)
            position.insert(sessions.at(i).primaryKey(), i);
    auto db = store.openConnection();
    if (!db)
        return db.error();
    auto statement = db.value()->prepare(options.includeRecordingCheck ? kSessionFactsSql
                                                                       : kSessionOnlySql);
    if (!statement)
        return statement.error();
    QList<std::optional<Row>> found(sessions.size());
    Status status;
    SqlStatement &row = statement.value();
    while (row.step(&status)) {
        if (token.isCancelled())
            return Error(QStringLiteral("The database check was cancelled."));
        const auto at = position.constFind(row.columnInt(0));
        if (at == position.cend())
            continue;
        Facts facts;
        facts.sampledate = seconds(row, 2);
        facts.starttime = seconds(row, 3);
        facts.stoptime = seconds(row, 4);
        facts.hasLocation = !row.isNull(5);
        facts.earliestRecording = seconds(row, 7);
        facts.latestRecording = seconds(row, 8);
        Row result;
        judge(facts, options, result);
        if (!result.timeProblem && !result.locationProblem && !result.recProblem)
            continue;
        result.session = sessions.at(*at);
        result.filecode = row.isNull(1) ? QString() : row.columnText(1);
        result.startdate = dateOf(facts.sampledate);
        result.starttime = dateOf(facts.starttime);
        result.endtime = dateOf(facts.stoptime);
        if (!row.isNull(6))
            result.sessionType = row.columnInt(6);
        found[*at] = result;
    }
    if (!status)
        return status.error();
    QList<Row> rows;
    for (const auto &r : std::as_const(found))
        if (r)
            rows << *r;
    return rows;
}

ConsistencyCheck::ConsistencyCheck(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<QList<tessivar::ConsistencyCheck::Row>>();
}

ConsistencyCheck::~ConsistencyCheck()
{
    stop();
}

void ConsistencyCheck::start(std::shared_ptr<Store> store, const QList<ObjectId> &sessions,
                             const Options &options)
{
    stop();
    const quint64 generation = ++m_generation;
    m_cancel = std::make_unique<CancellationSource>();
    const CancellationToken token = m_cancel->token();
    QPointer<ConsistencyCheck> self(this);
    m_worker = QThread::create([self, generation, store, sessions, options, token] {
        auto rows = diagnose(*store, sessions, options, token);
        QList<Row> list = rows ? *rows : QList<Row>();
        // The result list keeps its own order: by filecode, then sample date.
        std::stable_sort(list.begin(), list.end(), [](const Row &a, const Row &b) {
            if (a.filecode != b.filecode)
                return a.filecode < b.filecode;
            return a.startdate < b.startdate;
        });
        const QString error = rows ? QString() : rows.errorMessage();
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, list = std::move(list), error] {
                if (self && generation == self->m_generation)
                    Q_EMIT self->finished(list, error);
            },
            Qt::QueuedConnection);
    });
    m_worker->start();
}

bool ConsistencyCheck::isRunning() const
{
    return m_worker && m_worker->isRunning();
}

void ConsistencyCheck::stop()
{
    if (!m_worker)
        return;
    m_cancel->cancel();
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
}

} // namespace tessivar

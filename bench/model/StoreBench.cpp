// Document store at the size of a large survey: 5,000 sessions of 200 recordings each
// (1,000,000 recordings, 1-3 species each). The store file is built once through a
// background context and kept in /tmp between runs.
//
// TESSIVAR_BENCH_SIZE=small uses 100 x 20 for a quick run; TESSIVAR_BENCH_REBUILD=1 builds
// the cached file again (creation is only measured when the file is built).
#include "model/ModelSchema.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QFile>
#include <QThread>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

BenchSize surveySize()
{
    return benchSize(largeSurveySize, {100, 20});
}

QString storePath()
{
    return surveyStorePath(surveySize());
}

QDateTime sessionStart(int s)
{
    // Nights spread over the years in a shuffled order, so sorting has work.
    static const QDateTime base(QDate(2015, 4, 1), QTime(20, 0), QTimeZone::utc());
    return base.addDays((s * 7919) % surveySize().sessions);
}

Status fillStore(const std::shared_ptr<Store> &store)
{
    SurveyRecipe recipe;
    recipe.size = surveySize();
    recipe.fillTaxon = [](Taxon &taxon, int t) {
        taxon.setAbbrev(QStringLiteral("Tx%1").arg(t));
        taxon.setGenus(QStringLiteral("Genus%1").arg(t / 5));
    };
    recipe.fillSession = [](Session &session, int s) {
        const QDateTime start = sessionStart(s);
        session.setFilecode(QStringLiteral("S%1").arg(s, 5, 10, QLatin1Char('0')));
        (void)session.setFilelocation(QStringLiteral("/data/bats/S%1").arg(s));
        session.setStarttime(start);
        session.setStoptime(start.addSecs(10 * 3600));
        session.setSampledate(start.addSecs(-8 * 3600));
        session.setRecordingsCount(surveySize().recordingsPerSession);
    };
    recipe.fillRecording = [](Recording &rec, int s, int r) {
        rec.setFilename(QStringLiteral("S%1_%2.raw").arg(s).arg(r));
        rec.setRecordingTime(sessionStart(s).addSecs(r * 97));
        rec.setLength(2.5f);
        rec.setCallCount(r % 17);
        rec.setLatitude(QStringLiteral("49.0123456789"));
        rec.setLongitude(QStringLiteral("8.4567890123"));
        rec.setSpeciesCount(surveySpeciesCount(s, r));
    };
    recipe.probability = [](int, int, int k, int) { return 0.9f - 0.2f * float(k); };
    recipe.taxonIndex = [](int s, int r, int k) { return s + r + k; };
    return fillSurvey(store, recipe);
}

void BM_CreateStore(benchmark::State &state)
{
    // Measures a build; ensureBenchStore() would keep the cached file.
    if (!isBenchRebuildRequested() && isCompleteBenchStore(storePath())) {
        state.SkipWithError("cached store present (set TESSIVAR_BENCH_REBUILD=1 to re-measure)");
        return;
    }
    for (auto _ : state) {
        Status s = buildBenchStore(storePath(), fillStore);
        if (!s) {
            skipWithError(state, s.errorMessage());
            return;
        }
    }
    const BenchSize size = surveySize();
    state.counters["recordings"] = double(size.sessions) * size.recordingsPerSession;
    state.counters["fileMB"] = double(QFile(storePath()).size()) / (1024.0 * 1024.0);
}

FetchRequest firstSessions(int limit)
{
    FetchRequest request(Session::EntityName);
    request.sortDescriptors = {SortDescriptor{QStringLiteral("starttime"), true}};
    request.limit = limit;
    return request;
}

const EntityDescription &entityOf(const std::shared_ptr<Store> &store, const QString &name)
{
    return *store->schema().entity(name);
}

// The SQL of fetching the first `limit` sessions by start time, as the store words it.
QString firstSessionsSql(const std::shared_ptr<Store> &store, int limit, bool columns)
{
    return QStringLiteral("SELECT t0.\"Z_PK\", t0.\"starttime\"%1 FROM \"Session\" t0 "
                          "ORDER BY t0.\"starttime\", t0.\"Z_PK\" LIMIT %2 OFFSET 0")
        .arg(columns ? QStringLiteral(", ")
                           + rawSelectColumns(entityOf(store, Session::EntityName))
                     : QString())
        .arg(limit);
}

// What opening a document costs before the first screen: open the file, fetch the first
// 40 sessions by start time and read what the session table shows of them. The floor
// opens the file with sqlite3 and reads the same session rows and their details rows.
void BM_OpenAndFetchFirst40Sessions(benchmark::State &state)
{
    std::shared_ptr<Store> schemaStore = openBenchStore(state, storePath(), fillStore);
    if (!schemaStore)
        return;
    const QString sessionsSql = firstSessionsSql(schemaStore, 40, true);
    const QString detailsSql =
        QStringLiteral("SELECT t0.\"Z_PK\", %1 FROM \"SessionDetails\" t0 WHERE t0.\"Z_PK\" IN "
                       "(SELECT \"myDetails\" FROM \"Session\" ORDER BY \"starttime\", \"Z_PK\" "
                       "LIMIT 40)")
            .arg(rawSelectColumns(entityOf(schemaStore, SessionDetails::EntityName)));
    schemaStore.reset();
    FloorClock clock;
    PeakMemory ours, floor;
    for (auto _ : state) {
        state.PauseTiming();
        ours.start();
        state.ResumeTiming();
        clock.startOurs();
        {
            auto store = ModelSchema::openStore(storePath(), Store::OpenMode::OpenExisting);
            if (!store) {
                skipWithError(state, store.errorMessage());
                return;
            }
            ObjectContext context(store.value());
            auto sessions = context.fetch(firstSessions(40));
            if (!sessions || sessions->size() != 40) {
                state.SkipWithError("fetching the first sessions failed");
                return;
            }
            qint64 sum = 0;
            for (ManagedObject *o : sessions.value()) {
                auto *s = static_cast<Session *>(o);
                sum += s->filecode().size() + s->recordingsCount().value_or(0);
                sum += s->myDetails()->threshold().value_or(0);
            }
            benchmark::DoNotOptimize(sum);
        }
        clock.stopOurs();
        state.PauseTiming();
        ours.stop();
        floor.start();
        clock.startFloor();
        {
            RawSqlite raw(storePath());
            if (raw.readAll(sessionsSql) != 40 || raw.readAll(detailsSql) != 40) {
                skipWithError(state, raw.errorMessage());
                return;
            }
        }
        clock.stopFloor();
        floor.stop();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["peakRSS_gain_MB"] = ours.largestBytes() / (1024.0 * 1024.0);
    state.counters["floor_peakRSS_gain_MB"] = floor.largestBytes() / (1024.0 * 1024.0);
}

// The recording set of a selection of 300 sessions, fetched in one request. range(0) = 0
// is a cold run: the heap's free pages go back to the system before each iteration, so
// that the records pay for fresh pages as in a new process; 1 is warm (memory reused).
// Memory per loaded recording: the rise of the peak resident size over the fetch divided
// by the recordings ("B_per_rec", largest of the iterations: the cold ones), and the heap
// the loaded records hold ("heap_B_per_rec"). The floor reads the same rows with sqlite3.
void BM_FetchRecordingsOf300Sessions(benchmark::State &state)
{
    std::shared_ptr<Store> store = openBenchStore(state, storePath(), fillStore);
    if (!store)
        return;
    const bool cold = state.range(0) == 0;
    const QString idsSql = firstSessionsSql(store, 300, false);
    const QString recordingColumns = rawSelectColumns(entityOf(store, Recording::EntityName));
    qint64 fetched = 0;
    qint64 sessionCount = 0;
    double heapPerRecording = 0;
    FloorClock clock;
    PeakMemory ours, floor;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            releaseFreeHeap();
        ours.start();
        const double heapBefore = heapInUseBytes();
        state.ResumeTiming();
        clock.startOurs();
        {
            ObjectContext context(store);
            auto ids = context.fetchIds(firstSessions(300));
            if (!ids) {
                skipWithError(state, ids.errorMessage());
                return;
            }
            sessionCount = ids->size();
            FetchRequest request(Recording::EntityName);
            QStringList marks;
            for (const ObjectId &id : ids.value()) {
                marks << QStringLiteral("?");
                request.bindings << id.primaryKey();
            }
            request.whereSql =
                QStringLiteral("t0.\"mySession\" IN (%1)").arg(marks.join(u','));
            request.sortDescriptors = {SortDescriptor{QStringLiteral("recordingTime"), true}};
            auto recordings = context.fetch(request);
            if (!recordings) {
                skipWithError(state, recordings.errorMessage());
                return;
            }
            qint64 sum = 0;
            for (ManagedObject *o : recordings.value())
                sum += static_cast<Recording *>(o)->filename().size();
            benchmark::DoNotOptimize(sum);
            fetched = recordings->size();
            clock.stopOurs();
            state.PauseTiming();
            if (fetched > 0)
                heapPerRecording = (heapInUseBytes() - heapBefore) / double(fetched);
            state.ResumeTiming();
            clock.startOurs();
        }
        clock.stopOurs();
        state.PauseTiming();
        ours.stop();
        if (cold)
            releaseFreeHeap();
        floor.start();
        clock.startFloor();
        {
            RawSqlite raw(storePath());
            QVariantList sessionKeys;
            qint64 rows = raw.readAll(idsSql, {}, &sessionKeys);
            if (rows == sessionCount) {
                QStringList marks(sessionKeys.size(), QStringLiteral("?"));
                rows = raw.readAll(QStringLiteral("SELECT t0.\"Z_PK\", t0.\"recordingTime\", %1 "
                                                  "FROM \"Recording\" t0 WHERE (t0.\"mySession\" "
                                                  "IN (%2)) ORDER BY t0.\"recordingTime\", "
                                                  "t0.\"Z_PK\"")
                                       .arg(recordingColumns, marks.join(u',')),
                                   sessionKeys);
            }
            if (rows != fetched) {
                skipWithError(state, QStringLiteral("the floor read %1 rows: %2")
                                         .arg(rows).arg(raw.errorMessage()));
                return;
            }
        }
        clock.stopFloor();
        floor.stop();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["recordings"] = double(fetched);
    if (fetched > 0) {
        state.counters["B_per_rec"] = ours.largestBytes() / double(fetched);
        state.counters["floor_B_per_rec"] = floor.largestBytes() / double(fetched);
        state.counters["heap_B_per_rec"] = heapPerRecording;
    }
}

// One user edit of one recording in a large document: change, save. The floor updates
// the neighbouring row with sqlite3 in a transaction of its own.
void BM_SaveOneChangedRecording(benchmark::State &state)
{
    std::shared_ptr<Store> store = openBenchStore(state, storePath(), fillStore);
    if (!store)
        return;
    ObjectContext context(store);
    FetchRequest request(Recording::EntityName);
    request.limit = 1;
    request.offset = 123;
    auto recordings = context.fetch(request);
    if (!recordings || recordings->isEmpty()) {
        state.SkipWithError("no recording to change");
        return;
    }
    auto *recording = static_cast<Recording *>(recordings->first());
    RawSqlite raw(storePath());
    const QString floorSql = QStringLiteral("BEGIN IMMEDIATE; UPDATE \"Recording\" SET "
                                            "\"comment\" = 'checked %1' WHERE \"Z_PK\" = %2; "
                                            "COMMIT");
    const qint64 neighbour = recording->objectId().primaryKey() + 1;
    FloorClock clock;
    int n = 0;
    for (auto _ : state) {
        clock.startOurs();
        recording->setComment(QStringLiteral("checked %1").arg(++n));
        Status s = context.save();
        clock.stopOurs();
        if (!s) {
            skipWithError(state, s.errorMessage());
            return;
        }
        state.PauseTiming();
        clock.startFloor();
        const bool saved = raw.exec(floorSql.arg(n).arg(neighbour));
        clock.stopFloor();
        state.ResumeTiming();
        if (!saved) {
            skipWithError(state, raw.errorMessage());
            return;
        }
    }
    clock.report(state);
}

// One save soon after opening the large store, while the check of the file after opening
// runs: the check gives way to the save. The floor updates the neighbouring row with
// sqlite3 once the store is closed (no check running), as BM_SaveOneChangedRecording's does.
void BM_SaveWhileCheckingAfterOpening(benchmark::State &state)
{
    if (Status s = ensureBenchStore(storePath(), fillStore); !s) {
        skipWithError(state, s.errorMessage());
        return;
    }
    const QString floorSql = QStringLiteral("BEGIN IMMEDIATE; UPDATE \"Recording\" SET "
                                            "\"comment\" = 'checked %1' WHERE \"Z_PK\" = %2; "
                                            "COMMIT");
    FloorClock clock;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = ModelSchema::openStore(storePath(), Store::OpenMode::OpenExisting);
        if (!store) {
            skipWithError(state, store.errorMessage());
            return;
        }
        auto context = std::make_unique<ObjectContext>(store.value());
        FetchRequest request(Recording::EntityName);
        request.limit = 1;
        request.offset = 321;
        auto recordings = context->fetch(request);
        if (!recordings || recordings->isEmpty()) {
            state.SkipWithError("no recording to change");
            return;
        }
        // Well inside the check of the recordings table.
        QThread::msleep(300);
        auto *recording = static_cast<Recording *>(recordings->first());
        const qint64 neighbour = recording->objectId().primaryKey() + 1;
        state.ResumeTiming();
        clock.startOurs();
        recording->setComment(QStringLiteral("checked %1").arg(++n));
        Status s = context->save();
        clock.stopOurs();
        state.PauseTiming();
        if (!s) {
            skipWithError(state, s.errorMessage());
            return;
        }
        context.reset();
        store->reset();
        clock.startFloor();
        RawSqlite raw(storePath());
        const bool saved = raw.exec(floorSql.arg(n).arg(neighbour));
        clock.stopFloor();
        if (!saved) {
            skipWithError(state, raw.errorMessage());
            return;
        }
        state.ResumeTiming();
    }
    clock.report(state);
}

BENCHMARK(BM_CreateStore)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OpenAndFetchFirst40Sessions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchRecordingsOf300Sessions)
    ->ArgName("warm")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SaveOneChangedRecording)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveWhileCheckingAfterOpening)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace tessivar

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

// What opening a document costs before the first screen: open the file, fetch the first
// 40 sessions by start time and read what the session table shows of them.
void BM_OpenAndFetchFirst40Sessions(benchmark::State &state)
{
    if (Status s = ensureBenchStore(storePath(), fillStore); !s) {
        skipWithError(state, s.errorMessage());
        return;
    }
    resetPeakResident();
    const double before = peakResidentKb();
    for (auto _ : state) {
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
    state.counters["peakRSS_MB"] = peakResidentKb() / 1024.0;
    state.counters["peakRSS_gain_MB"] = (peakResidentKb() - before) / 1024.0;
}

// The recording set of a selection of 300 sessions, fetched in one request.
void BM_FetchRecordingsOf300Sessions(benchmark::State &state)
{
    std::shared_ptr<Store> store = openBenchStore(state, storePath(), fillStore);
    if (!store)
        return;
    qint64 fetched = 0;
    resetPeakResident();
    const double before = peakResidentKb();
    for (auto _ : state) {
        ObjectContext context(store);
        auto ids = context.fetchIds(firstSessions(300));
        if (!ids) {
            skipWithError(state, ids.errorMessage());
            return;
        }
        FetchRequest request(Recording::EntityName);
        QStringList marks;
        for (const ObjectId &id : ids.value()) {
            marks << QStringLiteral("?");
            request.bindings << id.primaryKey();
        }
        request.whereSql = QStringLiteral("t0.\"mySession\" IN (%1)").arg(marks.join(u','));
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
    }
    state.counters["recordings"] = double(fetched);
    // What the fetched records cost in memory (the first iteration pays for fresh pages).
    state.counters["peakRSS_gain_MB"] = (peakResidentKb() - before) / 1024.0;
}

// One user edit of one recording in a large document: change, save.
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
    int n = 0;
    for (auto _ : state) {
        recording->setComment(QStringLiteral("checked %1").arg(++n));
        Status s = context.save();
        if (!s) {
            skipWithError(state, s.errorMessage());
            return;
        }
    }
}

// One save soon after opening the large store, while the check of the file after opening
// runs: the check gives way to the save. Floor: BM_SaveOneChangedRecording (no check).
void BM_SaveWhileCheckingAfterOpening(benchmark::State &state)
{
    if (Status s = ensureBenchStore(storePath(), fillStore); !s) {
        skipWithError(state, s.errorMessage());
        return;
    }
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
        state.ResumeTiming();
        static_cast<Recording *>(recordings->first())
            ->setComment(QStringLiteral("checked %1").arg(++n));
        Status s = context->save();
        state.PauseTiming();
        if (!s) {
            skipWithError(state, s.errorMessage());
            return;
        }
        context.reset();
        store->reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CreateStore)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OpenAndFetchFirst40Sessions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchRecordingsOf300Sessions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveOneChangedRecording)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveWhileCheckingAfterOpening)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace tessivar

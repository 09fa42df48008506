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
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QFile>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace tessivar {
namespace {

struct BenchSize {
    int sessions;
    int recordingsPerSession;
};

BenchSize benchSize()
{
    if (qgetenv("TESSIVAR_BENCH_SIZE") == "small")
        return {100, 20};
    return {5000, 200};
}

QString storePath()
{
    const BenchSize size = benchSize();
    return QStringLiteral("/tmp/tessivar-bench-%1x%2.tvr3sql")
        .arg(size.sessions)
        .arg(size.recordingsPerSession);
}

const QString completeKey = QStringLiteral("benchComplete");

// Peak resident memory of the process in kB (VmHWM), and a reset of that peak.
double peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6));
    return 0;
}

void resetPeakResident()
{
    if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

Status buildStore(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    auto opened = ModelSchema::openStore(path);
    if (!opened)
        return opened.error();
    std::shared_ptr<Store> store = opened.value();
    const BenchSize size = benchSize();
    Status result;

    // The import path of the application: a worker thread with its own context, saving
    // in batches and starting a fresh context so memory stays bounded.
    std::thread worker([&] {
        QList<ObjectId> taxa;
        {
            ObjectContext context(store);
            QList<Taxon *> made;
            for (int t = 0; t < 30; ++t) {
                Taxon *taxon = Taxon::insert(context);
                taxon->setAbbrev(QStringLiteral("Tx%1").arg(t));
                taxon->setGenus(QStringLiteral("Genus%1").arg(t / 5));
                made.append(taxon);
            }
            if (result = context.save(); !result)
                return;
            for (Taxon *taxon : made)
                taxa.append(taxon->objectId());
        }
        const QDateTime base(QDate(2015, 4, 1), QTime(20, 0), QTimeZone::utc());
        constexpr int sessionsPerBatch = 25;
        for (int first = 0; first < size.sessions; first += sessionsPerBatch) {
            ObjectContext context(store);
            QList<Taxon *> batchTaxa;
            for (const ObjectId &id : taxa)
                batchTaxa.append(static_cast<Taxon *>(context.objectWithId(id)));
            const int last = qMin(first + sessionsPerBatch, size.sessions);
            for (int s = first; s < last; ++s) {
                Session *session = Session::insert(context);
                // Nights spread over the years in a shuffled order, so sorting has work.
                const QDateTime start = base.addDays((s * 7919) % size.sessions);
                session->setFilecode(QStringLiteral("S%1").arg(s, 5, 10, QLatin1Char('0')));
                session->setFilelocation(QStringLiteral("/data/bats/S%1").arg(s));
                session->setStarttime(start);
                session->setStoptime(start.addSecs(10 * 3600));
                session->setSampledate(start.addSecs(-8 * 3600));
                session->setRecordingsCount(size.recordingsPerSession);
                for (int r = 0; r < size.recordingsPerSession; ++r) {
                    Recording *rec = Recording::insert(context);
                    rec->setFilename(QStringLiteral("S%1_%2.raw").arg(s).arg(r));
                    rec->setRecordingTime(start.addSecs(r * 97));
                    rec->setLength(2.5f);
                    rec->setCallCount(r % 17);
                    rec->setLatitude(QStringLiteral("49.0123456789"));
                    rec->setLongitude(QStringLiteral("8.4567890123"));
                    rec->setMySession(session);
                    const int speciesCount = 1 + (s + r) % 3;
                    for (int k = 0; k < speciesCount; ++k) {
                        Species *sp = Species::insert(context);
                        sp->setProb(0.9f - 0.2f * float(k));
                        sp->setOrderBy(k);
                        sp->setMyTaxon(batchTaxa.at((s + r + k) % batchTaxa.size()));
                        sp->setMyRecording(rec);
                    }
                    rec->setSpeciesCount(speciesCount);
                }
            }
            if (result = context.save(); !result)
                return;
        }
        QVariantMap metadata = store->metadata();
        metadata.insert(completeKey, true);
        result = store->setMetadata(metadata);
    });
    worker.join();
    return result;
}

// Builds the cached store when it is missing, incomplete or a rebuild is asked for.
bool cachedStoreIsReady()
{
    if (qEnvironmentVariableIsSet("TESSIVAR_BENCH_REBUILD") || !QFile::exists(storePath()))
        return false;
    auto store = ModelSchema::openStore(storePath(), Store::OpenMode::OpenExisting);
    return store.ok() && store.value()->metadata().value(completeKey).toBool();
}

void BM_CreateStore(benchmark::State &state)
{
    if (cachedStoreIsReady()) {
        state.SkipWithError("cached store present (set TESSIVAR_BENCH_REBUILD=1 to re-measure)");
        return;
    }
    for (auto _ : state) {
        Status s = buildStore(storePath());
        if (!s) {
            state.SkipWithError(s.errorMessage().toUtf8().constData());
            return;
        }
    }
    const BenchSize size = benchSize();
    state.counters["recordings"] = double(size.sessions) * size.recordingsPerSession;
    state.counters["fileMB"] = double(QFile(storePath()).size()) / (1024.0 * 1024.0);
}

bool ensureStore(benchmark::State &state)
{
    if (cachedStoreIsReady())
        return true;
    if (Status s = buildStore(storePath()); !s) {
        state.SkipWithError(s.errorMessage().toUtf8().constData());
        return false;
    }
    return true;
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
    if (!ensureStore(state))
        return;
    resetPeakResident();
    const double before = peakResidentKb();
    for (auto _ : state) {
        auto store = ModelSchema::openStore(storePath(), Store::OpenMode::OpenExisting);
        if (!store) {
            state.SkipWithError(store.errorMessage().toUtf8().constData());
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
    if (!ensureStore(state))
        return;
    auto store = ModelSchema::openStore(storePath(), Store::OpenMode::OpenExisting);
    if (!store) {
        state.SkipWithError(store.errorMessage().toUtf8().constData());
        return;
    }
    qint64 fetched = 0;
    resetPeakResident();
    const double before = peakResidentKb();
    for (auto _ : state) {
        ObjectContext context(store.value());
        auto ids = context.fetchIds(firstSessions(300));
        if (!ids) {
            state.SkipWithError(ids.errorMessage().toUtf8().constData());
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
            state.SkipWithError(recordings.errorMessage().toUtf8().constData());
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
    if (!ensureStore(state))
        return;
    auto store = ModelSchema::openStore(storePath(), Store::OpenMode::OpenExisting);
    if (!store) {
        state.SkipWithError(store.errorMessage().toUtf8().constData());
        return;
    }
    ObjectContext context(store.value());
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
            state.SkipWithError(s.errorMessage().toUtf8().constData());
            return;
        }
    }
}

BENCHMARK(BM_CreateStore)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OpenAndFetchFirst40Sessions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FetchRecordingsOf300Sessions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveOneChangedRecording)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

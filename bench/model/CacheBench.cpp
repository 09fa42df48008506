// Derived values at survey size: rebuilding the species summaries of 100,000 recordings
// in a background context, and the recordings filter bar's probability bands and
// species-group term counted in SQL over 120,000 recordings (600 sessions of 200, 1-3
// species each, 30 taxa in 6 groups). The store file is built once and kept in /tmp.
//
// TESSIVAR_BENCH_SIZE=small uses 60 x 20 recordings for a quick run; TESSIVAR_BENCH_REBUILD=1
// builds the cached file again.
#include "model/ModelSchema.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Predicate.h"
#include "store/Store.h"

#include <QFile>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <thread>

namespace tessivar {
namespace {

struct CacheBenchSize {
    int sessions;
    int recordingsPerSession;
    int updated;  // recordings whose caches are rebuilt
};

CacheBenchSize cacheBenchSize()
{
    if (qgetenv("TESSIVAR_BENCH_SIZE") == "small")
        return {60, 20, 1000};
    return {600, 200, 100'000};
}

QString cacheStorePath()
{
    const CacheBenchSize size = cacheBenchSize();
    return QStringLiteral("/tmp/tessivar-cachebench-%1x%2.tvr3sql")
        .arg(size.sessions)
        .arg(size.recordingsPerSession);
}

const QString readyKey = QStringLiteral("cacheBenchComplete");

Status buildCacheStore(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    auto opened = ModelSchema::openStore(path);
    if (!opened)
        return opened.error();
    std::shared_ptr<Store> store = opened.value();
    const CacheBenchSize size = cacheBenchSize();
    ObjectContext context(store);
    QList<Taxon *> taxa;
    for (int t = 0; t < 30; ++t) {
        Taxon *taxon = Taxon::insert(context);
        taxon->setAbbrev(QStringLiteral("Tx%1").arg(t));
        taxon->setGenus(QStringLiteral("Genus%1").arg(t / 3));
        taxon->setGroup(QStringLiteral("Group%1").arg(t / 5));
        taxa.append(taxon);
    }
    if (Status s = context.save(); !s)
        return s;
    const QDateTime base(QDate(2019, 5, 1), QTime(20, 0), QTimeZone::utc());
    for (int s = 0; s < size.sessions; ++s) {
        Session *session = Session::insert(context);
        session->setFilecode(QStringLiteral("C%1").arg(s, 4, 10, QLatin1Char('0')));
        session->setStarttime(base.addDays(s));
        for (int r = 0; r < size.recordingsPerSession; ++r) {
            Recording *rec = Recording::insert(context);
            rec->setFilename(QStringLiteral("C%1_%2.raw").arg(s).arg(r));
            rec->setMySession(session);
            const int count = 1 + (s + r) % 3;
            for (int k = 0; k < count; ++k) {
                Species *sp = Species::insert(context);
                // Spread over 0 (manual) and 0.50..0.99 so that every band has members.
                const int step = (s * 31 + r * 7 + k * 13) % 51;
                const bool manual = step == 50 || (count == 1 && r % 10 == 0);
                sp->setProb(manual ? 0.0f : 0.5f + float(step) / 100.0f);
                sp->setOrderBy(k);
                sp->setMyTaxon(taxa.at((s + r * 3 + k) % taxa.size()));
                sp->setMyRecording(rec);
            }
        }
        if ((s + 1) % 25 == 0) {
            if (Status st = context.save(); !st)
                return st;
            context.rollback();  // nothing left; keeps memory bounded
        }
    }
    if (Status st = context.save(); !st)
        return st;
    QVariantMap metadata = store->metadata();
    metadata.insert(readyKey, true);
    return store->setMetadata(metadata);
}

std::shared_ptr<Store> cacheStore(benchmark::State &state)
{
    const QString path = cacheStorePath();
    bool ready = !qEnvironmentVariableIsSet("TESSIVAR_BENCH_REBUILD") && QFile::exists(path);
    if (ready) {
        auto store = ModelSchema::openStore(path, Store::OpenMode::OpenExisting);
        ready = store.ok() && store.value()->metadata().value(readyKey).toBool();
    }
    if (!ready) {
        if (Status s = buildCacheStore(path); !s) {
            state.SkipWithError(s.errorMessage().toUtf8().constData());
            return {};
        }
    }
    auto store = ModelSchema::openStore(path, Store::OpenMode::OpenExisting);
    if (!store) {
        state.SkipWithError(store.errorMessage().toUtf8().constData());
        return {};
    }
    return store.value();
}

// A batch job's view: a worker thread with its own context fetches the recordings,
// rebuilds both summaries of each, one by one, and (with range(0) = 1) saves. range(0) = 2
// is the batch form: every species and taxon loaded with one fetch each first, then the
// batch update, which looks up all species lists before changing any recording. One by
// one, each species list is loaded while all earlier recordings have unsaved changes:
// the load must cost only its own members, whatever the number of changes.
void BM_UpdateCachesInBackgroundContext(benchmark::State &state)
{
    std::shared_ptr<Store> store = cacheStore(state);
    if (!store)
        return;
    const CacheBenchSize size = cacheBenchSize();
    const bool withSave = state.range(0) == 1;
    const bool prefetch = state.range(0) == 2;
    QString failure;
    for (auto _ : state) {
        std::thread worker([&] {
            ObjectContext context(store);
            FetchRequest request(Recording::EntityName);
            request.limit = size.updated;
            if (prefetch) {
                (void)context.fetch(FetchRequest(Taxon::EntityName));
                (void)context.fetch(FetchRequest(Species::EntityName));
            }
            auto recordings = context.fetch(request);
            if (!recordings) {
                failure = recordings.errorMessage();
                return;
            }
            if (prefetch) {
                Recording::updateCaches(recordsOf<Recording>(recordings.value()));
            } else {
                for (ManagedObject *o : recordings.value())
                    static_cast<Recording *>(o)->updateCaches();
            }
            if (withSave) {
                if (Status s = context.save(); !s)
                    failure = s.errorMessage();
            }
        });
        worker.join();
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toUtf8().constData());
            return;
        }
    }
    state.counters["recordings"] = size.updated;
}
BENCHMARK(BM_UpdateCachesInBackgroundContext)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The filter bar's terms over Recording, counted in SQL.
const char *const filterTerms[] = {
    "mySpecies.@max.prob == 0.0",
    "mySpecies.@max.prob BETWEEN { 0.6 , 0.7 }",
    "mySpecies.@max.prob BETWEEN { 0.7 , 0.8 }",
    "mySpecies.@max.prob BETWEEN { 0.8 , 0.9 }",
    "mySpecies.@max.prob BETWEEN { 0.9 , 1.0 }",
    "ANY mySpecies.myTaxon.group == %@",
    "ANY mySpecies.myTaxon.group == %@ AND mySpecies.@max.prob BETWEEN { 0.9 , 1.0 }",
};

void BM_FilterBarCount(benchmark::State &state)
{
    std::shared_ptr<Store> store = cacheStore(state);
    if (!store)
        return;
    const char *term = filterTerms[state.range(0)];
    auto predicate = Predicate::fromFormat(QString::fromLatin1(term),
                                           {QStringLiteral("Group2")});
    if (!predicate) {
        state.SkipWithError(predicate.errorMessage().toUtf8().constData());
        return;
    }
    ObjectContext context(store);
    qint64 matched = 0;
    for (auto _ : state) {
        auto request = fetchRequest(Recording::EntityName, predicate.value(), store->schema());
        auto counted = request ? context.count(request.value()) : Result<qint64>(request.error());
        if (!counted) {
            state.SkipWithError(counted.errorMessage().toUtf8().constData());
            return;
        }
        matched = counted.value();
    }
    state.SetLabel(term);
    state.counters["matched"] = double(matched);
}
BENCHMARK(BM_FilterBarCount)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

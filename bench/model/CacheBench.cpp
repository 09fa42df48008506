// Derived values at survey size: rebuilding the species summaries of 100,000 recordings
// in a background context, and the recordings filter bar's probability bands and
// species-group term counted in SQL over 120,000 recordings (600 sessions of 200, 1-3
// species each, 30 taxa in 6 groups). The store file is built once and kept in /tmp.
//
// TESSIVAR_BENCH_SIZE=small uses 60 x 20 recordings for a quick run; TESSIVAR_BENCH_REBUILD=1
// builds the cached file again.
#include "model/Recording.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Predicate.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace tessivar {
namespace {

BenchSize cacheBenchSize()
{
    return benchSize({600, 200}, {60, 20});
}

// Recordings whose caches are rebuilt.
int updatedCount()
{
    return isSmallBenchRun() ? 1000 : 100'000;
}

Status fillCacheStore(const std::shared_ptr<Store> &store)
{
    SurveyRecipe recipe = plainSurvey(cacheBenchSize());
    recipe.fillTaxon = [](Taxon &taxon, int t) {
        taxon.setAbbrev(QStringLiteral("Tx%1").arg(t));
        taxon.setGenus(QStringLiteral("Genus%1").arg(t / 3));
        taxon.setGroup(QStringLiteral("Group%1").arg(t / 5));
    };
    // Spread over 0 (manual) and 0.50..0.99 so that every band has members.
    recipe.probability = [](int s, int r, int k, int count) {
        const int step = (s * 31 + r * 7 + k * 13) % 51;
        const bool manual = step == 50 || (count == 1 && r % 10 == 0);
        return manual ? 0.0f : 0.5f + float(step) / 100.0f;
    };
    return fillSurvey(store, recipe);
}

std::shared_ptr<Store> cacheStore(benchmark::State &state)
{
    return openBenchStore(state, benchStorePath(QStringLiteral("cachebench"), cacheBenchSize()),
                          fillCacheStore);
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
    const int updated = updatedCount();
    const bool withSave = state.range(0) == 1;
    const bool prefetch = state.range(0) == 2;
    QString failure;
    for (auto _ : state) {
        std::thread worker([&] {
            ObjectContext context(store);
            FetchRequest request(Recording::EntityName);
            request.limit = updated;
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
            skipWithError(state, failure);
            return;
        }
    }
    state.counters["recordings"] = updated;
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
        skipWithError(state, predicate.errorMessage());
        return;
    }
    ObjectContext context(store);
    qint64 matched = 0;
    for (auto _ : state) {
        auto request = fetchRequest(Recording::EntityName, predicate.value(), store->schema());
        auto counted = request ? context.count(request.value()) : Result<qint64>(request.error());
        if (!counted) {
            skipWithError(state, counted.errorMessage());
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

// The species list on the 1,000,000-recording survey with taxa on paths (the identification
// tree benchmark's copy): 300 sessions by file code beside the floor of the same rows read
// through sqlite3 alone, all 5,000 sessions (5,000 columns), how soon a cancelled run ends,
// and the CSV text and the HTML report of the 5,000-column table.
#include "TreeSurvey.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"
#include "taxa/SpeciesListComputation.h"
#include "taxa/SpeciesListOutputs.h"

#include "model/ModelSchema.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace tessivar {

namespace {

void BM_SpeciesList300Sessions(benchmark::State &state)
{
    const std::shared_ptr<Store> store = treeSurvey(state);
    if (!store)
        return;
    const QList<ObjectId> sessions = treeSurveySessions(store, 300);
    // Same floor query as the identification tree benchmark, over the same 300 sessions.
    RawSqlite raw(treeSurveyPath());
    const QString floor = treeSurveyFloorSql(sessions);
    FloorClock clock;
    int columns = 0;
    for (auto _ : state) {
        clock.startOurs();
        auto table = SpeciesListComputation::compute(store, sessions,
                                                     SpeciesListSelector::Filecode);
        clock.stopOurs();
        if (!table) {
            skipWithError(state, table.errorMessage());
            return;
        }
        // Only the last iteration's column count is reported.
        columns = int(table->columns().size());
        // The floor runs with timing paused, so only the FloorClock sees it.
        state.PauseTiming();
        clock.startFloor();
        if (!raw.readAllOrSkip(state, floor))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    state.counters["columns"] = columns;
    clock.report(state);
}
BENCHMARK(BM_SpeciesList300Sessions)->Unit(benchmark::kMillisecond)->UseRealTime();

const SpeciesListTable *allSessionsTable(benchmark::State &state)
{
    // Built on the first successful call and then shared by the CSV and HTML benchmarks; a failed
    // build leaves it null, so the next call tries again.
    static std::unique_ptr<SpeciesListTable> table;
    if (table)
        return table.get();
    const std::shared_ptr<Store> store = treeSurvey(state);
    if (!store)
        return nullptr;
    // Runs before any benchmark loop starts, so building the table is never part of the measured
    // time.
    auto built = SpeciesListComputation::compute(store, treeSurveySessions(store, 5000),
                                                 SpeciesListSelector::Filecode);
    if (!built) {
        skipWithError(state, built.errorMessage());
        return nullptr;
    }
    // Moved into the static pointer, where it stays until the process exits.
    table = std::make_unique<SpeciesListTable>(std::move(*built));
    return table.get();
}

void BM_SpeciesListAllSessions(benchmark::State &state)
{
    const std::shared_ptr<Store> store = treeSurvey(state);
    if (!store)
        return;
    const QList<ObjectId> sessions = treeSurveySessions(store, 5000);
    int columns = 0;
    for (auto _ : state) {
        auto table = SpeciesListComputation::compute(store, sessions,
                                                     SpeciesListSelector::Filecode);
        if (!table) {
            skipWithError(state, table.errorMessage());
            return;
        }
        columns = int(table->columns().size());
    }
    state.counters["columns"] = columns;
}
// A fixed two iterations, as each one covers all 5,000 sessions.
BENCHMARK(BM_SpeciesListAllSessions)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(2);

void BM_SpeciesListCancel(benchmark::State &state)
{
    measureCancelOfAllSessions<SpeciesListComputation>(
        state, [](SpeciesListComputation &computation, const QList<ObjectId> &sessions) {
            // The helper does the timing; this lambda only starts the run by file code.
            computation.start(sessions, SpeciesListSelector::Filecode);
        });
}
BENCHMARK(BM_SpeciesListCancel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SpeciesListCsv5000(benchmark::State &state)
{
    const SpeciesListTable *table = allSessionsTable(state);
    if (!table)
        return;
    qint64 length = 0;
    for (auto _ : state)
        length = SpeciesListOutputs::exportString(*table, SpeciesListTextOptions()).size();
    state.counters["chars"] = double(length);
}
BENCHMARK(BM_SpeciesListCsv5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpeciesListHtml5000(benchmark::State &state)
{
    const SpeciesListTable *table = allSessionsTable(state);
    if (!table)
        return;
    // Files written by the report go under this directory, which is removed when it goes out of
    // scope.
    QTemporaryDir root;
    SpeciesListOutputs::ReportSources sources;
    sources.templatePath =
        QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/templates/SpeciesListTemplate.html");
    sources.imageFolder = QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/templates");
    sources.temporaryRoot = root.path();
    for (auto _ : state) {
        auto written = SpeciesListOutputs::writeReport(*table, SpeciesListTextOptions(),
                                                       QStringLiteral("bench"), sources);
        if (!written) {
            skipWithError(state, written.errorMessage());
            return;
        }
    }
}
BENCHMARK(BM_SpeciesListHtml5000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

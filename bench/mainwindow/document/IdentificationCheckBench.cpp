// The species consistency check on the 1,000,000 recording survey, which is consistent:
// the worker's query (its own connection included) beside the same query through sqlite3
// alone, and the GUI thread's share of a whole check (start, then the answer handled) with
// the time the worker took meanwhile.
#include "mainwindow/document/IdentificationCacheCheck.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QAbstractEventDispatcher>
#include <QThread>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

const QString kSameQuery = QStringLiteral(
    "SELECT r.Z_PK FROM \"Recording\" r WHERE r.\"speciesCache\" IS NOT NULL "
    "AND r.\"speciesCache\" <> '' AND NOT EXISTS "
    "(SELECT 1 FROM \"Species\" s WHERE s.\"myRecording\" = r.Z_PK)");

std::shared_ptr<Store> openSurveyStore(benchmark::State &state)
{
    ensureCoreApplication();
    return openLargeSurvey(state).store;
}

void BM_SpeciesCheckQueryLargeSurvey(benchmark::State &state)
{
    std::shared_ptr<Store> store = openSurveyStore(state);
    if (!store)
        return;
    RawSqlite raw(store->path());
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        auto keys = IdentificationCacheCheck::findInconsistentRecordings(*store);
        clock.stopOurs();
        if (!keys.ok()) {
            skipWithError(state, keys.errorMessage());
            return;
        }
        state.counters["found"] = double(keys.value().size());
        state.PauseTiming();
        clock.startFloor();
        if (!raw.readAllOrSkip(state, kSameQuery))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_SpeciesCheckQueryLargeSurvey)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole check as the window runs it. "gui_ms" is what the GUI thread spends (starting
// the worker, handling its answer); the rest of the time the event loop runs freely.
void BM_SpeciesCheckWholeLargeSurvey(benchmark::State &state)
{
    std::shared_ptr<Store> store = openSurveyStore(state);
    if (!store)
        return;
    ObjectContext context(store);
    double guiSeconds = 0;
    for (auto _ : state) {
        IdentificationCacheCheck check(&context);
        bool done = false;
        QElapsedTimer gui;
        QObject::connect(&check, &IdentificationCacheCheck::finished, [&done] { done = true; });
        gui.start();
        check.start();
        guiSeconds += gui.nsecsElapsed() / 1e9;
        while (!done) {
            // Each turn of the loop that handles an event counts as the GUI thread's time.
            QElapsedTimer turn;
            turn.start();
            const bool handled = QCoreApplication::instance()->eventDispatcher()->processEvents(
                QEventLoop::AllEvents);
            if (handled)
                guiSeconds += turn.nsecsElapsed() / 1e9;
            else
                QThread::usleep(100);
        }
    }
    state.counters["gui_ms"] =
        benchmark::Counter(guiSeconds * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpeciesCheckWholeLargeSurvey)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

// The recording-details pane on the 1,000,000-recording survey: stepping the selection
// through 1,000 recordings, each step refreshing the pane's species rows and reading every
// cell as the table paints them, beside the floor of the same rows joined with their taxa
// through sqlite3 alone; and a selection of 100,000 recordings, which the pane answers from
// their count without loading them.
#include "browser/RecordingSpeciesModel.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Recording.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

std::shared_ptr<Store> largeSurvey(benchmark::State &state)
{
    const QString path = surveyStorePath(largeSurveySize);
    if (!isCompleteBenchStore(path)) {
        state.SkipWithError("the large survey is not built yet: run bench_model first");
        return nullptr;
    }
    return openExistingBenchStore(state, path);
}

// Ids of recordings spread over the survey: every `stride`-th, `count` of them.
Result<QList<ObjectId>> spreadRecordings(ObjectContext &context, int count, int stride)
{
    FetchRequest request(Recording::EntityName);
    request.limit = count * stride;
    auto ids = context.fetchIds(request);
    if (!ids)
        return ids.error();
    QList<ObjectId> spread;
    for (qsizetype i = 0; i < ids->size() && spread.size() < count; i += stride)
        spread.append(ids->at(i));
    return spread;
}

int readCells(const RecordingSpeciesModel &model)
{
    int cells = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            cells += model.data(model.index(row, column)).isValid() ? 1 : 0;
    return cells;
}

// Arg: the stride between the stepped recordings. Each iteration starts from a fresh
// context, as the user reaches recordings the document has not loaded yet.
void BM_DetailsPaneStepThousand(benchmark::State &state)
{
    std::shared_ptr<Store> store = largeSurvey(state);
    if (!store)
        return;
    QList<ObjectId> ids;
    {
        ObjectContext context(store);
        auto spread = spreadRecordings(context, 1000, int(state.range(0)));
        if (!spread) {
            skipWithError(state, spread.errorMessage());
            return;
        }
        ids = *spread;
    }
    RawSqlite raw(surveyStorePath(largeSurveySize));
    const QString floorSql = QStringLiteral(
        "SELECT sp.*, t.* FROM \"Species\" sp LEFT JOIN \"Taxon\" t ON t.\"Z_PK\" = "
        "sp.\"myTaxon\" WHERE sp.\"myRecording\" = ? ORDER BY sp.\"orderBy\"");
    FloorClock clock;
    qint64 rows = 0;
    int cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_unique<ObjectContext>(store);
        DocumentSelection selection(context.get());
        RecordingSpeciesModel model(selection, *context);
        state.ResumeTiming();
        clock.startOurs();
        rows = 0;
        cells = 0;
        for (const ObjectId &id : ids) {
            selection.setSelectedRecordings({id});
            rows += model.rowCount();
            cells += readCells(model);
        }
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        qint64 floorRows = 0;
        for (const ObjectId &id : ids) {
            const qint64 n = raw.readAll(floorSql, {id.primaryKey()});
            if (n < 0) {
                skipWithError(state, raw.errorMessage());
                return;
            }
            floorRows += n;
        }
        clock.stopFloor();
        if (floorRows != rows) {
            skipWithError(state, QStringLiteral("the pane showed %1 rows, the floor read %2")
                                     .arg(rows)
                                     .arg(floorRows));
            return;
        }
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["refreshes"] = double(ids.size());
    state.counters["rows"] = double(rows);
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_DetailsPaneStepThousand)->Arg(1)->Arg(997)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 100,000 recordings selected at once: one refresh, no record loaded for it.
void BM_DetailsPaneLargeSelection(benchmark::State &state)
{
    std::shared_ptr<Store> store = largeSurvey(state);
    if (!store)
        return;
    ObjectContext context(store);
    FetchRequest request(Recording::EntityName);
    request.limit = 100000;
    const auto ids = context.fetchIds(request);
    if (!ids) {
        skipWithError(state, ids.errorMessage());
        return;
    }
    DocumentSelection selection(&context);
    RecordingSpeciesModel model(selection, context);
    const qsizetype before = context.registeredObjectCount();
    const QList<ObjectId> one{ids->first()};
    for (auto _ : state) {
        state.PauseTiming();
        selection.setSelectedRecordings(one);
        state.ResumeTiming();
        selection.setSelectedRecordings(*ids);
        benchmark::DoNotOptimize(model.canAddSpecies());
    }
    state.counters["selected"] = double(model.selectedRecordingCount());
    // Only the one recording of the reset step, its species and their taxa.
    state.counters["recordsRegistered"] = double(context.registeredObjectCount() - before);
}
BENCHMARK(BM_DetailsPaneLargeSelection)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

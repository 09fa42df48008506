// One quick-key stroke at survey size: the selected recordings of one session get the key's
// taxon in place of their species, as one undo step, with caches, change date and the
// save, in a document of 120,000 recordings (600 sessions of 200, 1-3 species each,
// 30 taxa). The store file is built once and kept in /tmp.
//
// TESSIVAR_BENCH_SIZE=small uses 60 x 20 recordings for a quick run; TESSIVAR_BENCH_REBUILD=1
// builds the cached file again.
#include "mainwindow/tables/SpeciesKeyAssigner.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"

#include <QUndoStack>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

BenchSize quickKeyBenchSize()
{
    return benchSize({600, 200}, {60, 20});
}

const QStringList keyTaxa = {QStringLiteral("Ppip"), QStringLiteral("Pnat")};

Status fillQuickKeyStore(const std::shared_ptr<Store> &store)
{
    SurveyRecipe recipe = plainSurvey(quickKeyBenchSize());
    recipe.fillTaxon = [](Taxon &taxon, int t) {
        taxon.setAbbrev(t < keyTaxa.size() ? keyTaxa.at(t) : QStringLiteral("Tx%1").arg(t));
        taxon.setGenus(QStringLiteral("Genus%1").arg(t / 3));
    };
    recipe.probability = [](int s, int r, int k, int) {
        return 0.5f + float((s + r + k) % 50) / 100.0f;
    };
    return fillSurvey(store, recipe);
}

// The document's view: the main context shows one session's recordings (the recording
// set); range(0) of them are selected and each iteration presses the key of the other of
// `taxa`, so every stroke replaces every selected recording's species and saves.
void runStrokes(benchmark::State &state, const std::shared_ptr<Store> &store, BenchSize size,
                const QStringList &taxa)
{
    ObjectContext context(store);
    QUndoStack undo;
    context.setUndoStack(&undo);
    FetchRequest sessions(Session::EntityName);
    sessions.offset = size.sessions / 2;
    sessions.limit = 1;
    auto session = context.fetch(sessions);
    if (!session || session->isEmpty()) {
        state.SkipWithError("no session in the benchmark store");
        return;
    }
    QList<Recording *> rows = static_cast<Session *>(session->first())->myRecordings();
    const QList<Recording *> selected = rows.mid(0, state.range(0));
    // The quick-key table: name -> key string.
    const QHash<QString, QString> keyMappings = {{taxa.at(0), QStringLiteral("1")},
                                                 {taxa.at(1), QStringLiteral("3")}};
    SpeciesKeyAssigner assigner(context);
    int stroke = 0;
    for (auto _ : state) {
        const QString key = stroke++ % 2 ? QStringLiteral("3") : QStringLiteral("1");
        const QuickKeyResult result = assigner.assignQuickKey(key, false, selected,
                                                              keyMappings);
        if (result.outcome != QuickKeyOutcome::Assigned || !result.saveStatus) {
            skipWithError(state, "stroke failed: " + result.saveStatus.errorMessage());
            return;
        }
    }
    state.counters["selected"] = double(selected.size());
    state.counters["recordings"] = double(size.sessions) * size.recordingsPerSession;
}

void BM_QuickKeyAssignment(benchmark::State &state)
{
    const BenchSize size = quickKeyBenchSize();
    std::shared_ptr<Store> store = openBenchStore(
        state, benchStorePath(QStringLiteral("quickkeybench"), size), fillQuickKeyStore);
    if (store)
        runStrokes(state, store, size, keyTaxa);
}

// The same strokes in the 1,000,000 recording survey of bench_model, whose taxa are named
// "Tx0", "Tx1", ...: a save's index updates grow with the document. Never built here, as
// that takes minutes.
void BM_QuickKeyAssignmentLargeStore(benchmark::State &state)
{
    const QString path = surveyStorePath(largeSurveySize);
    if (!isCompleteBenchStore(path)) {
        state.SkipWithError("the large survey is not built yet: run bench_model first");
        return;
    }
    if (std::shared_ptr<Store> store = openExistingBenchStore(state, path))
        runStrokes(state, store, largeSurveySize, {QStringLiteral("Tx0"), QStringLiteral("Tx1")});
}
BENCHMARK(BM_QuickKeyAssignmentLargeStore)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_QuickKeyAssignment)
    ->Arg(1)
    ->Arg(3)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

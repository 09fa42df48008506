// The recordings table over a recording set of 120,000 rows (600 sessions of 200
// recordings): from handing the model its sessions to the text of the first screen of
// rows. The document is built once and cached in /tmp.
#include "mainwindow/RecordingTableModel.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

constexpr BenchSize tableSize{600, 200};

Status fillTableStore(const std::shared_ptr<Store> &store)
{
    static const double base =
        double(QDateTime(QDate(2016, 4, 1), QTime(20, 0)).toSecsSinceEpoch());
    BareRowsRecipe recipe;
    recipe.size = tableSize;
    recipe.sessionInsert = QStringLiteral(
        "INSERT INTO \"Session\" (\"Z_PK\", \"filecode\", \"sampledate\", \"starttime\", "
        "\"recordingsCount\") VALUES (?, ?, ?, ?, ?)");
    recipe.recordingInsert = QStringLiteral(
        "INSERT INTO \"Recording\" (\"filename\", \"recordingTime\", \"length\", "
        "\"callCount\", \"speciesCache\", \"recordingType\", \"mySession\") "
        "VALUES (?, ?, 2.5, ?, 'Ppip 92%', 0, ?)");
    recipe.sessionValues = [](int s) -> QVariantList {
        const double start = base + 86400.0 * s;
        return {s, QStringLiteral("T%1").arg(s, 4, 10, QLatin1Char('0')), start - 8 * 3600,
                start, tableSize.recordingsPerSession};
    };
    recipe.recordingValues = [](int s, int r) -> QVariantList {
        const double start = base + 86400.0 * s;
        return {QStringLiteral("T%1_%2.raw").arg(s).arg(r), start + r * 61.0, r % 23, s};
    };
    return fillBareRows(store, recipe);
}

void BM_RecordingTable120kToFirstRows(benchmark::State &state)
{
    ensureCoreApplication();
    std::shared_ptr<Store> store = openBenchStore(
        state, benchStorePath(QStringLiteral("recording-table-bench"), tableSize),
        fillTableStore);
    if (!store)
        return;
    QList<ObjectId> sessions;
    for (int s = 1; s <= tableSize.sessions; ++s)
        sessions << ObjectId(Session::EntityName, s, store->uuid());
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh context per iteration, as a newly opened window has.
        auto context = std::make_unique<ObjectContext>(store);
        auto model = std::make_unique<RecordingTableModel>(context.get());
        state.ResumeTiming();
        model->setSessions(sessions);
        benchmark::DoNotOptimize(readFirstRows(*model));
        rows = model->rowCount();
        state.PauseTiming();
        model.reset();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

BENCHMARK(BM_RecordingTable120kToFirstRows)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

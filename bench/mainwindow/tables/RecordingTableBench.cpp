// The recordings table over a recording set of 120,000 rows (600 sessions of 200
// recordings): from handing the model its sessions to the text of the first screen of
// rows, and how the shown list follows unsaved edits and inserts. The document is built
// once and cached in /tmp.
#include "mainwindow/tables/RecordingTableModel.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"

#include <QCoreApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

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

// The 120,000 rows listed and the first screen read, in a fresh context.
struct ShownTable {
    std::unique_ptr<ObjectContext> context;
    std::unique_ptr<RecordingTableModel> model;
};

std::optional<ShownTable> showTable(benchmark::State &state, QList<ObjectId> *sessions)
{
    ensureCoreApplication();
    std::shared_ptr<Store> store = openBenchStore(
        state, benchStorePath(QStringLiteral("recording-table-bench"), tableSize),
        fillTableStore);
    if (!store)
        return std::nullopt;
    for (int s = 1; s <= tableSize.sessions; ++s)
        *sessions << ObjectId(Session::EntityName, s, store->uuid());
    ShownTable shown{std::make_unique<ObjectContext>(store), nullptr};
    shown.model = std::make_unique<RecordingTableModel>(shown.context.get());
    shown.model->setSessions(*sessions);
    readFirstRows(*shown.model);
    return shown;
}

// One command marks N of the shown recordings (unsaved), and the turn of the event loop
// ends: the list repaints them from the context's report. Undone (rolled back) untimed.
void BM_RecordingTableFollowsEdits(benchmark::State &state)
{
    QList<ObjectId> sessions;
    std::optional<ShownTable> shown = showTable(state, &sessions);
    if (!shown)
        return;
    const int edits = int(state.range(0));
    QList<Recording *> edited;
    for (int row = 0; row < edits; ++row)
        edited << shown->model->recordingAt(row);
    for (auto _ : state) {
        for (Recording *recording : std::as_const(edited))
            recording->setMarked(true);
        QCoreApplication::processEvents();
        state.PauseTiming();
        shown->context->rollback();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = shown->model->rowCount();
}

BENCHMARK(BM_RecordingTableFollowsEdits)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One command inserts N recordings into the first shown session (unsaved, one run of rows),
// and the turn ends: the list fetches its ids once and takes them in. Rolled back untimed.
void BM_RecordingTableTakesInInserts(benchmark::State &state)
{
    QList<ObjectId> sessions;
    std::optional<ShownTable> shown = showTable(state, &sessions);
    if (!shown)
        return;
    auto *session = dynamic_cast<Session *>(shown->context->objectWithId(sessions.first()));
    const QDateTime start = shown->model->recordingAt(0)->recordingTime();
    const int inserts = int(state.range(0));
    int rows = 0;
    for (auto _ : state) {
        for (int i = 0; i < inserts; ++i) {
            Recording *recording = Recording::insert(*shown->context);
            recording->setFilename(QStringLiteral("new_%1.raw").arg(i));
            recording->setRecordingTime(start.addMSecs(i + 1));
            recording->setMySession(session);
        }
        QCoreApplication::processEvents();
        rows = shown->model->rowCount();
        state.PauseTiming();
        shown->context->rollback();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

BENCHMARK(BM_RecordingTableTakesInInserts)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

// From a sidebar click to rows on screen, on the large survey document of the model
// benchmarks (5,000 sessions, 1,000,000 recordings) when it has been built; otherwise on a
// smaller document made here (1,000 sessions of 50 recordings). Each iteration starts
// from a freshly opened context, as a newly opened window would.
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "model/Group.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QItemSelectionModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace tessivar {
namespace {

constexpr BenchSize smallSize{1000, 50};

Status fillSmallStore(const std::shared_ptr<Store> &store)
{
    static const double base =
        double(QDateTime(QDate(2015, 4, 1), QTime(20, 0)).toSecsSinceEpoch());
    const auto start = [](int s) { return base + 86400.0 * ((s * 7919) % smallSize.sessions); };
    BareRowsRecipe recipe;
    recipe.size = smallSize;
    recipe.sessionInsert = QStringLiteral(
        "INSERT INTO \"Session\" (\"Z_PK\", \"filecode\", \"sampledate\", \"starttime\", "
        "\"recordingsCount\") VALUES (?, ?, ?, ?, 50)");
    recipe.recordingInsert = QStringLiteral(
        "INSERT INTO \"Recording\" (\"filename\", \"recordingTime\", \"length\", "
        "\"callCount\", \"mySession\") VALUES (?, ?, 2.5, ?, ?)");
    recipe.sessionValues = [start](int s) -> QVariantList {
        return {s, QStringLiteral("S%1").arg(s, 5, 10, QLatin1Char('0')),
                start(s) - 8 * 3600, start(s)};
    };
    recipe.recordingValues = [start](int s, int r) -> QVariantList {
        return {QStringLiteral("S%1_%2.raw").arg(s).arg(r), start(s) + r * 97.0, r % 17, s};
    };
    return fillBareRows(store, recipe);
}

// The large survey when the model benchmarks have built it: the figures that matter are
// the ones at full size. Never built here, as that takes minutes.
std::shared_ptr<Store> openSelectionStore(benchmark::State &state)
{
    ensureCoreApplication();
    QString path = surveyStorePath(largeSurveySize);
    std::shared_ptr<Store> store;
    if (isCompleteBenchStore(path)) {
        store = openExistingBenchStore(state, path);
    } else {
        path = benchStorePath(QStringLiteral("selection-bench"), smallSize);
        store = openBenchStore(state, path, fillSmallStore);
    }
    if (store)
        state.SetLabel(QFileInfo(path).fileName().toStdString());
    return store;
}

// A main window's lists over a fresh context. The sidebar's first group is inserted but
// never saved, so the benchmark document stays as it is.
struct Window {
    explicit Window(const std::shared_ptr<Store> &store)
        : context(store), sidebar(&context), sessions(&context), recordings(&context),
          sidebarSelection(&sidebar), sessionSelection(&sessions)
    {
        Group *all = Group::insert(context);
        all->setName(QStringLiteral("ALL SESSIONS"));
        all->setSortBy(-1);
        all->setFilterPredicate(archivePredicate(Predicate::truePredicate()).value());
        sidebar.reload();
        chain = std::make_unique<SelectionChain>(
            &context, SelectionChain::Models{&sidebar, &sidebarSelection, &sessions,
                                             &sessionSelection, &recordings});
    }

    void settle()
    {
        while (chain->hasPendingWork())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // A click on the sidebar's "ALL SESSIONS", up to the filled session list.
    void selectAllSessions()
    {
        sidebarSelection.setCurrentIndex(sidebar.index(0, 0),
                                         QItemSelectionModel::ClearAndSelect);
        settle();
    }

    ObjectContext context;
    SidebarTreeModel sidebar;
    SessionTableModel sessions;
    RecordingTableModel recordings;
    QItemSelectionModel sidebarSelection;
    QItemSelectionModel sessionSelection;
    std::unique_ptr<SelectionChain> chain;
};

void BM_SelectAllSessionsToFirstRows(benchmark::State &state)
{
    std::shared_ptr<Store> store = openSelectionStore(state);
    if (!store)
        return;
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(store);
        state.ResumeTiming();
        window->selectAllSessions();
        benchmark::DoNotOptimize(readFirstRows(window->sessions));
        listed = window->sessions.rowCount();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["sessions"] = listed;
}

void BM_Select300SessionsToRecordings(benchmark::State &state)
{
    std::shared_ptr<Store> store = openSelectionStore(state);
    if (!store)
        return;
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(store);
        window->selectAllSessions();
        const int last = std::min(300, window->sessions.rowCount()) - 1;
        const QItemSelection chosen(window->sessions.index(0, 0),
                                    window->sessions.index(last, 0));
        state.ResumeTiming();
        window->sessionSelection.select(chosen, QItemSelectionModel::ClearAndSelect
                                                    | QItemSelectionModel::Rows);
        window->settle();
        benchmark::DoNotOptimize(readFirstRows(window->recordings));
        listed = window->recordings.rowCount();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["recordings"] = listed;
}

BENCHMARK(BM_SelectAllSessionsToFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Select300SessionsToRecordings)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

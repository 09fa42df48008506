// From a sidebar click to rows on screen, on the large survey document of the model
// benchmarks (5,000 sessions, 1,000,000 recordings) when it has been built; otherwise on a
// smaller document made here (1,000 sessions of 50 recordings). Each iteration starts
// from a freshly opened context, as a newly opened window would.
#include "mainwindow/RecordingTableModel.h"
#include "mainwindow/SelectionChain.h"
#include "mainwindow/SessionTableModel.h"
#include "mainwindow/SidebarTreeModel.h"
#include "model/Group.h"
#include "model/ModelSchema.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace tessivar {
namespace {

const QString largePath = QStringLiteral("/tmp/tessivar-bench-5000x200.tvr3sql");
const QString smallPath = QStringLiteral("/tmp/tessivar-selection-bench-1000x50.tvr3sql");
const QString completeKey = QStringLiteral("benchComplete");

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_mainwindow";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the process
}

bool isComplete(const QString &path)
{
    if (!QFile::exists(path))
        return false;
    auto store = ModelSchema::openStore(path, Store::OpenMode::OpenExisting);
    return store.ok() && store.value()->metadata().value(completeKey).toBool();
}

// Sessions and recordings written straight into the file (bare rows, no species).
Status buildSmallStore()
{
    QFile::remove(smallPath);
    auto store = ModelSchema::openStore(smallPath);
    if (!store)
        return store.error();
    auto db = store.value()->openConnection();
    if (!db)
        return db.error();
    SqlTransaction transaction(*db.value());
    if (Status s = transaction.begin(); !s)
        return s;
    auto session = db.value()->prepare(QStringLiteral(
        "INSERT INTO \"Session\" (\"Z_PK\", \"filecode\", \"sampledate\", \"starttime\", "
        "\"recordingsCount\") VALUES (?, ?, ?, ?, 50)"));
    auto recording = db.value()->prepare(QStringLiteral(
        "INSERT INTO \"Recording\" (\"filename\", \"recordingTime\", \"length\", "
        "\"callCount\", \"mySession\") VALUES (?, ?, 2.5, ?, ?)"));
    if (!session || !recording)
        return Error(QStringLiteral("Preparing the benchmark store failed."));
    const double base = double(QDateTime(QDate(2015, 4, 1), QTime(20, 0)).toSecsSinceEpoch());
    for (int s = 1; s <= 1000; ++s) {
        const double start = base + 86400.0 * ((s * 7919) % 1000);
        session->bindAll({s, QStringLiteral("S%1").arg(s, 5, 10, QLatin1Char('0')),
                          start - 8 * 3600, start});
        if (Status st = session->run(); !st)
            return st;
        session->reset();
        for (int r = 0; r < 50; ++r) {
            recording->bindAll({QStringLiteral("S%1_%2.raw").arg(s).arg(r), start + r * 97.0,
                                r % 17, s});
            if (Status st = recording->run(); !st)
                return st;
            recording->reset();
        }
    }
    if (Status s = transaction.commit(); !s)
        return s;
    QVariantMap metadata = store.value()->metadata();
    metadata.insert(completeKey, true);
    return store.value()->setMetadata(metadata);
}

std::shared_ptr<Store> openBenchStore(benchmark::State &state)
{
    ensureApplication();
    QString path = largePath;
    if (!isComplete(largePath)) {
        path = smallPath;
        if (!isComplete(smallPath)) {
            if (Status s = buildSmallStore(); !s) {
                state.SkipWithError(s.errorMessage().toUtf8().constData());
                return nullptr;
            }
        }
    }
    auto store = ModelSchema::openStore(path, Store::OpenMode::OpenExisting);
    if (!store) {
        state.SkipWithError(store.errorMessage().toUtf8().constData());
        return nullptr;
    }
    state.SetLabel(QFileInfo(path).fileName().toStdString());
    return store.value();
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

    // What a table draws of its first screen: 40 rows of every column.
    static qint64 readFirstRows(const QAbstractItemModel &model)
    {
        qint64 sum = 0;
        for (int row = 0; row < std::min(40, model.rowCount()); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                sum += model.index(row, column).data().toString().size();
        return sum;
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
    std::shared_ptr<Store> store = openBenchStore(state);
    if (!store)
        return;
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(store);
        state.ResumeTiming();
        window->sidebarSelection.setCurrentIndex(window->sidebar.index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect);
        window->settle();
        benchmark::DoNotOptimize(Window::readFirstRows(window->sessions));
        listed = window->sessions.rowCount();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["sessions"] = listed;
}

void BM_Select300SessionsToRecordings(benchmark::State &state)
{
    std::shared_ptr<Store> store = openBenchStore(state);
    if (!store)
        return;
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(store);
        window->sidebarSelection.setCurrentIndex(window->sidebar.index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect);
        window->settle();
        const int last = std::min(300, window->sessions.rowCount()) - 1;
        const QItemSelection chosen(window->sessions.index(0, 0),
                                    window->sessions.index(last, 0));
        state.ResumeTiming();
        window->sessionSelection.select(chosen, QItemSelectionModel::ClearAndSelect
                                                    | QItemSelectionModel::Rows);
        window->settle();
        benchmark::DoNotOptimize(Window::readFirstRows(window->recordings));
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

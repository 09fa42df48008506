// The session tools on the large survey (5,000 sessions, 1,000,000 recordings, the store of
// bench_model): the database check with the recording check, the lost-folder filter over
// all sessions, and the folder search over a generated tree of 200,000 files. Each beside
// its floor: the same query through sqlite3 alone, or a plain walk of the same tree.
#include "mainwindow/tables/SessionTableModel.h"
#include "model/Session.h"
#include "operations/ConsistencyCheck.h"
#include "operations/SessionListFilter.h"
#include "platform/FileNameSearch.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace tessivar {
namespace {

QString surveyPath()
{
    return surveyStorePath(benchSize(largeSurveySize, {100, 20}));
}

// The survey of bench_model, which builds it (about half a minute) on its first run.
std::shared_ptr<Store> openSurvey(benchmark::State &state)
{
    ensureCoreApplication();
    if (!isCompleteBenchStore(surveyPath())) {
        state.SkipWithError("no survey store: run bench_model --benchmark_filter=Open first");
        return nullptr;
    }
    return openExistingBenchStore(state, surveyPath());
}

void BM_DatabaseCheckWithRecordingCheck(benchmark::State &state)
{
    auto store = openSurvey(state);
    if (!store)
        return;
    ObjectContext context(store);
    auto ids = context.fetchIds(FetchRequest(Session::EntityName));
    if (!ids) {
        skipWithError(state, ids.errorMessage());
        return;
    }
    RawSqlite raw(store->path());
    const QString floorSql = QStringLiteral(
        "SELECT s.Z_PK, s.\"filecode\", s.\"sampledate\", s.\"starttime\", s.\"stoptime\", "
        "s.\"myLocation\", s.\"sessionType\", r.earliest, r.latest FROM \"Session\" s "
        "LEFT JOIN (SELECT \"mySession\" AS owner, MIN(\"recordingTime\") AS earliest, "
        "MAX(\"recordingTime\") AS latest FROM \"Recording\" GROUP BY \"mySession\") r "
        "ON r.owner = s.Z_PK");
    ConsistencyCheck::Options options;
    options.includeRecordingCheck = true;
    FloorClock clock;
    qsizetype listed = 0;
    double startMs = 0;
    for (auto _ : state) {
        clock.startOurs();
        auto rows = ConsistencyCheck::diagnose(*store, *ids, options);
        clock.stopOurs();
        if (!rows) {
            skipWithError(state, rows.errorMessage());
            return;
        }
        listed = rows->size();
        state.PauseTiming();
        // What the window's thread pays: starting the worker.
        ConsistencyCheck check;
        QElapsedTimer started;
        started.start();
        check.start(store, *ids, options);
        startMs += double(started.nsecsElapsed()) / 1e6;
        clock.startFloor();
        if (!raw.readAllOrSkip(state, floorSql))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["sessions"] = double(ids->size());
    state.counters["listed"] = double(listed);
    state.counters["gui_ms"] = startMs / double(state.iterations());
}
BENCHMARK(BM_DatabaseCheckWithRecordingCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InvalidFileLocationFilterAllSessions(benchmark::State &state)
{
    auto store = openSurvey(state);
    if (!store)
        return;
    ObjectContext context(store);
    SessionTableModel model(&context);
    model.setPredicate(Predicate::truePredicate());
    RawSqlite raw(store->path());
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        model.setListFilter(
            SessionListFilter::listFilter(SessionListFilter::InvalidFileLocation));
        clock.stopOurs();
        state.PauseTiming();
        const int shown = model.rowCount();
        model.setListFilter({});
        // The floor: the folders read, then the lost ones' sessions listed in order.
        clock.startFloor();
        QVariantList folders;
        if (raw.readAll(QStringLiteral("SELECT DISTINCT \"filelocation\" FROM \"Session\""), {},
                        &folders)
            < 0) {
            skipWithError(state, raw.errorMessage());
            return;
        }
        const QString marks = QStringList(folders.size(), QStringLiteral("?")).join(u',');
        raw.readAll(QStringLiteral("SELECT Z_PK FROM \"Session\" WHERE \"filelocation\" IS NULL "
                                   "OR \"filelocation\" IN (%1) ORDER BY \"sampledate\"")
                        .arg(marks),
                    folders);
        clock.stopFloor();
        state.counters["listed"] = shown;
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_InvalidFileLocationFilterAllSessions)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 folders of 100 files in three levels, made once and kept in /tmp.
QString fileTree()
{
    const QString root = QStringLiteral("/tmp/tessivar-bench-filetree-200000");
    const QString done = root + QStringLiteral("/.complete");
    if (QFile::exists(done))
        return root;
    QDir(root).removeRecursively();
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 10; ++c) {
                const QString folder = QStringLiteral("%1/survey%2/2024%3/night%4")
                                           .arg(root).arg(a).arg(b, 2, 10, QLatin1Char('0'))
                                           .arg(c);
                QDir().mkpath(folder);
                for (int f = 0; f < 100; ++f) {
                    // A few nights hold the file searched for.
                    const QString name = (f == 0 && (a * 100 + b * 10 + c) % 700 == 3)
                                             ? QStringLiteral("KOT-01_203000.raw")
                                             : QStringLiteral("R%1_%2.raw").arg(c).arg(f);
                    QFile(folder + QLatin1Char('/') + name).open(QIODevice::WriteOnly);
                }
            }
    QFile(done).open(QIODevice::WriteOnly);
    return root;
}

void BM_FolderSearch200000Files(benchmark::State &state)
{
    const QString root = fileTree();
    const FileNameSearch::Roots roots{{root}, {}};
    FloorClock clock;
    qsizetype found = 0;
    for (auto _ : state) {
        clock.startOurs();
        const auto hits = FileNameSearch::search(QStringLiteral("KOT-01_203000.raw"),
                                                 FileNameSearch::Target::File, roots);
        clock.stopOurs();
        found = hits.folders.size();
        state.PauseTiming();
        clock.startFloor();
        std::size_t entries = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(root.toStdString());
             it != std::filesystem::recursive_directory_iterator(); ++it)
            ++entries;
        benchmark::DoNotOptimize(entries);
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["folders_found"] = double(found);
}
BENCHMARK(BM_FolderSearch200000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

// The activity report on the large survey document of the model benchmarks (5,000
// sessions, 1,000,000 recordings, 30 taxa; built by bench_model when missing): every
// measure over 300 sessions by session and by night, all sessions by file code, and how
// soon a cancelled run returns. Each figure includes the report's own reads, from a fresh
// context as a new run makes; beside it its floor, the same rows read through sqlite3
// alone on the same file.
#include "model/Session.h"
#include "reports/ActivityReportComputation.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace tessivar {
namespace {

using Survey = BenchSurvey;

Survey openSurvey(benchmark::State &state)
{
    ensureCoreApplication();
    return openLargeSurvey(state);
}

// The first `count` sessions of the file, as a selection hands them over.
QList<ObjectId> firstSessions(const std::shared_ptr<Store> &store, int count)
{
    ObjectContext context(store);
    FetchRequest request(Session::EntityName);
    request.limit = count;
    auto ids = context.fetchIds(request);
    return ids ? ids.value() : QList<ObjectId>();
}

QString keyList(const QList<ObjectId> &ids)
{
    QStringList keys;
    for (const ObjectId &id : ids)
        keys.append(QString::number(id.primaryKey()));
    return keys.join(QLatin1Char(','));
}

// What the report reads, in as few statements as sqlite3 needs: the sessions, their
// recordings for the summaries, and every species with its recording's time and length.
bool readFloor(RawSqlite &raw, const QString &keys)
{
    const QString sessions =
        QStringLiteral("SELECT * FROM \"Session\" WHERE \"Z_PK\" IN (%1)").arg(keys);
    const QString recordings = QStringLiteral(
        "SELECT \"mySession\", \"length\", \"callCount\" FROM \"Recording\" "
        "WHERE \"mySession\" IN (%1)").arg(keys);
    const QString species = QStringLiteral(
        "SELECT r.\"mySession\", s.\"myRecording\", s.\"myTaxon\", r.\"recordingTime\", "
        "r.\"length\" FROM \"Species\" s JOIN \"Recording\" r ON r.\"Z_PK\" = s.\"myRecording\" "
        "WHERE r.\"mySession\" IN (%1) AND s.\"myTaxon\" IS NOT NULL").arg(keys);
    return raw.readAll(sessions) >= 0 && raw.readAll(recordings) >= 0
           && raw.readAll(species) >= 0;
}

void runReport(benchmark::State &state, int sessionCount, const ActivityReportSettings &settings)
{
    const Survey survey = openSurvey(state);
    if (!survey.store)
        return;
    const QList<ObjectId> ids = firstSessions(survey.store, sessionCount);
    const QString keys = keyList(ids);
    RawSqlite raw(survey.path);
    FloorClock clock;
    qsizetype columns = 0;
    for (auto _ : state) {
        clock.startOurs();
        auto table = ActivityReportComputation::compute(survey.store, ids, settings);
        clock.stopOurs();
        if (!table) {
            skipWithError(state, table.errorMessage());
            return;
        }
        columns = table->columns.size();
        state.PauseTiming();
        clock.startFloor();
        if (!readFloor(raw, keys)) {
            skipWithError(state, raw.errorMessage());
            return;
        }
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["columns"] = double(columns);
}

// Args: measure number, grouping (0 by session, 2 by night).
void BM_Report300Sessions(benchmark::State &state)
{
    ActivityReportSettings settings;
    settings.measure = ReportMeasure(int(state.range(0)));
    settings.grouping = ReportGrouping(int(state.range(1)));
    runReport(state, 300, settings);
}
BENCHMARK(BM_Report300Sessions)
    ->ArgsProduct({{0, 1, 2, 4, 5, 6, 8, 9, 11, 12, 13, 14, 15},
                   {int(ReportGrouping::Session), int(ReportGrouping::Night)}})
    ->ArgNames({"measure", "grouping"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReportAllSessionsByFileCode(benchmark::State &state)
{
    ActivityReportSettings settings;
    settings.measure = ReportMeasure(int(state.range(0)));
    settings.grouping = ReportGrouping::Filecode;
    runReport(state, largeSurveySize.sessions, settings);
}
BENCHMARK(BM_ReportAllSessionsByFileCode)
    ->ArgName("measure")
    ->Arg(int(ReportMeasure::Sequences))
    ->Arg(int(ReportMeasure::MinutesPerHourNight))
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Cancels a run of all sessions after `delay` ms and measures until it has returned.
void BM_ReportCancelled(benchmark::State &state)
{
    const Survey survey = openSurvey(state);
    if (!survey.store)
        return;
    const QList<ObjectId> ids = firstSessions(survey.store, largeSurveySize.sessions);
    ActivityReportSettings settings;
    settings.grouping = ReportGrouping::Filecode;
    settings.measure = ReportMeasure::FiveSecondClasses;
    double worstMs = 0;
    bool gaveTable = false;
    for (auto _ : state) {
        state.PauseTiming();
        CancellationSource source;
        std::optional<Result<ActivityReportTable>> result;
        std::thread worker([&] {
            result.emplace(ActivityReportComputation::compute(survey.store, ids, settings,
                                                              source.token()));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        state.ResumeTiming();
        const auto cancelledAt = std::chrono::steady_clock::now();
        source.cancel();
        worker.join();
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - cancelledAt).count();
        worstMs = std::max(worstMs, ms);
        gaveTable = gaveTable || (result && result->ok());
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["gave_table"] = gaveTable ? 1 : 0;
}
BENCHMARK(BM_ReportCancelled)
    ->ArgName("delay_ms")
    ->Arg(50)
    ->Arg(300)
    ->Arg(2000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace tessivar

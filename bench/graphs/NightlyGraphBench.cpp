// The nightly activity chart on the large survey document (5,000 sessions, 1,000,000
// recordings, about 2,000,000 species assignments; built by bench_model when missing):
// the rebuild of the series from the store in the clock time base, how soon a cancelled
// rebuild returns, and one 1,600 x 1,200 frame of 720 bins and 10 series. Beside each
// figure its floor: one SQL pass over the same rows through sqlite3, filling the frame.
#include "GraphBench.h"
#include "graphs/GraphPainting.h"
#include "graphs/GraphReading.h"
#include "graphs/NightlyActivityData.h"
#include "model/Recording.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QPainter>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace tessivar {
namespace {

Result<NightlySeries> rebuildAll(const Store &store, const QList<ObjectId> &ids,
                                 const CancellationToken &token = {})
{
    auto input = GraphReading::nightlyInput(store, ids, token);
    if (!input)
        return input.error();
    return NightlyActivityData::rebuild(*input, NightSeriesLevel::Species, NightTimeBase::Clock,
                                        QTimeZone("Europe/Berlin"), std::nullopt, {}, 0);
}

void BM_NightlyRebuildAllSessions(benchmark::State &state)
{
    ensureGuiApplication();
    const BenchSurvey survey = openLargeSurvey(state);
    if (!survey.store)
        return;
    const QList<ObjectId> ids = everyRecording(survey.store);
    RawSqlite raw(survey.path);
    FloorClock clock;
    int series = 0;
    for (auto _ : state) {
        clock.startOurs();
        const auto table = rebuildAll(*survey.store, ids);
        clock.stopOurs();
        if (!table) {
            skipWithError(state, table.errorMessage());
            return;
        }
        series = int(table->series.size());
        state.PauseTiming();
        clock.startFloor();
        if (!raw.readAllOrSkip(
                state, QStringLiteral("SELECT r.\"Z_PK\", r.\"mySession\", r.\"recordingTime\", "
                                      "r.\"length\", s.\"myTaxon\", s.\"orderBy\" FROM "
                                      "\"Recording\" r JOIN \"Species\" s ON s.\"myRecording\" "
                                      "= r.\"Z_PK\"")))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["series"] = series;
}
BENCHMARK(BM_NightlyRebuildAllSessions)->Iterations(2)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Cancels a rebuild of everything after `delay` ms and measures until it has returned.
void BM_NightlyRebuildCancelled(benchmark::State &state)
{
    ensureGuiApplication();
    const BenchSurvey survey = openLargeSurvey(state);
    if (!survey.store)
        return;
    const QList<ObjectId> ids = everyRecording(survey.store);
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CancellationSource source;
        std::thread worker([&] { (void)rebuildAll(*survey.store, ids, source.token()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        state.ResumeTiming();
        const auto cancelledAt = std::chrono::steady_clock::now();
        source.cancel();
        worker.join();
        worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - cancelledAt)
                                        .count());
    }
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_NightlyRebuildCancelled)->ArgName("delay_ms")->Arg(50)->Arg(400)->Iterations(3)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NightlyFrame(benchmark::State &state)
{
    ensureGuiApplication();
    NocturnalChartPicture picture;
    picture.settings.startHour = 12;
    picture.settings.numberOfHours = 12;
    picture.settings.binWidth = 1;
    picture.settings.visibleSpecies = 10;
    picture.settings.stapledBars = state.range(0) != 0;
    SpeciesElement all;
    all.name = NightlyActivityData::allName();
    all.isHidden = false;
    picture.series.append(all);
    for (int k = 0; k < 10; ++k) {
        SpeciesElement s;
        s.name = QStringLiteral("S%1").arg(k);
        s.isHidden = false;
        s.displayColor = QColor::fromHsv(36 * k, 200, 200);
        for (int i = 0; i < SpeciesElement::Bins; ++i) {
            s.countsArray[std::size_t(i)] = quint64((i * (k + 3)) % 17);
            picture.series[0].countsArray[std::size_t(i)] += s.countsArray[std::size_t(i)];
        }
        picture.series.append(s);
    }
    for (SpeciesElement &s : picture.series)
        s.findMaxValues();
    picture.selected = QStringLiteral("S3");
    QImage target(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        QPainter painter(&target);
        GraphPainting::paintNocturnalChart(painter, QSizeF(1600, 1200), picture);
        painter.end();
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        target.fill(Qt::white);
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_NightlyFrame)->ArgName("stacked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace tessivar

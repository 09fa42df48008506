// The yearly activity graph on the large survey document of the model benchmarks (5,000
// sessions, 1,000,000 recordings; built by bench_model when missing): the recording times
// read from the store, the time-bin image built from them, and the filters and a
// 1,600 x 900 frame as one slider move redraws them. Beside each figure its floor: the
// same rows through sqlite3 alone, counting the times into a days x 204 array, filling the
// frame.
#include "GraphBench.h"
#include "graphs/GraphPainting.h"
#include "graphs/GraphReading.h"
#include "graphs/SunYear.h"
#include "graphs/YearlyActivityImage.h"
#include "graphs/ui/ROZYearlyGraph.h"
#include "model/EVMoonPhase.h"
#include "model/EVSunTimes.h"
#include "model/Recording.h"
#include "reports/ActivityMeasures.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace tessivar {
namespace {

using Survey = BenchSurvey;

// Makes the GUI application before the store is opened, as every graph benchmark must.
Survey openSurvey(benchmark::State &state)
{
    ensureGuiApplication();
    return openLargeSurvey(state);
}

void BM_ReadRecordingTimes(benchmark::State &state)
{
    const Survey survey = openSurvey(state);
    if (!survey.store)
        return;
    const QList<ObjectId> ids = everyRecording(survey.store);
    RawSqlite raw(survey.path);
    FloorClock clock;
    qsizetype read = 0;
    for (auto _ : state) {
        clock.startOurs();
        auto times = GraphReading::recordingTimes(*survey.store, ids);
        clock.stopOurs();
        if (!times) {
            skipWithError(state, times.errorMessage());
            return;
        }
        read = times->size();
        state.PauseTiming();
        clock.startFloor();
        // The floor reads only keys and times, skipping rows with no recording time.
        if (!raw.readAllOrSkip(state, QStringLiteral("SELECT \"Z_PK\", \"recordingTime\" FROM "
                                                     "\"Recording\" WHERE \"recordingTime\" "
                                                     "IS NOT NULL")))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["recordings"] = double(read);
}
BENCHMARK(BM_ReadRecordingTimes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads every recording time once, untimed, and keeps only the UTC milliseconds. A missing store
// or a failed read gives an empty vector, and the callers then return.
std::vector<qint64> surveyTimes(benchmark::State &state)
{
    const Survey survey = openSurvey(state);
    if (!survey.store)
        return {};
    const auto times = GraphReading::recordingTimes(*survey.store, everyRecording(survey.store));
    std::vector<qint64> ms;
    if (times)
        for (const RecordingTime &t : *times)
            ms.push_back(t.utcMs);
    return ms;
}

// The floor of the image: each recording's day and five-minute row at a fixed offset,
// counted into a days x 204 array.
std::size_t countIntoArray(const std::vector<qint64> &ms, int offsetSeconds,
                           std::vector<int> &counts)
{
    // Zeroing first lets the same array be reused across iterations.
    std::fill(counts.begin(), counts.end(), 0);
    std::size_t counted = 0;
    for (qint64 t : ms) {
        // Worked example: t = 0 with offset 3600 gives local 3600 s, day 0 and minute 60. Then (60
        // + 480) % 1440 = 540, so row 108 and cell 108. A time at minute 1200 gives (1680 % 1440)
        // / 5 = row 48.
        const qint64 local = t / 1000 + offsetSeconds;
        const qint64 day = local / 86400;
        const int minute = int((local - day * 86400) / 60);
        const int row = ((minute + 480) % 1440) / 5;
        // day % 365 and row % 204 keep the index inside the 365 x 204 array. Rows 204 to 287 fold
        // onto rows 0 to 83.
        const std::size_t cell = std::size_t(day % 365) * 204 + std::size_t(row % 204);
        ++counts[cell];
        ++counted;
    }
    return counted;
}

void BM_TimeBinImage(benchmark::State &state)
{
    const std::vector<qint64> ms = surveyTimes(state);
    if (ms.empty())
        return;
    const QTimeZone zone("Europe/Berlin");
    std::vector<int> counts(365 * 204);
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        // The clock is made inside the timed part, so its construction counts toward our time.
        LocalClock local(zone);
        const QImage image = YearlyActivityImage::timeBinImage(ms, 365, int(state.range(0)),
                                                               false, local);
        benchmark::DoNotOptimize(image.constBits());
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        // The floor uses a fixed one-hour offset in place of the zone, over the same times.
        benchmark::DoNotOptimize(countIntoArray(ms, 3600, counts));
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["recordings"] = double(ms.size());
}
BENCHMARK(BM_TimeBinImage)->ArgName("bin_min")->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One slider move: the filters over the image, then the whole frame painted.
void BM_FiltersAndFrame(benchmark::State &state)
{
    const std::vector<qint64> ms = surveyTimes(state);
    if (ms.empty())
        return;
    const QTimeZone zone("Europe/Berlin");
    LocalClock local(zone);
    const int days = 365;
    YearGraphPicture picture;
    picture.year = 2023;
    picture.days = days;
    picture.zone = zone;
    const QDate newYear(2023, 1, 1);
    // Sun times and moon marks are computed once for the 365 days from the first day of the year,
    // so only the filters and the painting are timed.
    picture.sunData = SunYear::sunData(EVSunTimes(zone), newYear, days, 50.7, 7.1);
    picture.moons = SunYear::moonMarks(EVMoonPhase(zone), newYear, days);
    // The base image is built once, with this run's sonagram flag; each iteration only filters it.
    const QImage image = YearlyActivityImage::timeBinImage(ms, days, 5, state.range(0) != 0,
                                                           local);
    const QImage gradient(QStringLiteral(":/graphs/colormap3.png"));
    ROZYearlyGraph::Look look;
    look.sonagramLike = state.range(0) != 0;
    const QSize frame(1600, 900);
    QImage target(frame, QImage::Format_ARGB32_Premultiplied);
    FloorClock clock;
    double saturation = 0.5;
    for (auto _ : state) {
        clock.startOurs();
        // Saturation climbs by 0.1 per move and restarts at 0.5 once it passes 1.5, so each frame
        // filters with a different value.
        saturation = saturation > 1.5 ? 0.5 : saturation + 0.1;
        look.controls.saturation = saturation;
        picture.image = ROZYearlyGraph::filtered(image, look, gradient);
        QPainter painter(&target);
        GraphPainting::paintYearGraph(painter, QSizeF(frame), picture);
        painter.end();
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        // As in the nightly frame, filling white is the floor and also clears the target before
        // the next frame.
        target.fill(Qt::white);
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_FiltersAndFrame)->ArgName("sonagram_like")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

void ensureGuiApplication()
{
    // QGuiApplication keeps references to argc and argv, which must outlive it, so they are
    // static.
    static int argc = 1;
    static char name[] = "bench_graphs";
    static char *argv[] = {name, nullptr};
    // Only the first call creates the application. It is never deleted and lives until the process
    // ends, and later calls from any benchmark do nothing.
    if (!QCoreApplication::instance()) {
        // Offscreen is set only when no platform was chosen through the environment, so a
        // QT_QPA_PLATFORM already set wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

} // namespace tessivar

namespace tessivar {
namespace {

// The two halves of a slider move apart: the filters alone, the frame alone.
void BM_FiltersOnly(benchmark::State &state)
{
    ensureGuiApplication();
    // An untimed 730 x 408 input: translucent black, with opaque dark pixels in every third column
    // of rows 100 to 299.
    QImage image(730, 408, QImage::Format_RGBA8888);
    image.fill(QColor(0, 0, 0, 200));
    for (int y = 100; y < 300; ++y)
        for (int x = 0; x < 730; x += 3)
            image.setPixelColor(x, y, QColor(40, 40, 40, 255));
    const QImage gradient(QStringLiteral(":/graphs/colormap3.png"));
    ROZYearlyGraph::Look look;
    look.sonagramLike = state.range(0) != 0;
    for (auto _ : state) {
        // Only the filter is timed here; no frame is painted.
        const QImage out = ROZYearlyGraph::filtered(image, look, gradient);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_FiltersOnly)->ArgName("sonagram_like")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

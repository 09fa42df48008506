// The nightly activity chart on the large survey document (5,000 sessions, 1,000,000
// recordings, about 2,000,000 species assignments; built by bench_model when missing):
// the rebuild of the series from the store in the clock time base, how soon a cancelled
// rebuild returns, and one 1,600 x 1,200 frame of 720 bins and 10 series. Beside each
// figure its floor: one SQL pass over the same rows through sqlite3, filling the frame.
#include "GraphBench.h"
#include "graphs/GraphPainting.h"
#include "graphs/GraphReading.h"
#include "export/ChartImageWriter.h"
#include "export/EVImageSaveOptions.h"
#include "graphs/NightlyActivityData.h"
#include "graphs/NocturnalActivityTable.h"
#include "model/Recording.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace tessivar {
namespace {

// Reads the nightly input for the given recordings from the store, then rebuilds the species-level
// series in the clock time base for the Europe/Berlin zone. A failed read returns its error
// without rebuilding. The token reaches only the read, and the uncancelled benchmark passes a
// default one.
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
    // Every recording of the survey goes into the rebuild, so the id list is collected once,
    // before the loop and outside the timing.
    const QList<ObjectId> ids = everyRecording(survey.store);
    RawSqlite raw(survey.path);
    FloorClock clock;
    // Kept from the last iteration and reported as the series counter after the loop.
    int series = 0;
    for (auto _ : state) {
        clock.startOurs();
        const auto table = rebuildAll(*survey.store, ids);
        clock.stopOurs();
        // A failed rebuild skips the benchmark with its message rather than timing a partial run.
        if (!table) {
            skipWithError(state, table.errorMessage());
            return;
        }
        series = int(table->series.size());
        // The floor pass runs with the benchmark's own timer paused, so only the floor half of the
        // clock sees it and the benchmark figure stays the rebuild alone.
        state.PauseTiming();
        clock.startFloor();
        // The floor reads the same recording and species rows the rebuild needs, joined on the
        // recording key. If the read fails, the helper reports it and the benchmark returns.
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
// Two fixed iterations, because each one rebuilds from the whole large survey.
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
        // Starting the thread and the sleep stay untimed. Timing resumes just before cancel, so
        // each iteration measures only how long the rebuild takes to return once cancelled.
        state.PauseTiming();
        CancellationSource source;
        // The worker captures `source` by reference. The join below comes before `source` leaves
        // scope at the end of the iteration, so the token stays alive for the whole rebuild. The
        // result is dropped because only the return time matters.
        std::thread worker([&] { (void)rebuildAll(*survey.store, ids, source.token()); });
        // The delay argument, 50 or 400 ms, lets the cancel land earlier or later in the rebuild.
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        state.ResumeTiming();
        const auto cancelledAt = std::chrono::steady_clock::now();
        source.cancel();
        worker.join();
        // The slowest return across the three iterations is kept: returns of 4, 9 and 6 ms report
        // worst_ms 9.
        worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - cancelledAt)
                                        .count());
    }
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_NightlyRebuildCancelled)->ArgName("delay_ms")->Arg(50)->Arg(400)->Iterations(3)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// A chart of "All" and `count` visible series with values in every bin.
NocturnalChartPicture manySeries(int count)
{
    NocturnalChartPicture picture;
    picture.settings.startHour = 12;
    picture.settings.numberOfHours = 12;
    picture.settings.binWidth = 1;
    picture.settings.visibleSpecies = count;
    SpeciesElement all;
    all.name = NightlyActivityData::allName();
    all.isHidden = false;
    picture.series.append(all);
    // Each series gets a two-digit name, so k = 3 gives "S03", the series BM_NightlyFrame selects.
    // Hues step by 36 degrees, so ten series get hues 0 to 324; with 29 series the hues repeat
    // every ten.
    for (int k = 0; k < count; ++k) {
        SpeciesElement s;
        s.name = QStringLiteral("S%1").arg(k, 2, 10, QLatin1Char('0'));
        s.isHidden = false;
        s.displayColor = QColor::fromHsv((36 * k) % 360, 200, 200);
        for (int i = 0; i < SpeciesElement::Bins; ++i) {
            const std::size_t b = std::size_t(i);
            // Counts cycle through 0 to 16. For k = 0 and i = 5 the count is 15 % 17 = 15 and the
            // seconds are 15 * 1.75 = 26.25. Each value is also added into the "All" series at
            // index 0, which thus holds the per-bin sums.
            s.countsArray[b] = quint64((i * (k + 3)) % 17);
            s.secondsArray[b] = double(s.countsArray[b]) * 1.75;
            picture.series[0].countsArray[b] += s.countsArray[b];
            picture.series[0].secondsArray[b] += s.secondsArray[b];
        }
        picture.series.append(s);
    }
    // Maxima are found only after every series is filled, because "All" keeps growing with each
    // series added.
    for (SpeciesElement &s : picture.series)
        s.findMaxValues();
    return picture;
}

void BM_NightlyFrame(benchmark::State &state)
{
    ensureGuiApplication();
    NocturnalChartPicture picture = manySeries(10);
    // The stacked argument, 0 or 1, turns stapledBars off or on, giving one figure per bar style.
    picture.settings.stapledBars = state.range(0) != 0;
    picture.selected = QStringLiteral("S03");
    QImage target(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        // A new painter each frame, ended before the clock stops, so opening and closing the
        // painter count as part of the frame.
        QPainter painter(&target);
        GraphPainting::paintNocturnalChart(painter, QSizeF(1600, 1200), picture);
        painter.end();
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        // Filling the target white is both the floor and the reset of the image, so each frame
        // after the first is painted onto a white page.
        target.fill(Qt::white);
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_NightlyFrame)->ArgName("stacked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The table of 1,380 rows (23 hours by the minute) and 30 series, seconds with a decimal
// comma; floor: the same numbers joined unformatted.
void BM_NightlyTable(benchmark::State &state)
{
    ensureGuiApplication();
    // The 29 generated series plus "All" make the table's 30 series.
    NocturnalChartPicture picture = manySeries(29);
    picture.settings.numberOfHours = 23;
    picture.settings.selectedValues = 1;
    // Fields are separated by ";" and rows by "\n". The German locale gives the seconds their
    // decimal comma.
    const NocturnalTableFormat format{QStringLiteral(";"), QStringLiteral("\n"), true,
                                      QLocale(QLocale::German, QLocale::Germany)};
    const QDateTime day(QDate(2023, 7, 1), QTime(12, 0), QTimeZone("Europe/Berlin"));
    FloorClock clock;
    qsizetype size = 0;
    for (auto _ : state) {
        clock.startOurs();
        const QString text = NocturnalActivityTable::text(picture.series, picture.settings, day,
                                                          format, QTimeZone("Europe/Berlin"));
        clock.stopOurs();
        size = text.size();
        benchmark::DoNotOptimize(text);
        state.PauseTiming();
        clock.startFloor();
        QString floor;
        // The floor reserves the length of this iteration's table, so growing the string is not
        // part of its time.
        floor.reserve(size);
        for (int row = 0; row < SpeciesElement::Bins; ++row) {
            for (const SpeciesElement &s : picture.series)
                floor += QString::number(s.secondsArray[std::size_t(row)]) + QLatin1Char(';');
            floor += QLatin1Char('\n');
        }
        benchmark::DoNotOptimize(floor);
        clock.stopFloor();
        state.ResumeTiming();
    }
    state.counters["chars"] = double(size);
    clock.report(state);
}
BENCHMARK(BM_NightlyTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The image files of the chart of 720 bins and 10 series: a vector PDF, and a 3,200 x 2,400
// PNG with its legend file; floor: a plain write of files of the same sizes.
void BM_NightlyImageFiles(benchmark::State &state)
{
    ensureGuiApplication();
    // vector_pdf 1 writes one PDF; 0 writes the PNG and its legend PNG.
    const bool pdf = state.range(0) != 0;
    const NocturnalChartPicture picture = manySeries(10);
    const QSizeF view(1600, 1200);
    // The files go into a temporary folder that is removed with `folder` when the function ends.
    // Each iteration overwrites the same paths.
    QTemporaryDir folder;
    const QString path = folder.filePath(pdf ? QStringLiteral("night.pdf")
                                             : QStringLiteral("night.png"));
    const QString legendPath = folder.filePath(QStringLiteral("night-legend.png"));
    // Both painters hold `picture` by reference; it lives until the function returns, past every
    // write.
    const auto paint = [&picture](QPainter &painter, const QSizeF &size) {
        GraphPainting::paintNocturnalChart(painter, size, picture);
    };
    const auto paintLegend = [&picture](QPainter &painter, const QSizeF &size) {
        GraphPainting::paintNocturnalLegend(painter, size, picture);
    };
    EVImageSaveOptions options;
    options.setImageFileType(pdf ? EVImageSaveOptions::Pdf : EVImageSaveOptions::Png);
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        // The PDF gets only the 1,600 x 1,200 view size. The PNG renders that view into 3,200 x
        // 2,400 pixels, twice the view in each direction.
        Result<void> written = pdf ? ChartImageWriter::writePdf(path, view, paint)
                                   : ChartImageWriter::write(path, options, view,
                                                             QSize(3200, 2400), paint);
        // The legend is written only for the PNG, and only after the chart succeeded. Its pixel
        // size is its view size rounded by toSize.
        if (written && !pdf) {
            const QSizeF legend = GraphPainting::nocturnalLegendSize(picture);
            written = ChartImageWriter::write(legendPath, options, legend, legend.toSize(),
                                              paintLegend);
        }
        clock.stopOurs();
        if (!written) {
            state.SkipWithError(qPrintable(written.errorMessage()));
            return;
        }
        state.PauseTiming();
        // The files are read back while paused and before startFloor, so the floor times only
        // writing the same bytes, not reading them. A PDF run reads no legend and leaves
        // legendBytes empty.
        const QByteArray bytes = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QByteArray legendBytes = [&] {
            QFile f(legendPath);
            return !pdf && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        clock.startFloor();
        QFile plain(folder.filePath(QStringLiteral("plain")));
        if (plain.open(QIODevice::WriteOnly))
            plain.write(bytes + legendBytes);
        plain.close();
        clock.stopFloor();
        // Bytes of the last iteration, chart plus legend.
        state.counters["bytes"] = double(bytes.size() + legendBytes.size());
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_NightlyImageFiles)->ArgName("vector_pdf")->Arg(1)->Arg(0)->Iterations(3)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

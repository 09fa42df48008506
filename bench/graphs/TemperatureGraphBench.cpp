// The temperature graph over 5,000 sessions of 100 readings each: decoding the stored
// reading lists, the data step with its histogram, and one 1600 x 1200 frame of the chart
// (two lines, 5,000 bars, bands) as a zoom or pan step draws it.

#include "GraphBench.h"

#include "base/Archive.h"
#include "graphs/TemperatureChart.h"
#include "graphs/TemperatureData.h"
#include "graphs/ui/EVTemperatureGraph.h"
#include "ui/ChartPicture.h"

#include <QImage>
#include <QPainter>
#include <QVariantMap>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

// The one zone used for the session dates, the data step and the chart.
const QTimeZone Zone("Europe/Berlin");
constexpr int Sessions = 5000;
constexpr int Readings = 100;

QList<TemperatureSession> sessions()
{
    QList<TemperatureSession> all;
    const QDateTime start(QDate(2010, 1, 1), QTime(12, 0), Zone);
    for (int i = 0; i < Sessions; ++i) {
        TemperatureSession s;
        // Every third day missing now and then, so that there are bands.
        s.sampleDate = start.addDays(i + i / 7);
        s.hasRecord = true;
        // Cycles through 0 to 399; for example i = 11 gives 407 % 400 = 7.
        s.recordingCount = (i * 37) % 400;
        for (int r = 0; r < Readings; ++r)
            s.readings.append({s.sampleDate.addSecs(32400 + r * 300), -5 + (i + r) % 40 * 0.7});
        s.tempMin = -5;
        s.tempMax = 22.3;
        all.append(std::move(s));
    }
    return all;
}

void BM_DecodeReadings(benchmark::State &state)
{
    QVariantList readings;
    const QDateTime start(QDate(2020, 6, 1), QTime(21, 0), Zone);
    for (int r = 0; r < Readings; ++r)
        readings.append(QVariantMap{{"date", start.addSecs(r * 300)}, {"tempCelsius", 12.5f}});
    // One list is archived once, outside the loop, and the result is dereferenced without a check.
    // Each iteration decodes these same bytes 5,000 times, once per session count.
    const QByteArray bytes = *Archive::archive(readings);
    for (auto _ : state) {
        for (int i = 0; i < Sessions; ++i)
            benchmark::DoNotOptimize(
                TemperatureData::pointsFromArchive(Archive::unarchive(bytes)->toList()));
    }
    state.SetLabel("5,000 reading lists");
}
BENCHMARK(BM_DecodeReadings)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EntriesAndHistogram(benchmark::State &state)
{
    const QList<TemperatureSession> all = sessions();
    for (auto _ : state) {
        TemperatureData data;
        // A fresh TemperatureData each iteration, so setup always starts empty. The histogram is
        // timed in the same iteration.
        data.setup(all, TemperatureActivity::Recordings, false, Zone);
        benchmark::DoNotOptimize(TemperatureData::histogram(all));
    }
}
BENCHMARK(BM_EntriesAndHistogram)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ChartFrame(benchmark::State &state)
{
    ensureGuiApplication();
    TemperatureData data;
    data.setup(sessions(), TemperatureActivity::Recordings, false, Zone);
    const TemperatureChartLayout layout =
        TemperatureChart::line(data, TemperatureActivity::Recordings, QLocale::c(), Zone);
    QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    // The layout is computed once. Only this axis copy moves, by 86400 per frame, so each frame
    // shows a new pan position.
    TemperatureAxis x = layout.x;
    for (auto _ : state) {
        x.location += 86400;  // one pan step
        const ChartPicture picture = EVTemperatureGraph::linePicture(layout, x, Zone);
        // The painter lives for one iteration and is destroyed at its end. The image is not
        // cleared between frames; BM_FillFloor times that clearing on its own.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        ChartPainter::paint(painter, image.size(), picture);
    }
}
BENCHMARK(BM_ChartFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FillFloor(benchmark::State &state)
{
    QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        image.fill(Qt::white);
}
BENCHMARK(BM_FillFloor)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace tessivar

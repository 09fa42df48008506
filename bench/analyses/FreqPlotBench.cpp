// The frequency plot at survey size: the call tables of 10,000 recordings, 40 calls each,
// in the writer's 109 columns (400,000 calls).
// - Reading one value column of every table on the global thread pool; floor: reading the
//   same files whole with QFile::readAll on the same pool.
// - The whole build (reading, histogram, placing the dots) with opaque and with translucent
//   dots, against the same floor.
// - Frames at 1,600 x 1,000: a repaint (the finished dot layer copied), and a zoom step (the
//   dot layer drawn and blurred anew); floor: filling the frame.
// - The longest the GUI thread's event loop pauses while a build runs beside it, is shown
//   and its dot layer drawn.
// The files are made once under /tmp/tessivar-bench-freqplot and removed at exit.

#include "AnalysesBench.h"
#include "analyses/plots/FrequencyPlotBuild.h"
#include "analyses/ui/EVFrequencyPlot.h"
#include "sound/EVCSVExporter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

#include <atomic>

namespace tessivar {
namespace {

constexpr int Tables = 10000;
constexpr int CallsPerTable = 40;
const QSize Frame(1600, 1000);

QString folder()
{
    return QDir::temp().filePath(QStringLiteral("tessivar-bench-freqplot"));
}

struct Cleanup {
    ~Cleanup() { QDir(folder()).removeRecursively(); }
} cleanup;

// 10,000 tables in the writer's own form, decimal commas, spread over a night of 10 hours.
const QList<FrequencyPlotSource> &sources()
{
    static const QList<FrequencyPlotSource> made = [] {
        QDir().mkpath(folder());
        QList<FrequencyPlotSource> list;
        const QLocale german(QLocale::German, QLocale::Germany);
        for (int t = 0; t < Tables; ++t) {
            FrequencyPlotSource s;
            s.tablePath = QDir(folder()).filePath(QStringLiteral("r%1.csv").arg(t));
            s.filename = QStringLiteral("r%1.raw").arg(t);
            s.time = 10.0 * double(t) / Tables;
            s.colors.species = qRgb((t * 37) % 256, (t * 91) % 256, (t * 13) % 256);
            if (!QFile::exists(s.tablePath)) {
                QVariantList calls;
                for (int c = 0; c < CallsPerTable; ++c) {
                    const float end = 18.0f + float((t * 13 + c * 7) % 500) / 10.0f;
                    QVariantMap call{{QStringLiteral("Call"), c + 1},
                                     {QStringLiteral("Size"), 4.0f},
                                     {QStringLiteral("SFreq"), end + 20},
                                     {QStringLiteral("EFreq"), end},
                                     {QStringLiteral("Start"), 100.0f * float(c)},
                                     {QStringLiteral("filename"), s.filename},
                                     {QStringLiteral("species"), QStringLiteral("Pipistrellus")}};
                    for (int i = 1; i <= 40; ++i)
                        call.insert(QStringLiteral("Freq%1").arg(i), end + 20 - 0.5f * float(i));
                    calls.append(call);
                }
                (void)EVCSVExporter::dataExporter().exportCallMeasurements(calls, s.tablePath,
                                                                           german);
            }
            list.append(s);
        }
        return list;
    }();
    return made;
}

FrequencyPlotInput input(bool translucent)
{
    FrequencyPlotInput in;
    in.sources = sources();
    in.column = 5;  // "Efreq"
    in.maxFreq = 80;
    in.layerSize = Frame;
    in.xScale = Frame.width() / 10.0;
    in.yScale = Frame.height() / 80.0;
    in.useOpacity = translucent;
    in.colorChoice = FrequencyPlotValues::SpeciesColor;
    return in;
}

void BM_FreqPlotRead(benchmark::State &state)
{
    const auto &all = sources();
    std::atomic<qint64> calls{0};
    for (auto _ : state) {
        calls = 0;
        QtConcurrent::blockingMap(QThreadPool::globalInstance(), all,
                                  [&](const FrequencyPlotSource &s) {
                                      calls += qint64(
                                          FrequencyPlotBuild::callFrequencies(s.tablePath, 5)
                                              .size());
                                  });
    }
    state.SetLabel(QStringLiteral("%1 calls, %2 threads")
                       .arg(calls.load())
                       .arg(QThreadPool::globalInstance()->maxThreadCount())
                       .toStdString());
}
BENCHMARK(BM_FreqPlotRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Floor: the same files read whole, bytes only, on the same pool.
void BM_FreqPlotReadFloor(benchmark::State &state)
{
    const auto &all = sources();
    for (auto _ : state) {
        std::atomic<qint64> bytes{0};
        QtConcurrent::blockingMap(QThreadPool::globalInstance(), all,
                                  [&](const FrequencyPlotSource &s) {
                                      QFile file(s.tablePath);
                                      if (file.open(QIODevice::ReadOnly))
                                          bytes += file.readAll().size();
                                  });
        benchmark::DoNotOptimize(bytes.load());
    }
}
BENCHMARK(BM_FreqPlotReadFloor)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FreqPlotBuild(benchmark::State &state)
{
    const FrequencyPlotInput in = input(state.range(0) != 0);
    std::size_t dots = 0;
    for (auto _ : state)
        dots = FrequencyPlotBuild::start(in).result().dots.size();
    state.SetLabel(QStringLiteral("%1 dots, %2")
                       .arg(dots)
                       .arg(state.range(0) ? QStringLiteral("translucent")
                                           : QStringLiteral("opaque"))
                       .toStdString());
}
BENCHMARK(BM_FreqPlotBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)
    ->UseRealTime();

const FrequencyPlotResult &translucentResult()
{
    static const FrequencyPlotResult result = FrequencyPlotBuild::start(input(true)).result();
    return result;
}

EVFrequencyPlot &plot()
{
    ensureGuiApplication();
    static EVFrequencyPlot *made = [] {
        auto *p = new EVFrequencyPlot;
        p->setFixedSize(Frame);
        p->setTimesArray({"20:00", "21:00", "22:00", "23:00", "00:00", "01:00", "02:00",
                          "03:00", "04:00", "05:00", "06:00"});
        p->setResult(translucentResult());
        p->updateColors(FrequencyPlotValues::SpeciesColor);
        p->toggleHistoLayer();
        return p;
    }();
    return *made;
}

// A repaint on screen: axis, histogram and the finished dot layer copied.
void BM_FreqPlotRepaint(benchmark::State &state)
{
    EVFrequencyPlot &p = plot();
    QImage image(Frame, QImage::Format_ARGB32_Premultiplied);
    p.render(&image);
    while (!p.isDotLayerCurrent())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto _ : state)
        p.render(&image);
    state.SetLabel(QStringLiteral("%1 dots").arg(p.result().dots.size()).toStdString());
}
BENCHMARK(BM_FreqPlotRepaint)->Unit(benchmark::kMillisecond)->Iterations(10);

// A zoom step: the whole frame with the dot layer drawn and blurred anew for the new
// scale (on screen the layer is drawn on the pool and shown when done).
void BM_FreqPlotZoomFrame(benchmark::State &state)
{
    EVFrequencyPlot &p = plot();
    QImage image(Frame, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        p.zoomOut();
        QPainter painter(&image);
        p.paintPlot(painter, QSizeF(Frame));
    }
}
BENCHMARK(BM_FreqPlotZoomFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_FreqPlotFrameFloor(benchmark::State &state)
{
    QImage image(Frame, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        image.fill(Qt::white);
}
BENCHMARK(BM_FreqPlotFrameFloor)->Unit(benchmark::kMillisecond)->Iterations(10);

// The longest pause of the GUI thread's event loop while a build runs and is delivered
// (the result handed to the view and its first frame drawn).
void BM_FreqPlotGuiStall(benchmark::State &state)
{
    EVFrequencyPlot &p = plot();
    double longest = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QFutureWatcher<FrequencyPlotResult> watcher;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        QObject::connect(&watcher, &QFutureWatcher<FrequencyPlotResult>::finished, [&] {
            p.setResult(watcher.result());
            QImage image(Frame, QImage::Format_ARGB32_Premultiplied);
            p.render(&image);
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
        });
        sinceTick.start();
        tick.start();
        watcher.setFuture(FrequencyPlotBuild::start(input(true)));
        loop.exec();
    }
    state.counters["longest_pause_ms"] = longest;
}
BENCHMARK(BM_FreqPlotGuiStall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace tessivar

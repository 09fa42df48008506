// The call-parameter plot and the microphone test evaluation at survey size.
// - An update over 2,000 call tables of 40 calls each (80,000 points), on all cores;
//   floor: reading the same files whole on the same number of threads.
// - One 1,600 x 1,000 frame of the 80,000 dots in 20 colours at half opacity, as a
//   repaint, and as a zoom step (new ranges, picture, frame, hit-test grid); floor: filling
//   the frame.
// - 300 microphone tests of 10 s WAV files measured over their 50 ms window; floor: the
//   sound-file library's seek and read of the same windows.
// The files are made once under /tmp/tessivar-bench-callplot and removed at exit.

#include "analyses/mictest/MicTestEvaluation.h"
#include "AnalysesBench.h"
#include "analyses/plots/CallParameterData.h"
#include "analyses/ui/CallParameterPlotController.h"
#include "base/TextCodec.h"
#include "sound/EVCSVExporter.h"
#include "ui/ChartPicture.h"
#include "ui/ChartPointGrid.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <sndfile.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace tessivar {
namespace {

// Tables × CallsPerTable gives the 2,000 × 40 = 80,000 points that the update benchmark reads.
constexpr int Tables = 2000;
constexpr int CallsPerTable = 40;
// Each of these sessions gets its own folder, but every folder's WAV file is a hard link to one
// recording.
constexpr int Tests = 300;

// All generated tables and WAV files live under this one directory, which Cleanup deletes as a
// whole.
QString folder()
{
    return QDir::temp().filePath(QStringLiteral("tessivar-bench-callplot"));
}

// The destructor of this namespace-scope object runs at program exit, after every benchmark, so
// the lazily made files last for a single run.
struct Cleanup {
    ~Cleanup() { QDir(folder()).removeRecursively(); }
} cleanup;

// 2,000 tables in the writer's own form, decimal commas.
const QList<CallParameterSource> &sources()
{
    // The static local builds the list and writes the tables only on the first call; later
    // benchmarks reuse the same list.
    static const QList<CallParameterSource> made = [] {
        QDir().mkpath(folder());
        QList<CallParameterSource> list;
        // The exporter is given a German locale, so the numbers in the written tables use decimal
        // commas.
        const QLocale german(QLocale::German, QLocale::Germany);
        for (int t = 0; t < Tables; ++t) {
            QVariantList calls;
            for (int c = 0; c < CallsPerTable; ++c) {
                // Size runs from 2.0 to 13.9 and end from 20.0 to 59.9. For t = 1 and c = 2, (7 +
                // 6) % 120 = 13 gives a size of 3.3, and (13 + 10) % 400 = 23 gives an end of
                // 22.3.
                const float size = 2.0f + float((t * 7 + c * 3) % 120) / 10.0f;
                const float end = 20.0f + float((t * 13 + c * 5) % 400) / 10.0f;
                QVariantMap call{{QStringLiteral("Call"), c + 1},
                                 {QStringLiteral("Size"), size},
                                 {QStringLiteral("SFreq"), end + 15},
                                 {QStringLiteral("EFreq"), end},
                                 {QStringLiteral("Start"), 100.0f * float(c)},
                                 {QStringLiteral("filename"), QStringLiteral("r%1.raw").arg(t)},
                                 {QStringLiteral("species"), QStringLiteral("Pipistrellus")}};
                // The call gets int(size * 10) frequency columns that fall linearly from end + 15
                // to exactly end. A size of 2.0 yields Freq1..Freq20.
                for (int i = 1; i <= int(size * 10); ++i)
                    call.insert(QStringLiteral("Freq%1").arg(i),
                                end + 15 - 15.0f * float(i) / (size * 10));
                calls.append(call);
            }
            // A source carries the table's path, the recording name and a colour.
            CallParameterSource s;
            s.tablePath = QDir(folder()).filePath(QStringLiteral("r%1.csv").arg(t));
            s.file = QStringLiteral("r%1.raw").arg(t);
            // The colour cycles through 15 grey levels. For t = 3 it is 0x101010 * 3 = 0x303030,
            // written as "#303030".
            s.speciesColor = QByteArray("#") + QByteArray::number(0x101010 * (t % 15), 16);
            // A table already on disk is kept, not written again.
            if (!QFile::exists(s.tablePath))
                (void)EVCSVExporter::dataExporter().exportCallMeasurements(calls, s.tablePath,
                                                                           german);
            list.append(s);
        }
        return list;
    }();
    return made;
}

void BM_CallParameterUpdate(benchmark::State &state)
{
    const auto &all = sources();
    const int threads = QThread::idealThreadCount();
    qsizetype points = 0;
    for (auto _ : state) {
        // The read runs inside the timed loop on every iteration. Only the last iteration's point
        // count survives, for the label.
        const CallParameterData data = CallParameterData::read(all, 3, 5, {}, {}, threads);
        points = data.points().size();
    }
    state.SetLabel(QStringLiteral("%1 points, %2 threads").arg(points).arg(threads).toStdString());
}
// Real time is reported because the work runs on many threads; the calling thread's CPU time alone
// would understate it.
BENCHMARK(BM_CallParameterUpdate)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Floor: the same files read whole, bytes only, on as many threads.
void BM_CallParameterUpdateFloor(benchmark::State &state)
{
    const auto &all = sources();
    const int threads = QThread::idealThreadCount();
    for (auto _ : state) {
        // An atomic counter hands out table indices. Each worker takes next++ until it passes the
        // end, so each file is read by exactly one thread.
        std::atomic<int> next{0};
        std::atomic<qint64> bytes{0};
        const auto work = [&] {
            for (int i = next++; i < all.size(); i = next++) {
                QFile file(all[i].tablePath);
                if (file.open(QIODevice::ReadOnly))
                    bytes += file.readAll().size();
            }
        };
        std::vector<std::thread> helpers;
        // This starts threads − 1 helpers, and the calling thread runs the same loop, so threads
        // workers take part in total.
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(work);
        work();
        for (auto &h : helpers)
            h.join();
        // Using the byte total keeps the reads from being optimised away.
        benchmark::DoNotOptimize(bytes.load());
    }
}
BENCHMARK(BM_CallParameterUpdateFloor)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The data is read once and shared by the plot benchmarks, so their timings leave the reading out.
const CallParameterData &data()
{
    static const CallParameterData read = CallParameterData::read(sources(), 3, 5);
    return read;
}

void BM_PlotRepaint(benchmark::State &state)
{
    ensureGuiApplication();
    // The ranges are passed as {start, length} pairs covering the data's full bounds.
    const CallParameterBounds b = data().bounds();
    const ChartPicture picture = CallParameterPlotController::picture(
        data(), {b.minX, b.maxX - b.minX}, {b.minY, b.maxY - b.minY}, 1, 4.0, -1);
    // The one image is reused across iterations. The painter lives inside the loop body, so each
    // iteration opens and ends painting on its own.
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        ChartPainter::paint(painter, image.size(), picture);
    }
    state.SetLabel(QStringLiteral("%1 dots").arg(data().points().size()).toStdString());
}
BENCHMARK(BM_PlotRepaint)->Unit(benchmark::kMillisecond)->Iterations(10);

// What the frame costs without its dots: axes, dashed grids, labels.
void BM_PlotFrameWithoutDots(benchmark::State &state)
{
    ensureGuiApplication();
    const CallParameterBounds b = data().bounds();
    ChartPicture picture = CallParameterPlotController::picture(
        data(), {b.minX, b.maxX - b.minX}, {b.minY, b.maxY - b.minY}, 1, 4.0, -1);
    // Resetting points removes the dots from the picture. The difference from BM_PlotRepaint is
    // then what the dots themselves cost.
    picture.points.reset();
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        ChartPainter::paint(painter, image.size(), picture);
    }
}
BENCHMARK(BM_PlotFrameWithoutDots)->Unit(benchmark::kMillisecond)->Iterations(10);

// A zoom step: the picture for new ranges, its frame, and the hit-test grid the next click
// needs.
void BM_PlotZoomStep(benchmark::State &state)
{
    ensureGuiApplication();
    const CallParameterBounds b = data().bounds();
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    // shrink goes 0.9, 0.81, 0.729 and so on. It resets to 1.0 only once it has fallen to 0.3 or
    // below, which takes 12 steps, so the 10 iterations zoom in steadily toward the lower-left
    // corner of the data.
    double shrink = 1.0;
    // The grid outlives the loop and is rebuilt on each iteration, as a view would rebuild it
    // after each zoom.
    ChartPointGrid grid;
    for (auto _ : state) {
        shrink = shrink > 0.3 ? shrink * 0.9 : 1.0;
        const ChartPicture picture = CallParameterPlotController::picture(
            data(), {b.minX, (b.maxX - b.minX) * shrink}, {b.minY, (b.maxY - b.minY) * shrink},
            1, 4.0, -1);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        ChartPainter::paint(painter, image.size(), picture);
        // Each dot is mapped from data coordinates to pixels in this frame. The grid is then built
        // over the plot area from those pixel positions.
        QList<QPointF> view;
        view.reserve(picture.points->positions.size());
        for (const QPointF &p : picture.points->positions)
            view.append(ChartPainter::toView(p, image.size(), picture));
        grid.build(view, ChartPainter::plotArea(image.size(), picture), 10);
        // A hit-test at the frame's centre stands in for the next click.
        benchmark::DoNotOptimize(grid.nearest(QPointF(800, 500)));
    }
}
BENCHMARK(BM_PlotZoomStep)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlotFrameFloor(benchmark::State &state)
{
    // The floor just fills the same-sized image, the least any frame costs.
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        image.fill(Qt::white);
}
BENCHMARK(BM_PlotFrameFloor)->Unit(benchmark::kMillisecond)->Iterations(10);

// 300 test recordings of 10 s at 500 kHz: one file, the others hard links to it, so that
// the disk holds 10 MB and every name reads like a file of its own.
const QList<MicTestSession> &testSessions()
{
    // Only one WAV file is written; every session path is then linked to it.
    static const QList<MicTestSession> made = [] {
        const QString dir = QDir(folder()).filePath(QStringLiteral("mictests"));
        QDir().mkpath(dir);
        const QString first = QDir(dir).filePath(QStringLiteral("MicTest-000.wav"));
        if (!QFile::exists(first)) {
            // The recording is mono, 16-bit PCM at 500 kHz. 5,000,000 samples make 10 s and about
            // 10 MB. A phase step of 0.5 rad per sample gives a tone near 500,000 × 0.5 / 2π ≈
            // 39.8 kHz at an amplitude of 16000.
            SF_INFO info = {};
            info.samplerate = 500000;
            info.channels = 1;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            SNDFILE *f = sf_open(QFile::encodeName(first).constData(), SFM_WRITE, &info);
            std::vector<short> samples(5000000);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = short(16000 * std::sin(double(i) * 0.5));
            sf_write_short(f, samples.data(), sf_count_t(samples.size()));
            sf_close(f);
        }
        QList<MicTestSession> sessions;
        for (int i = 0; i < Tests; ++i) {
            const QString night = QDir(dir).filePath(QStringLiteral("night%1").arg(i));
            QDir().mkpath(night);
            const QString path = QDir(night).filePath(QStringLiteral("MicTest-1.wav"));
            if (!QFile::exists(path))
                ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData());
            // Each session gets its own day at noon, one day apart, and its own folder.
            sessions.append({QDateTime(QDate(2026, 1, 1).addDays(i), QTime(12, 0)), night});
        }
        return sessions;
    }();
    return made;
}

void BM_MicTests(benchmark::State &state)
{
    const auto &sessions = testSessions();
    qsizetype measured = 0;
    for (auto _ : state)
        measured = MicTestEvaluation::evaluate(sessions).entries.size();
    state.SetLabel(QStringLiteral("%1 tests of 10 s").arg(measured).toStdString());
}
BENCHMARK(BM_MicTests)->Unit(benchmark::kMillisecond)->Iterations(5);

// Floor: the library's seek and read of the same 300 windows.
void BM_MicTestsFloor(benchmark::State &state)
{
    const auto &sessions = testSessions();
    // FirstSample and SampleCount come from MicTestEvaluation, so the floor reads exactly the
    // window the evaluation measures.
    std::vector<float> window(MicTestEvaluation::SampleCount);
    for (auto _ : state) {
        for (const MicTestSession &s : sessions) {
            const QByteArray path =
                QFile::encodeName(QDir(s.folder).filePath(QStringLiteral("MicTest-1.wav")));
            SF_INFO info = {};
            // Every file is opened and closed once per session in each iteration, just like the
            // evaluation.
            SNDFILE *f = sf_open(path.constData(), SFM_READ, &info);
            sf_seek(f, MicTestEvaluation::FirstSample, SEEK_SET);
            sf_readf_float(f, window.data(), MicTestEvaluation::SampleCount);
            sf_close(f);
            benchmark::DoNotOptimize(window.data());
        }
    }
}
BENCHMARK(BM_MicTestsFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace tessivar

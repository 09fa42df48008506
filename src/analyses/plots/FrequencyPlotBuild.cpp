/*
 * Builds the frequency plot in two phases. First the call tables are read in tasks of 16
 * recordings, each filling its recordings' value lists and its own per-kHz histogram, in parallel
 * when a pool is given. Then, on the building thread, the task histograms are summed and
 * normalised, and every value is placed as a dot in recording order. start() runs this on a pool
 * with cancellation and thinned-out progress through a QPromise; run() runs it on the calling
 * thread with neither.
 */
#include "analyses/plots/FrequencyPlotBuild.h"

#include "analyses/plots/CallTableReader.h"
#include "base/Log.h"

#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>

namespace tessivar::FrequencyPlotBuild {

namespace {

// Recordings per task: large enough that a task's own histogram costs nothing against its
// reading, small enough to spread a few hundred recordings over every core.
constexpr qsizetype TaskSize = 16;

// Each task writes only its own histogram and its own recordings' slots in `values`, so parallel
// tasks never write the same memory.
struct Task {
    qsizetype first = 0;
    qsizetype end = 0;
    std::vector<std::uint32_t> histogram;
};

// `cancelled` is asked between recordings; `read` is told each finished one.
template <typename Cancelled, typename Read>
FrequencyPlotResult build(const FrequencyPlotInput &input, QThreadPool *pool,
                          const Cancelled &cancelled, const Read &read)
{
    const qsizetype count = input.sources.size();
    const int bands = FrequencyPlotValues::bandCount(input.maxFreq);
    std::vector<std::vector<float>> values(static_cast<std::size_t>(count));
    QList<Task> tasks;
    // e.g. 40 recordings give the tasks [0, 16), [16, 32) and [32, 40).
    for (qsizetype first = 0; first < count; first += TaskSize)
        tasks.append({first, std::min(count, first + TaskSize), {}});

    const auto readTask = [&](Task &task) {
        task.histogram.assign(std::size_t(bands), 0);
        for (qsizetype i = task.first; i < task.end; ++i) {
            // Cancelling is checked before each recording, so a table being read is finished
            // first; the recordings after it keep empty value lists.
            if (cancelled())
                return;
            std::vector<float> &calls = values[std::size_t(i)];
            calls = callFrequencies(input.sources[i].tablePath, input.column);
            for (const float f : calls) {
                // Values below 0, at or above maxFreq, or NaN are left out of the histogram, yet
                // still reach the dot placing below.
                const int b = FrequencyPlotValues::band(f, input.maxFreq);
                if (b >= 0)
                    ++task.histogram[std::size_t(b)];
            }
            read();
        }
    };
    // blockingMap returns only when every task is done; with no pool, as in run(), the tasks run
    // one after the other here.
    if (pool)
        QtConcurrent::blockingMap(pool, tasks, readTask);
    else
        std::for_each(tasks.begin(), tasks.end(), readTask);

    FrequencyPlotResult result;
    result.generation = input.generation;
    // A cancelled build delivers only its generation: no dots, histogram or sources.
    if (cancelled())
        return result;
    std::vector<std::uint32_t> counts(std::size_t(bands), 0);
    for (const Task &task : std::as_const(tasks))
        for (std::size_t b = 0; b < task.histogram.size(); ++b)
            counts[b] += task.histogram[b];
    result.histogram = FrequencyPlotValues::normalizeHisto(counts);

    FrequencyDotLayer layer(input.layerSize, input.dotWidth, input.useOpacity);
    // Dots go in source order, recording after recording, so with opaque dots an earlier
    // recording's dot covers later calls at the same point.
    for (qsizetype i = 0; i < count; ++i) {
        const FrequencyPlotSource &source = input.sources[i];
        const double x = input.xScale * source.time;
        const QRgb color = source.colors.forChoice(input.colorChoice);
        for (const float f : values[std::size_t(i)])
            layer.place(QPointF(x, input.yScale * f), std::int32_t(i), color);
        // The call count includes values that placed no dot because they fell outside the layer or
        // under an existing dot.
        result.calls += qint64(values[std::size_t(i)].size());
    }
    result.dots = layer.takeDots();
    result.sources = input.sources;
    result.layerSize = input.layerSize;
    return result;
}

} // namespace

std::vector<float> callFrequencies(const QString &path, int column)
{
    std::vector<float> calls;
    // A missing or unnamed table gives no calls without a warning; only a failed read is logged.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return calls;
    const Result<QByteArray> table = CallTableReader::readBytes(path);
    if (!table) {
        qCWarning(lcApp).noquote() << table.errorMessage();
        return calls;
    }
    // The first line is skipped as the header, and lines too short to reach `column` add nothing.
    CallTableReader::scan(QByteArrayView(*table), {column}, true,
                          [&](const float *value) { calls.push_back(*value); });
    return calls;
}

QFuture<FrequencyPlotResult> start(FrequencyPlotInput input, QThreadPool *pool)
{
    if (!pool)
        pool = QThreadPool::globalInstance();
    return QtConcurrent::run(pool, [input = std::move(input),
                                    pool](QPromise<FrequencyPlotResult> &promise) {
        const qsizetype count = input.sources.size();
        promise.setProgressRange(0, int(count));
        std::atomic<int> done{0};
        std::atomic<int> reported{0};
        // Progress in steps of about a hundredth, so that a survey does not flood the GUI
        // thread with messages.
        const int step = int(std::max<qsizetype>(1, count / 100));
        FrequencyPlotResult result = build(
            input, pool, [&] { return promise.isCanceled(); },
            [&] {
                // Workers call this concurrently; the atomic increment gives each finished
                // recording its own number, and reaching the total is reported whatever the step.
                const int finished = ++done;
                if (finished - reported.load() >= step || finished == count) {
                    reported = finished;
                    promise.setProgressValue(finished);
                }
            });
        // A cancelled build adds no result, so the future holds none.
        if (!promise.isCanceled())
            promise.addResult(std::move(result));
    });
}

FrequencyPlotResult run(const FrequencyPlotInput &input)
{
    return build(input, nullptr, [] { return false; }, [] {});
}

} // namespace tessivar::FrequencyPlotBuild

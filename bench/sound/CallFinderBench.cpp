// Call finding, the heaviest work a user waits for: both finders on a 3 s recording at
// 500 kHz with 20 calls and on 3 s of noise, beside the time of only reading the same
// samples (the floor), and a batch of 1,000 recordings over 1..all cores.
// "xRealTime" is seconds of recording per second of work on one core.

#include "sound/EVFindCalls.h"
#include "sound/EVFindCallsCA.h"
#include "support/SignalGenerator.h"

#include <QDir>
#include <QFile>

#include "support/BenchThreads.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace tessivar;
using test::GeneratedCall;
using test::SignalPlan;

namespace {

constexpr double kSeconds = 3.0;
constexpr int kDistinctRecordings = 40;
constexpr int kBatch = 1000;

// Twenty calls of several shapes and levels, one every 120 to 170 ms.
SignalPlan recordingWithCalls(std::uint32_t seed)
{
    SignalPlan plan;
    plan.durationMs = kSeconds * 1000.0;
    plan.noiseLevel = 0.001;
    plan.seed = seed;
    double at = 40.0;
    for (int i = 0; i < 20; ++i) {
        const bool constant = i % 5 == 4;
        plan.calls.push_back(GeneratedCall{at, constant ? 10.0 : 3.0 + (i % 4),
                                           constant ? 40.0 : 90.0 - (i % 3) * 10.0,
                                           constant ? 40.0 : 30.0 + (i % 2) * 10.0,
                                           0.1 + 0.05 * (i % 8)});
        at += 120.0 + ((i * 7 + int(seed)) % 6) * 10.0;
    }
    return plan;
}

SignalPlan noiseOnly(std::uint32_t seed)
{
    SignalPlan plan;
    plan.durationMs = kSeconds * 1000.0;
    plan.noiseLevel = 0.01;
    plan.seed = seed;
    return plan;
}

// The generated recordings, written once per process into /tmp.
struct Recordings {
    QString folder = QDir::temp().filePath(QStringLiteral("tessivar-bench-calls"));
    QString calls;
    QString noise;
    std::vector<float> callFloats;
    std::vector<float> noiseFloats;
    std::vector<QString> batch;  // distinct files with calls

    Recordings()
    {
        QDir().mkpath(folder);
        callFloats = test::generateSignal(recordingWithCalls(1));
        noiseFloats = test::generateSignal(noiseOnly(2));
        calls = write(QStringLiteral("calls.raw"), callFloats);
        noise = write(QStringLiteral("noise.raw"), noiseFloats);
        for (int i = 0; i < kDistinctRecordings; ++i) {
            const QString name = QStringLiteral("batch-%1.raw").arg(i);
            const QString path = QDir(folder).filePath(name);
            if (!QFile::exists(path))
                write(name, test::generateSignal(recordingWithCalls(std::uint32_t(10 + i))));
            batch.push_back(path);
        }
    }

    QString write(const QString &name, const std::vector<float> &samples) const
    {
        const QString path = QDir(folder).filePath(name);
        (void)test::writeRaw(path, test::toRawSamples(samples));
        return path;
    }
};

const Recordings &recordings()
{
    static const Recordings r;
    return r;
}

const QString &pathFor(const benchmark::State &state)
{
    return state.range(0) == 0 ? recordings().calls : recordings().noise;
}

const std::vector<float> &floatsFor(const benchmark::State &state)
{
    return state.range(0) == 0 ? recordings().callFloats : recordings().noiseFloats;
}

void realTimeCounter(benchmark::State &state)
{
    state.counters["xRealTime"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// The floor of the raw finder: reading the file's samples into memory.
static void BM_ReadRawSamples(benchmark::State &state)
{
    const QString &path = pathFor(state);
    for (auto _ : state) {
        auto samples = readRawSamples(path);
        benchmark::DoNotOptimize(samples->data());
    }
    realTimeCounter(state);
}
BENCHMARK(BM_ReadRawSamples)->Arg(0)->Arg(1)->ArgName("noise")->Unit(benchmark::kMillisecond);

static void BM_FindCallsRaw(benchmark::State &state)
{
    const QString &path = pathFor(state);
    const EVFindCalls finder(CallFinderSettings::startupDefaults());
    size_t found = 0;
    for (auto _ : state) {
        auto calls = finder.getMeasuresFromFile(path);
        found = calls->size();
        benchmark::DoNotOptimize(calls);
    }
    state.counters["calls"] = double(found);
    realTimeCounter(state);
}
BENCHMARK(BM_FindCallsRaw)->Arg(0)->Arg(1)->ArgName("noise")->Unit(benchmark::kMillisecond);

// The floor of the float finder: reading the decoded samples once (a copy into a buffer).
static void BM_ReadFloatSamples(benchmark::State &state)
{
    const std::vector<float> &samples = floatsFor(state);
    std::vector<float> copy(samples.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), samples.data(), samples.size() * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    realTimeCounter(state);
}
BENCHMARK(BM_ReadFloatSamples)->Arg(0)->Arg(1)->ArgName("noise")->Unit(benchmark::kMillisecond);

static void BM_FindCallsFloat(benchmark::State &state)
{
    const std::vector<float> &samples = floatsFor(state);
    const EVFindCallsCA finder(CallFinderSettings::startupDefaults());
    size_t found = 0;
    for (auto _ : state) {
        const CallList calls = finder.getMeasuresFromData(samples, 0, samples.size());
        found = calls.size();
        benchmark::DoNotOptimize(calls.data());
    }
    state.counters["calls"] = double(found);
    realTimeCounter(state);
}
BENCHMARK(BM_FindCallsFloat)->Arg(0)->Arg(1)->ArgName("noise")->Unit(benchmark::kMillisecond);

// 1,000 recordings of 3 s (40 distinct files, read again each time) shared out over
// `threads` workers, each with the one shared finder.
static void BM_FindCallsBatch(benchmark::State &state)
{
    const auto &files = recordings().batch;
    const EVFindCalls finder(CallFinderSettings::startupDefaults());
    const int threads = int(state.range(0));
    for (auto _ : state) {
        const long long found = bench::sumOverThreads(threads, kBatch, [&](int i) {
            auto calls = finder.getMeasuresFromFile(files[size_t(i) % files.size()]);
            return (long long)(calls ? calls->size() : 0);
        });
        benchmark::DoNotOptimize(found);
    }
    state.counters["recordingsPerSecond"] =
        benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FindCallsBatch)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(int(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

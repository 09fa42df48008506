// Call finding, the heaviest work a user waits for: both finders on a 3 s recording at
// 500 kHz with 20 calls and on 3 s of noise, beside the time of only reading the same
// samples (the floor), and a batch of 1,000 recordings over 1..all cores.
// "xRealTime" is seconds of recording per second of work on one core.

#include "sound/EVFindCalls.h"
#include "sound/EVFindCallsCA.h"
#include "sound/RecordingCallAnalysis.h"
#include "support/BenchProcess.h"
#include "support/RawSqlite.h"
#include "support/SignalGenerator.h"

#include <QDir>
#include <QFile>

#include "support/BenchThreads.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
    double cpuSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        const long long found = bench::sumOverThreads(threads, kBatch, [&](int i) {
            auto calls = finder.getMeasuresFromFile(files[size_t(i) % files.size()]);
            return (long long)(calls ? calls->size() : 0);
        });
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        cpuSeconds += processCpuSeconds() - cpuBefore;
        benchmark::DoNotOptimize(found);
    }
    state.counters["recordingsPerSecond"] =
        benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate);
    // On a shared machine the wall time says little about scaling; the CPU time that each
    // recording costs does: it stays flat over the thread counts unless the threads wait
    // on or slow down each other.
    const double recordings = double(kBatch) * double(state.iterations());
    state.counters["cpu_ms_per_recording"] = cpuSeconds * 1000.0 / recordings;
    state.counters["cores_busy"] = wallSeconds > 0 ? cpuSeconds / wallSeconds : 0;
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

namespace {

// Short recordings as recorders write them for a single pass: 0.5 s or 3 s at 500 kHz with
// a call every 120 ms, 40 distinct files per length and kind, made once.
std::vector<QString> perRecordingFiles(int ms, bool wav)
{
    std::vector<QString> paths;
    const QString folder = recordings().folder;
    for (int i = 0; i < kDistinctRecordings; ++i) {
        const QString path = QDir(folder).filePath(
            QStringLiteral("single-%1ms-%2.%3").arg(ms).arg(i).arg(wav ? "wav" : "raw"));
        if (!QFile::exists(path)) {
            SignalPlan plan = recordingWithCalls(std::uint32_t(100 + i));
            plan.durationMs = ms;
            std::erase_if(plan.calls, [&](const GeneratedCall &c) {
                return c.startMs + c.durationMs + 30.0 > ms;
            });
            const std::vector<float> signal = test::generateSignal(plan);
            (void)(wav ? test::writeWav(path, signal, 500000)
                       : test::writeRaw(path, test::toRawSamples(signal)));
        }
        paths.push_back(path);
    }
    return paths;
}

// The floor of one recording: open the file, read() it whole into a buffer kept between
// files, add up its 16-bit samples (in vector code), close it.
long long readAndSum(const QString &path, std::vector<char> &buffer)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return 0;
    struct stat info = {};
    ::fstat(fd, &info);
    buffer.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    ::close(fd);
    return EVFindCalls::sampleSum(
        std::span(reinterpret_cast<const qint16 *>(buffer.data()), done / 2));
}

} // namespace

// The whole work of call finding per recording as a call-finding run does it for one file,
// without the store and the companion files: the finder chosen by the file's extension and
// made from the settings, the file opened, read (and for WAV parsed and decoded by the sound
// container), the calls found and measured. 40 distinct files per iteration; beside it,
// timed in the same iterations, the read-and-sum floor of the same files ("floor_ms" per
// file, "x_floor"). Arguments: the recording's length in ms and 1 for WAV files.
static void BM_FindCallsPerRecording(benchmark::State &state)
{
    const int ms = int(state.range(0));
    const bool wav = state.range(1) == 1;
    const std::vector<QString> files = perRecordingFiles(ms, wav);
    CallAnalysisSettings settings;
    settings.finder = CallFinderSettings::startupDefaults();
    std::vector<RecordingAnalysisInput> inputs(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        inputs[i].exists = true;
        inputs[i].soundPath = files[i];
        inputs[i].threshold = -27;
    }
    std::vector<char> buffer;
    FloorClock clock;
    long long calls = 0;
    for (auto _ : state) {
        clock.startOurs();
        for (const RecordingAnalysisInput &input : inputs) {
            auto found = RecordingCallAnalysis::findCallsInFile(input, settings);
            calls += found ? qint64(found->size()) : 0;
        }
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        long long sum = 0;
        for (const QString &path : files)
            sum += readAndSum(path, buffer);
        benchmark::DoNotOptimize(sum);
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["floor_ms"] = state.counters["floor_ms"] / double(files.size());
    state.counters["calls_per_file"] =
        double(calls) / double(state.iterations()) / double(files.size());
    state.counters["ms_per_file"] = state.counters["floor_ms"] * state.counters["x_floor"];
}
BENCHMARK(BM_FindCallsPerRecording)
    ->ArgNames({"ms", "wav"})
    ->Args({500, 0})
    ->Args({3000, 0})
    ->Args({500, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

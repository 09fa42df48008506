// The players' render: a minute of a 500 kHz recording through the heterodyne and through
// time expansion, in slices of 882 output frames (20 ms) as a sound device asks, on one
// core. Figures: times real time (`x_realtime`), beside a floor for the heterodyne (the
// band-pass' FFT pairs alone plus a copy of the samples), and the worst single render call
// in wall-clock and in CPU time.

#include "browser/PlaybackChain.h"
#include "dsp/RealFft.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <ctime>
#include <vector>

namespace {

using namespace tessivar;
using Clock = std::chrono::steady_clock;

constexpr double FileRate = 500000.0;
constexpr int Seconds = 60;
constexpr int Slice = 882;

const std::vector<float> &minuteOfSound()
{
    static const std::vector<float> samples = [] {
        std::vector<float> s(std::size_t(FileRate * Seconds));
        std::uint32_t seed = 3;
        for (std::size_t i = 0; i < s.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float noise = float(int(seed >> 16) - 32768) / 32768.0f * 0.01f;
            s[i] = noise + 0.2f * float(std::sin(2.0 * 3.141592653589793 * 41000.0 * double(i)
                                                  / FileRate));
        }
        return s;
    }();
    return samples;
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Renders `outputSeconds` of output; fills the sorted wall-clock durations of the calls
// and answers the longest CPU time of one call (s), which a busy machine's scheduler does
// not lengthen.
double renderAll(PlaybackChain &chain, double outputSeconds, std::vector<double> &calls)
{
    std::vector<float> out(Slice);
    const auto slices = std::int64_t(outputSeconds * 44100.0 / Slice);
    calls.clear();
    calls.reserve(std::size_t(slices));
    double worstCpu = 0.0;
    for (std::int64_t i = 0; i < slices; ++i) {
        const double cpu = threadSeconds();
        const auto start = Clock::now();
        chain.render(out.data(), Slice);
        calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        worstCpu = std::max(worstCpu, threadSeconds() - cpu);
        benchmark::DoNotOptimize(out.data());
    }
    std::sort(calls.begin(), calls.end());
    return worstCpu;
}

// Times real time of `outputSeconds` rendered in the calls, and the worst calls.
void callCounters(benchmark::State &state, const std::vector<double> &calls,
                  double outputSeconds)
{
    double total = 0.0;
    for (double c : calls)
        total += c;
    state.counters["x_realtime"] = outputSeconds / total;
    state.counters["worst_call_ms"] = calls.back() * 1000.0;
    state.counters["p999_call_ms"] = calls[std::size_t(double(calls.size()) * 0.999)] * 1000.0;
}

// A chain loaded with the minute, fed at `feedRate`, made outside the timing.
std::unique_ptr<PlaybackChain> loadedChain(benchmark::State &state, PlaybackChain::Mode mode,
                                           std::uint64_t feedRate)
{
    const auto &samples = minuteOfSound();
    state.PauseTiming();
    auto chain = std::make_unique<PlaybackChain>(mode);
    chain->load(samples.data(), std::int64_t(samples.size()), feedRate);
    chain->setOsziFreq(40000);
    state.ResumeTiming();
    return chain;
}

void BM_HeterodyneMinute(benchmark::State &state)
{
    const auto &samples = minuteOfSound();
    std::vector<double> calls;
    double floorSeconds = 0.0;
    for (auto _ : state) {
        auto chain = loadedChain(state, PlaybackChain::Mode::Heterodyne, 500000);
        renderAll(*chain, Seconds, calls);
        state.PauseTiming();
        // Floor: the same number of 512-frame FFT pairs and one copy of the samples.
        const RealFft &fft = RealFft::forSize(512);
        RealFft::Work work(512);
        std::vector<float> copy(samples.size());
        const auto start = Clock::now();
        std::memcpy(copy.data(), samples.data(), samples.size() * sizeof(float));
        for (std::size_t at = 0; at + 512 <= samples.size(); at += 512) {
            std::memcpy(work.real(), copy.data() + at, 512 * sizeof(float));
            fft.forward(work);
            fft.inverse(work);
            benchmark::DoNotOptimize(work.real());
        }
        floorSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.ResumeTiming();
    }
    callCounters(state, calls, Seconds);
    state.counters["floor_x_realtime"] = Seconds / floorSeconds;
}
BENCHMARK(BM_HeterodyneMinute)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 10,000 slices of 20 ms (about 200 s of output, the minute looped): the worst call.
void BM_HeterodyneWorstCall(benchmark::State &state)
{
    std::vector<double> calls;
    double worstCpu = 0.0;
    for (auto _ : state) {
        auto chain = loadedChain(state, PlaybackChain::Mode::Heterodyne, 500000);
        worstCpu = renderAll(*chain, 10000.0 * Slice / 44100.0, calls);
    }
    callCounters(state, calls, 10000.0 * Slice / 44100.0);
    state.counters["worst_cpu_ms"] = worstCpu * 1000.0;
    state.counters["calls"] = double(calls.size());
    state.counters["median_call_ms"] = calls[calls.size() / 2] * 1000.0;
}
BENCHMARK(BM_HeterodyneWorstCall)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_TimeExpansionMinute(benchmark::State &state)
{
    std::vector<double> calls;
    for (auto _ : state) {
        auto chain = loadedChain(state, PlaybackChain::Mode::TimeExpansion, 50000);
        // The minute lasts ten minutes when played ten times slower.
        renderAll(*chain, Seconds * 10.0, calls);
    }
    callCounters(state, calls, Seconds * 10.0);
}
BENCHMARK(BM_TimeExpansionMinute)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

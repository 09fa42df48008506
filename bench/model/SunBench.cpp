#include "model/EVMoonPhase.h"
#include "model/EVSunTimes.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace tessivar;

// A year of nights at one place, as the yearly graphs and analyses ask for them.
static void BM_SunTimesForAYear(benchmark::State &state)
{
    const QTimeZone zone("Europe/Berlin");
    const EVSunTimes calculator(zone);
    const QDateTime first(QDate(2024, 1, 1), QTime(0, 0), zone);
    for (auto _ : state) {
        for (int day = 0; day < 365; ++day) {
            Result<SunTimes> times =
                calculator.getSunTimesForLocationSameDate(first.addDays(day), 11.0f, 49.0f);
            benchmark::DoNotOptimize(times);
        }
    }
    state.SetItemsProcessed(state.iterations() * 365);
}
BENCHMARK(BM_SunTimesForAYear)->Unit(benchmark::kMillisecond);

static void BM_MoonPhaseForAYear(benchmark::State &state)
{
    const QTimeZone zone("Europe/Berlin");
    const EVMoonPhase moon(zone);
    const QDateTime first(QDate(2024, 1, 1), QTime(0, 0), zone);
    for (auto _ : state) {
        for (int day = 0; day < 365; ++day)
            benchmark::DoNotOptimize(moon.checkMoonPhaseForDate(first.addDays(day)));
    }
    state.SetItemsProcessed(state.iterations() * 365);
}
BENCHMARK(BM_MoonPhaseForAYear)->Unit(benchmark::kMillisecond);

// The table analyses over a year of 5-minute rows (105,120) whose dates are already read:
// gaps, statistics, nightly table, curtailment count and wind plausibility, each beside a
// floor of one pass summing the values plus std::sort of them; the year's 365 sun
// computations; one 1400 x 800 frame of the tether graph with 26,000 cells.

#include "analyses/environment/AnalysisBundle.h"
#include "analyses/environment/Curtailment.h"
#include "analyses/environment/NightlyTable.h"
#include "analyses/environment/TableGaps.h"
#include "analyses/environment/ValueStatistics.h"
#include "analyses/environment/WindPlausibility.h"
#include "analyses/ui/EVWEATetherView.h"
#include "model/EVSunTimes.h"
#include "support/BenchProcess.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace tessivar {
namespace {

// The table holds 365 days × 288 five-minute rows = 105,120 rows.
constexpr int Rows = 105120;
const QTimeZone Zone("Europe/Berlin");

AnalysisBundle yearTable()
{
    QString text = QStringLiteral("date;wind;temp\n");
    text.reserve(Rows * 32);
    // The fixed offset of 3600 s matches reading.zone "+0100", so the written clock times read
    // back as the same instants.
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0), QTimeZone(3600));
    for (int i = 0; i < Rows; ++i) {
        // Wind follows two sines and stays between 4.5 − 5.1 = −0.6 and 4.5 + 5.1 = 9.6.
        // QString::number always writes a point, which is why the decimal separator below is '.'.
        const double wind = 4.5 + 3.2 * std::sin(i / 37.0) + 1.9 * std::sin(i / 5.3);
        // Consecutive rows are 300 s apart.
        text += start.addSecs(qint64(i) * 300).toString(QStringLiteral("dd.MM.yyyy HH:mm"))
            + QLatin1Char(';') + QString::number(wind, 'f', 1) + QStringLiteral(";12,5\n");
    }
    AnalysisBundle b;
    b.table = EnvironmentTable::split(text, EnvironmentTable::LineEnding::LineFeed,
                                      QLatin1Char(';'));
    b.reading.dateColumn = 0;
    b.reading.valueColumn = 1;
    b.reading.datePattern = QStringLiteral("dd.MM.yyyy HH:mm");
    b.reading.zone = QStringLiteral("+0100");
    b.reading.decimalSeparator = QLatin1Char('.');
    b.rows();  // dates and values read once, as the window has them
    return b;
}

const AnalysisBundle &table()
{
    // The year table is built on the first call only and then shared by every benchmark here.
    static const AnalysisBundle bundle = yearTable();
    return bundle;
}

// The floor: one pass summing the values plus a sort of them, in ms.
double floorMs()
{
    // The floor is the best of five runs, measured once and cached. The loop starts at row 1, so
    // row 0 is left out of the sum and the sort.
    static const double ms = [] {
        const AnalysisRows rows = table().rows();
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            std::vector<float> values;
            values.reserve(size_t(rows.size()));
            double sum = 0;
            for (qsizetype r = 1; r < rows.size(); ++r) {
                sum += rows.value(r);
                values.push_back(rows.value(r));
            }
            std::sort(values.begin(), values.end());
            benchmark::DoNotOptimize(sum);
            best = std::min(best, timer.nsecsElapsed() / 1e6);
        }
        return best;
    }();
    return ms;
}

const SunHoursOfDay &sun()
{
    // Both statics are made once. The site's two coordinates are the same pair the wind
    // plausibility benchmark passes for its sun times.
    static const EVSunTimes times(Zone);
    static const SunHoursOfDay hours = sunHoursAt(times, AnalysisSite{11.0, 52.0});
    return hours;
}

// The floor is attached as a counter, so each result prints beside it. It runs after the timed
// loop, so its first, costly computation is not timed.
void withFloor(benchmark::State &state)
{
    state.counters["floor_ms"] = floorMs();
}

void BM_Gaps(benchmark::State &state)
{
    const AnalysisRows rows = table().rows();
    for (auto _ : state)
        benchmark::DoNotOptimize(TableGaps::timeGaps(rows, 0));
    withFloor(state);
}
BENCHMARK(BM_Gaps)->Unit(benchmark::kMillisecond);

void BM_Statistics(benchmark::State &state)
{
    const AnalysisRows rows = table().rows();
    for (auto _ : state)
        benchmark::DoNotOptimize(ValueStatistics::compute(rows, 1, 1, sun(), Zone));
    withFloor(state);
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);

void BM_NightlyTable(benchmark::State &state)
{
    const AnalysisRows rows = table().rows();
    NightlyTable::Format format;
    format.zone = Zone;
    for (auto _ : state)
        benchmark::DoNotOptimize(NightlyTable::text(rows, 1, 1, sun(), format));
    withFloor(state);
}
BENCHMARK(BM_NightlyTable)->Unit(benchmark::kMillisecond);

void BM_CurtailmentCount(benchmark::State &state)
{
    const AnalysisRows rows = table().rows();
    // The year's sun table is built outside the loop, so only the count is timed.
    const SunTable year(2025, sun());
    // The power curve is parsed from seven lines of two ';'-separated numbers. The settings are
    // left at their defaults.
    const PowerCurve curve = Curtailment::parsePowerCurve(
        QStringLiteral("3;50\n4;120\n5;300\n6;600\n7;1000\n8;1500\n9;2000"));
    CurtailmentSettings settings;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Curtailment::count(rows, 1, 1, settings, year, &curve, Zone));
    withFloor(state);
}
BENCHMARK(BM_CurtailmentCount)->Unit(benchmark::kMillisecond);

void BM_WindPlausibility(benchmark::State &state)
{
    const AnalysisRows rows = table().rows();
    // Every night of the year selected.
    QList<QDateTime> nights;
    // Each day of the year is taken at noon in Zone.
    for (int d = 0; d < 365; ++d)
        nights.append(QDateTime(QDate(2025, 1, 1).addDays(d), QTime(12, 0), Zone));
    const EVSunTimes times(Zone);
    // A failed sun computation becomes nullopt instead of an error, which is the form
    // WindPlausibility::count receives.
    const auto night = [&times](const QDateTime &date) -> std::optional<SunTimes> {
        const Result<SunTimes> t = times.getSunTimesForLocationSameDate(date, 11.0f, 52.0f);
        return t.ok() ? std::optional(*t) : std::nullopt;
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(WindPlausibility::count(rows, 1, 1, nights, night, Zone));
    withFloor(state);
}
BENCHMARK(BM_WindPlausibility)->Unit(benchmark::kMillisecond);

void BM_SunTableOfAYear(benchmark::State &state)
{
    // The full year's table is rebuilt on every iteration.
    for (auto _ : state)
        benchmark::DoNotOptimize(SunTable(2025, sun()));
    state.SetLabel("365 days; bound 10 ms");
}
BENCHMARK(BM_SunTableOfAYear)->Unit(benchmark::kMillisecond);

void BM_TetherFrame(benchmark::State &state)
{
    ensureGuiApplication();
    const SunTable year(2025, sun());
    // Cell i falls on day 91 + i / 142, which covers days 91..274. Its second value is 18 + (i %
    // 142) / 6, running from 18.0 to 41.5 in sixths.
    std::vector<CurtailmentCell> cells;
    // A season of counted rows: 26,000 cells over 183 days.
    for (int i = 0; i < 26000; ++i)
        cells.push_back({91 + i / 142, 18 + (i % 142) / 6.0});
    // A painter is opened and closed on the same image in each iteration.
    QImage image(1400, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        EVWEATetherView::paint(painter, QSizeF(image.size()), year.days(), 2025, cells,
                               QStringLiteral("49.5% of time with curtailment"));
    }
    state.SetLabel("26,000 cells; bound 30 ms");
}
BENCHMARK(BM_TetherFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

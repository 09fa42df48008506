// The environment correlation at survey size, each figure beside its floor measured in the
// same run:
// - a 105,120-row table (two years of 10-minute rows) split and dated; floor: the same
//   text cut with QString::split into lines and fields;
// - correlate() of 1,000,000 recordings against a year of 10-minute rows (52,560);
//   floor: one plain sorted merge of the two time lists;
// - the snapshot of the large survey's recordings with their species; floor: the raw SQL
//   of the same columns through sqlite3.

#include "analyses/environment/CorrelationReading.h"
#include "analyses/environment/EnvironmentCorrelation.h"
#include "analyses/environment/EnvironmentTable.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QDateTime>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

namespace EC = EnvironmentCorrelation;

const QDateTime Start(QDate(2023, 1, 1), QTime(0, 0), QTimeZone::utc());
const TableReading Reading{0, 2, false, QStringLiteral("dd.MM.yyyy HH:mm"),
                           QStringLiteral("+0000"), QLatin1Char(',')};

QString tableText(int rows)
{
    QString text = QStringLiteral("Datum;Temperatur;Wind\n");
    text.reserve(rows * 30);
    for (int i = 0; i < rows; ++i)
        text += Start.addSecs(qint64(i) * 600).toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                + QStringLiteral(";%1,5;%2,%3\n").arg(i % 30).arg(i % 17).arg(i % 10);
    return text;
}

void BM_SplitAndDate(benchmark::State &state)
{
    const QString text = tableText(int(state.range(0)));
    FloorClock clock;
    qsizetype dated = 0;
    for (auto _ : state) {
        clock.startOurs();
        const auto table =
            EnvironmentTable::split(text, EnvironmentTable::LineEnding::LineFeed, ';');
        const auto columns = table->columns(Reading);
        clock.stopOurs();
        dated = qsizetype(std::count_if(columns->msecs.begin(), columns->msecs.end(),
                                        [](qint64 t) { return t != TableColumns::NoTime; }));
        state.PauseTiming();
        clock.startFloor();
        qsizetype fields = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            fields += line.split(QLatin1Char(';')).size();
        benchmark::DoNotOptimize(fields);
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["dated_rows"] = double(dated);
}
BENCHMARK(BM_SplitAndDate)->Arg(105120)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Correlate(benchmark::State &state)
{
    constexpr int Rows = 52560;
    const int recordings = int(state.range(0));
    const auto table =
        EnvironmentTable::split(tableText(Rows + 1), EnvironmentTable::LineEnding::LineFeed, ';');
    const auto columns = table->columns(Reading);
    const auto plan = EC::planTable(*table, *columns, Reading, 0);
    if (!plan) {
        state.SkipWithError(plan.errorMessage().toStdString().c_str());
        return;
    }
    // Recordings spread over the year, a third of them at night-like clusters, with one to
    // three of twelve species.
    EC::Snapshot snapshot;
    for (int k = 0; k < 12; ++k) {
        snapshot.keys.append(QStringLiteral("S%1").arg(k, 2, 10, QLatin1Char('0')));
        snapshot.colors.append(Qt::black);
    }
    const qint64 year = qint64(Rows) * 600000;
    std::vector<qint32> keys;
    for (int i = 0; i < recordings; ++i) {
        keys.clear();
        for (int k = 0; k < 1 + i % 3; ++k)
            keys.push_back((i * 7 + k * 5) % 12);
        snapshot.add(i + 1, Start.toMSecsSinceEpoch() + year * i / recordings, i % 9 != 0,
                     NAN, keys);
    }
    std::vector<qint64> rowTimes;
    for (qsizetype r = plan->firstRow; r < plan->endRow; ++r)
        rowTimes.push_back(columns->msecsAt(r));
    std::vector<qint32> rowOf(snapshot.msecs.size());
    FloorClock clock;
    qint64 total = 0;
    for (auto _ : state) {
        clock.startOurs();
        const EC::Outcome outcome = EC::correlate(*columns, *plan, snapshot, {});
        clock.stopOurs();
        total = outcome.counts[0][EC::BinCount];
        state.PauseTiming();
        clock.startFloor();
        // The floor: one merge of the sorted lists that gives each recording its row.
        size_t row = 0;
        for (size_t i = 0; i < snapshot.msecs.size(); ++i) {
            while (row < rowTimes.size() && rowTimes[row] < snapshot.msecs[i])
                ++row;
            rowOf[i] = qint32(row);
        }
        benchmark::DoNotOptimize(rowOf.data());
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["all_total"] = double(total);
}
BENCHMARK(BM_Correlate)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Snapshot(benchmark::State &state)
{
    const BenchSurvey survey = openLargeSurvey(state);
    if (!survey.store)
        return;
    const QList<ObjectId> ids = everyRecording(survey.store);
    RawSqlite raw(survey.path);
    FloorClock clock;
    qsizetype read = 0;
    for (auto _ : state) {
        clock.startOurs();
        auto snapshot = CorrelationReading::read(*survey.store, ids, EC::Level::Species,
                                                 CorrelationReading::StoredValue::WindSpeed);
        clock.stopOurs();
        if (!snapshot) {
            state.SkipWithError(snapshot.errorMessage().toStdString().c_str());
            return;
        }
        read = snapshot->size();
        state.PauseTiming();
        clock.startFloor();
        if (!raw.readAllOrSkip(state, QStringLiteral("SELECT \"Z_PK\", \"recordingTime\", "
                                                     "\"windspeed\" FROM \"Recording\""))
            || !raw.readAllOrSkip(state, QStringLiteral("SELECT \"myRecording\", \"myTaxon\" "
                                                        "FROM \"Species\""))
            || !raw.readAllOrSkip(state, QStringLiteral("SELECT \"Z_PK\", \"abbrev\", "
                                                        "\"speciesColor\" FROM \"Taxon\"")))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["recordings"] = double(read);
}
BENCHMARK(BM_Snapshot)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

// The watch list with 10,000 entries: reading and writing its file, each beside its floor,
// a plain read or a plain write of the same bytes.
#include "mainwindow/watchlist/MerklisteStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/RawSqlite.h"

namespace tessivar {
namespace {

QList<MerklisteEntry> entries(int count)
{
    QList<MerklisteEntry> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("/data/Survey/S%1/Rec_%2.raw").arg(i / 200).arg(i),
                     QStringLiteral("S%1").arg(i / 200), QStringLiteral("3 May 2023"),
                     QStringLiteral("/home/user/Documents/Tessivar3/Survey.tvr3sql"),
                     i % 3 ? std::optional<QString>(QStringLiteral("feeding buzz, check again "
                                                                   "with the call browser"))
                           : std::nullopt});
    return list;
}

void BM_MerklisteWrite10000(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Merkliste.plist"));
    const QString floorPath = dir.filePath(QStringLiteral("plain.plist"));
    const QList<MerklisteEntry> list = entries(10000);
    const QByteArray bytes = MerklisteStore::toPropertyList(list);
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        if (!MerklisteStore::write(path, list).ok()) {
            state.SkipWithError("the list could not be written");
            return;
        }
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        QFile plain(floorPath);
        if (!plain.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || plain.write(bytes) != bytes.size()) {
            state.SkipWithError("the plain file could not be written");
            return;
        }
        plain.close();
        clock.stopFloor();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes.size());
    clock.report(state);
}
BENCHMARK(BM_MerklisteWrite10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MerklisteRead10000(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Merkliste.plist"));
    if (!MerklisteStore::write(path, entries(10000)).ok()) {
        state.SkipWithError("the list could not be written");
        return;
    }
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        const auto read = MerklisteStore::read(path);
        clock.stopOurs();
        if (!read.ok() || read.value().size() != 10000) {
            state.SkipWithError("the list could not be read");
            return;
        }
        state.PauseTiming();
        clock.startFloor();
        QFile plain(path);
        if (!plain.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the file could not be read");
            return;
        }
        benchmark::DoNotOptimize(plain.readAll());
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_MerklisteRead10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

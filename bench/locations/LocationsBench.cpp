// The Locations window's list and the map's markers: 2,000 locations with 10,000 sessions
// between them, loaded with their session counts and sorted by them (floor: the
// `COUNT … GROUP BY` over the same sessions in sqlite3); and one batched script call of
// 10,000 markers (floor: building a text of the same length).
#include "locations/LocationListModel.h"
#include "locations/LocationSortProxy.h"
#include "locations/MapScript.h"
#include "model/Location.h"
#include "model/ModelSchema.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "support/BenchProcess.h"
#include "support/RawSqlite.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

void BM_LocationsSortedBySessionCount(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locations.tvr3sql"));
    auto store = ModelSchema::openStore(path);
    if (!store.ok()) {
        state.SkipWithError(qPrintable(store.errorMessage()));
        return;
    }
    {
        ObjectContext fill(store.value());
        for (int l = 0; l < 2000; ++l) {
            Location *location = Location::insert(fill);
            location->setLocationName(QStringLiteral("Site %1").arg(l));
            location->setCity(QStringLiteral("Town %1").arg(l % 97));
            for (int s = 0; s < l % 11; ++s)
                Session::insert(fill)->setMyLocation(location);
        }
        if (!fill.save().ok()) {
            state.SkipWithError("cannot save the locations");
            return;
        }
    }
    ObjectContext context(store.value());
    RawSqlite raw(path);
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        LocationListModel model(&context);
        LocationSortProxy proxy;
        proxy.setSourceModel(&model);
        proxy.setSorting(LocationSortProxy::BySessionCount);
        benchmark::DoNotOptimize(proxy.index(0, 0).data());
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        if (!raw.readAllOrSkip(state, QStringLiteral("SELECT \"myLocation\", COUNT(*) FROM "
                                                     "\"Session\" GROUP BY \"myLocation\"")))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_LocationsSortedBySessionCount)->Unit(benchmark::kMillisecond);

void BM_TenThousandMarkersAsOneCall(benchmark::State &state)
{
    QList<MapScript::Marker> markers;
    for (int i = 0; i < 10000; ++i)
        markers.append({47.0 + (i % 500) * 0.01, 8.0 + (i / 500) * 0.05});
    FloorClock clock;
    qsizetype length = 0;
    for (auto _ : state) {
        clock.startOurs();
        const QString script = MapScript::showMarkers(markers);
        clock.stopOurs();
        length = script.size();
        state.PauseTiming();
        clock.startFloor();
        QString floor;
        floor.reserve(length);
        for (qsizetype i = 0; i < length; ++i)
            floor += QLatin1Char('1');
        benchmark::DoNotOptimize(floor);
        clock.stopFloor();
        state.ResumeTiming();
    }
    state.counters["chars"] = double(length);
    clock.report(state);
}
BENCHMARK(BM_TenThousandMarkersAsOneCall)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

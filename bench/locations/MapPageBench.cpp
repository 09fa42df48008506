// The map page in a real offscreen web view: 10,000 markers handed over as one batched
// script call until the page has placed them (floor: the same view running a call of the
// same length that only carries a text literal, i.e. handing the text over and parsing it).
#include "locations/MapScript.h"
#include "locations/ui/EVMapDisplay.h"
#include "reports/ui/EVReporterWebView.h"
#include "support/RawSqlite.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

QApplication *application()
{
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        EVReporterWebView::prepareProcess();
        static int argc = 1;
        static char name[] = "bench_locations";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

// Runs `script` in the page and waits for its answer; false after a minute (a hung page).
bool run(QWebEnginePage *page, const QString &script, QVariant *answer = nullptr)
{
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        if (answer)
            *answer = value;
        done = true;
    });
    const QDeadlineTimer deadline(60000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done;
}

void BM_TenThousandMarkersOnThePage(benchmark::State &state)
{
    application();
    LocationServices services;
    EVMapDisplay map(nullptr, services);
    map.resize(1024, 768);
    map.show();
    const QDeadlineTimer loading(60000);
    while (!map.isLoaded() && !loading.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!map.isLoaded()) {
        state.SkipWithError("the map page did not load");
        return;
    }
    QList<MapScript::Marker> markers;
    for (int i = 0; i < 10000; ++i)
        markers.append({47.0 + (i % 500) * 0.01, 8.0 + (i / 500) * 0.05});
    const QString script = MapScript::showMarkers(markers) + QStringLiteral("myMarkerCount();");
    const QString floor = QStringLiteral("'%1'.length;").arg(QString(script.size(), 'x'));
    QWebEnginePage *page = map.webView()->page();
    FloorClock clock;
    for (auto _ : state) {
        QVariant count;
        clock.startOurs();
        const bool placed = run(page, script, &count);
        clock.stopOurs();
        if (!placed || count.toInt() != markers.size()) {
            state.SkipWithError("the page did not place the markers");
            return;
        }
        state.PauseTiming();
        clock.startFloor();
        run(page, floor);
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_TenThousandMarkersOnThePage)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace tessivar

// Call finding end to end through a document's analysis queue: 1,000 generated recordings
// of 3 s at 500 kHz (40 distinct files, hard-linked under 1,000 names so that every
// recording gets its own call list and table), each analysed in its own context, both
// companion files written and every record saved. Beside it, the floor: the raw finder
// alone on the same files over all cores (no store, no files written).
// Counters: recordings per second, and the GUI thread's busy time (the longest single
// event it handled, and its total per batch), which decides whether the window stays
// responsive while a season is analysed.

#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "services/ScriptedUserInterface.h"
#include "sound/CallAnalysisController.h"
#include "sound/EVFindCalls.h"
#include "store/ObjectContext.h"
#include "support/SignalGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include "support/BenchDocument.h"
#include "support/BenchThreads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace tessivar;

namespace {

constexpr int kRecordings = 1000;
constexpr int kDistinct = 40;
constexpr int kPerSession = 40;

// Measures how long the GUI thread spends on each event it handles (outermost only).
class TimingApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QCoreApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const bool handled = QCoreApplication::notify(receiver, event);
        const qint64 ns = timer.nsecsElapsed();
        --m_depth;
        busyNs += ns;
        maxNs = std::max(maxNs, ns);
        return handled;
    }

    qint64 busyNs = 0;
    qint64 maxNs = 0;

private:
    int m_depth = 0;
};

// Null when another benchmark of this program made a plain application object first.
TimingApplication *application()
{
    static int argc = 1;
    static char name[] = "bench_sound";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new TimingApplication(argc, argv);
    return dynamic_cast<TimingApplication *>(QCoreApplication::instance());
}

QString benchFolder()
{
    return QDir::temp().filePath(QStringLiteral("tessivar-bench-callrun"));
}

// The distinct recordings: twenty sweeps each, one every 140 ms, over faint noise.
const std::vector<QString> &distinctFiles()
{
    static const std::vector<QString> files = [] {
        std::vector<QString> paths;
        const QString folder = QDir(benchFolder()).filePath(QStringLiteral("sources"));
        QDir().mkpath(folder);
        for (int i = 0; i < kDistinct; ++i) {
            const QString path = QDir(folder).filePath(QStringLiteral("rec-%1.raw").arg(i));
            if (!QFile::exists(path)) {
                test::SignalPlan plan;
                plan.durationMs = 3000.0;
                plan.noiseLevel = 0.001;
                plan.seed = std::uint32_t(100 + i);
                plan.calls = test::callTrain(20, 40.0 + i, 140.0,
                                             test::GeneratedCall{0, 4.0, 90.0 - (i % 3) * 10.0,
                                                                 30.0, 0.2 + 0.05 * (i % 6)});
                (void)test::writeRaw(path, test::toRawSamples(test::generateSignal(plan)));
            }
            paths.push_back(path);
        }
        return paths;
    }();
    return files;
}

// A fresh document whose sessions hold links to the distinct recordings.
std::unique_ptr<EVDocument> buildDocument(QList<ObjectId> &ids)
{
    const QString root = benchFolder();
    const QString work = QDir(root).filePath(QStringLiteral("run"));
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    auto created = EVDocument::createNew(QDir(work).filePath(QStringLiteral("Run.tvr3sql")),
                                         benchSettings(work));
    if (!created)
        return nullptr;
    std::unique_ptr<EVDocument> document = std::move(created.value());
    ObjectContext &context = *document->managedObjectContext();
    QList<Recording *> recordings;
    Session *session = nullptr;
    for (int i = 0; i < kRecordings; ++i) {
        if (i % kPerSession == 0) {
            const QString folder = QDir(work).filePath(QStringLiteral("s%1").arg(i / kPerSession));
            QDir().mkpath(folder);
            session = Session::insert(context);
            (void)session->setFilelocation(folder);
            SessionDetails *details = SessionDetails::insert(context);
            details->setSamplerate(500000);
            details->setThreshold(-36);
            session->setMyDetails(details);
        }
        const QString name = QStringLiteral("r%1.raw").arg(i);
        const QString link = QDir(session->filelocation()).filePath(name);
        if (!QFile::link(distinctFiles()[std::size_t(i % kDistinct)], link)
            && !QFile::copy(distinctFiles()[std::size_t(i % kDistinct)], link))
            return nullptr;
        Recording *recording = Recording::insert(context);
        recording->setFilename(name);
        recording->setMySession(session);
        recordings << recording;
    }
    if (!document->save())
        return nullptr;
    for (Recording *recording : recordings)
        ids << recording->objectId();
    return document;
}

} // namespace

// The whole road: batches queued, recordings analysed in parallel, files written, records
// saved and merged into the document. Arg: "ConcurrencySettingFinding" (0: 3 per batch,
// 2: 10 per batch).
static void BM_CallFindingRun(benchmark::State &state)
{
    TimingApplication *app = application();
    if (!app) {
        state.SkipWithError("another application object exists: run this benchmark alone "
                            "(--benchmark_filter=CallFindingRun)");
        return;
    }
    const int setting = int(state.range(0));
    CallAnalysisSettings settings;
    settings.finder = CallFinderSettings::startupDefaults();
    settings.concurrencySettingFinding = setting;
    qint64 batches = 0, analysed = 0, withCalls = 0, maxNs = 0, busyNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<ObjectId> ids;
        std::unique_ptr<EVDocument> document = buildDocument(ids);
        if (!document) {
            state.SkipWithError("the benchmark document could not be built");
            return;
        }
        ScriptedUserInterface ui;
        auto *controller = new CallAnalysisController(document.get(), &ui,
                                                      [&settings] { return settings; });
        QEventLoop loop;
        QObject::connect(controller, &CallAnalysisController::runFinished, &loop,
                         [&](const CallFindingReport &report) {
                             analysed += report.analysed;
                             withCalls += report.withCalls;
                             loop.quit();
                         });
        QCoreApplication::processEvents();
        app->busyNs = 0;
        app->maxNs = 0;
        state.ResumeTiming();

        controller->findCallsWorker(ids);
        loop.exec();

        state.PauseTiming();
        batches += CallAnalysisController::batches(
                       kRecordings, CallAnalysisSettings::findingBatchSize(setting))
                       .size();
        maxNs = std::max(maxNs, app->maxNs);
        busyNs += app->busyNs;
        delete controller;
        document.reset();
        state.ResumeTiming();
    }
    state.counters["recordingsPerSecond"] =
        benchmark::Counter(kRecordings, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["guiMaxEventMs"] = double(maxNs) / 1e6;
    state.counters["guiMsPerBatch"] = batches ? double(busyNs) / 1e6 / double(batches) : 0.0;
    state.counters["withCalls"] = double(withCalls) / double(state.iterations());
    state.counters["analysed"] = double(analysed) / double(state.iterations());
}
BENCHMARK(BM_CallFindingRun)
    ->ArgName("concurrency")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The floor: the raw finder alone on the same 1,000 files over all cores.
static void BM_CallFindingRunFloor(benchmark::State &state)
{
    const auto &files = distinctFiles();
    const EVFindCalls finder(CallFinderSettings::startupDefaults());
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state) {
        const long long found = bench::sumOverThreads(threads, kRecordings, [&](int i) {
            auto calls = finder.getMeasuresFromFile(files[std::size_t(i % kDistinct)]);
            return (long long)(calls ? calls->size() : 0);
        });
        benchmark::DoNotOptimize(found);
    }
    state.counters["recordingsPerSecond"] =
        benchmark::Counter(kRecordings, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CallFindingRunFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

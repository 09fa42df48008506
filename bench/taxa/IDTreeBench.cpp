// The identification tree on the 1,000,000-recording survey, its taxa given paths of one to
// four steps (a copy of the survey, made once): 300 sessions rebuilt in each measure beside
// the floor of the same rows read through sqlite3 alone, all 5,000 sessions, how soon a
// cancelled rebuild ends, the GUI thread's share of a selection change, and the layout and
// painting of a 65-node tree at 1600 x 1200 on a bitmap and as a vector PDF.
#include "export/ChartImageWriter.h"
#include "reports/ActivityReportReading.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "TreeSurvey.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"
#include "taxa/IDTreeComputation.h"
#include "taxa/IDTreeLayout.h"
#include "taxa/IDTreePainter.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace tessivar {

namespace {

// Counts the nodes of all levels; the drawn tree gives 5 + 15 + 45 = 65.
int nodeCount(const IDTree &tree)
{
    int n = 0;
    for (const IDTree::Level &level : tree.levels)
        n += int(level.size());
    return n;
}

void BM_IDTree300Sessions(benchmark::State &state)
{
    const std::shared_ptr<Store> store = treeSurvey(state);
    if (!store)
        return;
    const QList<ObjectId> sessions = treeSurveySessions(store, 300);
    // Each Arg() value is passed on as the IDTreeMeasure to compute with.
    const auto measure = IDTreeMeasure(state.range(0));
    // Opened on the same file as the store; a failed open shows up later as a skip from
    // readAllOrSkip.
    RawSqlite raw(treeSurveyPath());
    const QString floor = treeSurveyFloorSql(sessions);
    FloorClock clock;
    int nodes = 0;
    for (auto _ : state) {
        // The FloorClock times only the computation, beside the benchmark's own clock.
        clock.startOurs();
        auto tree = IDTreeComputation::compute(store, sessions, measure,
                                               QTimeZone::systemTimeZone());
        clock.stopOurs();
        if (!tree) {
            skipWithError(state, tree.errorMessage());
            return;
        }
        // Only the last iteration's count is reported.
        nodes = nodeCount(*tree);
        // The floor runs with timing paused, so it stays out of the benchmark's figure and is
        // timed only by the FloorClock.
        state.PauseTiming();
        clock.startFloor();
        if (!raw.readAllOrSkip(state, floor))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
    clock.report(state);
}
// Reported in wall-clock time rather than CPU time.
BENCHMARK(BM_IDTree300Sessions)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_IDTreeAllSessions(benchmark::State &state)
{
    const std::shared_ptr<Store> store = treeSurvey(state);
    if (!store)
        return;
    const QList<ObjectId> sessions = treeSurveySessions(store, 5000);
    for (auto _ : state) {
        auto tree = IDTreeComputation::compute(store, sessions, IDTreeMeasure::Recordings,
                                               QTimeZone::systemTimeZone());
        if (!tree) {
            skipWithError(state, tree.errorMessage());
            return;
        }
        // Keeps the result in use so the computation cannot be optimised away.
        benchmark::DoNotOptimize(tree->levels[0].size());
    }
    // Reports the number of sessions actually returned.
    state.counters["sessions"] = double(sessions.size());
}
// A fixed two iterations, as each one computes over every session.
BENCHMARK(BM_IDTreeAllSessions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// From Cancel to the worker's return, 200 ms into a rebuild of all sessions.
void BM_IDTreeCancel(benchmark::State &state)
{
    measureCancelOfAllSessions<IDTreeComputation>(
        state, [](IDTreeComputation &computation, const QList<ObjectId> &sessions) {
            // The helper does the timing; this lambda only starts the rebuild with the Minutes
            // measure.
            computation.start(sessions, IDTreeMeasure::Minutes, QTimeZone::systemTimeZone());
        });
}
BENCHMARK(BM_IDTreeCancel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What the window's thread does for a selection change of 300 sessions: the caption from
// the selected records, and starting the rebuild.
void BM_IDTreeSelectionChange(benchmark::State &state)
{
    const std::shared_ptr<Store> store = treeSurvey(state);
    if (!store)
        return;
    const QList<ObjectId> sessions = treeSurveySessions(store, 300);
    // Made once, outside the loop, so their construction is not measured.
    ObjectContext context(store);
    IDTreeComputation computation(store);
    for (auto _ : state) {
        auto records = ActivityReportReading::sessions(context, sessions, {});
        if (!records) {
            skipWithError(state, records.errorMessage());
            return;
        }
        benchmark::DoNotOptimize(IDTreeLayout::caption(*records));
        // Only starting the rebuild is timed, not the work it goes on to do.
        computation.start(sessions, IDTreeMeasure::Recordings, QTimeZone::systemTimeZone());
        // Cancelling and waiting with timing paused means every iteration starts with no rebuild
        // running, so starts never overlap.
        state.PauseTiming();
        computation.cancel();
        computation.waitForDone();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IDTreeSelectionChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 65-node tree for the drawing benchmarks: 5 groups of 3 genera of 3 species, with
// counts, colours and probabilities.
const IDTree *drawnTree(benchmark::State &state)
{
    // Called each time, before the tree is made or painted.
    ensureGuiApplication();
    // Built by the lambda on the first call only; later calls return the same tree.
    static const std::unique_ptr<IDTree> tree = [] {
        auto made = std::make_unique<IDTree>();
        int n = 0;
        const auto add = [&](int level, const QString &label, IDTreeElement *parent) {
            auto node = std::make_unique<IDTreeElement>();
            node->label = label;
            // Values follow the creation counter n: n = 0 gives 40, n = 1 gives 77 and n = 11
            // gives 40 + 407 % 400 = 47.
            node->eventCount = float(40 + (n * 37) % 400);
            // Hue steps 23 degrees for each node, wrapping at 360.
            node->fillColor = QColor::fromHsv(n * 23 % 360, 180, 220);
            // Adds between 0.3 (n % 7 = 0) and 0.9 (n % 7 = 6).
            node->increaseAvgProbBy(0.3 + double(n % 7) / 10.0);
            node->setParent(parent);
            ++n;
            IDTreeElement *raw = node.get();
            // The level's map keyed by label owns the node; labels are distinct within a level, so
            // no node is replaced. The raw pointer is returned for use as a parent.
            made->levels[std::size_t(level)][label] = std::move(node);
            return raw;
        };
        // Nodes are made depth first, each group followed by its genera and each genus by its
        // species, and n counts in that order.
        for (int g = 0; g < 5; ++g) {
            IDTreeElement *group = add(0, QStringLiteral("Group%1").arg(g), nullptr);
            for (int s = 0; s < 3; ++s) {
                IDTreeElement *genus = add(1, QStringLiteral("G%1.%2").arg(g).arg(s), group);
                for (int k = 0; k < 3; ++k)
                    add(2, QStringLiteral("S%1.%2.%3").arg(g).arg(s).arg(k), genus);
            }
        }
        return made;
    }();
    // drawnTree never returns null, so its callers' null checks never skip.
    Q_UNUSED(state)
    return tree.get();
}

IDTreeOptions drawnOptions()
{
    IDTreeOptions options;
    options.showProbabilities = true;
    options.showPieCharts = true;
    options.pixelPerSpecies = 1.2f;
    options.labelString = QStringLiteral("300 sessions displayed");
    return options;
}

void BM_IDTreeDrawBitmap(benchmark::State &state)
{
    const IDTree *tree = drawnTree(state);
    if (!tree)
        return;
    const QSizeF size(1600, 1200);
    // Allocated once and painted over in every iteration without being cleared.
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A new painter for each iteration, which ends at the close of the iteration's scope.
        QPainter painter(&image);
        // The layout is recomputed in every iteration, so the figure covers layout and painting
        // together.
        IDTreePainter::paint(painter, IDTreeLayout::layout(*tree, size, drawnOptions()));
    }
    state.counters["nodes"] = nodeCount(*tree);
}
BENCHMARK(BM_IDTreeDrawBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IDTreeVectorPdf(benchmark::State &state)
{
    const IDTree *tree = drawnTree(state);
    if (!tree)
        return;
    QTemporaryDir dir;
    // Every iteration writes the same file, which the temporary directory removes when it goes out
    // of scope.
    const QString path = dir.filePath(QStringLiteral("tree.pdf"));
    for (auto _ : state) {
        const Result<void> written = ChartImageWriter::writePdf(
            path, QSizeF(1600, 1200), [tree](QPainter &painter, const QSizeF &size) {
                IDTreePainter::paint(painter, IDTreeLayout::layout(*tree, size, drawnOptions()));
            });
        if (!written) {
            skipWithError(state, written.errorMessage());
            return;
        }
    }
}
BENCHMARK(BM_IDTreeVectorPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

// The identification tree on the 1,000,000-recording survey, its taxa given paths of one to
// four steps (a copy of the survey, made once): 300 sessions rebuilt in each measure beside
// the floor of the same rows read through sqlite3 alone, all 5,000 sessions, how soon a
// cancelled rebuild ends, the GUI thread's share of a selection change, and the layout and
// painting of a 65-node tree at 1600 x 1200 on a bitmap and as a vector PDF.
#include "export/ChartImageWriter.h"
#include "model/ModelSchema.h"
#include "model/Session.h"
#include "reports/ActivityReportReading.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"
#include "taxa/IDTreeComputation.h"
#include "taxa/IDTreeLayout.h"
#include "taxa/IDTreePainter.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>

namespace tessivar {

std::shared_ptr<Store> idTreeSurvey(benchmark::State &state);
QList<ObjectId> idTreeSessions(const std::shared_ptr<Store> &store, int count);
QString idTreeFloorSql(const QList<ObjectId> &sessions);
QString idTreeSurveyPath();

namespace {

const QString TreeSurveyPath = QStringLiteral("/tmp/tessivar-idtree-5000x200.tvr3sql");

// Taxon t gets a path of 1 + t % 4 steps under three groups, six genera and twelve species
// groups, ending in its own abbreviation.
QString pathSql()
{
    QStringList updates;
    for (int t = 0; t < 30; ++t) {
        QStringList steps{QStringLiteral("G%1").arg(t % 3), QStringLiteral("g%1").arg(t % 6),
                          QStringLiteral("s%1").arg(t % 12)};
        const int depth = 1 + t % 4;
        steps = steps.mid(0, depth - 1);
        steps.append(QStringLiteral("Tx%1").arg(t));
        while (steps.size() < 4)
            steps.append(QString());
        QStringList values;
        for (const QString &step : steps)
            values << (step.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + step + '\'');
        updates << QStringLiteral("UPDATE \"Taxon\" SET \"IDStep1\" = %1, \"IDStep2\" = %2, "
                                  "\"IDStep3\" = %3, \"IDStep4\" = %4 WHERE \"abbrev\" = 'Tx%5';")
                       .arg(values[0], values[1], values[2], values[3])
                       .arg(t);
    }
    return updates.join(QLatin1Char('\n'));
}

// Texts are measured and drawn: that needs the GUI application, made before any other.
void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "bench_taxa";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

Result<std::shared_ptr<Store>> openTreeSurvey()
{
    if (!QFile::exists(TreeSurveyPath) || isBenchRebuildRequested()) {
        const QString source = surveyStorePath(largeSurveySize);
        if (!isCompleteBenchStore(source))
            return Error(
                QStringLiteral("the large survey is not built yet: run bench_model first"));
        const QString temp = TreeSurveyPath + QStringLiteral(".part");
        QFile::remove(temp);
        if (!QFile::copy(source, temp))
            return Error(QStringLiteral("cannot copy the survey to %1").arg(temp));
        {
            RawSqlite raw(temp);
            if (!raw.exec(pathSql()))
                return Error(raw.errorMessage());
        }
        QFile::remove(TreeSurveyPath);
        QFile::rename(temp, TreeSurveyPath);
    }
    return ModelSchema::openStore(TreeSurveyPath, Store::OpenMode::OpenExisting);
}

// The survey's copy with paths; made once per process. The static is initialised only when
// the store is open, so that it goes before the store's own statics at exit.
std::shared_ptr<Store> treeSurvey(benchmark::State &state)
{
    ensureGuiApplication();
    static QString error;
    static const std::shared_ptr<Store> store = [] {
        auto opened = openTreeSurvey();
        if (!opened) {
            error = opened.errorMessage();
            return std::shared_ptr<Store>();
        }
        return *opened;
    }();
    if (!store)
        skipWithError(state, error);
    return store;
}

QList<ObjectId> sessionIds(const std::shared_ptr<Store> &store, int count)
{
    ObjectContext context(store);
    auto ids = context.fetchIds(FetchRequest(Session::EntityName));
    if (!ids)
        return {};
    QList<ObjectId> sorted = *ids;
    std::sort(sorted.begin(), sorted.end(), [](const ObjectId &a, const ObjectId &b) {
        return a.primaryKey() < b.primaryKey();
    });
    return sorted.mid(0, count);
}

QString floorSql(const QList<ObjectId> &sessions)
{
    QStringList keys;
    for (const ObjectId &id : sessions)
        keys << QString::number(id.primaryKey());
    return QStringLiteral(
               "SELECT r.\"mySession\", s.\"myRecording\", s.\"myTaxon\", r.\"recordingTime\", "
               "r.\"length\", s.\"prob\", s.\"preName\", s.\"preProb\" FROM \"Species\" s "
               "JOIN \"Recording\" r ON r.\"Z_PK\" = s.\"myRecording\" WHERE r.\"mySession\" IN "
               "(%1) AND s.\"myTaxon\" IS NOT NULL")
        .arg(keys.join(QLatin1Char(',')));
}

} // namespace

// The survey copy and its helpers, which the species list benchmark uses too.
std::shared_ptr<Store> idTreeSurvey(benchmark::State &state)
{
    return treeSurvey(state);
}

QList<ObjectId> idTreeSessions(const std::shared_ptr<Store> &store, int count)
{
    return sessionIds(store, count);
}

QString idTreeFloorSql(const QList<ObjectId> &sessions)
{
    return floorSql(sessions);
}

QString idTreeSurveyPath()
{
    return TreeSurveyPath;
}

namespace {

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
    const QList<ObjectId> sessions = sessionIds(store, 300);
    const auto measure = IDTreeMeasure(state.range(0));
    RawSqlite raw(TreeSurveyPath);
    const QString floor = floorSql(sessions);
    FloorClock clock;
    int nodes = 0;
    for (auto _ : state) {
        clock.startOurs();
        auto tree = IDTreeComputation::compute(store, sessions, measure,
                                               QTimeZone::systemTimeZone());
        clock.stopOurs();
        if (!tree) {
            skipWithError(state, tree.errorMessage());
            return;
        }
        nodes = nodeCount(*tree);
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
BENCHMARK(BM_IDTree300Sessions)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_IDTreeAllSessions(benchmark::State &state)
{
    const std::shared_ptr<Store> store = treeSurvey(state);
    if (!store)
        return;
    const QList<ObjectId> sessions = sessionIds(store, 5000);
    for (auto _ : state) {
        auto tree = IDTreeComputation::compute(store, sessions, IDTreeMeasure::Recordings,
                                               QTimeZone::systemTimeZone());
        if (!tree) {
            skipWithError(state, tree.errorMessage());
            return;
        }
        benchmark::DoNotOptimize(tree->levels[0].size());
    }
    state.counters["sessions"] = double(sessions.size());
}
BENCHMARK(BM_IDTreeAllSessions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// From Cancel to the worker's return, 200 ms into a rebuild of all sessions.
void BM_IDTreeCancel(benchmark::State &state)
{
    const std::shared_ptr<Store> store = treeSurvey(state);
    if (!store)
        return;
    const QList<ObjectId> sessions = sessionIds(store, 5000);
    for (auto _ : state) {
        state.PauseTiming();
        IDTreeComputation computation(store);
        computation.start(sessions, IDTreeMeasure::Minutes, QTimeZone::systemTimeZone());
        QThread::msleep(200);
        state.ResumeTiming();
        computation.cancel();
        computation.waitForDone();
    }
}
BENCHMARK(BM_IDTreeCancel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What the window's thread does for a selection change of 300 sessions: the caption from
// the selected records, and starting the rebuild.
void BM_IDTreeSelectionChange(benchmark::State &state)
{
    const std::shared_ptr<Store> store = treeSurvey(state);
    if (!store)
        return;
    const QList<ObjectId> sessions = sessionIds(store, 300);
    ObjectContext context(store);
    IDTreeComputation computation(store);
    for (auto _ : state) {
        auto records = ActivityReportReading::sessions(context, sessions, {});
        if (!records) {
            skipWithError(state, records.errorMessage());
            return;
        }
        benchmark::DoNotOptimize(IDTreeLayout::caption(*records));
        computation.start(sessions, IDTreeMeasure::Recordings, QTimeZone::systemTimeZone());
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
    ensureGuiApplication();
    static const std::unique_ptr<IDTree> tree = [] {
        auto made = std::make_unique<IDTree>();
        int n = 0;
        const auto add = [&](int level, const QString &label, IDTreeElement *parent) {
            auto node = std::make_unique<IDTreeElement>();
            node->label = label;
            node->eventCount = float(40 + (n * 37) % 400);
            node->fillColor = QColor::fromHsv(n * 23 % 360, 180, 220);
            node->increaseAvgProbBy(0.3 + double(n % 7) / 10.0);
            node->setParent(parent);
            ++n;
            IDTreeElement *raw = node.get();
            made->levels[std::size_t(level)][label] = std::move(node);
            return raw;
        };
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
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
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

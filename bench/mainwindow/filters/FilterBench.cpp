// The recordings filter bar and project subgroups at survey size. A click on the filter
// bar over 120,000 listed recordings (600 sessions of 200, 1-3 species each, 30 taxa in
// 6 groups), to the text of the first screen of filtered rows; floor: the same predicate
// counted in SQL alone. And expanding PROJECTS with 200 projects over 5,000 sessions while
// "AutomaticallyShowSubprojects" is on; floor: one value fetch of every session's project,
// location and flag. The recording store is the cache benchmark's (/tmp, built once); the
// subgroup store is made in a temporary folder and removed afterwards.
#include "mainwindow/groups/ProjectSubgroups.h"
#include "mainwindow/filters/RecordingFilter.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "mainwindow/groups/LocationGroups.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/ModelEnvironment.h"
#include "model/ModelSchema.h"
#include "model/Session.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <limits>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

BenchSize filterBenchSize()
{
    return benchSize({600, 200}, {60, 20});
}

// The same document as the cache benchmark's, so that one build serves both.
Status fillFilterStore(const std::shared_ptr<Store> &store)
{
    SurveyRecipe recipe = plainSurvey(filterBenchSize());
    recipe.fillTaxon = [](Taxon &taxon, int t) {
        taxon.setAbbrev(QStringLiteral("Tx%1").arg(t));
        taxon.setGenus(QStringLiteral("Genus%1").arg(t / 3));
        taxon.setGroup(QStringLiteral("Group%1").arg(t / 5));
    };
    recipe.probability = [](int s, int r, int k, int count) {
        const int step = (s * 31 + r * 7 + k * 13) % 51;
        const bool manual = step == 50 || (count == 1 && r % 10 == 0);
        return manual ? 0.0f : 0.5f + float(step) / 100.0f;
    };
    return fillSurvey(store, recipe);
}

// The bar's state before the clicks and the clicks of a case: 0 a taxon group, 1 a
// probability band, 2 both.
std::pair<RecordingFilter::Controls, QList<RecordingFilter::Click>> benchClicks(int which)
{
    using namespace RecordingFilter;
    Controls controls;
    controls.species = menuOf({});
    controls.groups = menuOf({QStringLiteral("Grp: Group2")});
    controls.classes = classMenu();
    QList<Click> clicks;
    if (which != 1)
        clicks << Click{Sender::Group, 1};
    if (which != 0)
        clicks << Click{Sender::Probability, 5};
    return {controls, clicks};
}

// range(0): 0 a taxon group, 1 a probability band, 2 the group and the band together.
// The fetch on the GUI thread, as with unsaved changes.
void BM_FilterClickToFirstRows(benchmark::State &state)
{
    ensureCoreApplication();
    std::shared_ptr<Store> store = openBenchStore(
        state, benchStorePath(QStringLiteral("cachebench"), filterBenchSize()), fillFilterStore);
    if (!store)
        return;
    ObjectContext context(store);
    QList<ObjectId> sessions;
    auto ids = context.fetchIds(FetchRequest(Session::EntityName));
    if (!ids) {
        skipWithError(state, ids.errorMessage());
        return;
    }
    sessions = *ids;
    RecordingTableModel model(&context);
    model.setWorkerThreshold(std::numeric_limits<qint64>::max());
    model.setSessions(sessions);
    using namespace RecordingFilter;
    const auto [controls, clicks] = benchClicks(int(state.range(0)));
    double floorMs = 0;
    int rows = 0;
    for (auto _ : state) {
        Outcome out{controls, std::nullopt};
        for (const Click &click : clicks)
            out = filterRecordings(out.controls, click);
        if (Status s = model.setFilterPredicate(out.predicate); !s) {
            skipWithError(state, s.errorMessage());
            return;
        }
        benchmark::DoNotOptimize(readFirstRows(model));
        rows = model.rowCount();
        state.PauseTiming();
        QElapsedTimer floor;
        floor.start();
        auto request = fetchRequest(QStringLiteral("Recording"), *out.predicate, store->schema());
        if (request)
            benchmark::DoNotOptimize(context.count(*request));
        floorMs = double(floor.nsecsElapsed()) / 1e6;
        (void)model.setFilterPredicate(std::nullopt);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["floor_ms"] = floorMs;
}
BENCHMARK(BM_FilterClickToFirstRows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same clicks on a saved document, fetched on a worker: the iteration is the time from
// the click to the first filtered rows; gui_ms is the GUI thread's share (the click, taking
// the answer, reading the first rows). count_ms: the one count per selection of sessions
// that decides for the worker.
void BM_FilterClickOnWorker(benchmark::State &state)
{
    ensureCoreApplication();
    std::shared_ptr<Store> store = openBenchStore(
        state, benchStorePath(QStringLiteral("cachebench"), filterBenchSize()), fillFilterStore);
    if (!store)
        return;
    ObjectContext context(store);
    auto ids = context.fetchIds(FetchRequest(Session::EntityName));
    if (!ids) {
        skipWithError(state, ids.errorMessage());
        return;
    }
    const QList<ObjectId> sessions = *ids;
    double countMs = 0;
    {
        QElapsedTimer timer;
        timer.start();
        auto request = RecordingTableModel::requestFor(sessions, std::nullopt, store->schema());
        if (request)
            benchmark::DoNotOptimize(context.count(*request));
        countMs = double(timer.nsecsElapsed()) / 1e6;
    }
    RecordingTableModel model(&context);
    model.setSessions(sessions);
    auto settle = [&model] {
        while (model.isFiltering()) {
            model.waitForWorkers();
            QCoreApplication::processEvents();
        }
    };
    using namespace RecordingFilter;
    const auto [controls, clicks] = benchClicks(int(state.range(0)));
    double guiMs = 0;
    double clickMs = 0;
    int rows = 0;
    int onWorker = 0;
    for (auto _ : state) {
        Outcome out{controls, std::nullopt};
        for (const Click &click : clicks)
            out = filterRecordings(out.controls, click);
        QElapsedTimer gui;
        gui.start();
        if (Status s = model.setFilterPredicate(out.predicate); !s) {
            skipWithError(state, s.errorMessage());
            return;
        }
        qint64 guiNs = gui.nsecsElapsed();
        clickMs = double(guiNs) / 1e6;
        onWorker += model.isFiltering() ? 1 : 0;
        // Waiting for the worker is the event loop's idle time, not the GUI thread's work.
        while (model.isFiltering()) {
            model.waitForWorkers();
            gui.restart();
            QCoreApplication::processEvents();
            guiNs += gui.nsecsElapsed();
        }
        gui.restart();
        benchmark::DoNotOptimize(readFirstRows(model));
        guiNs += gui.nsecsElapsed();
        guiMs = double(guiNs) / 1e6;
        rows = model.rowCount();
        state.PauseTiming();
        (void)model.setFilterPredicate(std::nullopt);
        settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["gui_ms"] = guiMs;
    state.counters["click_ms"] = clickMs;
    state.counters["count_ms"] = countMs;
    state.counters["on_worker"] = onWorker == int(state.iterations()) ? 1 : 0;
}
BENCHMARK(BM_FilterClickOnWorker)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// 200 projects of 25 sessions at 40 locations with flags 0-8.
struct SubgroupDocument {
    QTemporaryDir dir;
    std::shared_ptr<Store> store;
    std::unique_ptr<ObjectContext> context;
    Group *projects = nullptr;
};

Status buildSubgroupDocument(SubgroupDocument &doc, int projectCount, int sessionCount)
{
    auto store = ModelSchema::openStore(doc.dir.filePath(QStringLiteral("subgroups.tvr3sql")),
                                        Store::OpenMode::CreateOrOpen,
                                        std::make_shared<ModelEnvironment>());
    if (!store)
        return store.error();
    doc.store = *store;
    doc.context = std::make_unique<ObjectContext>(doc.store);
    ObjectContext &context = *doc.context;
    auto tree = SidebarGroups::createTree(context, std::nullopt, QDateTime::currentDateTime());
    if (!tree)
        return tree.error();
    doc.projects = LocationGroups::topLevelGroup(context, QStringLiteral("projects"));
    QList<Location *> locations;
    for (int l = 0; l < 40; ++l) {
        Location *location = Location::insert(context);
        location->setLocationName(QStringLiteral("Site %1").arg(l % 30));
        location->setCity(QStringLiteral("Town %1").arg(l / 30));
        locations << location;
    }
    for (int p = 0; p < projectCount; ++p) {
        const QString id = QString::number(1000 + p);
        Group *project = Group::insert(context);
        project->setName(QStringLiteral("Project %1").arg(p));
        project->setIdentifier(id);
        project->setSortBy(p);
        project->setMyParent(doc.projects);
        project->setIsProject(true);
        project->setIsFolder(false);
        project->setIsLeaf(true);
        auto predicate = Predicate::fromFormat(QStringLiteral("projectID == %@"), {id});
        project->setFilterPredicate(*archivePredicate(*predicate));
    }
    for (int s = 0; s < sessionCount; ++s) {
        Session *session = Session::insert(context);
        session->setFilecode(QStringLiteral("S%1").arg(s));
        session->setProjectID(QString::number(1000 + s % projectCount));
        session->setMyLocation(locations.at((s * 7) % locations.size()));
        session->setFlagged(s % 9);
    }
    return context.save();
}

void BM_ExpandProjectsWithSubgroups(benchmark::State &state)
{
    ensureCoreApplication();
    SubgroupDocument doc;
    const int projectCount = isSmallBenchRun() ? 20 : 200;
    const int sessionCount = isSmallBenchRun() ? 500 : 5000;
    if (Status s = buildSubgroupDocument(doc, projectCount, sessionCount); !s) {
        skipWithError(state, s.errorMessage());
        return;
    }
    const QStringList labels = SidebarGroups::flagLabelNames(std::nullopt);
    double floorMs = 0;
    qsizetype made = 0;
    for (auto _ : state) {
        ProjectSubgroups::itemIsExpanding(*doc.context, doc.projects, true, labels);
        state.PauseTiming();
        made = 0;
        for (const Group *project : doc.projects->children())
            made += project->children().size();
        QElapsedTimer floor;
        floor.start();
        FetchRequest all(Session::EntityName);
        benchmark::DoNotOptimize(doc.context->fetchValues(
            all, {QStringLiteral("projectID"), QStringLiteral("myLocation"),
                  QStringLiteral("flagged")}));
        floorMs = double(floor.nsecsElapsed()) / 1e6;
        // The next round starts from saved subgroups, as a reopened window does.
        (void)doc.context->save();
        state.ResumeTiming();
    }
    state.counters["subgroups"] = double(made);
    state.counters["floor_ms"] = floorMs;
}
BENCHMARK(BM_ExpandProjectsWithSubgroups)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace tessivar

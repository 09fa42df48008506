// The sidebar of a large survey: 5,000 sessions in 200 projects (ten folders of twenty),
// at 2,000 locations in 60 countries, flagged in eight ways. Measured: the rebuild of the
// location groups with its two saves, and the first paint's reads of every row of the
// fully expanded tree (name, image, badge count) in a freshly opened window, with the
// same reads again (counts are kept, so nothing is counted twice). Each beside its floor:
// sqlite3 alone reading the locations in order, or counting the sessions per project,
// location and flag in three grouped queries. The recordings of the survey play no part
// in the sidebar and are left out.
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/groups/LocationGroups.h"
#include "mainwindow/groups/SidebarProjects.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/RawSqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace tessivar {
namespace {

constexpr int SessionCount = 5000;
constexpr int ProjectCount = 200;
constexpr int FolderCount = 10;
constexpr int LocationCount = 2000;
constexpr int CountryCount = 60;

struct SidebarDocument {
    std::unique_ptr<EVDocument> document;
};

// Removed when the process ends; the document itself is never destroyed after the
// application object, whose static teardown order is unknown.
QTemporaryDir &benchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// Built once per process: the figures are about the sidebar, not about making it.
SidebarDocument *sidebarDocument(benchmark::State &state)
{
    static SidebarDocument *made = nullptr;
    if (made)
        return made;
    ensureCoreApplication();
    auto doc = std::make_unique<SidebarDocument>();
    DocumentSettings settings;
    settings.documentsFolder = benchFolder().path();
    auto document = EVDocument::createNew(
        benchFolder().filePath(QStringLiteral("Sidebar.tvr3sql")), settings);
    if (!document) {
        skipWithError(state, document.errorMessage());
        return nullptr;
    }
    doc->document = std::move(document.value());
    ObjectContext &context = *doc->document->managedObjectContext();
    context.setUndoRegistrationEnabled(false);
    SidebarProjects *projects = doc->document->sidebarProjects();
    QList<Group *> projectGroups;
    for (int f = 0; f < FolderCount; ++f) {
        auto folder = projects->addProject(SidebarProjects::NewFolder, nullptr);
        if (!folder) {
            skipWithError(state, folder.errorMessage());
            return nullptr;
        }
        (*folder)->setName(QStringLiteral("Folder %1").arg(f));
        for (int p = 0; p < ProjectCount / FolderCount; ++p) {
            auto project = projects->addProject(SidebarProjects::NewProject, *folder);
            if (!project) {
                skipWithError(state, project.errorMessage());
                return nullptr;
            }
            (*project)->setName(QStringLiteral("Project %1-%2").arg(f).arg(p));
            projectGroups << *project;
        }
    }
    QList<Location *> locations;
    for (int l = 0; l < LocationCount; ++l) {
        Location *location = Location::insert(context);
        location->setLocationName(QStringLiteral("Site %1").arg(l, 4, 10, QLatin1Char('0')));
        location->setCountry(QStringLiteral("Country %1").arg(l % CountryCount, 2, 10,
                                                              QLatin1Char('0')));
        locations << location;
    }
    for (int s = 0; s < SessionCount; ++s) {
        Session *session = Session::insert(context);
        session->setFilecode(QStringLiteral("S%1").arg(s));
        session->setFlagged(s % 8);
        session->setProjectID(projectGroups.at(s % ProjectCount)->identifier());
        session->setMyLocation(locations.at((s * 7) % LocationCount));
    }
    if (Status saved = doc->document->save(); !saved) {
        skipWithError(state, saved.errorMessage());
        return nullptr;
    }
    if (Status built = LocationGroups::updateLocationsInSidebar(context); !built) {
        skipWithError(state, built.errorMessage());
        return nullptr;
    }
    context.setUndoRegistrationEnabled(true);
    made = doc.release();
    return made;
}

// What painting every row of the expanded tree asks of the model.
qint64 readEveryRow(const SidebarTreeModel &model, const QModelIndex &parent = {})
{
    qint64 sum = 0;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex at = model.index(row, 0, parent);
        sum += at.data(Qt::DisplayRole).toString().size();
        sum += at.data(SidebarTreeModel::ImageRole).toString().size();
        sum += at.data(SidebarTreeModel::IsLeafRole).toBool();
        sum += at.data(SidebarTreeModel::SessionCountRole).toLongLong();
        sum += readEveryRow(model, at);
    }
    return sum;
}

int rowsBelow(const SidebarTreeModel &model, const QModelIndex &parent = {})
{
    int rows = model.rowCount(parent);
    for (int row = 0; row < model.rowCount(parent); ++row)
        rows += rowsBelow(model, model.index(row, 0, parent));
    return rows;
}

void BM_UpdateLocationsInSidebarWithBothSaves(benchmark::State &state)
{
    SidebarDocument *doc = sidebarDocument(state);
    if (!doc)
        return;
    ObjectContext &context = *doc->document->managedObjectContext();
    RawSqlite raw(doc->document->filePath());
    const QString floorSql = QStringLiteral(
        "SELECT \"Z_PK\", \"country\", \"locationName\" FROM \"Location\" "
        "ORDER BY \"country\", \"locationName\"");
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        if (Status s = LocationGroups::updateLocationsInSidebar(context); !s) {
            skipWithError(state, s.errorMessage());
            return;
        }
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        if (!raw.readAllOrSkip(state, floorSql))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["locations"] = LocationCount;
}
BENCHMARK(BM_UpdateLocationsInSidebarWithBothSaves)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SidebarFirstPaintWithEveryBadge(benchmark::State &state)
{
    SidebarDocument *doc = sidebarDocument(state);
    if (!doc)
        return;
    RawSqlite raw(doc->document->filePath());
    const QStringList floorSql{
        QStringLiteral("SELECT \"projectID\", COUNT(*) FROM \"Session\" GROUP BY \"projectID\""),
        QStringLiteral("SELECT \"myLocation\", COUNT(*) FROM \"Session\" GROUP BY \"myLocation\""),
        QStringLiteral("SELECT \"flagged\", COUNT(*) FROM \"Session\" GROUP BY \"flagged\"")};
    FloorClock clock;
    double againMs = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A freshly opened window: a new context, nothing loaded, nothing counted.
        auto context = std::make_unique<ObjectContext>(doc->document->store());
        state.ResumeTiming();
        clock.startOurs();
        SidebarTreeModel model(context.get());
        benchmark::DoNotOptimize(readEveryRow(model));
        clock.stopOurs();
        state.PauseTiming();
        rows = rowsBelow(model);
        QElapsedTimer again;
        again.start();
        benchmark::DoNotOptimize(readEveryRow(model));
        againMs += again.nsecsElapsed() / 1e6;
        clock.startFloor();
        for (const QString &sql : floorSql)
            if (!raw.readAllOrSkip(state, sql))
                return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["rows"] = rows;
    state.counters["again_ms"] = againMs / double(state.iterations());
}
BENCHMARK(BM_SidebarFirstPaintWithEveryBadge)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

// The session inspector opened on 5,000 selected sessions: everything it reads to fill
// itself (every field in one value fetch, the folder they share, the flag, the project
// list and project, the locations), no records loaded. Beside its floor: the same columns
// of the same sessions and their details through sqlite3 alone on the same file.
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/inspector/SessionEditorForm.h"
#include "model/Location.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "support/BenchDocument.h"
#include "support/BenchProcess.h"
#include "support/RawSqlite.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace tessivar {
namespace {

std::unique_ptr<TempBenchDocument> makeDocument(benchmark::State &state, int count)
{
    auto made = createTempBenchDocument(state, QStringLiteral("Inspector.tvr3sql"));
    if (!made)
        return nullptr;
    ObjectContext *context = made->document->managedObjectContext();
    QList<Location *> locations;
    for (int i = 0; i < 20; ++i) {
        Location *location = Location::insert(*context);
        location->setLocationName(QStringLiteral("Site %1").arg(i));
        locations << location;
    }
    QList<Session *> sessions;
    for (int i = 0; i < count; ++i) {
        Session *session = Session::insert(*context);
        session->setFilecode(QStringLiteral("S%1").arg(i));
        session->setFlagged(i % 8);
        (void)session->setFilelocation(
            QStringLiteral("/Volumes/Survey/2023/Night%1").arg(i, 4, 10, QLatin1Char('0')));
        session->setComment(QStringLiteral("night %1").arg(i % 3));
        session->setMyLocation(locations.at(i % locations.size()));
        sessions << session;
    }
    if (Status saved = made->document->save(); !saved) {
        skipWithError(state, saved.errorMessage());
        return nullptr;
    }
    made->idList = selectBenchSessions(*made->document, sessions);
    // Measure reads of the file, not of records the set-up left in memory.
    made->document->managedObjectContext()->rollback();
    return made;
}

void BM_InspectorOpen5000Selected(benchmark::State &state)
{
    auto made = makeDocument(state, 5000);
    if (!made)
        return;
    RawSqlite raw(made->document->filePath());
    const QString sessionsSql = QStringLiteral("SELECT * FROM \"Session\" WHERE \"Z_PK\" IN (%1)")
                                    .arg(made->idList);
    const QString detailsSql =
        QStringLiteral("SELECT d.* FROM \"SessionDetails\" d JOIN \"Session\" s ON "
                       "s.\"myDetails\" = d.\"Z_PK\" WHERE s.\"Z_PK\" IN (%1)")
            .arg(made->idList);
    const QStringList keys =
        SessionEditorForm::editableKeys() + SessionEditorForm::readOnlyKeys();
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        SessionEditorForm form(made->document.get());
        benchmark::DoNotOptimize(form.flagTitles());
        benchmark::DoNotOptimize(form.fieldValues(keys));
        benchmark::DoNotOptimize(form.toggleMultipleSelection());
        benchmark::DoNotOptimize(form.flagIndex());
        form.setupDropDowns();
        benchmark::DoNotOptimize(form.projectIndex());
        benchmark::DoNotOptimize(form.locationValue());
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        if (!raw.readAllOrSkip(state, sessionsSql) || !raw.readAllOrSkip(state, detailsSql))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_InspectorOpen5000Selected)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

// The session-type and flag menus on a large selection: their marks for 5,000 selected
// sessions (two value fetches, no records loaded) and one flag toggle on 1,000 sessions
// with its save. Each beside its floor: the same reads or the same update through sqlite3
// alone on the same file.
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/inspector/SessionMenus.h"
#include "model/Session.h"
#include "services/SharedMenu.h"
#include "store/ObjectContext.h"
#include "support/BenchDocument.h"
#include "support/BenchProcess.h"
#include "support/RawSqlite.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace tessivar {
namespace {

// A new database of `count` sessions of varied modes and flags, all selected.
std::unique_ptr<TempBenchDocument> makeDocument(benchmark::State &state, int count)
{
    auto made = createTempBenchDocument(state, QStringLiteral("Menus.tvr3sql"));
    if (!made)
        return nullptr;
    ObjectContext *context = made->document->managedObjectContext();
    QList<Session *> sessions;
    for (int i = 0; i < count; ++i) {
        Session *session = Session::insert(*context);
        session->setFilecode(QStringLiteral("S%1").arg(i));
        session->setSessionType(i % 12);
        session->setFlagged(i % 8);
        sessions.append(session);
    }
    if (Status saved = made->document->save(); !saved) {
        skipWithError(state, saved.errorMessage());
        return nullptr;
    }
    made->idList = selectBenchSessions(*made->document, sessions);
    return made;
}

void BM_SessionMenuMarks5000Selected(benchmark::State &state)
{
    auto made = makeDocument(state, 5000);
    if (!made)
        return;
    SharedMenu types(QStringLiteral("Session Type"));
    SharedMenu flags(QStringLiteral("Flag"));
    SessionMenus menus(made->document.get(), &types, &flags);
    menus.install();
    const QString sql = QStringLiteral("SELECT DISTINCT \"%1\" FROM \"Session\" WHERE "
                                       "\"Z_PK\" IN (%2)");
    RawSqlite raw(made->document->filePath());
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        menus.updateTypeMenu();
        menus.updateFlagMenu();
        clock.stopOurs();
        benchmark::DoNotOptimize(types.states());
        state.PauseTiming();
        clock.startFloor();
        if (!raw.readAllOrSkip(state, sql.arg(QStringLiteral("sessionType"), made->idList))
            || !raw.readAllOrSkip(state, sql.arg(QStringLiteral("flagged"), made->idList)))
            return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_SessionMenuMarks5000Selected)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToggleFlagged1000WithSave(benchmark::State &state)
{
    auto made = makeDocument(state, 1000);
    if (!made)
        return;
    SharedMenu types(QStringLiteral("Session Type"));
    SharedMenu flags(QStringLiteral("Flag"));
    SessionMenus menus(made->document.get(), &types, &flags);
    menus.install();
    RawSqlite raw(made->document->filePath());
    const QString update = QStringLiteral("BEGIN IMMEDIATE; UPDATE \"Session\" SET "
                                          "\"flagged\" = %1 WHERE \"Z_PK\" IN (%2); COMMIT;");
    FloorClock clock;
    int tag = 0;
    for (auto _ : state) {
        clock.startOurs();
        if (Status saved = menus.toggleFlagged(tag); !saved) {
            skipWithError(state, saved.errorMessage());
            return;
        }
        clock.stopOurs();
        state.PauseTiming();
        // Let the toggle's undo step close, as the event loop would after a menu choice.
        QCoreApplication::processEvents();
        clock.startFloor();
        if (!raw.exec(update.arg(tag).arg(made->idList))) {
            skipWithError(state, raw.errorMessage());
            return;
        }
        clock.stopFloor();
        tag = (tag + 1) % 7;
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_ToggleFlagged1000WithSave)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

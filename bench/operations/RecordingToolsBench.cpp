// The recording tools: 5,000 recordings re-timed from a log of 200,000 lines (floor: a plain
// read of the log), a batch species replace on 10,000 recordings of the large survey with
// its save and its undo (floor: the same species rows read through sqlite3 alone), and the
// KML file of 100,000 recordings (floor: their columns read through sqlite3 alone).
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Taxon.h"
#include "operations/BatchSpecies.h"
#include "operations/RecordingCoordinates.h"
#include "operations/RecordingTimes.h"
#include "services/ScriptedUserInterface.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchDocument.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QDir>
#include <QFile>
#include <QUndoStack>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

void BM_RetimeFromLog5000Of200000Lines(benchmark::State &state)
{
    ensureCoreApplication();
    const QString root = QStringLiteral("/tmp/tessivar-bench-retime");
    // The fixed root is removed first, so a previous run's log and document never remain.
    QDir(root).removeRecursively();
    const QString folder = root + QStringLiteral("/S1");
    QDir().mkpath(folder);
    QByteArray log = "EchovaneLog\t3.07\n";
    constexpr int Lines = 200000;
    constexpr int Recordings = 5000;
    // Each line's day runs from 01 to 10, one day per 20,000 lines, and its time is the index
    // split into hours, minutes and seconds. For example, i = 3725 gives day 01, 01:02:05 and
    // R003725.raw.
    for (int i = 0; i < Lines; ++i)
        log += QStringLiteral("A\t%1.07.15\t%2:%3:%4\tR%5.raw\t1.2\n")
                   .arg(1 + i / 20000, 2, 10, QLatin1Char('0'))
                   .arg((i / 3600) % 24, 2, 10, QLatin1Char('0'))
                   .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(i, 6, 10, QLatin1Char('0'))
                   .toLatin1();
    const QString logPath = folder + QStringLiteral("/LOGFILE.TXT");
    QFile out(logPath);
    // A short write counts as a failure, the same as a failed open.
    if (!out.open(QIODevice::WriteOnly) || out.write(log) != log.size()) {
        skipWithError(state, logPath + QStringLiteral(": cannot write"));
        return;
    }
    out.close();
    const std::unique_ptr<EVDocument> created =
        createBenchDocument(state, root + QStringLiteral("/Retime.tvr3sql"), benchSettings(root));
    if (!created)
        return;
    EVDocument &document = *created;
    ObjectContext &context = *document.managedObjectContext();
    Session *session = Session::insert(context);
    session->setFilecode(QStringLiteral("S1"));
    (void)session->setFilelocation(folder);
    QList<Recording *> recordings;
    // Recording r is named after log line r·40, e.g. r = 3 gives R000120.raw. So each of the 5,000
    // names matches exactly one of the 200,000 lines.
    for (int r = 0; r < Recordings; ++r) {
        Recording *recording = Recording::insert(context);
        recording->setFilename(QStringLiteral("R%1.raw").arg(r * (Lines / Recordings), 6, 10,
                                                             QLatin1Char('0')));
        recording->setMySession(session);
        recordings << recording;
    }
    if (const Status saved = document.save(); !saved) {
        skipWithError(state, saved.errorMessage());
        return;
    }
    QList<ObjectId> ids;
    for (const Recording *r : recordings)
        ids << r->objectId();
    // All 5,000 recordings are selected once, before the loop, for the retime to act on.
    document.selection()->setSelectedRecordings(ids);
    ScriptedUserInterface ui;
    RecordingTimes::LogServices services;
    // ui is the only service set here. The number of alerts it records is reported as a counter.
    services.ui = &ui;
    FloorClock clock;
    int adjusted = 0;
    for (auto _ : state) {
        clock.startOurs();
        // Only this call is timed as ours. adjusted keeps the count from the last round.
        adjusted = RecordingTimes::adjustRecordingTimeFromLogfile(document, services);
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        QFile plain(logPath);
        // The floor reads the whole log once, with no parsing.
        plain.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(plain.readAll().size());
        clock.stopFloor();
        // Every recording goes back to an empty time before the next round retimes them.
        for (Recording *r : recordings)
            r->setRecordingTime({});
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["retimed"] = adjusted;
    state.counters["alerts"] = double(ui.alerts().size());
}
BENCHMARK(BM_RetimeFromLog5000Of200000Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

// A private copy of the survey: the benchmark saves into it.
QString surveyCopy(benchmark::State &state)
{
    ensureCoreApplication();
    const QString survey = surveyStorePath(benchSize(largeSurveySize, {100, 20}));
    if (!isCompleteBenchStore(survey)) {
        state.SkipWithError("no survey store: run bench_model --benchmark_filter=Open first");
        return {};
    }
    const QString copy = QStringLiteral("/tmp/tessivar-bench-batch-copy.tvr3sql");
    // QFile::copy fails when the target already exists, hence the remove first.
    QFile::remove(copy);
    if (!QFile::copy(survey, copy)) {
        skipWithError(state, copy + QStringLiteral(": cannot copy the survey"));
        return {};
    }
    // The caller takes an empty string as the sign that the benchmark was skipped.
    return copy;
}

void BM_BatchReplace10000WithSave(benchmark::State &state)
{
    const QString path = surveyCopy(state);
    if (path.isEmpty())
        return;
    auto opened = EVDocument::open(path, benchSettings(QStringLiteral("/tmp")));
    if (!opened) {
        skipWithError(state, opened.errorMessage());
        return;
    }
    EVDocument &document = *opened.value();
    ObjectContext &context = *document.managedObjectContext();
    FetchRequest request(Recording::EntityName);
    request.limit = 10000;
    auto ids = context.fetchIds(request);
    // At least two taxa must be present, and the first selected recordings, up to 10,000, are what
    // processBatchTasks acts on.
    const QList<Taxon *> taxa = BatchSpecies::allTaxa(document);
    if (!ids || taxa.size() < 2) {
        skipWithError(state, QStringLiteral("no recordings or taxa"));
        return;
    }
    document.selection()->setSelectedRecordings(*ids);
    BatchTasks tasks;
    // Two replacements in one batch, given as pairs of taxon object ids: first with second, and
    // third with first.
    tasks.replace = {{taxa.at(0)->objectId(), taxa.at(1)->objectId()},
                     {taxa.at(2)->objectId(), taxa.at(0)->objectId()}};
    RawSqlite raw(path);
    FloorClock clock;
    double undoMs = 0;
    for (auto _ : state) {
        clock.startOurs();
        // The batch and its save are timed together as ours.
        BatchSpecies::processBatchTasks(document, tasks);
        const Status saved = document.save();
        clock.stopOurs();
        if (!saved) {
            skipWithError(state, saved.errorMessage());
            return;
        }
        state.PauseTiming();
        const auto undoStart = std::chrono::steady_clock::now();
        // The undo and its save are untimed and measured apart. They put the species back, so each
        // round replaces the same rows again.
        document.undoManager()->undo();
        (void)document.save();
        undoMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now()
                                                            - undoStart)
                      .count();
        clock.startFloor();
        // The floor reads the species rows of up to 10,000 recordings in one query.
        raw.readAll(QStringLiteral("SELECT * FROM \"Species\" WHERE \"myRecording\" IN "
                                   "(SELECT Z_PK FROM \"Recording\" LIMIT 10000)"));
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["recordings"] = double(ids->size());
    // The mean undo-and-save time per round.
    state.counters["undo_save_ms"] = undoMs / double(state.iterations());
}
BENCHMARK(BM_BatchReplace10000WithSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Kml100000Recordings(benchmark::State &state)
{
    ensureCoreApplication();
    const QString survey = surveyStorePath(benchSize(largeSurveySize, {100, 20}));
    if (!isCompleteBenchStore(survey)) {
        state.SkipWithError("no survey store: run bench_model --benchmark_filter=Open first");
        return;
    }
    auto store = openExistingBenchStore(state, survey);
    if (!store)
        return;
    // The argument, 0 or 1 from the registration below, picks the KML style, so each style is
    // measured as its own run.
    const auto style = RecordingCoordinates::KmlStyle(state.range(0));
    // A bare context on the store, with no document. The 100,000 recordings are fetched once and
    // stay loaded across rounds.
    ObjectContext context(store);
    FetchRequest request(Recording::EntityName);
    request.limit = 100000;
    auto fetched = context.fetch(request);
    if (!fetched) {
        skipWithError(state, fetched.errorMessage());
        return;
    }
    QList<Recording *> recordings;
    // The request is for the Recording entity, so each fetched object is cast to Recording.
    for (ManagedObject *object : *fetched)
        recordings << static_cast<Recording *>(object);
    RawSqlite raw(store->path());
    // Each round overwrites the same file, and its size after the last round gives the MB counter.
    const QString out = QStringLiteral("/tmp/tessivar-bench-recordings.kml");
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        const Status saved = RecordingCoordinates::saveKml(out, recordings, style);
        clock.stopOurs();
        if (!saved) {
            skipWithError(state, saved.errorMessage());
            return;
        }
        state.PauseTiming();
        clock.startFloor();
        raw.readAll(QStringLiteral("SELECT \"filename\", \"recordingTime\", \"length\", "
                                   "\"latitude\", \"longitude\", \"speciesCache\" FROM "
                                   "\"Recording\" LIMIT 100000"));
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["placemarks"] = double(recordings.size());
    // Megabytes here are 1e6 bytes.
    state.counters["MB"] = double(QFileInfo(out).size()) / 1e6;
}
BENCHMARK(BM_Kml100000Recordings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar

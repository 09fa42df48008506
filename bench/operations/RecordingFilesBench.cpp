// The recording-file commands on the large survey (a scratch copy of the bench_model
// document): 10,000 raw files added to a session (the worker's file reading and the
// window's share, the records and the save, apart), 50 sessions of 200 recordings removed
// with their save, and 2,000 recordings deleted with their files through the desktop trash
// (files per second). Each beside its floor: the same stat calls, SQL or renames alone.
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "operations/FileTrash.h"
#include "operations/RecordingAddition.h"
#include "operations/RecordingDeletion.h"
#include "operations/SessionRemoval.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace tessivar {
namespace {

// A scratch copy of the survey, opened as a document.
struct SurveyCopy {
    // Declared before document, so the document is destroyed first and closes before QTemporaryDir
    // deletes the folder and the copied store with it, since members are destroyed in reverse
    // order.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tessivar-opsbench-XXXXXX")};
    std::unique_ptr<EVDocument> document;
    QString path;
};

// Returns null after marking the benchmark skipped, so each caller only has to return. On success
// the caller owns a document opened on its own copy, which it may change and save freely.
std::unique_ptr<SurveyCopy> openSurveyCopy(benchmark::State &state)
{
    ensureCoreApplication();
    const QString source = surveyStorePath(benchSize(largeSurveySize, {100, 20}));
    // The source is the store that bench_model builds, so it must exist and be complete before any
    // of these benchmarks can run.
    if (!isCompleteBenchStore(source)) {
        skipWithError(state, QStringLiteral("%1 is missing: run bench_model once to build it")
                                 .arg(source));
        return nullptr;
    }
    auto copy = std::make_unique<SurveyCopy>();
    copy->path = copy->dir.filePath(QStringLiteral("Survey.tvr3sql"));
    if (!QFile::copy(source, copy->path)) {
        skipWithError(state, QStringLiteral("cannot copy %1").arg(source));
        return nullptr;
    }
    DocumentSettings settings;
    // Points the document's folder at the scratch directory, so anything the document places there
    // goes away with the copy.
    settings.documentsFolder = copy->dir.path();
    auto opened = EVDocument::open(copy->path, settings);
    if (!opened) {
        skipWithError(state, opened.errorMessage());
        return nullptr;
    }
    copy->document = std::move(opened.value());
    return copy;
}

// Writes `bytes` zero bytes into each named file. It creates the folder and any missing parents
// first, and an existing file is overwritten because it is opened WriteOnly.
void writeFiles(const QString &folder, const QStringList &names, int bytes)
{
    QDir().mkpath(folder);
    const QByteArray content(bytes, '\0');
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
}

void BM_AddRecordings10000(benchmark::State &state)
{
    auto copy = openSurveyCopy(state);
    if (!copy)
        return;
    // Small runs use a tenth of the files. The check after makeRecords compares against this same
    // count.
    const int count = isSmallBenchRun() ? 1000 : 10000;
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("A%1.raw").arg(i, 5, 10, QLatin1Char('0'));
    const QString folder = copy->dir.filePath(QStringLiteral("added"));
    writeFiles(folder, names, 2000);
    ObjectContext &context = *copy->document->managedObjectContext();
    RawSqlite raw(copy->path);
    double workerMs = 0;
    double windowMs = 0;
    double floorStatMs = 0;
    double floorSqlMs = 0;
    for (auto _ : state) {
        // A fresh session is inserted and saved outside the timing, so each round adds to an empty
        // session and the session's own save is not counted.
        state.PauseTiming();
        Session *session = Session::insert(context);
        session->setFilecode(QStringLiteral("ADD"));
        (void)copy->document->save();
        const ObjectId id = session->objectId();
        state.ResumeTiming();

        QElapsedTimer worker;
        worker.start();
        // The worker's share runs as three steps, each feeding the next. planFiles lists the
        // folder, readFiles reads the listed files with the session's settings, and makeRecords
        // writes the records through the store for the session id rather than through the window's
        // context.
        auto plan = RecordingAddition::planFiles({folder});
        auto batch = RecordingAddition::readFiles(
            plan->files, RecordingAddition::settingsFor(*session, 10, true));
        auto made = RecordingAddition::makeRecords(copy->document->store(), id, *plan, *batch);
        workerMs += double(worker.nsecsElapsed()) / 1e6;
        // Each written file must become one recording. Anything else ends the benchmark instead of
        // timing a partial run.
        if (!made || made->recordings.size() != count) {
            skipWithError(state, made ? QStringLiteral("%1 made").arg(made->recordings.size())
                                      : made.errorMessage());
            return;
        }
        // The window's share: merging the worker's save and registering the undo step.
        QElapsedTimer window;
        window.start();
        // Delivers the events queued by the worker's side before the undo step is registered.
        QCoreApplication::sendPostedEvents();
        RecordingAddition::registerUndo(*copy->document, made.value());
        windowMs += double(window.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        // Floors: the same stat calls, and the same rows inserted by sqlite3 alone.
        QElapsedTimer floor;
        floor.start();
        qint64 sum = 0;
        // The first floor makes one QFileInfo per planned file. The size and time are summed and
        // passed to DoNotOptimize so the calls are not dropped.
        for (const QString &path : plan->files) {
            const QFileInfo info(path);
            sum += info.size() + info.lastModified().toSecsSinceEpoch();
        }
        benchmark::DoNotOptimize(sum);
        floorStatMs += double(floor.nsecsElapsed()) / 1e6;
        floor.restart();
        // The second floor inserts the same number of rows in one transaction and rolls it back,
        // so the survey copy keeps its rows for the next round.
        raw.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < count; ++i)
            raw.exec(QStringLiteral("INSERT INTO Recording (filename, length, recordingTime, "
                                    "mySession) VALUES ('F%1.raw', 0.002, 0, -1)")
                         .arg(i));
        raw.exec(QStringLiteral("ROLLBACK"));
        floorSqlMs += double(floor.nsecsElapsed()) / 1e6;
        (void)SessionRemoval::deleteSessions(*copy->document, {id});
        state.ResumeTiming();
    }
    // Each time counter is the mean per iteration, e.g. three rounds of worker time summing to 900
    // ms report a worker_ms of 300.
    const double n = double(state.iterations());
    state.counters["worker_ms"] = workerMs / n;
    state.counters["window_ms"] = windowMs / n;
    state.counters["floor_stat_ms"] = floorStatMs / n;
    state.counters["floor_sql_ms"] = floorSqlMs / n;
    state.counters["files"] = count;
}
BENCHMARK(BM_AddRecordings10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RemoveSessions50x200(benchmark::State &state)
{
    auto copy = openSurveyCopy(state);
    if (!copy)
        return;
    ObjectContext &context = *copy->document->managedObjectContext();
    RawSqlite raw(copy->path);
    double floorMs = 0;
    int batch = 0;
    const int perBatch = isSmallBenchRun() ? 10 : 50;
    for (auto _ : state) {
        state.PauseTiming();
        FetchRequest request(Session::EntityName);
        request.limit = perBatch;
        // Each round moves the offset on by one batch: 0, 50 and 100 on the full size, or 0, 10
        // and 20 on small runs.
        request.offset = batch++ * perBatch;
        auto ids = context.fetchIds(request);
        // A failed fetch and an empty batch end the benchmark alike.
        if (!ids || ids->isEmpty()) {
            skipWithError(state, QStringLiteral("no sessions left"));
            return;
        }
        QStringList keys;
        for (const ObjectId &id : *ids)
            keys << QString::number(id.primaryKey());
        // The primary keys become an SQL list, e.g. keys 3, 7 and 12 give "3,7,12".
        const QString list = keys.join(QLatin1Char(','));
        // Floor: the same rows deleted by sqlite3 alone, rolled back.
        QElapsedTimer floor;
        floor.start();
        // The deletes run children first, because the Species and SessionDetails subqueries need
        // the Recording and Session rows still present. The rollback then leaves every row for the
        // timed removal below.
        raw.exec(QStringLiteral("BEGIN"));
        raw.exec(QStringLiteral("DELETE FROM Species WHERE myRecording IN (SELECT Z_PK FROM "
                                "Recording WHERE mySession IN (%1))").arg(list));
        raw.exec(QStringLiteral("DELETE FROM Recording WHERE mySession IN (%1)").arg(list));
        raw.exec(QStringLiteral("DELETE FROM SessionDetails WHERE Z_PK IN (SELECT myDetails "
                                "FROM Session WHERE Z_PK IN (%1))").arg(list));
        raw.exec(QStringLiteral("DELETE FROM Session WHERE Z_PK IN (%1)").arg(list));
        raw.exec(QStringLiteral("ROLLBACK"));
        floorMs += double(floor.nsecsElapsed()) / 1e6;
        state.ResumeTiming();

        // Only this removal and its save are timed, and a failure ends the benchmark.
        const Status saved = SessionRemoval::deleteSessions(*copy->document, *ids);
        if (!saved) {
            skipWithError(state, saved.errorMessage());
            return;
        }
    }
    // The floor is the mean per iteration, reported beside the timed removal of perBatch sessions.
    state.counters["floor_ms"] = floorMs / double(state.iterations());
    state.counters["sessions"] = perBatch;
}
BENCHMARK(BM_RemoveSessions50x200)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteRecordingsWithFiles2000(benchmark::State &state)
{
    auto copy = openSurveyCopy(state);
    if (!copy)
        return;
    // The desktop trash of a home inside the scratch folder, on the files' file system.
    qputenv("XDG_DATA_HOME", copy->dir.filePath(QStringLiteral("data")).toUtf8());
    // The trash lives under this data folder, so the folder is created before the first trashing.
    QDir().mkpath(copy->dir.filePath(QStringLiteral("data")));
    ObjectContext &context = *copy->document->managedObjectContext();
    const int count = isSmallBenchRun() ? 200 : 2000;
    double files = 0;
    double seconds = 0;
    double floorSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round gets a new folder (del0, del1 and so on), because the previous round's files
        // were trashed and then renamed.
        const QString folder = copy->dir.filePath(QStringLiteral("del%1").arg(round++));
        QStringList names;
        // Every index gives a raw name and a csv name, so names holds 2·count entries, with each
        // raw name at an even index.
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("D%1.raw").arg(i, 5, 10, QLatin1Char('0'))
                  << QStringLiteral("D%1.csv").arg(i, 5, 10, QLatin1Char('0'));
        writeFiles(folder, names, 2000);
        Session *session = Session::insert(context);
        (void)session->setFilelocation(folder);
        QList<Recording *> recordings;
        // Only the raw names become recordings, taken from the even indices.
        for (int i = 0; i < count; ++i) {
            Recording *recording = Recording::insert(context);
            recording->setFilename(names.at(2 * i));
            recording->setMySession(session);
            recordings << recording;
        }
        (void)copy->document->save();
        QList<ObjectId> ids;
        for (Recording *recording : recordings)
            ids << recording->objectId();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        // Timed as one chain: planFiles finds the recordings' files, trashFiles moves them with
        // the desktop trash, and deleteRecords deletes only the records the outcome lists as
        // handled, followed by the save.
        const auto plan = RecordingDeletion::planFiles(recordings);
        const auto outcome = RecordingDeletion::trashFiles(plan, FileTrash());
        RecordingDeletion::deleteRecords(*copy->document, outcome.handled);
        (void)copy->document->save();
        seconds += double(timer.nsecsElapsed()) / 1e9;
        // Counts every written file, csv files included, less those the outcome left in place.
        // With 2,000 recordings and none left behind, that is 4,000 files per round.
        files += double(names.size() - outcome.stayed.size());

        state.PauseTiming();
        // Floor: the same number of files renamed within one folder.
        writeFiles(folder, names, 2000);
        timer.restart();
        // Each file is renamed to its own name plus a tilde, within the same folder.
        for (const QString &name : names)
            QFile::rename(QDir(folder).filePath(name), QDir(folder).filePath(name + QLatin1Char('~')));
        floorSeconds += double(timer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    // Both rates use the same file total over all rounds as numerator, e.g. 8,000 files in 4 s
    // give 2,000 per second.
    state.counters["files_per_s"] = files / seconds;
    state.counters["floor_files_per_s"] = files / floorSeconds;
}
BENCHMARK(BM_DeleteRecordingsWithFiles2000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace tessivar

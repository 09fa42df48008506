// Sessions made and split: one session of 20,000 recordings split into 30 nights with its
// save, and the undo of that split (floor: the recordings' times read through sqlite3
// alone); the virtual split of 1,000 generated 3 s recordings on a pool of workers (floor:
// a plain parallel read of the same files); a folder of 1 MB raw files compressed into a
// zip beside it (floor: `zip -r` on the same folder).
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "operations/SessionCompression.h"
#include "operations/SessionNightSplit.h"
#include "operations/VirtualSplit.h"
#include "sound/CallFinderSettings.h"
#include "sound/EVFindCalls.h"
#include "store/ObjectContext.h"
#include "support/BenchDocument.h"
#include "support/BenchProcess.h"
#include "support/BenchThreads.h"
#include "support/RawSqlite.h"
#include "support/SignalGenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QThread>
#include <QUndoStack>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

void BM_SplitSession20000Into30Nights(benchmark::State &state)
{
    ensureCoreApplication();
    const QString root = QStringLiteral("/tmp/tessivar-bench-nightsplit");
    // Removed first, so each run starts with an empty folder and a new document.
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/S1"));
    const std::unique_ptr<EVDocument> created =
        createBenchDocument(state, root + QStringLiteral("/Split.tvr3sql"), benchSettings(root));
    if (!created)
        return;
    EVDocument &document = *created;
    ObjectContext &context = *document.managedObjectContext();
    Session *session = Session::insert(context);
    session->setFilecode(QStringLiteral("S1"));
    (void)session->setFilelocation(root + QStringLiteral("/S1"));
    // Every time below uses the session's own time zone, so the nights are counted in that zone.
    const QTimeZone zone = session->environment().timeZone;
    const QDateTime first(QDate(2026, 6, 1), QTime(12, 0), zone);
    QList<Recording *> recordings;
    constexpr int Count = 20000;
    for (int i = 0; i < Count; ++i) {
        Recording *recording = Recording::insert(context);
        recording->setFilename(QStringLiteral("R%1.raw").arg(i, 5, 10, QLatin1Char('0')));
        // 30 nights of 667 recordings from 21:00 to 05:00.
        const int night = i % 30;
        // i cycles through the 30 nights, and each pass of 30 moves the time on by 43 s. The last
        // index, 19,999, lands on night 19 at 21:00 plus 666·43 = 28,638 s, about 04:57.
        const int second = (i / 30) * 43;
        recording->setRecordingTime(
            QDateTime(first.date().addDays(night), QTime(21, 0), zone).addSecs(second));
        recording->setMySession(session);
        recordings << recording;
    }
    if (const Status saved = document.save(); !saved) {
        skipWithError(state, saved.errorMessage());
        return;
    }
    document.selection()->setSelectedSessions({session->objectId()});
    RawSqlite raw(document.filePath());
    QUndoStack *undo = document.undoManager();
    double undoMs = 0;
    double floorMs = 0;
    for (auto _ : state) {
        // Only the split is timed. The checks, the undo and the floor run paused.
        const auto nights = SessionNightSplit::split(document, *session, recordings,
                                                     {first, first.addDays(29), 20, 6});
        benchmark::DoNotOptimize(nights.size());
        state.PauseTiming();
        // The split must give 30 sessions and leave the original session empty. Otherwise the loop
        // stops with an error.
        if (nights.size() != 30 || !session->myRecordings().isEmpty()) {
            state.SkipWithError("the split did not take every recording");
            break;
        }
        QElapsedTimer timer;
        timer.start();
        // The undo and its save put the recordings back in the one session, so each round splits
        // the same 20,000 again.
        undo->undo();
        (void)document.save();
        undoMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        benchmark::DoNotOptimize(raw.readAll(QStringLiteral(
            "SELECT \"recordingTime\", \"mySession\" FROM \"Recording\" ORDER BY 1")));
        floorMs = timer.nsecsElapsed() / 1e6;
        state.ResumeTiming();
    }
    // These counters hold the last round's times.
    state.counters["undo_save_ms"] = undoMs;
    state.counters["floor_ms"] = floorMs;
}
BENCHMARK(BM_SplitSession20000Into30Nights)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two call sequences 1 s apart in 3 s: one further trigger event at 400 ms post-trigger.
test::SignalPlan twoTriggerEvents(std::uint32_t seed)
{
    test::SignalPlan plan;
    plan.durationMs = 3000.0;
    plan.noiseLevel = 0.001;
    // The seed makes each generated file differ.
    plan.seed = seed;
    const test::GeneratedCall shape{0, 4.0, 80.0, 35.0, 0.3};
    plan.calls = test::callTrain(8, 40.0, 100.0, shape);
    // The second train is appended to the first in one plan.
    for (const test::GeneratedCall &call : test::callTrain(8, 1800.0, 100.0, shape))
        plan.calls.push_back(call);
    return plan;
}

void BM_VirtualSplit1000Recordings(benchmark::State &state)
{
    ensureCoreApplication();
    const QString root = QStringLiteral("/tmp/tessivar-bench-vsplit");
    const QString folder = root + QStringLiteral("/S1");
    constexpr int Distinct = 20;
    constexpr int Count = 1000;
    // Twenty distinct files (60 MB), the others links to them, to keep the disk free.
    if (!QFileInfo::exists(folder + QStringLiteral("/R0999.raw"))) {
        QDir(root).removeRecursively();
        QDir().mkpath(folder);
        for (int i = 0; i < Count; ++i) {
            const QString path = folder + QStringLiteral("/R%1.raw").arg(i, 4, 10, QLatin1Char('0'));
            // Files 0 to 19 each get a signal from their own seed, i + 1.
            if (i < Distinct)
                (void)test::writeRaw(path, test::toRawSamples(test::generateSignal(
                                               twoTriggerEvents(std::uint32_t(i + 1)))));
            else
                QFile::link(folder + QStringLiteral("/R%1.raw").arg(i % Distinct, 4, 10,
                                                                    QLatin1Char('0')),
                            path);
        }
    }
    // The document is created anew on each run, while the raw files are kept.
    QDir(root).remove(QStringLiteral("VSplit.tvr3sql"));
    const std::unique_ptr<EVDocument> created =
        createBenchDocument(state, root + QStringLiteral("/VSplit.tvr3sql"), benchSettings(root));
    if (!created)
        return;
    EVDocument &document = *created;
    ObjectContext &context = *document.managedObjectContext();
    Session *session = Session::insert(context);
    (void)session->setFilelocation(folder);
    QList<Recording *> recordings;
    for (int i = 0; i < Count; ++i) {
        Recording *recording = Recording::insert(context);
        recording->setFilename(QStringLiteral("R%1.raw").arg(i, 4, 10, QLatin1Char('0')));
        recording->setMySession(session);
        recordings << recording;
    }
    (void)document.save();
    const QStringList paths = VirtualSplit::recordingPaths(recordings);
    EVFindCalls finder(CallFinderSettings::startupDefaults());
    // The paths, finder, threshold and gap limit are fixed once, outside the loop. Each round then
    // repeats only the block search and the apply.
    finder.setZfthreshold(*VirtualSplit::levelForItem(0));
    const auto find = VirtualSplit::callFinder(finder);
    const qint64 limit = VirtualSplit::gapLimit(400, false);
    // At least one thread is used, whatever idealThreadCount reports.
    const int threads = std::max(1, QThread::idealThreadCount());
    double guiMs = 0;
    int parts = 0;
    for (auto _ : state) {
        document.selection()->setSelectedSessions({session->objectId()});
        // The parallel search over all files is part of the timed round but not of gui_ms.
        const auto blocks = VirtualSplit::findBlocks(paths, find, threads);
        QElapsedTimer timer;
        timer.start();
        parts = VirtualSplit::apply(document, recordings, blocks, limit, false).parts;
        // gui_ms times apply alone and keeps the last round's value.
        guiMs = timer.nsecsElapsed() / 1e6;
    }
    // Floor: every file read whole by as many threads.
    QElapsedTimer timer;
    timer.start();
    // The floor runs once, after the loop. Each of the 1,000 files is read whole, spread over the
    // same number of threads.
    bench::sumOverThreads(threads, Count, [&](int i) {
        QFile file(paths[i]);
        return file.open(QIODevice::ReadOnly) ? file.readAll().size() : 0;
    });
    state.counters["floor_ms"] = timer.nsecsElapsed() / 1e6;
    state.counters["gui_ms"] = guiMs;
    state.counters["parts_per_run"] = parts;
    // kIsRate divides the recordings of all iterations by the elapsed time, e.g. 2,000 recordings
    // in 4 s give 500 per second.
    state.counters["recordings_per_s"] =
        benchmark::Counter(double(Count) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_VirtualSplit1000Recordings)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// Compressing 1 GB (200 MB when the disk has less than 10 GB free) of 1 MB raw files,
// against `zip -r` on the same folder. The folder is generated once, zipped by the tool,
// then by us (which removes it); everything is deleted at the end.
void BM_CompressSessionFolder(benchmark::State &state)
{
    ensureCoreApplication();
    const QString root = QStringLiteral("/tmp/tessivar-bench-compress");
    QDir(root).removeRecursively();
    // 10LL << 30 is 10 GiB. With less space free, 200 files are written instead of 1,000.
    const bool roomy = QStorageInfo(QStringLiteral("/tmp")).bytesAvailable() > 10LL << 30;
    const int files = roomy ? 1000 : 200;
    const QString folder = root + QStringLiteral("/Night");
    QDir().mkpath(folder);
    std::vector<QByteArray> bases;
    // Ten signal buffers with seeds 1 to 10. File i takes buffer i mod 10, so files differ without
    // generating each one.
    for (std::uint32_t i = 0; i < 10; ++i) {
        test::SignalPlan plan = twoTriggerEvents(i + 1);
        plan.durationMs = 1048.576; // 1 MB of 16-bit samples at 500 kHz
        plan.noiseLevel = 0.003;
        const auto samples = test::toRawSamples(test::generateSignal(plan));
        // The 16-bit samples are copied as raw bytes, so 524,288 samples give 1,048,576 bytes per
        // buffer.
        bases.emplace_back(reinterpret_cast<const char *>(samples.data()),
                           qsizetype(samples.size() * sizeof(qint16)));
    }
    for (int i = 0; i < files; ++i) {
        QFile out(folder + QStringLiteral("/R%1.raw").arg(i, 4, 10, QLatin1Char('0')));
        // A failed open or write ends the benchmark and removes the partial folder.
        if (!out.open(QIODevice::WriteOnly) || out.write(bases[i % bases.size()]) < 0) {
            skipWithError(state, root + QStringLiteral(": cannot write"));
            QDir(root).removeRecursively();
            return;
        }
    }
    // The folder's measured size is the base of both ratios.
    const quint64 bytes = SessionCompression::checkFolderSize(folder);

    QElapsedTimer timer;
    timer.start();
    QProcess zip;
    // The tool runs from root with the relative name Night, so it archives the folder under that
    // name and writes tool.zip outside the folder being zipped.
    zip.setWorkingDirectory(root);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"),
                                      QStringLiteral("tool.zip"), QStringLiteral("Night")});
    // -1 waits with no timeout, so the tool's time covers the whole archive.
    zip.waitForFinished(-1);
    const double toolS = timer.nsecsElapsed() / 1e9;
    const qint64 toolBytes = QFileInfo(root + QStringLiteral("/tool.zip")).size();
    // The tool's archive is removed once its size is read, freeing that space before ours is
    // written.
    QFile::remove(root + QStringLiteral("/tool.zip"));

    quint64 zipBytes = 0;
    for (auto _ : state) {
        // Registered with a single iteration, so the folder is compressed once.
        const auto archive = SessionCompression::compressFolder(folder);
        if (!archive) {
            state.SkipWithError(qPrintable(archive.errorMessage()));
            break;
        }
        zipBytes = archive->zipBytes;
    }
    QDir(root).removeRecursively();
    state.counters["MB"] = bytes / 1e6;
    state.counters["zip_r_s"] = toolS;
    // Both ratios are percentages of the folder size, e.g. 1,000,000,000 bytes zipped to
    // 950,000,000 give 95. An empty folder reports 0 instead of dividing by zero.
    state.counters["ratio_pct"] = bytes ? 100.0 * zipBytes / bytes : 0;
    state.counters["zip_r_ratio_pct"] = bytes ? 100.0 * toolBytes / bytes : 0;
}
BENCHMARK(BM_CompressSessionFolder)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace tessivar

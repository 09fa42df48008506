// Importing identification result files: 10,000 ".res" files of three species each into a
// copy of the large survey, in the import queue's batches of 50 on one worker thread, and
// beside it the floor: the same files only read and split.
#include "support/BenchProcess.h"
#include "support/BenchStore.h"

#include "base/WorkQueue.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "sound/ResultFile.h"
#include "sound/ResultImport.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <QCoreApplication>


using namespace tessivar;

namespace {

constexpr int ResultCount = 10000;

QString resultsFolder()
{
    return QStringLiteral("/tmp/tessivar-bench-results");
}

QString recordingsFolder()
{
    return resultsFolder() + QStringLiteral("/recordings");
}

// The large survey copied once per process, its first ResultCount recordings moved into
// the folder of the result files; their identifiers.
QList<ObjectId> prepareStore(benchmark::State &state, std::shared_ptr<Store> *storeOut)
{
    static QList<ObjectId> ids;
    static QString prepared;
    if (!prepared.isEmpty()) {
        *storeOut = openExistingBenchStore(state, prepared);
        return *storeOut ? ids : QList<ObjectId>();
    }
    const QString survey = surveyStorePath(largeSurveySize);
    if (!isCompleteBenchStore(survey)) {
        skipWithError(state, QStringLiteral("the large survey is missing: run bench_model first"));
        return {};
    }
    QDir().mkpath(recordingsFolder());
    const QString copy = resultsFolder() + QStringLiteral("/results-survey.tvr3sql");
    QFile::remove(copy);
    if (!QFile::copy(survey, copy)) {
        skipWithError(state, QStringLiteral("could not copy %1").arg(survey));
        return {};
    }
    std::shared_ptr<Store> store = openExistingBenchStore(state, copy);
    if (!store)
        return {};
    ObjectContext context(store);
    FetchRequest request(Recording::EntityName);
    request.limit = ResultCount;
    auto recordings = context.fetch(request);
    if (!recordings) {
        skipWithError(state, recordings.errorMessage());
        return {};
    }
    QSet<Session *> sessions;
    for (ManagedObject *o : *recordings) {
        auto *r = static_cast<Recording *>(o);
        ids.append(r->objectId());
        sessions.insert(r->mySession());
        const QString res = ResultFile::pathForSoundFile(
            QDir(recordingsFolder()).filePath(r->filename()));
        if (QFileInfo::exists(res))
            continue;
        const int a = int(ids.size() % 30);
        QFile file(res);
        if (!file.open(QIODevice::WriteOnly))
            continue;
        file.write(QStringLiteral("%1\tTx%2\t0.8\tTx%2\t0.9\tTx%3\t0.5\tTx%3\t0.4\tTx%4\t0.2\t"
                                  "Tx%4\t0.1\n")
                       .arg(r->filename()).arg(a).arg((a + 7) % 30).arg((a + 13) % 30)
                       .toLatin1());
    }
    for (Session *s : sessions)
        (void)s->setFilelocation(recordingsFolder());
    if (Status saved = context.save(); !saved) {
        skipWithError(state, saved.errorMessage());
        return {};
    }
    prepared = copy;
    *storeOut = store;
    return ids;
}

// Through the document's import queue with the batch size of the preferences: argument 0
// the defaults ("ImportConcurrently" YES, "ConcurrencySettingResults" 0: 5 recordings),
// 1 the largest batches (NO and 0: 50).
void BM_ImportResults10000(benchmark::State &state)
{
    ensureCoreApplication();
    std::shared_ptr<Store> store;
    const QList<ObjectId> ids = prepareStore(state, &store);
    if (!store)
        return;
    const int batchSize = ResultFile::batchSize(state.range(0) == 0, 0);
    ResultImportReport total;
    double cpuSeconds = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        DocumentWorkQueues queues(nullptr);
        ResultImportQueue imports(store, &queues);
        QObject::connect(&imports, &ResultImportQueue::importFinished,
                         [&total](const ResultImportReport &report) { total = report; });
        imports.importResultsWorker(ids, batchSize);
        queues.importQueue()->waitForDone();
        cpuSeconds += processCpuSeconds() - cpuBefore;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (total.imported != ResultCount || total.hasRemarks())
        skipWithError(state, total.text());
    state.counters["files"] = double(total.imported);
    state.counters["batch"] = batchSize;
    // The worker's CPU time (the main thread only waits): steadier than the wall time on a
    // shared machine, which also holds the waits for the disk.
    state.counters["cpu_ms"] = cpuSeconds * 1000.0 / double(state.iterations());
}
BENCHMARK(BM_ImportResults10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(3);

// Floor: the same files read whole and split, no store.
void BM_FloorReadAndSplitResults10000(benchmark::State &state)
{
    ensureCoreApplication();
    std::shared_ptr<Store> store;
    if (prepareStore(state, &store).isEmpty())
        return;
    const QStringList files = QDir(recordingsFolder()).entryList({QStringLiteral("*.res")});
    for (auto _ : state) {
        qsizetype groups = 0;
        for (const QString &name : files) {
            auto contents = ResultFile::read(QDir(recordingsFolder()).filePath(name));
            groups += contents ? contents->groups.size() : 0;
        }
        benchmark::DoNotOptimize(groups);
    }
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_FloorReadAndSplitResults10000)->Unit(benchmark::kMillisecond);

} // namespace

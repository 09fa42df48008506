#pragma once

#include "base/Result.h"
#include "store/ObjectId.h"

#include <QString>
#include <QVariantList>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace tessivar {

class Recording;
class Session;
class Store;
class Taxon;

// Benchmark documents: built once into /tmp, marked complete in their metadata and reused by
// later runs, so that a quick run does not pay minutes of building. TESSIVAR_BENCH_SIZE=small
// picks the quick sizes; TESSIVAR_BENCH_REBUILD=1 builds each document again, once per
// process: a benchmark function is called several times, and a rebuild at every call would
// multiply the minutes a full-size build takes. Two ways of filling one: record objects saved by a
// background context (the import path), or bare rows written straight into the tables.
// Called from the benchmark's main thread.

struct BenchSize {
    int sessions = 0;
    int recordingsPerSession = 0;
};

// True when TESSIVAR_BENCH_SIZE=small asks for a quick run.
bool isSmallBenchRun();
// `small` for a quick run, `full` otherwise.
BenchSize benchSize(BenchSize full, BenchSize small);
// True when TESSIVAR_BENCH_REBUILD asks for the cached documents to be built again.
bool isBenchRebuildRequested();

// "/tmp/tessivar-<name>-<sessions>x<recordingsPerSession>.tvr3sql"
QString benchStorePath(const QString &name, BenchSize size);
// The survey document of the store benchmarks (bench_model); at full size, 1,000,000
// recordings, which the main window benchmarks use too when it has been built.
inline constexpr BenchSize largeSurveySize{5000, 200};
QString surveyStorePath(BenchSize size);

// Whether the document at `path` was built to the end. A build that was interrupted leaves
// a file without the mark, which must not be measured as if it were whole.
bool isCompleteBenchStore(const QString &path);

// Fills a freshly created document store.
using BenchStoreFiller = std::function<Status(const std::shared_ptr<Store> &store)>;

// Replaces the file at `path` with a new document filled by `fill` and marks it complete.
Status buildBenchStore(const QString &path, const BenchStoreFiller &fill);
// Builds the document unless it is complete and not due for a rebuild in this process.
Status ensureBenchStore(const QString &path, const BenchStoreFiller &fill);
// Opens the document as it is; on failure skips the benchmark with the error and returns
// null.
std::shared_ptr<Store> openExistingBenchStore(benchmark::State &state, const QString &path);
// The large survey of the store benchmarks when bench_model has built it (never built
// here, as that takes minutes): its store and path, labelled on `state`; a null store
// (and the benchmark skipped) when it is missing.
struct BenchSurvey {
    std::shared_ptr<Store> store;
    QString path;
};
BenchSurvey openLargeSurvey(benchmark::State &state);
// Every recording of a survey, as the listed recordings of all its sessions hand them over.
QList<ObjectId> everyRecording(const std::shared_ptr<Store> &store);

// ensureBenchStore(), then openExistingBenchStore().
std::shared_ptr<Store> openBenchStore(benchmark::State &state, const QString &path,
                                      const BenchStoreFiller &fill);

// A survey made of record objects: 30 taxa, then sessions of recordings with
// surveySpeciesCount() species each, saved every 25 sessions from a fresh context on a
// worker thread, as an import does. The callbacks set what the records hold; the builder
// links them and sets each species' order.
struct SurveyRecipe {
    BenchSize size;
    std::function<void(Taxon &taxon, int t)> fillTaxon;
    std::function<void(Session &session, int s)> fillSession;
    std::function<void(Recording &recording, int s, int r)> fillRecording;
    // Species k (of `count`) of recording r in session s.
    std::function<float(int s, int r, int k, int count)> probability;
    std::function<int(int s, int r, int k)> taxonIndex;  // taken modulo the taxa count
};
// 1-3 species per recording.
int surveySpeciesCount(int s, int r);
Status fillSurvey(const std::shared_ptr<Store> &store, const SurveyRecipe &recipe);
// The plain survey of the cache and quick-key benchmarks: sessions "C0000", "C0001", ...
// one night apart from 1 May 2019, recordings named "C<s>_<r>.raw" and nothing else, and
// species taxa spread by (s + 3r + k). The caller sets the taxa and the probabilities.
SurveyRecipe plainSurvey(BenchSize size);

// Sessions (primary keys 1..sessions) and their recordings inserted as bare rows in one
// transaction: no species, no derived values. Much quicker than record objects, for
// benchmarks that only list rows.
struct BareRowsRecipe {
    BenchSize size;
    QString sessionInsert;    // INSERT INTO "Session" ... with one '?' per value
    QString recordingInsert;  // INSERT INTO "Recording" ...
    std::function<QVariantList(int s)> sessionValues;           // s from 1
    std::function<QVariantList(int s, int r)> recordingValues;  // r from 0
};
Status fillBareRows(const std::shared_ptr<Store> &store, const BareRowsRecipe &recipe);

} // namespace tessivar

/*
 * Builds benchmark survey documents once, marks them complete in their metadata and reuses them on
 * later runs. ensureBenchStore decides whether a build is needed from the completion mark and from
 * a per-process set of paths already rebuilt. buildBenchStore replaces the file, runs a filler and
 * writes the mark only as its last step. Two fillers are offered: fillSurvey saves record objects
 * in batches on a worker thread, and fillBareRows runs prepared inserts in one transaction. The
 * open helpers turn each failure into a skipped benchmark and a null store.
 */
#include "support/BenchStore.h"

#include "model/ModelSchema.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <QFileInfo>
#include "support/BenchProcess.h"

#include <QFile>
#include <QSet>
#include <QTimeZone>

#include <thread>

namespace tessivar {
namespace {

// Metadata key that is set to true only after a filler has succeeded; isCompleteBenchStore reads
// it back.
const QString completeKey = QStringLiteral("benchComplete");

// Documents built by this process; a rebuild request is met by building each once.
QSet<QString> &builtPaths()
{
    // Lives for the whole process, so a path rebuilt once is not rebuilt again by later calls of
    // the same benchmark, even with TESSIVAR_BENCH_REBUILD set.
    static QSet<QString> paths;
    return paths;
}

} // namespace

bool isSmallBenchRun()
{
    // An exact, case-sensitive match; any other value, or none, gives the full sizes.
    return qgetenv("TESSIVAR_BENCH_SIZE") == "small";
}

BenchSize benchSize(BenchSize full, BenchSize small)
{
    return isSmallBenchRun() ? small : full;
}

bool isBenchRebuildRequested()
{
    // Only whether the variable is set is checked, not its value, so TESSIVAR_BENCH_REBUILD=0 also
    // asks for a rebuild.
    return qEnvironmentVariableIsSet("TESSIVAR_BENCH_REBUILD");
}

QString benchStorePath(const QString &name, BenchSize size)
{
    // For example, name "bench" with {5000, 200} gives tessivar-bench-5000x200.tvr3sql, so small
    // and full sizes never share a file.
    return QStringLiteral("/tmp/tessivar-%1-%2x%3.tvr3sql")
        .arg(name)
        .arg(size.sessions)
        .arg(size.recordingsPerSession);
}

QString surveyStorePath(BenchSize size)
{
    return benchStorePath(QStringLiteral("bench"), size);
}

bool isCompleteBenchStore(const QString &path)
{
    // A missing file counts as incomplete without any attempt to open it.
    if (!QFile::exists(path))
        return false;
    auto store = ModelSchema::openStore(path, Store::OpenMode::OpenExisting);
    // A failed open (locked, damaged or not a document) also counts as incomplete, and metadata
    // without the key gives an invalid QVariant whose toBool() is false.
    return store.ok() && store.value()->metadata().value(completeKey).toBool();
}

Status buildBenchStore(const QString &path, const BenchStoreFiller &fill)
{
    // A file that cannot be opened is never deleted: another benchmark process may hold it
    // (its lock refuses us), and a damaged one is named for removing by hand.
    if (QFile::exists(path)) {
        auto existing = ModelSchema::openStore(path, Store::OpenMode::OpenExisting);
        // The open error becomes the build's status, which openBenchStore turns into a skipped
        // benchmark.
        if (!existing)
            return existing.error();
    }
    // A journal left by an interrupted build would be rolled back into the new file.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    // Opened without OpenExisting, unlike the other calls, because the file was just removed.
    auto opened = ModelSchema::openStore(path);
    if (!opened)
        return opened.error();
    const std::shared_ptr<Store> store = opened.value();
    // A failing fill returns before the mark is written, so the partial file is rejected by
    // isCompleteBenchStore and built again by the next ensureBenchStore.
    if (Status s = fill(store); !s)
        return s;
    // Starts from the existing metadata and adds the key, so values already stored there are kept
    // rather than replaced.
    QVariantMap metadata = store->metadata();
    metadata.insert(completeKey, true);
    if (Status s = store->setMetadata(metadata); !s)
        return s;
    // Recorded only on success, so a failed build is tried again on the next call even during a
    // rebuild run.
    builtPaths().insert(path);
    return {};
}

Status ensureBenchStore(const QString &path, const BenchStoreFiller &fill)
{
    // With TESSIVAR_BENCH_REBUILD set, the first call for a path is due and builds; a second call
    // finds the path in builtPaths and reuses the file if it is complete. Without the variable,
    // due is always false.
    const bool due = isBenchRebuildRequested() && !builtPaths().contains(path);
    if (!due && isCompleteBenchStore(path))
        return {};
    return buildBenchStore(path, fill);
}

std::shared_ptr<Store> openExistingBenchStore(benchmark::State &state, const QString &path)
{
    auto store = ModelSchema::openStore(path, Store::OpenMode::OpenExisting);
    if (!store) {
        skipWithError(state, store.errorMessage());
        return nullptr;
    }
    return store.value();
}

std::shared_ptr<Store> openBenchStore(benchmark::State &state, const QString &path,
                                      const BenchStoreFiller &fill)
{
    if (Status s = ensureBenchStore(path, fill); !s) {
        skipWithError(state, s.errorMessage());
        return nullptr;
    }
    return openExistingBenchStore(state, path);
}

int surveySpeciesCount(int s, int r)
{
    // The count cycles 1, 2, 3 along s + r: (0,0) gives 1, (0,1) gives 2, (1,1) gives 3 and (2,1)
    // gives 1 again.
    return 1 + (s + r) % 3;
}

Status fillSurvey(const std::shared_ptr<Store> &store, const SurveyRecipe &recipe)
{
    const BenchSize size = recipe.size;
    // Success by default; it is written only by the worker and read after join(), which orders the
    // two. With zero sessions it keeps the taxa save's status.
    Status result;
    // The import path of the application: a worker thread with its own context, saving
    // in batches and starting a fresh context so memory stays bounded.
    std::thread worker([&] {
        QList<ObjectId> taxa;
        {
            ObjectContext context(store);
            QList<Taxon *> made;
            // Always 30 taxa, with fillTaxon called for t = 0..29; plainSurvey leaves fillTaxon
            // for the caller to set.
            for (int t = 0; t < 30; ++t) {
                Taxon *taxon = Taxon::insert(context);
                recipe.fillTaxon(*taxon, t);
                made.append(taxon);
            }
            // The ids are collected only after this save, so each batch's own context can look the
            // taxa up in the store.
            if (result = context.save(); !result)
                return;
            for (Taxon *taxon : made)
                taxa.append(taxon->objectId());
        }
        constexpr int sessionsPerBatch = 25;
        for (int first = 0; first < size.sessions; first += sessionsPerBatch) {
            // A new context for each batch, destroyed at the end of the loop body, so the objects
            // of earlier batches are dropped.
            ObjectContext context(store);
            QList<Taxon *> batchTaxa;
            for (const ObjectId &id : taxa)
                batchTaxa.append(static_cast<Taxon *>(context.objectWithId(id)));
            // With 5,000 sessions the batches start at 0, 25, …, 4975 (200 saves); with 60 the
            // last batch covers sessions 50..59.
            const int last = qMin(first + sessionsPerBatch, size.sessions);
            for (int s = first; s < last; ++s) {
                Session *session = Session::insert(context);
                recipe.fillSession(*session, s);
                for (int r = 0; r < size.recordingsPerSession; ++r) {
                    Recording *rec = Recording::insert(context);
                    recipe.fillRecording(*rec, s, r);
                    rec->setMySession(session);
                    const int count = surveySpeciesCount(s, r);
                    for (int k = 0; k < count; ++k) {
                        Species *sp = Species::insert(context);
                        sp->setProb(recipe.probability(s, r, k, count));
                        sp->setOrderBy(k);
                        sp->setMyTaxon(
                            batchTaxa.at(recipe.taxonIndex(s, r, k) % batchTaxa.size()));
                        sp->setMyRecording(rec);
                    }
                }
            }
            // A failing save ends the fill, leaving earlier batches in the file without the
            // completion mark.
            if (result = context.save(); !result)
                return;
        }
    });
    // Blocks until the worker ends, so fillSurvey is synchronous for its caller.
    worker.join();
    return result;
}

SurveyRecipe plainSurvey(BenchSize size)
{
    SurveyRecipe recipe;
    recipe.size = size;
    recipe.fillSession = [](Session &session, int s) {
        // Built once; session s starts s days after it.
        static const QDateTime base(QDate(2019, 5, 1), QTime(20, 0), QTimeZone::utc());
        // Four digits with leading zeros: s = 7 gives "C0007".
        session.setFilecode(QStringLiteral("C%1").arg(s, 4, 10, QLatin1Char('0')));
        session.setStarttime(base.addDays(s));
    };
    recipe.fillRecording = [](Recording &recording, int s, int r) {
        // No padding here: s = 3 and r = 12 give "C3_12.raw".
        recording.setFilename(QStringLiteral("C%1_%2.raw").arg(s).arg(r));
    };
    // s = 2, r = 1, k = 0 gives 5; fillSurvey reduces the result modulo the number of taxa.
    recipe.taxonIndex = [](int s, int r, int k) { return s + r * 3 + k; };
    return recipe;
}

Status fillBareRows(const std::shared_ptr<Store> &store, const BareRowsRecipe &recipe)
{
    // Writes through a raw connection, with no object context and no record objects.
    auto db = store->openConnection();
    if (!db)
        return db.error();
    // All inserts share this one transaction, and the rows are kept only by the commit at the end.
    SqlTransaction transaction(*db.value());
    if (Status s = transaction.begin(); !s)
        return s;
    auto session = db.value()->prepare(recipe.sessionInsert);
    if (!session)
        return session.error();
    auto recording = db.value()->prepare(recipe.recordingInsert);
    if (!recording)
        return recording.error();
    // Keys run from 1, as BareRowsRecipe::sessionValues expects.
    for (int s = 1; s <= recipe.size.sessions; ++s) {
        session->bindAll(recipe.sessionValues(s));
        if (Status st = session->run(); !st)
            return st;
        // Each prepared statement is reset after every run so it can be bound and run again with
        // the next row's values.
        session->reset();
        for (int r = 0; r < recipe.size.recordingsPerSession; ++r) {
            recording->bindAll(recipe.recordingValues(s, r));
            if (Status st = recording->run(); !st)
                return st;
            recording->reset();
        }
    }
    return transaction.commit();
}

BenchSurvey openLargeSurvey(benchmark::State &state)
{
    const QString path = surveyStorePath(largeSurveySize);
    // This function never builds the survey; a missing or unmarked file skips the benchmark with a
    // message that names the path.
    if (!isCompleteBenchStore(path)) {
        const std::string message =
            QStringLiteral("%1 is missing: run bench_model first").arg(path).toStdString();
        // The std::string outlives this call, so the C string it hands over stays valid.
        state.SkipWithError(message.c_str());
        return {};
    }
    BenchSurvey survey{openExistingBenchStore(state, path), path};
    if (survey.store)
        state.SetLabel(QFileInfo(path).fileName().toStdString());
    return survey;
}

QList<ObjectId> everyRecording(const std::shared_ptr<Store> &store)
{
    ObjectContext context(store);
    auto ids = context.fetchIds(FetchRequest(Recording::EntityName));
    // A failed fetch also gives an empty list, the same as a survey with no recordings.
    return ids ? ids.value() : QList<ObjectId>();
}

} // namespace tessivar

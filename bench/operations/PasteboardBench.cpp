// Copy and paste of 100 sessions of the large survey (about 20,000 recordings with their
// species): the archive made when a reader asks for it, the paste into another (empty)
// database with its save, and the paste inside the survey itself. Each beside its floor:
// the same rows read through sqlite3 alone, or as many rows inserted by sqlite3 alone.
#include "model/ModelSchema.h"
#include "model/Session.h"
#include "model/Taxon.h"
#include "operations/PasteRecords.h"
#include "operations/PasteboardEntries.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

constexpr int copiedSessions = 100;

std::shared_ptr<Store> openSurveyStore(benchmark::State &state)
{
    ensureCoreApplication();
    const QString path = surveyStorePath(benchSize(largeSurveySize, {100, 20}));
    if (!isCompleteBenchStore(path)) {
        state.SkipWithError("no survey store: run bench_model --benchmark_filter=Open first");
        return nullptr;
    }
    return openExistingBenchStore(state, path);
}

QList<ObjectId> firstSessions(ObjectContext &context)
{
    auto ids = context.fetchIds(FetchRequest(Session::EntityName));
    return ids ? ids->mid(0, copiedSessions) : QList<ObjectId>();
}

// The rows a copy reads, through sqlite3 alone; answers the number of rows.
qint64 readFloor(RawSqlite &raw, const QList<ObjectId> &sessions)
{
    QStringList keys;
    for (const ObjectId &id : sessions)
        keys << QString::number(id.primaryKey());
    const QString in = keys.join(QLatin1Char(','));
    qint64 rows = raw.readAll(QStringLiteral("SELECT * FROM \"Session\" WHERE Z_PK IN (%1)").arg(in));
    rows += raw.readAll(
        QStringLiteral("SELECT * FROM \"Recording\" WHERE \"mySession\" IN (%1)").arg(in));
    rows += raw.readAll(QStringLiteral("SELECT sp.* FROM \"Species\" sp JOIN \"Recording\" r "
                                       "ON sp.\"myRecording\" = r.Z_PK WHERE r.\"mySession\" "
                                       "IN (%1)")
                            .arg(in));
    return rows;
}

QVariantList sessionEntries(ObjectContext &context, const QList<ObjectId> &ids)
{
    QList<Session *> sessions;
    for (const ObjectId &id : ids)
        if (auto *session = dynamic_cast<Session *>(context.objectWithId(id)))
            sessions.append(session);
    return PasteboardEntries::sessionEntries(sessions);
}

qint64 countRecordings(const QVariantList &entries)
{
    qint64 n = 0;
    for (const QVariant &e : entries)
        n += e.toMap().value(QStringLiteral("recordings")).toList().size();
    return n;
}

void BM_CopiedSessionsArchive(benchmark::State &state)
{
    auto store = openSurveyStore(state);
    if (!store)
        return;
    ObjectContext probe(store);
    const QList<ObjectId> ids = firstSessions(probe);
    RawSqlite raw(store->path());
    FloorClock clock;
    qint64 bytes = 0;
    qint64 recordings = 0;
    for (auto _ : state) {
        // A reader asks long after the copy: the records are not loaded.
        ObjectContext context(store);
        clock.startOurs();
        const QVariantList entries = sessionEntries(context, ids);
        auto archived = PasteboardEntries::archiveEntries(entries);
        clock.stopOurs();
        if (!archived) {
            skipWithError(state, archived.errorMessage());
            return;
        }
        bytes = archived->size();
        recordings = countRecordings(entries);
        clock.startFloor();
        benchmark::DoNotOptimize(readFloor(raw, ids));
        clock.stopFloor();
    }
    state.counters["recordings"] = double(recordings);
    state.counters["archive_MB"] = double(bytes) / 1e6;
    clock.report(state);
}
BENCHMARK(BM_CopiedSessionsArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PasteIntoOtherDocumentAndSave(benchmark::State &state)
{
    auto survey = openSurveyStore(state);
    if (!survey)
        return;
    QByteArray archive;
    qint64 recordings = 0;
    {
        ObjectContext context(survey);
        const QVariantList entries = sessionEntries(context, firstSessions(context));
        recordings = countRecordings(entries);
        auto archived = PasteboardEntries::archiveEntries(entries);
        if (!archived) {
            skipWithError(state, archived.errorMessage());
            return;
        }
        archive = archived.value();
    }
    FloorClock clock;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        auto target = ModelSchema::openStore(folder.filePath(QStringLiteral("T.tvr3sql")));
        if (!target) {
            skipWithError(state, target.errorMessage());
            return;
        }
        ObjectContext context(target.value());
        for (int t = 0; t < 30; ++t)
            Taxon::insert(context)->setAbbrev(QStringLiteral("T%1").arg(t));
        (void)context.save();
        state.ResumeTiming();

        clock.startOurs();
        auto entries = PasteboardEntries::unarchiveEntries(archive, QStringLiteral("bench"));
        PasteRecords::Links links(context);
        (void)links.load();
        for (const QVariant &entry : entries->toList())
            PasteRecords::sessionFromEntry(context, links, entry.toMap(), {});
        Status saved = context.save();
        clock.stopOurs();
        if (!saved) {
            skipWithError(state, saved.errorMessage());
            return;
        }
        // Floor: sqlite3 alone inserts as many recording rows and twice as many species
        // rows in one transaction (and takes them back).
        RawSqlite raw(target.value()->path());
        clock.startFloor();
        raw.exec(QStringLiteral(
                     "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < %1) INSERT INTO \"Recording\"(\"filename\", \"callCount\") "
                     "SELECT 'r' || i, i FROM n; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                     "SELECT i + 1 FROM n WHERE i < %2) INSERT INTO \"Species\"(\"prob\") "
                     "SELECT i * 0.001 FROM n; COMMIT;")
                     .arg(recordings)
                     .arg(recordings * 2));
        clock.stopFloor();
        ++n;
    }
    state.counters["recordings"] = double(recordings);
    clock.report(state);
}
BENCHMARK(BM_PasteIntoOtherDocumentAndSave)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_PasteInSameDocument(benchmark::State &state)
{
    auto store = openSurveyStore(state);
    if (!store)
        return;
    ObjectContext probe(store);
    const QList<ObjectId> ids = firstSessions(probe);
    RawSqlite raw(store->path());
    FloorClock clock;
    for (auto _ : state) {
        ObjectContext context(store);
        clock.startOurs();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const ObjectId &id : ids) {
            auto source = context.existingObject(id);
            if (auto *session = source ? dynamic_cast<Session *>(source.value()) : nullptr)
                PasteRecords::duplicateSession(*session, {}, now);
        }
        clock.stopOurs();
        state.PauseTiming();
        context.rollback();  // the survey stays as it is
        state.ResumeTiming();
        clock.startFloor();
        benchmark::DoNotOptimize(readFloor(raw, ids));
        clock.stopFloor();
    }
    clock.report(state);
}
BENCHMARK(BM_PasteInSameDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace tessivar

// One quick-key stroke at survey size: the selected recordings of one session get the key's
// taxon in place of their species, as one undo step, with caches, change date and the
// save, in a document of 120,000 recordings (600 sessions of 200, 1-3 species each,
// 30 taxa). The store file is built once and kept in /tmp.
//
// TESSIVAR_BENCH_SIZE=small uses 60 x 20 recordings for a quick run; TESSIVAR_BENCH_REBUILD=1
// builds the cached file again.
#include "mainwindow/SpeciesKeyAssigner.h"
#include "model/ModelSchema.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QFile>
#include <QTimeZone>
#include <QUndoStack>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

struct QuickKeyBenchSize {
    int sessions;
    int recordingsPerSession;
};

QuickKeyBenchSize quickKeyBenchSize()
{
    if (qgetenv("TESSIVAR_BENCH_SIZE") == "small")
        return {60, 20};
    return {600, 200};
}

QString quickKeyStorePath()
{
    const QuickKeyBenchSize size = quickKeyBenchSize();
    return QStringLiteral("/tmp/tessivar-quickkeybench-%1x%2.tvr3sql")
        .arg(size.sessions)
        .arg(size.recordingsPerSession);
}

const QString readyKey = QStringLiteral("quickKeyBenchComplete");
const QStringList keyTaxa = {QStringLiteral("Ppip"), QStringLiteral("Pnat")};

Status buildQuickKeyStore(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    auto opened = ModelSchema::openStore(path);
    if (!opened)
        return opened.error();
    std::shared_ptr<Store> store = opened.value();
    const QuickKeyBenchSize size = quickKeyBenchSize();
    ObjectContext context(store);
    QList<Taxon *> taxa;
    for (int t = 0; t < 30; ++t) {
        Taxon *taxon = Taxon::insert(context);
        taxon->setAbbrev(t < keyTaxa.size() ? keyTaxa.at(t) : QStringLiteral("Tx%1").arg(t));
        taxon->setGenus(QStringLiteral("Genus%1").arg(t / 3));
        taxa.append(taxon);
    }
    if (Status s = context.save(); !s)
        return s;
    const QDateTime base(QDate(2019, 5, 1), QTime(20, 0), QTimeZone::utc());
    for (int s = 0; s < size.sessions; ++s) {
        Session *session = Session::insert(context);
        session->setFilecode(QStringLiteral("C%1").arg(s, 4, 10, QLatin1Char('0')));
        session->setStarttime(base.addDays(s));
        for (int r = 0; r < size.recordingsPerSession; ++r) {
            Recording *rec = Recording::insert(context);
            rec->setFilename(QStringLiteral("C%1_%2.raw").arg(s).arg(r));
            rec->setMySession(session);
            const int count = 1 + (s + r) % 3;
            for (int k = 0; k < count; ++k) {
                Species *sp = Species::insert(context);
                sp->setProb(0.5f + float((s + r + k) % 50) / 100.0f);
                sp->setOrderBy(k);
                sp->setMyTaxon(taxa.at((s + r * 3 + k) % taxa.size()));
                sp->setMyRecording(rec);
            }
        }
        if ((s + 1) % 25 == 0) {
            if (Status st = context.save(); !st)
                return st;
            context.rollback();  // nothing left; keeps memory bounded
        }
    }
    if (Status st = context.save(); !st)
        return st;
    QVariantMap metadata = store->metadata();
    metadata.insert(readyKey, true);
    return store->setMetadata(metadata);
}

std::shared_ptr<Store> quickKeyStore(benchmark::State &state)
{
    const QString path = quickKeyStorePath();
    bool ready = !qEnvironmentVariableIsSet("TESSIVAR_BENCH_REBUILD") && QFile::exists(path);
    if (ready) {
        auto store = ModelSchema::openStore(path, Store::OpenMode::OpenExisting);
        ready = store.ok() && store.value()->metadata().value(readyKey).toBool();
    }
    if (!ready) {
        if (Status s = buildQuickKeyStore(path); !s) {
            state.SkipWithError(s.errorMessage().toUtf8().constData());
            return {};
        }
    }
    auto store = ModelSchema::openStore(path, Store::OpenMode::OpenExisting);
    if (!store) {
        state.SkipWithError(store.errorMessage().toUtf8().constData());
        return {};
    }
    return store.value();
}

// The document's view: the main context shows one session's recordings (the recording
// set); range(0) of them are selected and each iteration presses the key of the other
// taxon, so every stroke replaces every selected recording's species and saves.
void BM_QuickKeyAssignment(benchmark::State &state)
{
    std::shared_ptr<Store> store = quickKeyStore(state);
    if (!store)
        return;
    ObjectContext context(store);
    QUndoStack undo;
    context.setUndoStack(&undo);
    FetchRequest sessions(Session::EntityName);
    sessions.offset = quickKeyBenchSize().sessions / 2;
    sessions.limit = 1;
    auto session = context.fetch(sessions);
    if (!session || session->isEmpty()) {
        state.SkipWithError("no session in the benchmark store");
        return;
    }
    QList<Recording *> rows = static_cast<Session *>(session->first())->myRecordings();
    const QList<Recording *> selected = rows.mid(0, state.range(0));
    // The quick-key table: name -> key string.
    const QHash<QString, QString> keyMappings = {{keyTaxa.at(0), QStringLiteral("1")},
                                                 {keyTaxa.at(1), QStringLiteral("3")}};
    SpeciesKeyAssigner assigner(context);
    int stroke = 0;
    for (auto _ : state) {
        const QString key = stroke++ % 2 ? QStringLiteral("3") : QStringLiteral("1");
        const QuickKeyResult result = assigner.assignQuickKey(key, false, selected,
                                                              keyMappings);
        if (result.outcome != QuickKeyOutcome::Assigned || !result.saveStatus) {
            state.SkipWithError(("stroke failed: " + result.saveStatus.errorMessage())
                                    .toUtf8()
                                    .constData());
            return;
        }
    }
    state.counters["selected"] = double(selected.size());
    state.counters["recordings"] =
        double(quickKeyBenchSize().sessions) * quickKeyBenchSize().recordingsPerSession;
}
BENCHMARK(BM_QuickKeyAssignment)
    ->Arg(1)
    ->Arg(3)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

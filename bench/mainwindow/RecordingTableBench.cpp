// The recordings table over a recording set of 120,000 rows (600 sessions of 200
// recordings): from handing the model its sessions to the text of the first screen of
// rows. The document is built once and cached in /tmp.
#include "mainwindow/RecordingTableModel.h"
#include "model/ModelSchema.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

const QString tablePath = QStringLiteral("/tmp/tessivar-recording-table-bench-600x200.tvr3sql");
const QString tableCompleteKey = QStringLiteral("benchComplete");
constexpr int kSessions = 600;
constexpr int kRecordingsPerSession = 200;

void ensureCoreApplication()
{
    static int argc = 1;
    static char name[] = "bench_mainwindow";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the process
}

Status buildTableStore()
{
    QFile::remove(tablePath);
    auto store = ModelSchema::openStore(tablePath);
    if (!store)
        return store.error();
    auto db = store.value()->openConnection();
    if (!db)
        return db.error();
    SqlTransaction transaction(*db.value());
    if (Status s = transaction.begin(); !s)
        return s;
    auto session = db.value()->prepare(QStringLiteral(
        "INSERT INTO \"Session\" (\"Z_PK\", \"filecode\", \"sampledate\", \"starttime\", "
        "\"recordingsCount\") VALUES (?, ?, ?, ?, ?)"));
    auto recording = db.value()->prepare(QStringLiteral(
        "INSERT INTO \"Recording\" (\"filename\", \"recordingTime\", \"length\", "
        "\"callCount\", \"speciesCache\", \"recordingType\", \"mySession\") "
        "VALUES (?, ?, 2.5, ?, 'Ppip 92%', 0, ?)"));
    if (!session || !recording)
        return Error(QStringLiteral("Preparing the recording table benchmark store failed."));
    const double base = double(QDateTime(QDate(2016, 4, 1), QTime(20, 0)).toSecsSinceEpoch());
    for (int s = 1; s <= kSessions; ++s) {
        const double start = base + 86400.0 * s;
        session->bindAll({s, QStringLiteral("T%1").arg(s, 4, 10, QLatin1Char('0')),
                          start - 8 * 3600, start, kRecordingsPerSession});
        if (Status st = session->run(); !st)
            return st;
        session->reset();
        for (int r = 0; r < kRecordingsPerSession; ++r) {
            recording->bindAll({QStringLiteral("T%1_%2.raw").arg(s).arg(r),
                                start + r * 61.0, r % 23, s});
            if (Status st = recording->run(); !st)
                return st;
            recording->reset();
        }
    }
    if (Status s = transaction.commit(); !s)
        return s;
    QVariantMap metadata = store.value()->metadata();
    metadata.insert(tableCompleteKey, true);
    return store.value()->setMetadata(metadata);
}

std::shared_ptr<Store> openTableStore(benchmark::State &state)
{
    ensureCoreApplication();
    bool complete = false;
    if (QFile::exists(tablePath)) {
        auto existing = ModelSchema::openStore(tablePath, Store::OpenMode::OpenExisting);
        complete = existing.ok()
            && existing.value()->metadata().value(tableCompleteKey).toBool();
    }
    if (!complete) {
        if (Status s = buildTableStore(); !s) {
            state.SkipWithError(s.errorMessage().toUtf8().constData());
            return nullptr;
        }
    }
    auto store = ModelSchema::openStore(tablePath, Store::OpenMode::OpenExisting);
    if (!store) {
        state.SkipWithError(store.errorMessage().toUtf8().constData());
        return nullptr;
    }
    return store.value();
}

// What the table draws of its first screen: 40 rows of every column.
qint64 readFirstScreen(const QAbstractItemModel &model)
{
    qint64 sum = 0;
    for (int row = 0; row < std::min(40, model.rowCount()); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            sum += model.index(row, column).data().toString().size();
    return sum;
}

void BM_RecordingTable120kToFirstRows(benchmark::State &state)
{
    std::shared_ptr<Store> store = openTableStore(state);
    if (!store)
        return;
    QList<ObjectId> sessions;
    for (int s = 1; s <= kSessions; ++s)
        sessions << ObjectId(Session::EntityName, s, store->uuid());
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh context per iteration, as a newly opened window has.
        auto context = std::make_unique<ObjectContext>(store);
        auto model = std::make_unique<RecordingTableModel>(context.get());
        state.ResumeTiming();
        model->setSessions(sessions);
        benchmark::DoNotOptimize(readFirstScreen(*model));
        rows = model->rowCount();
        state.PauseTiming();
        model.reset();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

BENCHMARK(BM_RecordingTable120kToFirstRows)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

// The tabular export on 500 sessions of the large survey of the model benchmarks (100,000
// recordings with 1-3 species each, 8 fields, species in lines): its rows, its text and an
// xlsx workbook of its rows; and the print layout of 5,000 rows of 6 cells. Each export
// starts from a fresh context, as the export's worker does. The survey is never built here
// (bench_model builds it); without it the export benchmarks are skipped.
#include "export/ActivityEntries.h"
#include "export/CollectionUpload.h"
#include "export/EVData2CSVExport.h"
#include "model/Session.h"
#include "store/ManagedObject.h"
#include "operations/SessionCompression.h"
#include "export/MSTablePrint.h"
#include "export/TablePrintPager.h"
#include "export/TablePrinting.h"
#include "export/TabularFileWriter.h"
#include "base/SafeFile.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#if __has_include("support/LoopbackFtpServer.h") && defined(TESSIVAR_BENCH_FTP)
#include "support/LoopbackFtpServer.h"
#endif

namespace tessivar {
namespace {

// Also the limit of the session fetch in openSurvey; BM_ActivitySummaries reports this constant as
// its sessions counter rather than the number actually fetched.
constexpr int ExportedSessions = 500;

// Built once on first use; each entry is an "Entity.attribute" path. rawFloor selects one column
// per field in the same order, with Recording.mySpecies standing for the taxon abbreviation and
// probability.
const QStringList &benchFields()
{
    static const QStringList fields{
        QStringLiteral("Session.filecode"),     QStringLiteral("Session.sampledate"),
        QStringLiteral("Recording.filename"),   QStringLiteral("Recording.recordingTime"),
        QStringLiteral("Recording.length"),     QStringLiteral("Recording.callCount"),
        QStringLiteral("Recording.latitude"),   QStringLiteral("Recording.mySpecies")};
    return fields;
}

// State shared by every export benchmark in the process, filled once by openSurvey and never
// changed afterwards.
struct Survey {
    std::shared_ptr<Store> store;
    QString path;
    // Ordered by session filecode, then filename, which is the order rawFloor's ORDER BY also
    // uses.
    QList<ObjectId> recordings;
    QString sessionKeys;  // "1,2,...": the exported sessions' primary keys
};

// The survey and the recordings of its first 500 sessions, in session and file order.
const Survey *openSurvey(benchmark::State &state)
{
    ensureGuiApplication();
    // Kept until the process ends: the store is never closed under a running check.
    static Survey &survey = *new Survey;
    // Later calls return the cached survey at once. If opening the store failed, store stays null,
    // so the next benchmark tries again.
    if (survey.store)
        return &survey;
    // The path comes from the same survey size the model benchmarks build, so both processes name
    // the same file.
    const QString path = surveyStorePath(benchSize(largeSurveySize, {100, 20}));
    // Only a completely built store is used; the skip message names the path so the missing file
    // is easy to find.
    if (!isCompleteBenchStore(path)) {
        skipWithError(state, QStringLiteral("%1 has not been built (run bench_model first)")
                                 .arg(path));
        return nullptr;
    }
    survey.store = openExistingBenchStore(state, path);
    if (!survey.store)
        return nullptr;
    survey.path = path;
    ObjectContext context(survey.store);
    FetchRequest sessions(QStringLiteral("Session"));
    // Sorting by filecode makes "the first 500 sessions" the same set on every run.
    sessions.sortDescriptors = {{QStringLiteral("filecode")}};
    sessions.limit = ExportedSessions;
    auto sessionIds = context.fetchIds(sessions);
    if (!sessionIds) {
        skipWithError(state, sessionIds.errorMessage());
        return nullptr;
    }
    QStringList keys;
    for (const ObjectId &id : *sessionIds)
        keys << QString::number(id.primaryKey());
    // For example, primary keys 3, 8 and 11 give "3,8,11". The recording fetch, rawFloor and
    // BM_ActivitySummaries paste this text into their SQL IN lists.
    survey.sessionKeys = keys.join(u',');
    FetchRequest recordings(QStringLiteral("Recording"));
    // The fragment refers to the Recording table by its alias t0.
    recordings.whereSql = QStringLiteral("t0.\"mySession\" IN (%1)").arg(survey.sessionKeys);
    // The second key, filename, orders recordings within a session; the first key follows the
    // mySession relation to the session's filecode.
    recordings.sortDescriptors = {{QStringLiteral("mySession.filecode")},
                                  {QStringLiteral("filename")}};
    auto ids = context.fetchIds(recordings);
    if (!ids) {
        skipWithError(state, ids.errorMessage());
        return nullptr;
    }
    survey.recordings = *ids;
    return &survey;
}

// With speciesInLines set, a recording with several species yields one line per species. rawFloor
// mirrors this with its LEFT JOIN on Species.
ExportOptions benchOptions()
{
    ExportOptions options;
    options.columnSeparator = QStringLiteral(";");
    options.speciesInLines = true;
    return options;
}

// The floor: the same values read by sqlite3 alone, one row per species as exported.
qint64 rawFloor(RawSqlite &raw, const Survey &survey)
{
    // The LEFT JOINs keep a recording without species as a single row with NULL taxon columns,
    // just as the export still writes a line for it.
    return raw.readAll(
        QStringLiteral(
            "SELECT s.\"filecode\", s.\"sampledate\", r.\"filename\", r.\"recordingTime\", "
            "r.\"length\", r.\"callCount\", r.\"latitude\", t.\"abbrev\", sp.\"prob\" "
            "FROM \"Recording\" r JOIN \"Session\" s ON s.\"Z_PK\" = r.\"mySession\" "
            "LEFT JOIN \"Species\" sp ON sp.\"myRecording\" = r.\"Z_PK\" "
            "LEFT JOIN \"Taxon\" t ON t.\"Z_PK\" = sp.\"myTaxon\" "
            "WHERE r.\"mySession\" IN (%1) ORDER BY s.\"filecode\", r.\"filename\", sp.\"Z_PK\"")
            .arg(survey.sessionKeys));
}

// The harness shared by the three export benchmarks. `run` receives a prepared engine and returns
// a line count. It is timed together with the creation and destruction of a fresh context, and
// then the raw floor is timed on the FloorClock.
template <typename Run>
void exportBenchmark(benchmark::State &state, Run run)
{
    const Survey *survey = openSurvey(state);
    if (!survey)
        return;
    RawSqlite raw(survey->path);
    FloorClock clock;
    PeakMemory memory;
    qint64 lines = 0;
    for (auto _ : state) {
        // These steps sit outside the benchmark timer, so freeing the heap and starting the
        // peak-memory watch add nothing to the export's time.
        state.PauseTiming();
        releaseFreeHeap();
        memory.start();
        state.ResumeTiming();
        clock.startOurs();
        {
            // The context is scoped inside the braces so it is destroyed before stopOurs. Tearing
            // down every loaded object therefore counts toward the export's time.
            ObjectContext context(survey->store);
            context.setUndoRegistrationEnabled(false);
            EVData2CSVExport engine(context, benchOptions());
            engine.setWithRecordings(true);
            engine.setRecordIds(survey->recordings);
            // Only the last iteration's count survives into the lines counter.
            lines = run(engine);
        }
        clock.stopOurs();
        state.PauseTiming();
        // Stopped before the floor runs, so the peak covers only the export.
        memory.stop();
        clock.startFloor();
        benchmark::DoNotOptimize(rawFloor(raw, *survey));
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["recordings"] = double(survey->recordings.size());
    state.counters["lines"] = double(lines);
    // The largest peak over all iterations, in decimal megabytes (1e6 bytes).
    state.counters["peak_MB"] = memory.largestBytes() / 1e6;
}

void BM_ExportRows(benchmark::State &state)
{
    exportBenchmark(state, [](EVData2CSVExport &engine) {
        return qint64(engine.exportArrayFromFields(benchFields()).size());
    });
}

void BM_ExportText(benchmark::State &state)
{
    exportBenchmark(state, [](EVData2CSVExport &engine) {
        // Counts newline characters, so a final line without a trailing newline is not counted.
        return qint64(engine.exportStringWithFields(benchFields()).count(u'\n'));
    });
}

// Rows and workbook together, as the sheet's file export does; the floor adds a plain
// write of the same rows as CSV to the raw read.
void BM_ExportWorkbook(benchmark::State &state)
{
    // The folder lives until the benchmark returns, so the workbook of the last iteration is still
    // on disk when its size is read below.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.xlsx"));
    const QString csv = folder.filePath(QStringLiteral("export.csv"));
    double floorWriteMs = 0;
    int iterations = 0;
    exportBenchmark(state, [&](EVData2CSVExport &engine) {
        const QList<QStringList> rows = engine.exportArrayFromFields(benchFields());
        const Status written = TabularFileWriter::saveExcelFile(path, rows);
        if (!written)
            state.SkipWithError(written.errorMessage().toStdString().c_str());
        state.PauseTiming();
        // The CSV write gets its own wall-clock measurement while the benchmark timer is paused,
        // and is averaged per iteration below.
        const auto start = std::chrono::steady_clock::now();
        (void)TabularFileWriter::saveCSVFile(csv, rows, {});
        floorWriteMs += std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        ++iterations;
        state.ResumeTiming();
        return qint64(rows.size());
    });
    // With no iterations, as when the survey is missing, this guard avoids dividing by zero.
    if (iterations > 0)
        state.counters["csv_write_ms"] = floorWriteMs / iterations;
    // QFileInfo reports 0 when the file does not exist.
    state.counters["xlsx_MB"] = double(QFileInfo(path).size()) / 1e6;
}

// 5,000 rows of 6 cells laid out in A4 pages (the print paints page by page afterwards);
// the floor lays out the same cells as plain tab-separated text in the same page width.
void BM_PrintLayout(benchmark::State &state)
{
    ensureGuiApplication();
    QList<QStringList> rows;
    QStringList plain;
    for (int r = 0; r < 5000; ++r) {
        QStringList row;
        for (int c = 0; c < 6; ++c)
            row << QStringLiteral("S%1_%2 %3").arg(r).arg(c).arg(r * 7 % 100);
        // The floor gets the same cells as one tab-separated line per row.
        plain << row.join(u'\t');
        rows << row;
    }
    // A4 portrait with 36-point margins on every side. Both layouts use the printable size derived
    // from this.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(36, 36, 36, 36), QPageLayout::Point);
    FloorClock clock;
    int pages = 0;
    for (auto _ : state) {
        clock.startOurs();
        // The table and pager are rebuilt each iteration, so their setup counts in our time.
        MSTablePrint table;
        TablePrinting::setUpDocumentTable(table);
        TablePrintPager pager(table, rows);
        pager.layOut(TablePrinting::printableSize(layout));
        pages = pager.pageCount();
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        {
            // Scoped so the document is built and destroyed inside the floor's time.
            QTextDocument floor;
            floor.setPlainText(plain.join(u'\n'));
            TablePrinting::layOut(floor, TablePrinting::printableSize(layout));
            benchmark::DoNotOptimize(floor.pageCount());
        }
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["pages"] = pages;
}


// The activity upload's reads for 500 sessions (100,000 recordings): the sessions, their
// entries and every taxon's summary, one query per session, from a fresh context as the
// upload's worker reads them; the floor reads the same species rows with sqlite3 alone.
void BM_ActivitySummaries(benchmark::State &state)
{
    const Survey *survey = openSurvey(state);
    if (!survey)
        return;
    RawSqlite raw(survey->path);
    FloorClock clock;
    qint64 taxa = 0;
    for (auto _ : state) {
        clock.startOurs();
        {
            ObjectContext context(survey->store);
            context.setUndoRegistrationEnabled(false);
            FetchRequest request(QStringLiteral("Session"));
            // The sessions come back in whatever order the fetch gives, since no sort descriptor
            // is set.
            request.whereSql = QStringLiteral("t0.\"Z_PK\" IN (%1)").arg(survey->sessionKeys);
            auto sessions = context.fetch(request);
            QList<ObjectId> ids;
            QList<Session *> records;
            // The fetch is on the Session entity, so every object it returns is cast to Session.
            for (ManagedObject *object : *sessions) {
                ids << object->objectId();
                records << static_cast<Session *>(object);
            }
            ActivityEntries::Options options;
            // Set per iteration, so each call gets the current time.
            options.now = QDateTime::currentDateTime();
            benchmark::DoNotOptimize(ActivityEntries::fillPostArray(records, options));
            auto summaries = ActivityEntries::summaries(context, ids);
            if (!summaries)
                state.SkipWithError(summaries.errorMessage().toStdString().c_str());
            else
                taxa = summaries->isEmpty() ? 0 : summaries->first().size();
        }
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        // The floor reads the species rows of the same sessions, each joined with its recording's
        // time and length.
        benchmark::DoNotOptimize(raw.readAll(
            QStringLiteral("SELECT sp.\"myTaxon\", sp.\"myRecording\", r.\"recordingTime\", "
                           "r.\"length\" FROM \"Species\" sp JOIN \"Recording\" r "
                           "ON r.\"Z_PK\" = sp.\"myRecording\" WHERE r.\"mySession\" IN (%1)")
                .arg(survey->sessionKeys)));
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["sessions"] = ExportedSessions;
    state.counters["taxa"] = double(taxa);
}

// 100 recordings of 5 MB of noise (sound barely shrinks), made once per process.
const QString &uploadFolder()
{
    // Allocated and never deleted, so the folder outlives every benchmark and is not removed at
    // exit by the destructor.
    static QTemporaryDir *root = new QTemporaryDir;
    static const QString folder = [] {
        const QString path = QDir(root->path()).filePath(QStringLiteral("AnalyzeCollection"));
        QDir().mkpath(path);
        // The fixed seed writes the same bytes on every run.
        QRandomGenerator random(7);
        QByteArray bytes(5 * 1000 * 1000, Qt::Uninitialized);
        for (int i = 0; i < 100; ++i) {
            // fillRange fills 5,000,000 / 4 = 1,250,000 words of 32 bits, which covers the buffer
            // exactly.
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            // The name is padded to three digits: i = 7 gives R007, so the names run from R000 to
            // R099.
            QFile file(QDir(path).filePath(QStringLiteral("R%1.raw").arg(i, 3, 10, QChar(u'0'))));
            // A file that cannot be opened is silently left out, and the folder then holds fewer
            // recordings.
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
        return path;
    }();
    return folder;
}

// The collection upload's archive of 100 recordings of 5 MB; the floor copies the files.
void BM_CollectionArchive(benchmark::State &state)
{
    // The first call builds the folder before any timing starts.
    const QString folder = uploadFolder();
    QTemporaryDir out;
    FloorClock clock;
    double megabytes = 0;
    for (auto _ : state) {
        const QString zip = out.filePath(QStringLiteral("upload.zip"));
        clock.startOurs();
        const Result<quint64> written = SessionCompression::writeFolderZip(folder, zip, 1, nullptr, {}, true);
        clock.stopOurs();
        if (!written)
            state.SkipWithError(written.errorMessage().toStdString().c_str());
        state.PauseTiming();
        // The archive is measured and then removed, so each iteration writes a new file.
        megabytes = double(QFileInfo(zip).size()) / 1e6;
        QFile::remove(zip);
        // QFile::copy does not overwrite an existing file, so the floor copies into a fresh folder
        // each time and removes it afterwards.
        const QString copy = out.filePath(QStringLiteral("copy"));
        QDir().mkpath(copy);
        clock.startFloor();
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            QFile::copy(QDir(folder).filePath(name), QDir(copy).filePath(name));
        clock.stopFloor();
        QDir(copy).removeRecursively();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["zip_MB"] = megabytes;
}

#ifdef TESSIVAR_BENCH_FTP
// Runs `serve` (which makes a server and reports its address) in a thread with an event
// loop of its own until the returned thread is quit.
template <typename Serve>
QThread *serveInThread(Serve serve)
{
    // `serve` runs in the new thread, so the objects it creates belong to that thread and are
    // served by this event loop.
    QThread *thread = QThread::create([serve] {
        serve();
        QEventLoop loop;
        loop.exec();
    });
    thread->start();
    return thread;
}

// A 100 MB archive sent by FTP to a server on loopback; the floor writes the same bytes
// into a plain TCP socket on loopback whose other end reads them.
void BM_CollectionFtpTransfer(benchmark::State &state)
{
    ensureGuiApplication();
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("upload.zip"));
    // 100 MB from a fixed seed. The same buffer is written to the upload file and sent through the
    // floor socket.
    QByteArray bytes(100 * 1000 * 1000, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(bytes);
    }
    // Atomic, because the server threads write the ports while the main thread polls them.
    std::atomic<int> port{0};
    std::atomic<int> sinkPort{0};
    QThread *ftp = serveInThread([&port] {
        auto *server = new test::LoopbackFtpServer("bench", "bench-pw");
        server->setKeepsFiles(false);
        port = server->url().port();
    });
    QThread *sink = serveInThread([&sinkPort] {
        auto *server = new QTcpServer;
        server->listen(QHostAddress::LocalHost);
        QObject::connect(server, &QTcpServer::newConnection, server, [server] {
            QTcpSocket *socket = server->nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [socket] { socket->readAll(); });
        });
        sinkPort = server->serverPort();
    });
    // A port of 0 means that server has not reported its address yet; the loop waits until both
    // have.
    while (port == 0 || sinkPort == 0)
        QThread::msleep(5);
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        // The URL, user name and password must match the ones the loopback server was created
        // with.
        const Status sent = CollectionUpload::send(
            {QUrl(QStringLiteral("ftp://127.0.0.1:%1/in/").arg(port.load())),
             QStringLiteral("bench"), QStringLiteral("bench-pw")},
            path, quint64(bytes.size()));
        clock.stopOurs();
        if (!sent)
            state.SkipWithError(sent.errorMessage().toStdString().c_str());
        state.PauseTiming();
        clock.startFloor();
        {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(sinkPort.load()));
            socket.waitForConnected();
            // The buffer is written in chunks of 32768 bytes. Once more than 1 << 20 = 1,048,576
            // bytes are queued, the loop waits, which bounds the socket's buffer.
            for (qsizetype at = 0; at < bytes.size(); at += 32768) {
                socket.write(bytes.constData() + at, std::min<qsizetype>(32768, bytes.size() - at));
                while (socket.bytesToWrite() > 1 << 20)
                    socket.waitForBytesWritten();
            }
            // The queue is drained before disconnecting, so the floor's time covers the whole
            // transfer.
            while (socket.bytesToWrite() > 0)
                socket.waitForBytesWritten();
            socket.disconnectFromHost();
        }
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["MB"] = double(bytes.size()) / 1e6;
    // Both threads are stopped and joined before returning, because their lambdas hold references
    // to the port atomics on this stack.
    for (QThread *thread : {ftp, sink}) {
        thread->quit();
        thread->wait();
    }
}
BENCHMARK(BM_CollectionFtpTransfer)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

// Each of these benchmarks runs a fixed number of iterations instead of the count the library
// would choose.
BENCHMARK(BM_ActivitySummaries)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollectionArchive)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PrintLayout)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace tessivar

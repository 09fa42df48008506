// The tabular export on 500 sessions of the large survey of the model benchmarks (100,000
// recordings with 1-3 species each, 8 fields, species in lines): its rows, its text and an
// xlsx workbook of its rows; and the print layout of 5,000 rows of 6 cells. Each export
// starts from a fresh context, as the export's worker does. The survey is never built here
// (bench_model builds it); without it the export benchmarks are skipped.
#include "export/EVData2CSVExport.h"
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

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

constexpr int ExportedSessions = 500;

// Text layout needs fonts, so these benchmarks run under a QGuiApplication (offscreen),
// made before anything makes a plain QCoreApplication.
void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_export";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
}

const QStringList &benchFields()
{
    static const QStringList fields{
        QStringLiteral("Session.filecode"),     QStringLiteral("Session.sampledate"),
        QStringLiteral("Recording.filename"),   QStringLiteral("Recording.recordingTime"),
        QStringLiteral("Recording.length"),     QStringLiteral("Recording.callCount"),
        QStringLiteral("Recording.latitude"),   QStringLiteral("Recording.mySpecies")};
    return fields;
}

struct Survey {
    std::shared_ptr<Store> store;
    QString path;
    QList<ObjectId> recordings;
    QString sessionKeys;  // "1,2,...": the exported sessions' primary keys
};

// The survey and the recordings of its first 500 sessions, in session and file order.
const Survey *openSurvey(benchmark::State &state)
{
    ensureGuiApplication();
    // Kept until the process ends: the store is never closed under a running check.
    static Survey &survey = *new Survey;
    if (survey.store)
        return &survey;
    const QString path = surveyStorePath(benchSize(largeSurveySize, {100, 20}));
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
    survey.sessionKeys = keys.join(u',');
    FetchRequest recordings(QStringLiteral("Recording"));
    recordings.whereSql = QStringLiteral("t0.\"mySession\" IN (%1)").arg(survey.sessionKeys);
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
        state.PauseTiming();
        releaseFreeHeap();
        memory.start();
        state.ResumeTiming();
        clock.startOurs();
        {
            ObjectContext context(survey->store);
            context.setUndoRegistrationEnabled(false);
            EVData2CSVExport engine(context, benchOptions());
            engine.setWithRecordings(true);
            engine.setRecordIds(survey->recordings);
            lines = run(engine);
        }
        clock.stopOurs();
        state.PauseTiming();
        memory.stop();
        clock.startFloor();
        benchmark::DoNotOptimize(rawFloor(raw, *survey));
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["recordings"] = double(survey->recordings.size());
    state.counters["lines"] = double(lines);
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
        return qint64(engine.exportStringWithFields(benchFields()).count(u'\n'));
    });
}

// Rows and workbook together, as the sheet's file export does; the floor adds a plain
// write of the same rows as CSV to the raw read.
void BM_ExportWorkbook(benchmark::State &state)
{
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
        const auto start = std::chrono::steady_clock::now();
        (void)TabularFileWriter::saveCSVFile(csv, rows, {});
        floorWriteMs += std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        ++iterations;
        state.ResumeTiming();
        return qint64(rows.size());
    });
    if (iterations > 0)
        state.counters["csv_write_ms"] = floorWriteMs / iterations;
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
        plain << row.join(u'\t');
        rows << row;
    }
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(36, 36, 36, 36), QPageLayout::Point);
    FloorClock clock;
    int pages = 0;
    for (auto _ : state) {
        clock.startOurs();
        MSTablePrint table;
        TablePrinting::setUpDocumentTable(table);
        TablePrintPager pager(table, rows);
        pager.layOut(TablePrinting::printableSize(layout));
        pages = pager.pageCount();
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        {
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

BENCHMARK(BM_ExportRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PrintLayout)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace tessivar

// What the report windows do on the main thread: the comparison of two sessions of 20,000
// recordings each (the snapshot fetch, the pairing walk and the markers), the HTML report
// of 200 columns by 60 rows rendered and written into its folder, and the longest stall of
// the main thread's event loop while the whole large survey is computed on the worker and
// handed to the window's table model. Beside each figure its floor: the same rows read
// through sqlite3 alone, a plain write of a file of the report's size, and the loop's own
// longest gap with nothing else running.
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Taxon.h"
#include "reports/ActivityReportComputation.h"
#include "reports/ActivityReportModel.h"
#include "reports/ActivityReportOutputs.h"
#include "reports/ReportFolder.h"
#include "reports/SessionComparison.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

// Passed to benchStorePath together with the name compare, so the store's file follows from both.
constexpr BenchSize CompareSize{2, 20000};

// Two sessions of one night with recordings every ~1.4 s, the second session's shifted by
// 0.6 s and missing every ninth: most pair within 1 s, the rest make markers.
SurveyRecipe comparisonSurvey()
{
    SurveyRecipe recipe = plainSurvey(CompareSize);
    recipe.fillTaxon = [](Taxon &taxon, int t) {
        taxon.setAbbrev(QStringLiteral("T%1").arg(t));
    };
    // The value depends only on (r + k) mod 5, stepping 0.9, 0.8, 0.7, 0.6, 0.5.
    recipe.probability = [](int, int r, int k, int) { return 0.9f - 0.1f * float((r + k) % 5); };
    recipe.fillRecording = [](Recording &recording, int s, int r) {
        // A fixed UTC start at 20:00 makes every build of the store hold the same times.
        static const QDateTime base(QDate(2023, 6, 1), QTime(20, 0), QTimeZone::utc());
        const bool skipped = s == 1 && r % 9 == 4;
        // Recording r of session 0 lies at r*1400 ms, and in session 1 it lies 600 ms later, plus
        // 700 ms more when r mod 9 is 4. For r = 4, session 0 has 5,600 ms and session 1 has 6,900
        // ms, 100 ms short of session 0's r = 5 at 7,000 ms.
        const qint64 ms = qint64(r) * 1400 + (s == 1 ? 600 : 0) + (skipped ? 700 : 0);
        recording.setFilename(QStringLiteral("C%1_%2.raw").arg(s).arg(r));
        recording.setRecordingTime(base.addMSecs(ms));
        // Lengths cycle from 1.0 to 2.8 in steps of 0.3, and call counts from 0 to 10.
        recording.setLength(1.0f + float(r % 7) * 0.3f);
        recording.setCallCount(r % 11);
    };
    return recipe;
}

void BM_CompareTwoSessions20000(benchmark::State &state)
{
    ensureCoreApplication();
    const QString path = benchStorePath(QStringLiteral("compare"), CompareSize);
    const std::shared_ptr<Store> store = openBenchStore(state, path, [](const auto &s) {
        return fillSurvey(s, comparisonSurvey());
    });
    if (!store)
        return;
    QList<ObjectId> sessions;
    {
        // The id fetch uses its own context in a scope that closes before timing starts. Anything
        // other than exactly two sessions skips.
        ObjectContext context(store);
        auto ids = context.fetchIds(FetchRequest(Session::EntityName));
        if (!ids || ids->size() != 2) {
            skipWithError(state, QStringLiteral("the comparison document has no two sessions"));
            return;
        }
        sessions = *ids;
    }
    RawSqlite raw(path);
    FloorClock clock;
    qsizetype rows = 0;
    qsizetype markers = 0;
    for (auto _ : state) {
        clock.startOurs();
        // A context is made inside the timed part on every iteration, so its setup counts toward
        // the comparison's figure.
        ObjectContext context(store);
        std::vector<ComparedRecording> walk;
        QList<QVariantList> snapshots;
        for (int side = 0; side < 2; ++side) {
            auto fetched = SessionComparison::snapshots(context, sessions.at(side));
            if (!fetched) {
                skipWithError(state, fetched.errorMessage());
                return;
            }
            // Each row's first value is its time, and an invalid time is flagged and given 0 ms.
            // The last field is the row's index in snapshots, taken before appending, so side 1
            // continues from side 0's count: with 20,000 rows on side 0, side 1 starts at 20,000.
            for (const QVariantList &row : std::as_const(*fetched)) {
                const QDateTime time = row.value(0).toDateTime();
                walk.push_back({side == 0, time.isValid(),
                                time.isValid() ? time.toMSecsSinceEpoch() : 0,
                                int(snapshots.size())});
                snapshots.append(row);
            }
        }
        // Pairing ends the timed part, and reading the row and marker counts off the layout is
        // kept outside it.
        const ComparisonLayout layout = SessionComparison::pair(std::move(walk), 1.0, false);
        clock.stopOurs();
        rows = layout.rows.size();
        markers = layout.markersLeft.size() + layout.markersRight.size();
        state.PauseTiming();
        clock.startFloor();
        // The floor reads the same six recording columns for each session, ordered by time.
        for (const ObjectId &id : std::as_const(sessions))
            raw.readAll(QStringLiteral("SELECT \"recordingTime\", \"filename\", \"length\", "
                                       "\"callCount\", \"speciesCache\", \"temperature\" FROM "
                                       "\"Recording\" WHERE \"mySession\" = %1 "
                                       "ORDER BY \"recordingTime\"")
                            .arg(id.primaryKey()));
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["rows"] = double(rows);
    state.counters["markers"] = double(markers);
}
BENCHMARK(BM_CompareTwoSessions20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A table of 55 taxon rows (60 with the description and summaries) by 200 columns.
ActivityReportTable wideTable()
{
    // Keys are zero-padded to two digits, Taxon00 to Taxon54, so they sort in numeric order as
    // text.
    QStringList keys;
    for (int t = 0; t < 55; ++t)
        keys.append(QStringLiteral("Taxon%1").arg(t, 2, 10, QLatin1Char('0')));
    ActivityReportTable table = ActivityReportTable::withTaxonRows(keys);
    for (int c = 0; c < 200; ++c) {
        const QString id = QStringLiteral("F%1").arg(c, 3, 10, QLatin1Char('0'));
        table.columns.append({id, id});
        // Row 0 gets the same date-range text in every column, and every later row gets a number:
        // column 0, row 1 gives 13 mod 997 / 7, about 1.857.
        table.tableData[0].values.insert(id, QStringLiteral("01.06.2023 / 30.06.2023"));
        for (int r = 1; r < table.tableData.size(); ++r)
            table.tableData[r].values.insert(id, float((c * 7 + r * 13) % 997) / 7.0f);
    }
    return table;
}

void BM_HtmlReport200x60(benchmark::State &state)
{
    ensureCoreApplication();
    const ActivityReportTable table = wideTable();
    const QString templatePath =
        QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/templates/ReportActivityTemplate.html");
    QTemporaryDir root;
    FloorClock clock;
    qsizetype bytes = 0;
    for (auto _ : state) {
        clock.startOurs();
        // Building the template variables lies inside the timed part, together with rendering and
        // writing the folder.
        const QVariantMap variables = ActivityReportOutputs::templateVariables(
            table, {true, false}, 0, QStringLiteral("A comment"));
        auto html = ReportFolder::render(templatePath, variables, nullptr);
        if (!html) {
            skipWithError(state, html.errorMessage());
            return;
        }
        auto written = ReportFolder::writeReport(root.path(), QStringLiteral("ActivityReport"),
                                                 QStringLiteral("ActivityReport.html"), *html);
        clock.stopOurs();
        if (!written) {
            skipWithError(state, written.errorMessage());
            return;
        }
        // Both UTF-8 conversions happen after our clock stops, the second one while paused, so the
        // floor times only the open, write and close.
        bytes = html->toUtf8().size();
        state.PauseTiming();
        const QByteArray data = html->toUtf8();
        clock.startFloor();
        QFile plain(root.filePath(QStringLiteral("plain.html")));
        plain.open(QIODevice::WriteOnly | QIODevice::Truncate);
        plain.write(data);
        plain.close();
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_HtmlReport200x60)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest gap between ticks of a 1 ms timer on the main thread, while `running` holds.
template <typename Running>
double longestGapMs(QEventLoop &loop, Running running)
{
    // The first gap runs from this start to the first tick. The loop checks running only on a
    // tick, so a finished run is noticed up to one interval later.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer tick;
    // With a 1 ms interval, an idle loop's gaps stay around the interval, and anything longer is
    // time the thread spent elsewhere.
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
        if (!running())
            loop.quit();
    });
    tick.start();
    loop.exec();
    return double(worst) / 1e6;
}

void BM_MainThreadStallWhileComputingTheSurvey(benchmark::State &state)
{
    ensureCoreApplication();
    const QString path = surveyStorePath(largeSurveySize);
    // The large survey is only opened here, never built, and without a complete file the benchmark
    // skips.
    if (!isCompleteBenchStore(path)) {
        skipWithError(state, QStringLiteral("%1 is missing: run bench_model first").arg(path));
        return;
    }
    const std::shared_ptr<Store> store = openExistingBenchStore(state, path);
    if (!store)
        return;
    QList<ObjectId> sessions;
    {
        ObjectContext context(store);
        auto ids = context.fetchIds(FetchRequest(Session::EntityName));
        // A failed fetch leaves the list empty, and the run still goes ahead with it.
        if (ids)
            sessions = *ids;
    }
    ActivityReportSettings settings;
    settings.grouping = ReportGrouping::Session;  // 5,000 columns: the heaviest hand-over
    settings.measure = ReportMeasure::Sequences;
    double worstMs = 0;
    double floorMs = 0;
    for (auto _ : state) {
        ActivityReportComputation computation(store);
        ActivityReportModel model;
        bool done = false;
        // With the model as context object, Qt runs these handlers on the model's thread. The
        // hand-over into setTable therefore falls inside the gaps the timer measures.
        QObject::connect(&computation, &ActivityReportComputation::finished, &model,
                         [&](quint64, const ActivityReportTable &table) {
                             model.setTable(table, settings.measure, true);
                             done = true;
                         });
        QObject::connect(&computation, &ActivityReportComputation::failed, &model,
                         [&](quint64, const QString &message) {
                             // A failure also sets done, so the loop below still quits.
                             skipWithError(state, message);
                             done = true;
                         });
        QEventLoop loop;
        computation.start(sessions, settings);
        // Taking the maximum keeps the worst stall over all iterations.
        worstMs = std::max(worstMs, longestGapMs(loop, [&] { return !done; }));
        state.counters["columns"] = double(model.columnCount() - 1);
        // The floor: the same loop for a while with nothing else to do.
        QElapsedTimer idle;
        idle.start();
        QEventLoop quiet;
        // The floor runs a second loop of idle ticks for 500 ms, after the computation's loop has
        // returned.
        floorMs = std::max(floorMs, longestGapMs(quiet, [&] { return idle.elapsed() < 500; }));
    }
    state.counters["longest_stall_ms"] = worstMs;
    state.counters["floor_ms"] = floorMs;
}
BENCHMARK(BM_MainThreadStallWhileComputingTheSurvey)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace tessivar

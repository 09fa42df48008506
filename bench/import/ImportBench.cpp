// The log import road: reading and parsing a large recorder log, and making one session of
// 5,000 recordings in the large survey document. Each figure has its floor beside it: the
// plain read and line split of the same file, and the bare SQL inserts of the same rows.
#include "import/LogFileReader.h"
#include "import/SessionImporter.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "store/SqlDatabase.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

// With 1,000 lines per session, this gives exactly 200 sessions.
constexpr int LogLineCount = 200'000;
// Each session is one header line, LinesPerSession - 4 body lines and three closing lines.
constexpr int LinesPerSession = 1000;
constexpr int RecordingCount = 5000;

QString benchFolder()
{
    // This folder is shared with the folder import's root and the old-store file of the other
    // import benchmarks.
    return QStringLiteral("/tmp/tessivar-bench-import");
}

QString logPath()
{
    // The line count is part of the file name, so changing LogLineCount writes a new log instead
    // of reusing the old one.
    return benchFolder() + QStringLiteral("/LOGFILE-%1.TXT").arg(LogLineCount);
}

// A 4.00 log of LogLineCount lines: sessions of a header, temperature readings every 20th
// line, recordings, a microphone test and an end line. Written once and kept.
Status ensureLog()
{
    // A missing or empty file counts as not yet written.
    if (QFileInfo(logPath()).size() > 0 && !isBenchRebuildRequested())
        return {};
    QDir().mkpath(benchFolder());
    // The header counts as the first line.
    QByteArray text = "Echovane SW2.31 Logfile 4.00\r\n";
    int lines = 1;
    int session = 0;
    while (lines < LogLineCount) {
        // Session n is dated 1 April 2019 plus n days. Its closing lines carry the following day.
        const QDate day = QDate(2019, 4, 1).addDays(session);
        const QDate next = day.addDays(1);
        const QByteArray d = day.toString(QStringLiteral("dd.MM.yy")).toLatin1();
        const QByteArray code = QStringLiteral("S%1").arg(session, 4, 10, QLatin1Char('0'))
                                    .toLatin1();
        // Sessions 0, 3, 6, … open with Timer on, and the others with Auto on.
        text += (session % 3 ? "Auto on\t" : "Timer on\t") + d + "\t20:00:00\t" + code
                + "\t\"20;27;400;16\"\r\n";
        ++lines;
        const int body = std::min(LinesPerSession - 4, LogLineCount - lines - 3);
        for (int i = 0; i < body; ++i, ++lines) {
            const QDateTime when = QDateTime(day, QTime(20, 0, 7)).addSecs(i * 30);
            const QByteArray date = when.date().toString(QStringLiteral("dd.MM.yy")).toLatin1();
            const QByteArray time = when.time().toString(QStringLiteral("HH:mm:ss")).toLatin1();
            if (i % 20 == 0)
                text += "T\t" + date + '\t' + time + '\t' + QByteArray::number(15 - i / 100)
                        + ".5\r\n";
            else
                text += "A\t" + date + '\t' + time + '\t' + code + '_'
                        + QByteArray::number(i).rightJustified(4, '0') + ".raw\t3.2s\r\n";
        }
        text += "Microphone-test-record\r\nA\t" + next.toString(QStringLiteral("dd.MM.yy"))
                    .toLatin1() + "\t06:00:00\tTEST.raw\tON\r\n";
        text += "Auto off\t" + next.toString(QStringLiteral("dd.MM.yy")).toLatin1()
                + "\t06:05:00\r\n";
        // The three closing lines are the test marker, its A line and the Auto off line.
        lines += 3;
        ++session;
    }
    QFile file(logPath());
    // The whole log is built in memory and written in one call. A short write is treated as a
    // failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return Error(QStringLiteral("Could not write %1").arg(logPath()));
    return {};
}

void BM_ReadAndParseLog(benchmark::State &state)
{
    ensureCoreApplication();
    if (Status s = ensureLog(); !s)
        return skipWithError(state, s.errorMessage());
    LogFileReader::Options options;
    // ensureLog writes none of the .raw files the log names, so file checks are turned off.
    options.checkFiles = false;
    qsizetype sessions = 0;
    for (auto _ : state) {
        auto analysis = LogFileReader::analyse(logPath(), options);
        if (!analysis)
            return skipWithError(state, analysis.errorMessage());
        // The counter keeps the value from the last iteration. The log as written holds 200
        // session headers.
        sessions = analysis->parsed.sessions.size();
        benchmark::DoNotOptimize(sessions);
    }
    state.counters["sessions"] = double(sessions);
    state.counters["lines"] = LogLineCount;
    // The size is given in decimal megabytes.
    state.counters["MB"] = double(QFileInfo(logPath()).size()) / 1e6;
}
BENCHMARK(BM_ReadAndParseLog)->Unit(benchmark::kMillisecond);

// Floor: the same file read, decoded as UTF-8 and split at its line ends, nothing more.
void BM_FloorReadAndSplitLog(benchmark::State &state)
{
    ensureCoreApplication();
    if (Status s = ensureLog(); !s)
        return skipWithError(state, s.errorMessage());
    for (auto _ : state) {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return skipWithError(state, file.errorString());
        // The floor only decodes the bytes and splits them at CR LF. Empty pieces, such as the one
        // after the final CR LF, are dropped.
        const QString text = QString::fromUtf8(file.readAll());
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        benchmark::DoNotOptimize(lines.size());
    }
}
BENCHMARK(BM_FloorReadAndSplitLog)->Unit(benchmark::kMillisecond);

// The large survey of bench_model, copied so that other benchmarks never see our
// sessions; copied once per process.
QString importStorePath(benchmark::State &state)
{
    // Because the path is static, the first benchmark that asks makes the copy and later ones in
    // the same process reuse it. It stays empty after a failure, so the next caller tries again.
    static QString copied;
    if (!copied.isEmpty())
        return copied;
    const QString survey = surveyStorePath(largeSurveySize);
    if (!isCompleteBenchStore(survey)) {
        skipWithError(state, QStringLiteral("the large survey is missing: run bench_model first"));
        return {};
    }
    const QString copy = benchFolder() + QStringLiteral("/import-survey.tvr3sql");
    QDir().mkpath(benchFolder());
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(copy);
    if (!QFile::copy(survey, copy)) {
        skipWithError(state, QStringLiteral("could not copy %1").arg(survey));
        return {};
    }
    copied = copy;
    return copied;
}

// RecordingCount files of 1,000 bytes, and the record of one session that names them.
SessionImportRecord recordingSession()
{
    // This runs on every call, but files are only written where they are missing.
    const QString folder = benchFolder() + QStringLiteral("/recordings");
    QDir().mkpath(folder);
    SessionImportRecord record;
    record.startdate = QStringLiteral("01.05.19");
    record.starttime = QStringLiteral("20:00:00");
    record.enddate = QStringLiteral("02.05.19");
    record.endtime = QStringLiteral("06:00:00");
    record.filecode = QStringLiteral("IMPORT");
    record.recmode = 3;
    record.filelocation = folder;
    QList<TemperatureReading> temperatures;
    // The 100 readings take minutes t % 60, so readings 60 to 99 repeat minutes 00 to 39.
    // Temperatures cycle from 10 to 16.
    for (int t = 0; t < 100; ++t)
        temperatures.append({QStringLiteral("01.05.19"), QStringLiteral("20:%1:00").arg(t % 60, 2,
                             10, QLatin1Char('0')), 10.0f + float(t % 7)});
    record.temperatures = temperatures;
    const QByteArray bytes(1000, '\0');
    // All 5,000 recordings share one date, time and length. Only the path differs, from
    // IMPORT_0000.raw to IMPORT_4999.raw.
    for (int r = 0; r < RecordingCount; ++r) {
        const QString path = folder + QStringLiteral("/IMPORT_%1.raw").arg(r, 4, 10,
                                                                           QLatin1Char('0'));
        // Existing files are left as they are. A file that cannot be opened is not written, but
        // its path is still listed.
        if (!QFileInfo::exists(path)) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
        record.recordings.append({path, QStringLiteral("01.05.19"), QStringLiteral("21:00:00"),
                                  QStringLiteral("3.2s"), 12.5f});
    }
    return record;
}

void BM_ImportSessionOf5000Recordings(benchmark::State &state)
{
    ensureCoreApplication();
    const QString path = importStorePath(state);
    if (path.isEmpty())
        return;
    const SessionImportRecord record = recordingSession();
    for (auto _ : state) {
        state.PauseTiming();
        // Opening is not timed. The store file is not restored between iterations.
        auto document = EVDocument::open(path, DocumentSettings());
        if (!document)
            return skipWithError(state, document.errorMessage());
        state.ResumeTiming();
        // Only importSessions on a list of one record is timed.
        const SessionImportOutcome outcome = SessionImporter(**document).importSessions({record});
        state.PauseTiming();
        // Anything but exactly one new session, or any save error, skips the benchmark.
        if (outcome.saveError || outcome.sessions.size() != 1)
            return skipWithError(state, QStringLiteral("the import failed"));
        document->reset();
        state.ResumeTiming();
    }
    state.counters["recordings"] = RecordingCount;
}
BENCHMARK(BM_ImportSessionOf5000Recordings)->Unit(benchmark::kMillisecond)->Iterations(3);

// Floor: the same files looked at, and as many bare rows inserted and committed in one
// transaction of SQLite.
void BM_FloorStatAndInsert5000Rows(benchmark::State &state)
{
    ensureCoreApplication();
    const QString path = importStorePath(state);
    if (path.isEmpty())
        return;
    const SessionImportRecord record = recordingSession();
    // A single connection serves all iterations and is opened outside the timed loop.
    auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadWrite);
    if (!db)
        return skipWithError(state, db.errorMessage());
    for (auto _ : state) {
        // All 5,000 rows go into one transaction per iteration.
        SqlTransaction transaction(**db);
        if (Status s = transaction.begin(); !s)
            return skipWithError(state, s.errorMessage());
        auto insert = (*db)->prepare(QStringLiteral(
            "INSERT INTO \"Recording\" (\"filename\", \"recordingTime\", \"length\", "
            "\"temperature\") VALUES (?, ?, ?, ?)"));
        if (!insert)
            return skipWithError(state, insert.errorMessage());
        for (const RecordingImportRecord &r : record.recordings) {
            // Each file is looked up through QFileInfo. Its name, its modification time in epoch
            // seconds and its size in MB (1,000 bytes gives 0.001) become the row.
            const QFileInfo file(r.filename);
            insert->bindAll({file.fileName(), double(file.lastModified().toSecsSinceEpoch()),
                             double(file.size()) / 1e6, 12.5});
            if (Status s = insert->run(); !s)
                return skipWithError(state, s.errorMessage());
            insert->reset();
        }
        if (Status s = transaction.commit(); !s)
            return skipWithError(state, s.errorMessage());
        // The new rows have no mySession, so this untimed delete removes them before the next
        // iteration. Its result is ignored.
        state.PauseTiming();
        (void)(*db)->exec(QStringLiteral("DELETE FROM \"Recording\" WHERE \"mySession\" IS NULL"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FloorStatAndInsert5000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace tessivar

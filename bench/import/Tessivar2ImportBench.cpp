// The import from a previous-version store: a synthetic old store of sessions x 200
// recordings with one species each, imported whole into a fresh document. Its floor is the
// same rows copied by INSERT ... SELECT over ATTACH in one transaction through sqlite3
// alone. Size: 500 sessions by default, 5,000 with TESSIVAR_BENCH_SIZE=large.
#include "import/Tessivar2Copy.h"
#include "import/Tessivar2Store.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "store/SqlDatabase.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/OldStoreWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

// Every session of the old store gets this many recordings.
constexpr int RecordingsPerSession = 200;

int sessionCount()
{
    // Any other value, or none, gives 500 sessions.
    return qEnvironmentVariable("TESSIVAR_BENCH_SIZE") == QLatin1String("large") ? 5000 : 500;
}

QString oldStorePath()
{
    // Both sizes are part of the name, for example tessivar2-500x200.tvrsql.
    return QStringLiteral("/tmp/tessivar-bench-import/tessivar2-%1x%2.tvrsql")
        .arg(sessionCount())
        .arg(RecordingsPerSession);
}

Status ensureOldStore()
{
    const QString path = oldStorePath();
    if (QFileInfo(path).size() > 0 && !isBenchRebuildRequested())
        return {};
    QDir().mkpath(QFileInfo(path).path());
    // The old file is removed so that a rebuild writes from scratch.
    QFile::remove(path);
    test::OldStoreContent content;
    content.taxa = {{QStringLiteral("Rfer"), QStringLiteral("Rhinolophus"), {}, {}, {}, {}, {},
                     {}, false},
                    {QStringLiteral("Xben"), QStringLiteral("Benchus"), {}, {}, {}, {}, {}, {},
                     true}};
    // There are twenty sites spread over five towns, with four sites per town. The coordinates
    // step by one per site.
    for (int l = 0; l < 20; ++l) {
        test::OldLocation location;
        location.locationName = QStringLiteral("Site %1").arg(l);
        location.city = QStringLiteral("Town %1").arg(l % 5);
        location.eastingGK = 4400000.0 + l;
        location.northingGK = 5300000.0 + l;
        content.locations << location;
    }
    content.projects = {QStringLiteral("Bench A"), QStringLiteral("Bench B")};
    const QDateTime start(QDate(2015, 4, 1), QTime(20, 0), QTimeZone::utc());
    for (int s = 0; s < sessionCount(); ++s) {
        test::OldSession session;
        // File codes run S0000, S0001 and so on.
        session.filecode = QStringLiteral("S%1").arg(s, 4, 10, QLatin1Char('0'));
        // Session s starts at 20:00 UTC on 1 April 2015 plus s days and stops ten hours later, at
        // 06:00 the next day.
        session.starttime = start.addDays(s);
        session.sampledate = session.starttime;
        session.stoptime = session.starttime.addSecs(10 * 3600);
        // Locations cycle through all 20 sites. The project is -1 for sessions 0, 3, 6, …, and
        // otherwise s % 2: session 1 gets 1, session 2 gets 0 and session 5 gets 1.
        session.location = s % 20;
        session.project = s % 3 == 0 ? -1 : s % 2;
        session.comment = QStringLiteral("night %1").arg(s);
        session.recordings.reserve(RecordingsPerSession);
        for (int r = 0; r < RecordingsPerSession; ++r) {
            test::OldRecording recording;
            // Recordings are two minutes apart, so the 200th starts 398 minutes after the session.
            recording.filename = QStringLiteral("%1_%2.raw").arg(session.filecode).arg(r);
            recording.recordingTime = session.starttime.addSecs(120 * r);
            recording.analyzedOn = session.stoptime;
            recording.resultsOn = session.stoptime;
            recording.speciesCount = 1;
            // Each recording has one species entry. Its first field is 1 for recordings 0, 7, 14,
            // … and 0 for the rest.
            recording.species = {{r % 7 == 0 ? 1 : 0, 0.9, 0, {}, 0}};
            session.recordings << recording;
        }
        content.sessions << session;
    }
    return test::writeOldStore(path, content);
}

// The floor: the same rows through sqlite3 alone, one transaction, no record objects.
Status floorCopy(const QString &document, const QString &old)
{
    auto db = SqlDatabase::open(document, SqlDatabase::Mode::ReadWrite);
    if (!db)
        return db.error();
    SqlDatabase &d = **db;
    // The copy runs as one script: attach, begin, four INSERT … SELECT statements, commit, detach.
    // The old path is pasted in as a quoted literal. Tables are filled as details, sessions,
    // recordings, species, so each row's myDetails, mySession or myRecording points at rows
    // already inserted. Some columns are constants rather than copies, such as recordingsCount 200
    // and myTaxon 1.
    return d.exec(QStringLiteral(
        "ATTACH DATABASE '%1' AS old; BEGIN; "
        "INSERT INTO SessionDetails (Z_PK, thresholdUI, threshold, posttrigger, quality, "
        " criticalFrequency, samplerate, sunset, sunrise, moon, tempMin, tempMax, windMin, "
        " windMax, windUnit, clouds, rainfall) SELECT d.Z_PK, d.ZTHRESHOLDUI, d.ZTHRESHOLD, "
        " d.ZPOSTTRIGGER, d.ZQUALITY, d.ZCRITICALFREQUENCY, d.ZSAMPLERATE, s.ZSUNSET, "
        " s.ZSUNRISE, d.ZMOON, d.ZTEMPMIN, d.ZTEMPMAX, d.ZWINDMIN, d.ZWINDMAX, d.ZWINDUNIT, "
        " d.ZCLOUDS, d.ZRAINFALL FROM old.ZSESSION s JOIN old.ZSESSIONDETAILS d "
        " ON d.Z_PK = s.ZMYDETAILS; "
        "INSERT INTO Session (Z_PK, changedate, creationdate, comment, editor, filecode, "
        " filelocation, flagged, recordingsCount, sampledate, starttime, stoptime, myDetails) "
        " SELECT Z_PK, 0, 0, ZCOMMENT || char(10) || 'Import-Status: No state', ZEDITOR, "
        " ZFILECODE, ZFILELOCATION, 7, 200, ZSAMPLEDATE, ZSTARTTIME, ZSTOPTIME, ZMYDETAILS "
        " FROM old.ZSESSION; "
        "INSERT INTO Recording (Z_PK, filename, recordingTime, length, callCount, analyzedOn, "
        " resultsOn, speciesCount, speciesCache, genusCache, recordingType, marked, comment, "
        " percentNight, mySession) SELECT Z_PK, ZFILENAME, ZRECORDINGTIME, ZLENGTH, "
        " ZCALLCOUNT, ZANALYZEDON, ZRESULTSON, ZSPECIESCOUNT, 'Rfer 90%%', 'Rhinolophus', "
        " ZRECORDINGTYPE, ZMARKED, ZCOMMENT, ZPERCENTNIGHT, ZMYSESSION FROM old.ZRECORDING; "
        "INSERT INTO Species (Z_PK, prob, preName, preProb, orderBy, myRecording, myTaxon) "
        " SELECT Z_PK, ZPROB, ZPRENAME, ZPREPROB, ZORDERBY, ZMYRECORDING, 1 "
        " FROM old.ZSPECIES; COMMIT; DETACH DATABASE old")
                      .arg(old));
}

void BM_ImportTessivar2Store(benchmark::State &state)
{
    if (Status made = ensureOldStore(); !made) {
        skipWithError(state, made.errorMessage());
        return;
    }
    // The temporary folder lives across all iterations and holds every target file.
    QTemporaryDir folder;
    DocumentSettings settings;
    settings.documentsFolder = folder.path();
    settings.autosavesInPlace = false;
    // One empty document is made and then copied for each target, so neither the import nor the
    // floor pays for creating the tables.
    const QString empty = folder.filePath(QStringLiteral("empty.tvr3sql"));
    {
        auto document = EVDocument::createNew(empty, settings);
        if (!document) {
            skipWithError(state, document.errorMessage());
            return;
        }
    }
    // Opening copies the file and builds the copy's indexes: the user waits for it too.
    QElapsedTimer opening;
    // Opening the old store is timed once, outside the iterations, and reported as open_ms.
    opening.start();
    auto old = Tessivar2Store::open(oldStorePath());
    const double openMs = double(opening.nsecsElapsed()) / 1e6;
    if (!old) {
        skipWithError(state, old.errorMessage());
        return;
    }
    // Every session key of the old store is collected, so the whole store is imported.
    const auto rows = (*old)->sessions();
    QList<qint64> keys;
    for (const auto &row : rows.value())
        keys << row.pk;
    // Both figures vary from run to run with the machine's other work (the copies write tens
    // of megabytes): each iteration takes both, and the medians are compared.
    QList<double> floorMs;
    QList<double> importMs;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = folder.filePath(QStringLiteral("target.tvr3sql"));
        QFile::remove(target);
        // The target is removed before copying because QFile::copy does not overwrite.
        QFile::copy(empty, target);
        {
            const QString floorTarget = folder.filePath(QStringLiteral("floor.tvr3sql"));
            QFile::remove(floorTarget);
            QFile::copy(empty, floorTarget);
            QElapsedTimer clock;
            clock.start();
            // The floor has its own clock and runs while benchmark timing is paused, so it stays
            // out of the reported time.
            if (Status s = floorCopy(floorTarget, oldStorePath()); !s) {
                skipWithError(state, s.errorMessage());
                return;
            }
            floorMs << double(clock.nsecsElapsed()) / 1e6;
        }
        auto document = EVDocument::open(target, settings);
        if (!document) {
            skipWithError(state, document.errorMessage());
            return;
        }
        state.ResumeTiming();
        // The import is also timed on its own clock, so each iteration yields a floor and an
        // import figure taken the same way.
        QElapsedTimer clock;
        clock.start();
        Tessivar2Copy::Options options;
        options.now = QDateTime::currentDateTimeUtc();
        auto outcome = Tessivar2Copy::run(**old, (*document)->store(), keys, options);
        if (!outcome) {
            skipWithError(state, outcome.errorMessage());
            return;
        }
        benchmark::DoNotOptimize(outcome->sessions.size());
        importMs << double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        document->reset();
        state.ResumeTiming();
    }
    // The median is the middle of the sorted values: the second of three. For an even count it
    // takes the upper middle value.
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
    };
    state.counters["floor_ms"] = median(floorMs);
    state.counters["import_ms"] = median(importMs);
    state.counters["open_ms"] = openMs;
    // The floor is bounded below by 1e-9 so the division never divides by zero. A ratio of 2 means
    // the import took twice as long as the floor.
    state.counters["ratio"] = median(importMs) / std::max(median(floorMs), 1e-9);
    state.counters["sessions"] = double(keys.size());
    // By default this is 500 × 200 = 100,000 recordings.
    state.counters["recordings"] = double(keys.size()) * RecordingsPerSession;
}
// Three iterations, reported in seconds of wall time.
BENCHMARK(BM_ImportTessivar2Store)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace tessivar

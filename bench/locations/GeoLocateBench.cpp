// Geolocation from a GPS track: a GPX file of 100,000 track points (about 15 MB) read into
// the outline (floor: a bare QXmlStreamReader walk of the same file); 100,000 recordings of
// the large survey matched against it (floor: std::sort of both time lists, 100,000 +
// 100,000 doubles); and the export's 100,000 position writes with their save (floor: one
// UPDATE per recording in one transaction through sqlite3).
#include "locations/geodata/GeoObject.h"
#include "locations/geodata/GeoRefRun.h"
#include "locations/geodata/GeoReference.h"
#include "locations/geodata/GpxReader.h"
#include "model/Recording.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QUndoStack>
#include <QXmlStreamReader>

#include <algorithm>
#include <random>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

constexpr int TrackPoints = 100000;
constexpr int Recordings = 100000;
// The nights of the large survey's first 100,000 recordings lie between April 2015 and
// November 2028: the track spans them all, a point every 72 minutes.
const QDateTime TrackStart(QDate(2015, 4, 1), QTime(19, 0), QTimeZone::utc());
constexpr qint64 TrackSeconds = 4993LL * 86400;

// The track, written once per process into the temporary folder and removed at exit.
QString trackFile()
{
    static const QString path = [] {
        const QString file =
            QDir::temp().filePath(QStringLiteral("tessivar-bench-track-100000.gpx"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" "
                  "creator=\"trail-logger\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                  " <trk><name>Survey nights</name><trkseg>\n");
        const qint64 step = TrackSeconds / TrackPoints;
        for (int i = 0; i < TrackPoints; ++i) {
            const QDateTime t = TrackStart.addSecs(step * i);
            // As receivers write them: with accuracy and speed, which the reader skips.
            out.write(QStringLiteral("  <trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele>"
                                     "<time>%4</time><hdop>%5</hdop><extensions><speed>%6"
                                     "</speed></extensions></trkpt>\n")
                          .arg(48.0 + 0.00001 * (i % 50000), 0, 'f', 7)
                          .arg(11.0 + 0.00002 * (i % 30000), 0, 'f', 7)
                          .arg(400.0 + (i % 200) * 0.5, 0, 'f', 1)
                          .arg(t.toString(Qt::ISODate))
                          .arg(0.6 + (i % 9) * 0.1, 0, 'f', 1)
                          .arg(0.8 + (i % 40) * 0.02, 0, 'f', 2)
                          .toUtf8());
        }
        out.write(" </trkseg></trk>\n</gpx>\n");
        std::atexit([] { QFile::remove(QDir::temp().filePath(
                             QStringLiteral("tessivar-bench-track-100000.gpx"))); });
        return file;
    }();
    return path;
}

void BM_GpxHundredThousandPointsIntoTheOutline(benchmark::State &state)
{
    const QString path = trackFile();
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the track file");
        return;
    }
    FloorClock clock;
    qsizetype points = 0;
    for (auto _ : state) {
        clock.startOurs();
        GpxReadResult read = GpxReader::readFile(path);
        GeoObject::sortByTime(read.contents.gpsPoints);
        clock.stopOurs();
        if (read.error) {
            state.SkipWithError(read.error->message().toStdString().c_str());
            return;
        }
        points = read.contents.pointCount;
        state.PauseTiming();
        read = {};
        clock.startFloor();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(&file);
        qint64 tokens = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
        clock.stopFloor();
        state.ResumeTiming();
    }
    state.counters["points"] = double(points);
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
    clock.report(state);
}
BENCHMARK(BM_GpxHundredThousandPointsIntoTheOutline)->Unit(benchmark::kMillisecond);

void BM_GeoRefHundredThousandRecordings(benchmark::State &state)
{
    ensureCoreApplication();
    const BenchSurvey survey = openLargeSurvey(state);
    if (!survey.store)
        return;
    std::vector<double> times;
    {
        ObjectContext context(survey.store);
        FetchRequest request(Recording::EntityName);
        request.limit = Recordings;
        const auto rows = context.fetchValues(request, {QStringLiteral("recordingTime")});
        if (!rows) {
            state.SkipWithError(rows.errorMessage().toStdString().c_str());
            return;
        }
        for (const QVariantList &row : *rows)
            times.push_back(double(row.at(0).toDateTime().toMSecsSinceEpoch()) / 1000.0);
    }
    // The selection comes in whatever order the table shows.
    std::shuffle(times.begin(), times.end(), std::mt19937(7));
    GpxReadResult read = GpxReader::readFile(trackFile());
    std::vector<GeoTrackPoint> points;
    for (const GeoObject *p : GeoObject::usablePoints(read.contents.gpsPoints))
        points.push_back({double(*p->timeMs) / 1000.0, p->latitude, p->longitude});

    FloorClock clock;
    std::size_t matched = 0;
    for (auto _ : state) {
        clock.startOurs();
        const std::vector<GeoMatch> matches = geoRefRecordings(points, times, 0);
        clock.stopOurs();
        matched = matches.size();
        state.PauseTiming();
        std::vector<double> a = times;
        std::vector<double> b(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            b[i] = points[i].time;
        clock.startFloor();
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        clock.stopFloor();
        state.ResumeTiming();
    }
    state.counters["recordings"] = double(times.size());
    state.counters["points"] = double(points.size());
    state.counters["matched"] = double(matched);
    clock.report(state);
}
BENCHMARK(BM_GeoRefHundredThousandRecordings)->Unit(benchmark::kMillisecond);

Status fillExportStore(const std::shared_ptr<Store> &store)
{
    BareRowsRecipe recipe;
    recipe.size = {500, 200};
    recipe.sessionInsert = QStringLiteral(
        "INSERT INTO \"Session\" (\"Z_PK\", \"filecode\", \"starttime\") VALUES (?, ?, ?)");
    recipe.recordingInsert = QStringLiteral(
        "INSERT INTO \"Recording\" (\"filename\", \"recordingTime\", \"length\", "
        "\"mySession\") VALUES (?, ?, 2.5, ?)");
    const double base = double(TrackStart.toSecsSinceEpoch()) + 3600;
    recipe.sessionValues = [base](int s) -> QVariantList {
        return {s, QStringLiteral("G%1").arg(s), base + 86400.0 * s};
    };
    recipe.recordingValues = [base](int s, int r) -> QVariantList {
        return {QStringLiteral("G%1_%2.raw").arg(s).arg(r), base + 86400.0 * s + 97.0 * r, s};
    };
    return fillBareRows(store, recipe);
}

void BM_ExportHundredThousandPositionsAndSave(benchmark::State &state)
{
    ensureCoreApplication();
    const QString path = benchStorePath(QStringLiteral("geolocate"), {500, 200});
    std::shared_ptr<Store> store = openBenchStore(state, path, fillExportStore);
    if (!store)
        return;
    RawSqlite raw(path);
    FloorClock clock;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The selected recordings are loaded in the document's context before the export.
        ObjectContext context(store);
        QUndoStack undo;
        context.setUndoStack(&undo);
        auto objects = context.fetch(FetchRequest(Recording::EntityName));
        if (!objects) {
            state.SkipWithError(objects.errorMessage().toStdString().c_str());
            return;
        }
        ++round;
        QList<GeoRefEntry> entries;
        entries.reserve(objects->size());
        QList<QVariantList> rows;
        rows.reserve(objects->size());
        for (qsizetype i = 0; i < objects->size(); ++i) {
            const double lat = 48.0 + 1e-6 * double(i) + 1e-3 * round;
            const double lon = 11.0 + 2e-6 * double(i) + 1e-3 * round;
            const ManagedObject *object = objects->at(i);
            entries.append({object->objectId(), {}, {}, lat, lon});
            rows.append({GeoRefRun::degreesText(lat + 0.5), GeoRefRun::degreesText(lon + 0.5),
                         object->objectId().primaryKey()});
        }
        state.ResumeTiming();
        clock.startOurs();
        GeoRefWriter::start(context, entries)->finishNow();
        const Status saved = context.save();
        clock.stopOurs();
        state.PauseTiming();
        if (!saved) {
            state.SkipWithError(saved.errorMessage().toStdString().c_str());
            return;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clock.startFloor();
        const bool floor = raw.exec(QStringLiteral("BEGIN"))
            && raw.execEach(QStringLiteral("UPDATE \"Recording\" SET \"latitude\" = ?, "
                                           "\"longitude\" = ? WHERE \"Z_PK\" = ?"),
                            rows)
            && raw.exec(QStringLiteral("COMMIT"));
        clock.stopFloor();
        if (!floor) {
            state.SkipWithError(raw.errorMessage().toStdString().c_str());
            return;
        }
        state.ResumeTiming();
    }
    state.counters["recordings"] = 100000;
    clock.report(state);
}
BENCHMARK(BM_ExportHundredThousandPositionsAndSave)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

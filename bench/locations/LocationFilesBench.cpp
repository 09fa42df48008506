// The location list import: a KML of 10,000 placemarks (about 2 MB) and the same as a KMZ
// read into import rows (floors: a bare QXmlStreamReader token walk of the same text, plus
// libzip's plain extraction of "doc.kml" for the KMZ), and the 10,000 ticked rows inserted
// as locations with one save (floor: 10,000 INSERTs in one transaction through sqlite3).
#include "locations/LocationImport.h"
#include "model/ModelSchema.h"
#include "store/ObjectContext.h"
#include "support/RawSqlite.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <zip.h>

namespace tessivar {
namespace {

constexpr int Placemarks = 10000;

QByteArray placemarkKml()
{
    QByteArray kml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
    for (int i = 0; i < Placemarks; ++i)
        kml += QStringLiteral("  <Placemark id=\"p%1\">\n    <name>Site %1 by the old mill "
                              "&amp; pond</name>\n    <description>Transect point %1 of the "
                              "survey, recorded at dusk</description>\n    <Point>\n"
                              "      <coordinates>%2,%3,0</coordinates>\n    </Point>\n"
                              "  </Placemark>\n")
                   .arg(i)
                   .arg(8.0 + (i % 500) * 0.0123, 0, 'f', 7)
                   .arg(47.0 + (i / 500) * 0.0456, 0, 'f', 7)
                   .toUtf8();
    kml += "</Document>\n</kml>\n";
    return kml;
}

bool writeKmz(const QString &path, const QByteArray &kml)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE,
                              &error);
    if (!archive)
        return false;
    zip_source_t *source =
        zip_source_buffer(archive, kml.constData(), zip_uint64_t(kml.size()), 0);
    if (zip_file_add(archive, "doc.kml", source, 0) < 0) {
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

qint64 tokenWalk(const QByteArray &kml)
{
    QXmlStreamReader xml(kml);
    qint64 tokens = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        ++tokens;
    }
    return tokens;
}

QByteArray plainExtraction(const QString &path)
{
    QByteArray data;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    if (!archive)
        return data;
    if (zip_file_t *file = zip_fopen(archive, "doc.kml", 0)) {
        zip_stat_t stat;
        zip_stat(archive, "doc.kml", 0, &stat);
        data.resize(qsizetype(stat.size));
        zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
    }
    zip_discard(archive);
    return data;
}

// Times `read` (which must give every placemark) against `floor`, iteration by iteration.
template <typename Read, typename Floor>
void measureReading(benchmark::State &state, Read read, Floor floor)
{
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        auto rows = read();
        clock.stopOurs();
        if (!rows || rows->rows.size() != Placemarks) {
            state.SkipWithError("the placemarks were not read");
            return;
        }
        state.PauseTiming();
        clock.startFloor();
        benchmark::DoNotOptimize(floor());
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}

void BM_KmlPlacemarksIntoRows(benchmark::State &state)
{
    const QByteArray kml = placemarkKml();
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    state.counters["MB"] = double(kml.size()) / (1024 * 1024);
    measureReading(
        state, [&] { return LocationImport::readKml(kml, locale, QStringLiteral("bench.kml")); },
        [&] { return tokenWalk(kml); });
}
BENCHMARK(BM_KmlPlacemarksIntoRows)->Unit(benchmark::kMillisecond);

void BM_KmzPlacemarksIntoRows(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.kmz"));
    if (!writeKmz(path, placemarkKml())) {
        state.SkipWithError("cannot write the KMZ");
        return;
    }
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    measureReading(
        state,
        [&] { return LocationImport::readFile(path, LocationImport::Format::GpsData, locale); },
        [&] { return tokenWalk(plainExtraction(path)); });
}
BENCHMARK(BM_KmzPlacemarksIntoRows)->Unit(benchmark::kMillisecond);

void BM_TickedRowsInsertedWithOneSave(benchmark::State &state)
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    auto read = LocationImport::readKml(placemarkKml(), locale, QStringLiteral("bench.kml"));
    if (!read) {
        state.SkipWithError(qPrintable(read.errorMessage()));
        return;
    }
    const QList<LocationImport::ImportRow> rows = read->rows;
    FloorClock clock;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("import%1.tvr3sql").arg(run++));
        auto store = ModelSchema::openStore(path);
        if (!store.ok()) {
            state.SkipWithError(qPrintable(store.errorMessage()));
            return;
        }
        auto context = std::make_unique<ObjectContext>(store.value());
        state.ResumeTiming();
        clock.startOurs();
        LocationImport::insertRows(*context, rows, locale);
        const Status saved = context->save();
        clock.stopOurs();
        state.PauseTiming();
        if (!saved) {
            state.SkipWithError(qPrintable(saved.errorMessage()));
            return;
        }
        context.reset();
        store.value().reset();
        // The floor: the same number of rows, one transaction, straight through sqlite3.
        const QString floorPath = dir.filePath(QStringLiteral("floor.sqlite"));
        QFile(floorPath).open(QIODevice::WriteOnly); // an empty file is an empty database
        RawSqlite raw(floorPath);
        raw.exec(QStringLiteral("CREATE TABLE t (name TEXT, city TEXT, lat TEXT, lon TEXT, "
                                "country TEXT)"));
        QString sql = QStringLiteral("BEGIN;");
        for (const LocationImport::ImportRow &row : rows)
            sql += QStringLiteral("INSERT INTO t VALUES ('%1','%2','%3','%4','%5');")
                       .arg(row.value("name"), row.value("city"), row.value("lat"),
                            row.value("lon"), row.value("country"));
        sql += QStringLiteral("COMMIT;");
        clock.startFloor();
        if (!raw.exec(sql)) {
            state.SkipWithError(qPrintable(raw.errorMessage()));
            return;
        }
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_TickedRowsInsertedWithOneSave)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

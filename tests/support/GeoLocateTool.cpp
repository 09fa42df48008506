// tessivar_geolocate TRACK.gpx OFFSET_SECONDS
// Reads recording times (ISO 8601 with a zone, one a line) on standard input, matches them
// against every usable point of the GPS file as the geolocation window does, and prints one
// JSON object a line per time: {"time": ..., "position": {"latitude": ..., "longitude": ...}}
// or "position": null. A file that cannot be read, a bad offset or a bad time prints the
// error and exits with 1.

#include "locations/geodata/GeoReference.h"
#include "locations/geodata/GpxReader.h"
#include "locations/geodata/GpxTime.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

using namespace tessivar;

int fail(const QString &message)
{
    QTextStream(stderr) << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: tessivar_geolocate TRACK.gpx OFFSET_SECONDS "
                                   "< times (ISO 8601, one a line)"));
    bool offsetOk = false;
    const qint64 offset = args.at(2).trimmed().toLongLong(&offsetOk);
    if (!offsetOk)
        return fail(QStringLiteral("%1: the offset must be a whole number of seconds")
                        .arg(args.at(2)));

    const GpxReadResult read = GpxReader::readFile(args.at(1));
    if (read.error)
        return fail(read.error->message());
    std::vector<GeoTrackPoint> points;
    for (const GeoObject *point : GeoObject::usablePoints(read.contents.gpsPoints))
        points.push_back({double(*point->timeMs) / 1000.0, point->latitude, point->longitude});

    QStringList texts;
    std::vector<double> times;
    QTextStream in(stdin);
    for (int line = 1; !in.atEnd(); ++line) {
        const QString text = in.readLine().trimmed();
        if (text.isEmpty())
            continue;
        const std::optional<qint64> ms = GpxTime::readIso(text);
        if (!ms)
            return fail(QStringLiteral("standard input, line %1: not an ISO 8601 time with a "
                                       "zone: %2").arg(line).arg(text));
        texts << text;
        times.push_back(double(*ms) / 1000.0);
    }

    std::vector<QJsonValue> positions(times.size(), QJsonValue(QJsonValue::Null));
    for (const GeoMatch &match : geoRefRecordings(std::move(points), times, offset))
        positions[std::size_t(match.recording)] =
            QJsonObject{{QStringLiteral("latitude"), match.latitude},
                        {QStringLiteral("longitude"), match.longitude}};
    QTextStream out(stdout);
    for (qsizetype i = 0; i < texts.size(); ++i)
        out << QJsonDocument(QJsonObject{{QStringLiteral("time"), texts.at(i)},
                                         {QStringLiteral("position"),
                                          positions[std::size_t(i)]}})
                   .toJson(QJsonDocument::Compact)
            << '\n';
    return 0;
}

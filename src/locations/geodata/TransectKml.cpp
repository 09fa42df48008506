/*
 * Builds the transect KML: the document head from KmlRoot, one LineString placemark through the
 * chosen points, then one point placemark per recording entry. toBytes and save differ only in the
 * output that KmlRoot writes to.
 */
#include "locations/geodata/TransectKml.h"

#include "base/KmlRoot.h"
#include "locations/geodata/GeoObject.h"

#include <QXmlStreamWriter>

#include <charconv>

namespace tessivar::TransectKml {

namespace {

// A height in metres as a plain decimal, as short as it was read ("512.3", "-4").
QString metres(double elevation)
{
    char text[64];
    // Formatting the value as float gives the shortest text that reads back as the same float, so
    // a height read as 512.3 prints as "512.3" rather than the digits of its double value.
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, float(elevation), std::chars_format::fixed);
    return error == std::errc() ? QString::fromLatin1(text, end - text) : QStringLiteral("0");
}

QString transectLines(const Options &options, const std::vector<const GeoObject *> &points)
{
    QString lines;
    // About 32 characters per line are reserved up front so long tracks do not keep regrowing the
    // string.
    lines.reserve(qsizetype(points.size()) * 32);
    for (const GeoObject *point : points) {
        // %f always writes six decimals: longitude 8.5 and latitude 47.25 give
        // "8.500000,47.250000,".
        lines += QString::asprintf("%f,%f,", point->longitude, point->latitude);
        lines += options.withElevation ? metres(point->elevation) : QStringLiteral("0");
        lines += QLatin1Char('\n');
    }
    return lines;
}

} // namespace

void write(QXmlStreamWriter &xml, const Options &options,
           const std::vector<const GeoObject *> &points, const QList<GeoRefEntry> &entries)
{
    KmlRoot::writeDocumentHead(xml, options.name, options.description);
    xml.writeStartElement(QStringLiteral("Placemark"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Transekt"));
    xml.writeTextElement(QStringLiteral("styleUrl"), QStringLiteral("#pathStyle"));
    xml.writeStartElement(QStringLiteral("LineString"));
    // tessellate is written only when asked for, so otherwise the element is absent rather than 0.
    if (options.tessellate)
        xml.writeTextElement(QStringLiteral("tessellate"), QStringLiteral("1"));
    xml.writeTextElement(QStringLiteral("coordinates"), transectLines(options, points));
    xml.writeEndElement();
    xml.writeEndElement();
    for (const GeoRefEntry &entry : entries) {
        xml.writeStartElement(QStringLiteral("Placemark"));
        xml.writeTextElement(QStringLiteral("name"), entry.name);
        xml.writeTextElement(QStringLiteral("description"), entry.description);
        xml.writeStartElement(QStringLiteral("Point"));
        // Longitude comes first, as in the line coordinates above.
        xml.writeTextElement(QStringLiteral("coordinates"),
                             KmlRoot::pointCoordinates(entry.longitude, entry.latitude));
        xml.writeEndElement();
        xml.writeEndElement();
    }
}

QByteArray toBytes(const Options &options, const std::vector<const GeoObject *> &points,
                   const QList<GeoRefEntry> &entries)
{
    return KmlRoot::toBytes(
        [&](QXmlStreamWriter &xml) { write(xml, options, points, entries); });
}

Status save(const QString &path, const Options &options,
            const std::vector<const GeoObject *> &points, const QList<GeoRefEntry> &entries)
{
    return KmlRoot::save(path,
                         [&](QXmlStreamWriter &xml) { write(xml, options, points, entries); });
}

} // namespace tessivar::TransectKml

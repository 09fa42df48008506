#pragma once

#include "base/Result.h"
#include "locations/geodata/GeoReference.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

class QXmlStreamWriter;

namespace tessivar {

class GeoObject;

// The KML file of a walked transect: a styled line through the chosen track points and one
// point placemark per geolocated recording. The same file serves the map preview and the
// export. Pure apart from the file it writes; any thread.
namespace TransectKml {

struct Options {
    QString name;
    QString description;
    bool tessellate = false;
    // Heights as the lines' third value; only when the file held elevations and the user
    // asked for them. Otherwise every line ends in ",0".
    bool withElevation = false;
};

// The <Document> with its line style, name and description, the transect through
// `points` (in the given order, whatever their kind) and one placemark per entry.
void write(QXmlStreamWriter &xml, const Options &options,
           const std::vector<const GeoObject *> &points, const QList<GeoRefEntry> &entries);

// The whole file as bytes, and into `path` whole or not at all (the error names the file).
QByteArray toBytes(const Options &options, const std::vector<const GeoObject *> &points,
                   const QList<GeoRefEntry> &entries);
Status save(const QString &path, const Options &options,
            const std::vector<const GeoObject *> &points, const QList<GeoRefEntry> &entries);

} // namespace TransectKml
} // namespace tessivar

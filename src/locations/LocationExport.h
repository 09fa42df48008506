#pragma once

#include "base/Result.h"
#include "base/TextCodec.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariantMap>

namespace tessivar {

class Location;

// The selected locations written out: as a table that the full-list import reads back, or
// as the entries of the KML placemark writer. Stateless; the locations' context thread.
namespace LocationExport {

// The CSV conventions of the preferences.
struct TableFormat {
    QString columnSeparator = QStringLiteral(";");
    QString lineSeparator = QStringLiteral("\n");
    TextEncoding encoding = TextEncoding::Utf8;
};

// The header "Name;Lat;Lon;City;County;GeRegion;Country;Habitat;HabitatClass;Structure;
// Comment" (";" being the column separator) and one row per location, each ended by a
// column separator and the line separator. Coordinates with up to eleven decimals and the
// locale's decimal separator; habitat, structure and comment in double quotes; any other
// field holding the column separator, a quote or a line break quoted too (a coordinate
// whose decimal separator is the column separator included); inner quotes doubled; empty
// fields as nothing.
QString tableText(const QList<Location *> &locations, const TableFormat &format,
                  const QLocale &locale);

// The table encoded in the format's encoding, without substitution: a character the
// encoding cannot hold is an error naming `path`.
Result<QByteArray> tableBytes(const QList<Location *> &locations, const TableFormat &format,
                              const QLocale &locale, const QString &path);

// The placemark writer's entries, one per location with both coordinates: {"name",
// "coordinates" = "lon,lat,0"}.
QVariantList kmlEntries(const QList<Location *> &locations);

} // namespace LocationExport
} // namespace tessivar

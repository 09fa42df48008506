#pragma once

#include "base/Result.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariantList>

class QIODevice;

namespace tessivar {

class EVDocument;
class Recording;

// Positions of recordings: copied from their sessions' locations, gathered as map markers,
// and written as a KML file with one placemark per recording. GUI thread (the records'
// context) except where said.
namespace RecordingCoordinates {

// Every selected recording takes its session location's latitude and longitude (none when
// the session has no location). Not saved.
void setCoordinatesFromLocation(EVDocument &document);

// The taxon abbreviations of each recording's species, each followed by `separator`, in
// the order of its species set; one text per entry of `recordings`, read in a few queries.
QList<QString> speciesAbbreviations(const QList<Recording *> &recordings, QChar separator);

// One {"lat", "lon"} map of numbers (decimal degrees) per recording whose latitude and
// longitude both read as numbers other than 0, in order.
QVariantList mapMarkers(const QList<Recording *> &recordings);

// The two ways a placemark is described; the numbers are the save panel's pop-up items.
enum class KmlStyle { Styled = 0, Unstyled = 1 };

// Writes the KML 2.2 document (pretty-printed UTF-8) of `recordings` to `device`; times of
// the descriptions in `localZone`.
void writeKml(QIODevice &device, const QList<Recording *> &recordings, KmlStyle style,
              const QTimeZone &localZone = QTimeZone::systemTimeZone());
// The same into `path`, whole or not at all; the error names the file and the reason.
Status saveKml(const QString &path, const QList<Recording *> &recordings, KmlStyle style,
               const QTimeZone &localZone = QTimeZone::systemTimeZone());

} // namespace RecordingCoordinates
} // namespace tessivar

#pragma once

#include "locations/ui/LocationServices.h"

#include <QString>
#include <QVariant>

namespace tessivar {

class EVDocument;
struct NeighbourServices;

// Fills the neighbour services' hooks of the locations: the "LocationsWindow" and
// "GeoLocateController" window factories, the session locations' KML export and the
// coordinate display transformers ("LatLonTransformer", "GeoValueTransformer"). Called once
// by the program entry; the services must outlive every document.
namespace LocationHooks {

inline const QString LatLonTransformer = QStringLiteral("LatLonTransformer");

void install(NeighbourServices &neighbours, const LocationServices &services);

// Session > Export Locations as KML…: the save panel, then the selected sessions' sites as
// one KML file; a failed write beeps and alerts "Export error". True when written.
bool exportLocationsKML(EVDocument &document, const LocationServices &services,
                        QObject *window);

// The "GeoValueTransformer": the network image for a number other than 0, none for 0 or
// no number. Marks points that carry a position.
QVariant geoValueImage(const QVariant &value);

} // namespace LocationHooks

} // namespace tessivar

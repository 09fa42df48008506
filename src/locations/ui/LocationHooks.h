#pragma once

#include "locations/ui/LocationServices.h"

#include <QString>

namespace tessivar {

struct NeighbourServices;

// Fills the neighbour services' hooks of the locations: the "LocationsWindow" window
// factory and the coordinate display transformers ("LatLonTransformer",
// "GeoValueTransformer"). Called once by the program entry; the services must outlive
// every document.
namespace LocationHooks {

inline const QString LatLonTransformer = QStringLiteral("LatLonTransformer");

void install(NeighbourServices &neighbours, const LocationServices &services);

} // namespace LocationHooks

} // namespace tessivar

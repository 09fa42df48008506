#include "locations/ui/LocationHooks.h"

#include "locations/DegreeFloatConverter.h"
#include "locations/ui/EVLocationsController.h"
#include "locations/ui/EVMapDisplay.h"
#include "mainwindow/NeighbourServices.h"

#include <QIcon>

namespace tessivar {

void LocationHooks::install(NeighbourServices &neighbours, const LocationServices &services)
{
    neighbours.windowFactories.insert(
        NeighbourServices::LocationsWindow, [services](EVDocument &document) -> QObject * {
            return new EVLocationsController(&document, services);
        });
    // Recording > Show in Map.
    neighbours.showMapMarkers = [services](EVDocument &document, const QVariantList &markers) {
        EVMapDisplay::open(document, services)
            ->showMarkers(MapScript::markersFromVariant(markers));
    };
    neighbours.valueTransformers.insert(LatLonTransformer, [](const QVariant &value) {
        return QVariant(DegreeFloatConverter::decimalDisplay(value));
    });
    // Points with a position get the network image; zero or none, no image.
    neighbours.valueTransformers.insert(
        NeighbourServices::GeoValueTransformer, [](const QVariant &value) {
            bool ok = false;
            const double v = value.toString().toDouble(&ok);
            return ok && v != 0.0 ? QVariant(QIcon::fromTheme(QStringLiteral("network-wired")))
                                  : QVariant();
        });
}

} // namespace tessivar

#include "locations/ui/LocationHooks.h"

#include "locations/DegreeFloatConverter.h"
#include "locations/ui/EVLocationsController.h"
#include "locations/ui/EVMapDisplay.h"
#include "locations/ui/GeoLocateController.h"
#include "mainwindow/NeighbourServices.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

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
    neighbours.valueTransformers.insert(NeighbourServices::GeoValueTransformer, geoValueImage);
    // Geo-reference Recordings: a new window each time.
    neighbours.windowFactories.insert(
        NeighbourServices::GeoLocate, [services](EVDocument &document) -> QObject * {
            return new GeoLocateController(&document, services);
        });
}

QVariant LocationHooks::geoValueImage(const QVariant &value)
{
    bool ok = false;
    const double v = value.toString().toDouble(&ok);
    if (!ok || v == 0.0)
        return {};
    // Desktops without an icon theme get the style's network image.
    static const QIcon icon = QIcon::fromTheme(
        QStringLiteral("network-wired"),
        qobject_cast<QApplication *>(QCoreApplication::instance())
            ? QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon)
            : QIcon());
    return QVariant(icon);
}

} // namespace tessivar

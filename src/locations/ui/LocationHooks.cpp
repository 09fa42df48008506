#include "locations/ui/LocationHooks.h"

#include "locations/DegreeFloatConverter.h"
#include "locations/geodata/SessionLocationsKml.h"
#include "locations/ui/EVLocationsController.h"
#include "locations/ui/EVMapDisplay.h"
#include "mainwindow/DocumentSelection.h"
#include "mainwindow/EVDocument.h"
#include "mainwindow/NeighbourServices.h"
#include "services/SimpleAlert.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>

namespace tessivar {

bool LocationHooks::exportLocationsKML(EVDocument &document, const LocationServices &services,
                                       QObject *window)
{
    if (!services.ui)
        return false;
    PanelRequest request;
    request.title = QCoreApplication::translate("LocationHooks", "Export Session Locations");
    request.nameFilters = {QCoreApplication::translate("LocationHooks", "KML files (*.kml)")};
    request.window = window;
    QString path = services.ui->savePanel(request);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".kml");
    const Status written =
        SessionLocationsKml::save(path, document.selection()->selectedSessionRecords());
    if (written)
        return true;
    if (services.beep)
        services.beep();
    services.ui->alert(simpleAlert(
        AlertStyle::Critical, QCoreApplication::translate("LocationHooks", "Export error"),
        QCoreApplication::translate("LocationHooks",
                                    "Couldn't write KML file to the selected destination.")
            + QLatin1Char(' ') + written.errorMessage(),
        window));
    return false;
}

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
    // Session > Export Locations as KML…
    neighbours.documentActions << NeighbourServices::DocumentAction{
        QStringLiteral("exportLocationsKML"),
        QCoreApplication::translate("LocationHooks", "Export Locations as KML…"),
        [services](EVDocument &document, QObject *window) {
            exportLocationsKML(document, services, window);
        }};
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

#include "locations/ui/LocationHooks.h"

#include "locations/DegreeFloatConverter.h"
#include "locations/geodata/KmlExportAlert.h"
#include "locations/geodata/SessionLocationsKml.h"
#include "locations/ui/EVLocationsController.h"
#include "locations/ui/EVMapDisplay.h"
#include "locations/ui/GeoLocateController.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "services/SimpleAlert.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>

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
    services.ui->alert(kmlExportFailedAlert(written.errorMessage(), window, AlertStyle::Critical));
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

#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace tessivar {

class EVDocument;
class EVSunGraph;
class Preferences;
class UserInterfaceService;
struct NeighbourServices;

// What the graph windows use of the application: the alert and panel service and the
// preferences read at the point of use ("blurRadius", the image export's). Filled by the
// program entry (tests fill their own); GUI thread.
struct GraphServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
};

// Fills the neighbour services' window factories of the season graphs: the yearly activity
// window ("EVYearlyGraph"), the nightly activity window ("NocturnalActivity") and the
// temperature graph ("EVTemperatureGraph"). Called once by the program entry; the services
// must outlive every document.
namespace GraphHooks {

void install(NeighbourServices &neighbours, const GraphServices &services);

} // namespace GraphHooks

// The sun-times window of a document for a place: made once per document and kept with
// its other windows, then given the place (49.0 for a missing latitude, 11.0 for a
// missing longitude), recomputed, titled "Sun times for <displayName>" and shown. For the
// location editor; GUI thread.
EVSunGraph *showSunTimes(EVDocument &document, std::optional<double> latitude,
                         std::optional<double> longitude, const QString &displayName);

} // namespace tessivar

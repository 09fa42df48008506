/*
 * Connects the season graphs to the document's neighbour services and opens the per-document
 * sun-times window. install() puts three window factories and two value transformers into the
 * services' tables. Each factory lambda holds its own copy of the graph services and makes a new
 * window for the document it is given. showSunTimes() looks for an existing sun graph, first in
 * the document window's child-window registry and otherwise in a dynamic property on the document.
 * If none is found it makes one and keeps it there, then gives it the place, recomputes it, titles
 * it and shows it.
 */
#include "graphs/ui/GraphHooks.h"

#include "graphs/SeriesMarkers.h"
#include "graphs/SunYear.h"
#include "graphs/ui/EVNocturnalActivityController.h"
#include "graphs/ui/EVSunGraph.h"
#include "graphs/ui/EVTemperatureGraph.h"
#include "graphs/ui/ROZYearlyGraph.h"
#include "mainwindow/document/ChildWindowRegistry.h"
#include "mainwindow/document/NeighbourServices.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"

namespace tessivar {

void GraphHooks::install(NeighbourServices &neighbours, const GraphServices &services)
{
    // The services are captured by value, so each factory keeps its own copy for as long as the
    // table holds it.
    neighbours.windowFactories.insert(NeighbourServices::YearlyGraph,
                                      [services](EVDocument &document) -> QObject * {
                                          return new ROZYearlyGraph(&document, services);
                                      });
    neighbours.windowFactories.insert(
        NeighbourServices::NocturnalActivity, [services](EVDocument &document) -> QObject * {
            return new EVNocturnalActivityController(&document, services);
        });
    neighbours.windowFactories.insert(
        NeighbourServices::TemperatureGraph, [services](EVDocument &document) -> QObject * {
            return new EVTemperatureGraph(&document, services);
        });
    // The markers of the nightly window's series table, by the names the lists use.
    neighbours.valueTransformers.insert(NeighbourServices::VisibleValueTransformer,
                                        &SeriesMarkers::visibleMarker);
    neighbours.valueTransformers.insert(NeighbourServices::ExcludedValueTransformer,
                                        &SeriesMarkers::excludedMarker);
}

EVSunGraph *showSunTimes(EVDocument &document, std::optional<double> latitude,
                         std::optional<double> longitude, const QString &displayName)
{
    // A window side that is not an EVDocumentWindow gives null here, and the graph is then kept on
    // the document instead of in a registry.
    auto *window = dynamic_cast<EVDocumentWindow *>(document.windowSide());
    ChildWindowRegistry *registry = window ? window->childWindows() : nullptr;
    // Without a main window (tests, tools) the document itself remembers its graph.
    static const char *const keptGraph = "tessivarSunGraph";
    // qobject_cast turns anything kept under that key that is not an EVSunGraph into null, which
    // leads to a new window below.
    auto *graph = registry ? qobject_cast<EVSunGraph *>(registry->kept(EVSunGraph::Layout))
                           : qobject_cast<EVSunGraph *>(
                               document.property(keptGraph).value<QObject *>());
    if (!graph) {
        // With no document window the parent is null, so the graph is freed only by the destroyed
        // connection below.
        graph = new EVSunGraph(&document, window);
        graph->setWindowFlag(Qt::Window);
        // Kept for the document's life: closing only hides it.
        graph->setAttribute(Qt::WA_DeleteOnClose, false);
        if (registry)
            registry->keep(EVSunGraph::Layout, graph);
        else {
            document.setProperty(keptGraph, QVariant::fromValue<QObject *>(graph));
            // The graph is the context object, so the connection goes away if the graph is deleted
            // first.
            QObject::connect(&document, &QObject::destroyed, graph, &QObject::deleteLater);
        }
    }
    // Each coordinate falls back to its default on its own, so a given longitude may be paired
    // with the default latitude.
    graph->setCoords(latitude.value_or(SunYear::SunGraphLatitude),
                     longitude.value_or(SunYear::SunGraphLongitude));
    // The graph is recomputed before it is titled and shown, so it never appears with the previous
    // place.
    graph->updateGraph(nullptr);
    graph->setWindowTitle(EVSunGraph::tr("Sun times for %1").arg(displayName));
    graph->showWindow();
    return graph;
}

} // namespace tessivar

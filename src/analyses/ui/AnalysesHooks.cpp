/*
 * Registers one factory per analysis window with the neighbour services, keyed by that window's
 * layout string, so that a document can later create the window from its layout alone. Each
 * factory holds its own copy of the services and builds its controller for the document it is
 * handed. The keys are the environment correlation constant and the Layout of the three controller
 * classes.
 */
#include "analyses/ui/AnalysesHooks.h"

#include "analyses/ui/CallParameterPlotController.h"
#include "analyses/ui/EVEnvironCorrelatorCtrl.h"
#include "analyses/ui/EVFreqPlotController.h"
#include "analyses/ui/EVTSLEvaluator.h"
#include "mainwindow/document/NeighbourServices.h"

namespace tessivar {

void AnalysesHooks::install(NeighbourServices &neighbours, const AnalysesServices &services)
{
    neighbours.windowFactories.insert(
        EnvironmentCorrelation, [services](EVDocument &document) -> QObject * {
            return new EVEnvironCorrelatorCtrl(&document, services);
        });
    neighbours.windowFactories.insert(
        CallParameterPlotController::Layout, [services](EVDocument &document) -> QObject * {
            return new CallParameterPlotController(&document, services);
        });
    neighbours.windowFactories.insert(
        EVFreqPlotController::Layout, [services](EVDocument &document) -> QObject * {
            return new EVFreqPlotController(&document, services);
        });
    neighbours.windowFactories.insert(
        EVTSLEvaluator::Layout, [services](EVDocument &document) -> QObject * {
            return new EVTSLEvaluator(&document, services);
        });
}

} // namespace tessivar

#include "analyses/ui/AnalysesHooks.h"

#include "analyses/ui/EVEnvironCorrelatorCtrl.h"
#include "mainwindow/NeighbourServices.h"

namespace tessivar {

void AnalysesHooks::install(NeighbourServices &neighbours, const AnalysesServices &services)
{
    neighbours.windowFactories.insert(
        EnvironmentCorrelation, [services](EVDocument &document) -> QObject * {
            return new EVEnvironCorrelatorCtrl(&document, services);
        });
}

} // namespace tessivar

#include "taxa/ui/TaxaHooks.h"

#include "mainwindow/NeighbourServices.h"
#include "taxa/ui/EVSpeciesTree.h"
#include "taxa/ui/EVTaxonEditor.h"

namespace tessivar::TaxaHooks {

void install(NeighbourServices &neighbours, const TaxaServices &services)
{
    neighbours.windowFactories.insert(NeighbourServices::TaxonEditor,
                                      [services](EVDocument &document) -> QObject * {
                                          return new EVTaxonEditor(&document, services);
                                      });
    neighbours.windowFactories.insert(NeighbourServices::SpeciesTree,
                                      [services](EVDocument &document) -> QObject * {
                                          return new EVSpeciesTree(&document, services);
                                      });
}

} // namespace tessivar::TaxaHooks

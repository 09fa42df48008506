/*
 * Registers the taxon editor, species tree and species list window factories with the neighbour
 * services, plus a transformer for species availability. Each factory keeps its own copy of
 * services and builds a new window for the document it is given. The transformer maps a value to
 * one of two images that are loaded once, at install time, from services.templateFolder.
 */
#include "taxa/ui/TaxaHooks.h"

#include "mainwindow/document/NeighbourServices.h"

#include <QImage>
#include "taxa/ui/EVSpeciesList.h"
#include "taxa/ui/EVSpeciesTree.h"
#include "taxa/ui/EVTaxonEditor.h"

namespace tessivar::TaxaHooks {

void install(NeighbourServices &neighbours, const TaxaServices &services)
{
    // Capturing services by value keeps the factory usable after the caller's services object is
    // gone.
    neighbours.windowFactories.insert(NeighbourServices::TaxonEditor,
                                      [services](EVDocument &document) -> QObject * {
                                          return new EVTaxonEditor(&document, services);
                                      });
    neighbours.windowFactories.insert(NeighbourServices::SpeciesTree,
                                      [services](EVDocument &document) -> QObject * {
                                          return new EVSpeciesTree(&document, services);
                                      });
    neighbours.windowFactories.insert(NeighbourServices::SpeciesList,
                                      [services](EVDocument &document) -> QObject * {
                                          return new EVSpeciesList(&document, services);
                                      });
    // A presence as the list's picture: present or absent; anything else, nothing.
    const QImage yes = EVSpeciesList::image(SpeciesListImage::Yes, services.templateFolder);
    // Both images are built once here and captured by value, instead of being reloaded for each
    // transformed value.
    const QImage no = EVSpeciesList::image(SpeciesListImage::No, services.templateFolder);
    neighbours.valueTransformers.insert(
        NeighbourServices::SpeciesAvailable, [yes, no](const QVariant &value) -> QVariant {
            // canConvert is checked before toBool, so a value of some unrelated type gives an
            // empty QVariant rather than "no". A value of true gives the yes image.
            if (!value.canConvert<bool>() || !value.isValid())
                return {};
            return value.toBool() ? yes : no;
        });
}

} // namespace tessivar::TaxaHooks

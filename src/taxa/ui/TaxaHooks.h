#pragma once

#include "taxa/ui/TaxaServices.h"

namespace tessivar {

struct NeighbourServices;

// Fills the neighbour services' window factories of the taxon editor ("EVTaxonEditor"), which
// enables Database > Taxa, and of the species tree ("EVSpeciesTree"), which enables
// Analysis > Identification Tree, and of the species list ("EVSpeciesList"), which enables
// Analysis > Species List, with the "SpeciesAvailable" picture of a presence. Called once by the program entry; the services must outlive
// every document.
namespace TaxaHooks {

void install(NeighbourServices &neighbours, const TaxaServices &services);

} // namespace TaxaHooks
} // namespace tessivar

#pragma once

#include "taxa/TaxonTree.h"

namespace tessivar {

class Taxon;

// The new-taxon sheet's starting values beside a reference taxon: "New entry", "spec.",
// the reference's genus, an abbreviation made of the genus's first letter and "abc", and
// the reference's species colour. Plain value; any thread.
namespace NewTaxonForm {

TaxonTree::NewTaxonFields defaults(const Taxon &reference);

} // namespace NewTaxonForm
} // namespace tessivar

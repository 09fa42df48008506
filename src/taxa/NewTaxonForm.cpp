/*
 * Fills a NewTaxonFields from a reference taxon, reading its species colour through TaxonColors.
 */
#include "taxa/NewTaxonForm.h"

#include "model/Taxon.h"
#include "taxa/TaxonColors.h"

#include <QCoreApplication>

namespace tessivar::NewTaxonForm {

TaxonTree::NewTaxonFields defaults(const Taxon &reference)
{
    TaxonTree::NewTaxonFields fields;
    fields.name = QCoreApplication::translate("NewTaxonForm", "New entry");
    fields.species = QStringLiteral("spec.");
    fields.genus = reference.genus();
    // A genus of Myotis gives Mabc; an empty genus gives just abc.
    fields.abbrev = fields.genus.left(1) + QStringLiteral("abc");
    fields.speciesColor = TaxonColors::read(reference.speciesColor());
    return fields;
}

} // namespace tessivar::NewTaxonForm

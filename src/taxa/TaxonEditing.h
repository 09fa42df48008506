#pragma once

#include "base/Result.h"
#include "taxa/TaxonTree.h"

#include <QColor>
#include <QString>

namespace tessivar {

class ObjectContext;
class Taxon;

// The taxon editor's edits, each one named undo step of the context's undo stack: adding a
// sibling, deleting, the species colour, recolouring a group or genus, editing a field,
// and taking colours over from a species-set file or the initial taxon list. A refused
// edit changes nothing. GUI thread (the document's main context); nothing is saved here.
namespace TaxonEditing {

// Error code of a new taxon whose abbreviation, name or species epithet is taken.
inline constexpr int DuplicateCode = 2;

// The tags of the colour wells.
enum ColorTag { GroupColorTag = 0, GenusColorTag = 1 };

// A new taxon beside `reference` ("Add Taxon"). Refused with DuplicateCode when any of the
// three fields is used by a taxon already.
Result<Taxon *> addTaxon(ObjectContext &context, const Taxon &reference,
                         const TaxonTree::NewTaxonFields &fields);
// "Delete Taxon": its children move to the top and its results lose their taxon.
Status deleteTaxon(ObjectContext &context, Taxon &taxon);
// The same for several taxa at once, one step ("Delete Taxa" for more than one).
Status deleteTaxa(ObjectContext &context, const QList<Taxon *> &taxa);
// Tag 0: the group colour of every taxon of `selected`'s group ("Set Group Colour");
// tag 1: the genus colour of its genus ("Set Genus Colour"); other tags change nothing.
Status recolour(ObjectContext &context, int tag, const Taxon &selected, const QColor &color);
// "Set Species Colour" on the taxon alone; an invalid colour clears it.
Status setSpeciesColor(ObjectContext &context, Taxon &taxon, const QColor &color);
// "Set Name", "Set Genus", "Set Species", "Set Group" or "Set Abbreviation" (which keeps
// the paths and refuses a used abbreviation). Unknown keys are refused.
Status setField(ObjectContext &context, Taxon &taxon, const QString &key,
                const QString &value);

// "Import Species Set": the colours and groups of the species-set file at `path`. An
// unreadable file is an error naming it, and nothing changes.
Result<TaxonTree::TakeOverReport> importSpeciesSet(ObjectContext &context,
                                                   const QString &path);
// "Reset Colours": the same from the user's species list at `userPath` (read now), or the
// built-in list when it is unset or cannot be read.
Result<TaxonTree::TakeOverReport> resetColours(ObjectContext &context, const QString &userPath,
                                               const QString &builtInPath);

// One sentence on colours that could not be read; empty when there were none.
QString skippedColoursText(const TaxonTree::TakeOverReport &report, const QString &fileName);

} // namespace TaxonEditing
} // namespace tessivar

#pragma once

#include "base/Result.h"

#include <QString>

namespace tessivar {

class InitialSpeciesList;
class ObjectContext;

// Seeds a new database's taxa from a species list: one Taxon per entry with the list's
// attributes, not deletable, then linked into the identification tree. GUI thread (works
// on the document's main context); nothing is saved here.
namespace InitialTaxa {

// The user's list at `userPath` when it reads, else the one at `builtInPath`; a user's list
// that is refused is logged with its reason.
Result<InitialSpeciesList> loadList(const QString &userPath, const QString &builtInPath);

// Inserts the taxa and links each to its parent: the taxon whose abbreviation is the
// entry's parent abbreviation, when exactly one taxon has it; otherwise it stays a root.
// Answers the number of taxa inserted.
Result<int> insertTaxa(ObjectContext &context, const InitialSpeciesList &list);

} // namespace InitialTaxa
} // namespace tessivar

#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessivar {

class InitialSpeciesList;
class ObjectContext;
class Taxon;

// The rules of the taxon tree and its colours that every writer and reader of taxa shares:
// identification paths, the order of the outline and of the exported lists, a new sibling's
// values, colour propagation to a group or genus, colours taken over from a species list,
// renaming an abbreviation, and the count of results that name a taxon. Works on the
// caller's context; call on that context's thread. Nothing is saved here.
namespace TaxonTree {

inline constexpr int MaxDepth = 4;

// The identification steps 1 to 4 (absent steps empty).
QStringList path(const Taxon &taxon);
void setPath(Taxon &taxon, const QStringList &steps);
// The deepest step that is set (1 to 4); 0 when none is.
int depth(const Taxon &taxon);
// The path of a new taxon beside `reference`: its path with the last step replaced by
// `abbrev` (a sibling at the same depth); just `abbrev` beside a taxon without steps.
QStringList siblingPath(const Taxon &reference, const QString &abbrev);

// Orders taxa by genus, then by abbreviation (plain comparisons).
bool lessByGenus(const Taxon *a, const Taxon *b);

// The top-level taxa (no parent) in outline order.
Result<QList<Taxon *>> roots(ObjectContext &context);
// A taxon's children in outline order.
QList<Taxon *> sortedChildren(const Taxon &taxon);

struct WalkEntry {
    Taxon *taxon = nullptr;
    int level = 1;  // 1 for a top-level taxon
};
// Every taxon from the roots down, depth first, four levels at most: the order of the
// taxon table and of species-set files.
Result<QList<WalkEntry>> depthFirst(ObjectContext &context);

// What the new-taxon sheet hands over.
struct NewTaxonFields {
    QString abbrev;
    QString name;
    QString genus;
    QString species;
    QColor speciesColor;  // invalid: red
};
// Inserts a sibling of `reference`: the fields given, the sibling path, the reference's
// parent and group, its genus and group colours (red where it has none), canDelete on.
Taxon *insertSibling(ObjectContext &context, const Taxon &reference,
                     const NewTaxonFields &fields);

// Which of the new taxon's abbreviation, common name and species epithet some taxon of the
// context already uses ("abbrev", "name", "species"); empty when all are free. A failed
// fetch counts as no duplicates.
QStringList duplicateFields(ObjectContext &context, const NewTaxonFields &fields);

// Writes the archived colour into groupColor of every taxon of `group`, or into genusColor
// of every taxon of `genus`. Answers the number of taxa changed.
Result<int> recolourGroup(ObjectContext &context, const QString &group, const QColor &color);
Result<int> recolourGenus(ObjectContext &context, const QString &genus, const QColor &color);

struct TakeOverReport {
    int taxaChanged = 0;
    int entriesUnmatched = 0;
    // Colours the codec could not read; such a colour is left as it was.
    int coloursSkipped = 0;
};
// Takes the three colours and the group of each list entry into the last taxon with its
// abbreviation. Unmatched entries are skipped; nothing is created, no path or parent is
// touched. Errors only for a failed fetch, before anything changed.
Result<TakeOverReport> takeOverColours(ObjectContext &context, const InitialSpeciesList &list);

// Gives `taxon` a new abbreviation: refused when another taxon holds it or it is empty;
// otherwise the taxon's own path step and that step in every descendant's path change too.
Status renameAbbrev(ObjectContext &context, Taxon &taxon, const QString &abbrev);

// The identification results that name `taxon`, counted by one SQL count (unsaved changes
// included); no result is loaded.
Result<qint64> resultCount(ObjectContext &context, const Taxon &taxon);

} // namespace TaxonTree
} // namespace tessivar

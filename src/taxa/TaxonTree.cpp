/*
 * Implements the taxon-tree rules on the caller's ObjectContext: identification paths kept in the
 * attributes IDStep1 to IDStep4, the outline order by genus and then Taxon::compare, depth-first
 * walks, inserting a sibling, duplicate checks, colour propagation and take-over, renaming an
 * abbreviation, and counting results. Fetches go through fetchTaxa, which keeps only the Taxon
 * objects of a fetch. taxaWhere adds an equality filter written both as SQL and as an in-memory
 * predicate. roots, sortedChildren and depthFirst share lessByGenus, so the outline and the
 * exported lists follow one order. Changes are made only with setters on the context's objects,
 * and nothing is saved.
 */
#include "taxa/TaxonTree.h"

#include "model/ColorArchive.h"
#include "model/InitialSpeciesList.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "taxa/TaxonColors.h"

#include <QHash>

#include <algorithm>

namespace tessivar::TaxonTree {

namespace {

// Builds the attribute key of one path level: level 2 gives "IDStep2". Levels run from 1 to
// MaxDepth.
QString stepKey(int level)
{
    return QStringLiteral("IDStep%1").arg(level);
}

// Runs the request and keeps only the objects that cast to Taxon, dropping any other kind without
// notice. A fetch error is passed on unchanged.
Result<QList<Taxon *>> fetchTaxa(ObjectContext &context, FetchRequest request)
{
    auto objects = context.fetch(request);
    if (!objects)
        return objects.error();
    QList<Taxon *> taxa;
    taxa.reserve(objects->size());
    for (ManagedObject *object : *objects)
        if (auto *taxon = dynamic_cast<Taxon *>(object))
            taxa.append(taxon);
    return taxa;
}

// The key goes into the SQL text as a quoted column name while the value is bound, so the key
// comes only from fixed strings in this file. The matches lambda states the same condition for
// in-memory objects and compares as text.
Result<QList<Taxon *>> taxaWhere(ObjectContext &context, const QString &key,
                                 const QString &value)
{
    FetchRequest request(Taxon::EntityName);
    request.whereSql = QStringLiteral("t0.\"%1\" = ?").arg(key);
    request.bindings = {value};
    request.matches = [key, value](const ManagedObject &object) {
        return object.value(key).toString() == value;
    };
    return fetchTaxa(context, request);
}

// Appends the taxon before its children (pre-order), with the children in lessByGenus order.
// Example: a root with two children gives entries at levels 1, 2, 2. Descent stops at MaxDepth, so
// a fifth level is never listed.
void walk(Taxon *taxon, int level, QList<WalkEntry> &out)
{
    out.append({taxon, level});
    if (level >= MaxDepth)
        return;
    for (Taxon *child : sortedChildren(*taxon))
        walk(child, level + 1, out);
}

// Visits the taxon and every descendant and replaces step `level` only where it equals `from`. A
// descendant whose step differs keeps it, but its own children are still visited.
void replaceStep(Taxon &taxon, int level, const QString &from, const QString &to)
{
    if (taxon.value(stepKey(level)).toString() == from)
        taxon.setAttributeValue(stepKey(level), to);
    for (Taxon *child : taxon.children())
        replaceStep(*child, level, from, to);
}

} // namespace

// Always returns four entries, empty where a step is missing, so callers such as depth can use
// at() with 0 to 3.
QStringList path(const Taxon &taxon)
{
    return {taxon.IDStep1(), taxon.IDStep2(), taxon.IDStep3(), taxon.IDStep4()};
}

// Missing or empty entries become a null QVariant, which clears that step, and entries past the
// fourth are ignored. Example: {"A","B"} sets IDStep1 and IDStep2 and clears IDStep3 and IDStep4.
void setPath(Taxon &taxon, const QStringList &steps)
{
    for (int level = 1; level <= MaxDepth; ++level) {
        const QString step = steps.value(level - 1);
        taxon.setAttributeValue(stepKey(level), step.isEmpty() ? QVariant() : QVariant(step));
    }
}

// Scans from the deepest step upward, so a gap does not lower the result: steps {"A","","C",""}
// give depth 3.
int depth(const Taxon &taxon)
{
    const QStringList steps = path(taxon);
    for (int level = MaxDepth; level >= 1; --level)
        if (!steps.at(level - 1).isEmpty())
            return level;
    return 0;
}

// A reference without steps has depth 0, which is raised to 1, so the result is just {abbrev}.
// Example: reference path A/B/C (depth 3) with abbrev X gives A/B/X.
QStringList siblingPath(const Taxon &reference, const QString &abbrev)
{
    const int level = std::max(1, depth(reference));
    QStringList steps = path(reference).mid(0, level);
    steps[level - 1] = abbrev;
    return steps;
}

// Genus is compared with QString::compare, which is case-sensitive; equal genera fall back to
// Taxon::compare.
bool lessByGenus(const Taxon *a, const Taxon *b)
{
    const int byGenus = QString::compare(a->genus(), b->genus());
    if (byGenus != 0)
        return byGenus < 0;
    return a->compare(*b) < 0;
}

// The no-parent condition is given twice, as SQL for stored rows and as a test of the to-one
// parent relationship in memory. The stable sort keeps fetch order among taxa that compare equal.
Result<QList<Taxon *>> roots(ObjectContext &context)
{
    FetchRequest request(Taxon::EntityName);
    request.whereSql = QStringLiteral("t0.\"parent\" IS NULL");
    request.matches = [](const ManagedObject &object) {
        return !object.toOne(QStringLiteral("parent"));
    };
    auto taxa = fetchTaxa(context, request);
    if (taxa)
        std::stable_sort(taxa->begin(), taxa->end(), lessByGenus);
    return taxa;
}

QList<Taxon *> sortedChildren(const Taxon &taxon)
{
    QList<Taxon *> children = taxon.children();
    std::stable_sort(children.begin(), children.end(), lessByGenus);
    return children;
}

// An error from roots is returned as is; otherwise every root starts a walk at level 1.
Result<QList<WalkEntry>> depthFirst(ObjectContext &context)
{
    auto top = roots(context);
    if (!top)
        return top.error();
    QList<WalkEntry> entries;
    for (Taxon *taxon : *top)
        walk(taxon, 1, entries);
    return entries;
}

// Returns null when the insert fails, and then nothing else is set. The path comes from
// siblingPath, so abbrev becomes its last step. The reference's genus and group colours are copied
// byte for byte; an empty one is replaced by archiveOrRed of an invalid colour.
Taxon *insertSibling(ObjectContext &context, const Taxon &reference,
                     const NewTaxonFields &fields)
{
    Taxon *taxon = Taxon::insert(context);
    if (!taxon)
        return nullptr;
    taxon->setAbbrev(fields.abbrev);
    taxon->setName(fields.name);
    taxon->setSpecies(fields.species);
    taxon->setGenus(fields.genus);
    taxon->setGroup(reference.group());
    setPath(*taxon, siblingPath(reference, fields.abbrev));
    taxon->setParent(reference.parent());
    const QByteArray genusColor = reference.genusColor();
    const QByteArray groupColor = reference.groupColor();
    taxon->setGenusColor(genusColor.isEmpty() ? TaxonColors::archiveOrRed({}) : genusColor);
    taxon->setGroupColor(groupColor.isEmpty() ? TaxonColors::archiveOrRed({}) : groupColor);
    taxon->setSpeciesColor(TaxonColors::archiveOrRed(fields.speciesColor));
    taxon->setCanDelete(true);
    return taxon;
}

// Scans all taxa once and adds each field name at most once, in the order its first match is
// found, so the list has at most three entries. The comparisons are exact string equality.
QStringList duplicateFields(ObjectContext &context, const NewTaxonFields &fields)
{
    auto taxa = fetchTaxa(context, FetchRequest(Taxon::EntityName));
    QStringList used;
    if (!taxa)
        return used;
    for (const Taxon *taxon : *taxa) {
        if (!used.contains(QStringLiteral("abbrev")) && taxon->abbrev() == fields.abbrev)
            used << QStringLiteral("abbrev");
        if (!used.contains(QStringLiteral("name")) && taxon->name() == fields.name)
            used << QStringLiteral("name");
        if (!used.contains(QStringLiteral("species")) && taxon->species() == fields.species)
            used << QStringLiteral("species");
    }
    return used;
}

// Archives the colour once and writes the same bytes to every taxon of the group. The count is of
// the taxa found, including any whose colour was already equal.
Result<int> recolourGroup(ObjectContext &context, const QString &group, const QColor &color)
{
    auto taxa = taxaWhere(context, QStringLiteral("group"), group);
    if (!taxa)
        return taxa.error();
    const QByteArray stored = ColorArchive::archive(color);
    for (Taxon *taxon : *taxa)
        taxon->setGroupColor(stored);
    return int(taxa->size());
}

// Does for genus and genusColor what recolourGroup does for group and groupColor.
Result<int> recolourGenus(ObjectContext &context, const QString &genus, const QColor &color)
{
    auto taxa = taxaWhere(context, QStringLiteral("genus"), genus);
    if (!taxa)
        return taxa.error();
    const QByteArray stored = ColorArchive::archive(color);
    for (Taxon *taxon : *taxa)
        taxon->setGenusColor(stored);
    return int(taxa->size());
}

// An entry's abbreviation is looked up in lastByAbbrev; later inserts overwrite earlier ones, so
// the last taxon in fetch order wins. Each colour key present in the entry is read with
// ColorArchive::readColor. An unreadable or invalid colour is counted as skipped and the attribute
// is left unchanged. A colour is written only when its archived bytes differ. The group is copied
// when the entry has a group key, and taxaChanged is incremented for every matched entry.
Result<TakeOverReport> takeOverColours(ObjectContext &context, const InitialSpeciesList &list)
{
    auto taxa = fetchTaxa(context, FetchRequest(Taxon::EntityName));
    if (!taxa)
        return taxa.error();
    // The last taxon of the fetch with an abbreviation is the one that takes its colours.
    QHash<QString, Taxon *> lastByAbbrev;
    for (Taxon *taxon : *taxa)
        lastByAbbrev.insert(taxon->abbrev(), taxon);

    TakeOverReport report;
    for (const InitialSpeciesEntry &entry : list.entries()) {
        if (entry.abbrev().isEmpty())
            continue;
        Taxon *taxon = lastByAbbrev.value(entry.abbrev());
        if (!taxon) {
            ++report.entriesUnmatched;
            continue;
        }
        for (const QString &key : InitialSpeciesList::colorKeys()) {
            if (!entry.values.contains(key))
                continue;
            auto color = ColorArchive::readColor(entry.values.value(key).toByteArray(), key);
            if (!color || !color->isValid()) {
                ++report.coloursSkipped;
                continue;
            }
            const QByteArray stored = ColorArchive::archive(*color);
            if (taxon->value(key).toByteArray() != stored)
                taxon->setAttributeValue(key, stored);
        }
        const QString group = entry.text(QStringLiteral("group"));
        if (entry.values.contains(QStringLiteral("group")) && taxon->group() != group)
            taxon->setGroup(group);
        ++report.taxaChanged;
    }
    return report;
}

// Checks run in order: a name equal to the old one returns success without a fetch, a blank name
// is refused, and a name held by any taxon is refused. After that, replaceStep rewrites the step
// at the taxon's depth, in the taxon and its descendants, wherever it still equals the old
// abbreviation. A taxon with no steps changes only its abbreviation.
Status renameAbbrev(ObjectContext &context, Taxon &taxon, const QString &abbrev)
{
    const QString old = taxon.abbrev();
    if (abbrev == old)
        return {};
    if (abbrev.trimmed().isEmpty())
        return Error(QStringLiteral("The abbreviation of “%1” cannot be empty.").arg(old));
    auto holders = taxaWhere(context, QStringLiteral("abbrev"), abbrev);
    if (!holders)
        return holders.error();
    if (!holders->isEmpty())
        return Error(QStringLiteral("The abbreviation “%1” is already used by another taxon.")
                         .arg(abbrev));
    // The depth is read before the new abbreviation is set, so it reflects the path as it stood.
    const int level = depth(taxon);
    taxon.setAbbrev(abbrev);
    if (level > 0)
        replaceStep(taxon, level, old, abbrev);
    return {};
}

// Counts Species objects whose myTaxon is this taxon.
Result<qint64> resultCount(ObjectContext &context, const Taxon &taxon)
{
    FetchRequest request(Species::EntityName);
    const ObjectId id = taxon.objectId();
    // A temporary id has no primary key to bind, so the SQL condition "0" matches no stored row.
    // The matches predicate compares the relationship with this very object.
    if (id.isTemporary()) {
        request.whereSql = QStringLiteral("0");
    } else {
        request.whereSql = QStringLiteral("t0.\"myTaxon\" = ?");
        request.bindings = {id.primaryKey()};
    }
    const Taxon *target = &taxon;
    request.matches = [target](const ManagedObject &object) {
        return object.toOne(QStringLiteral("myTaxon")) == target;
    };
    return context.count(request);
}

} // namespace tessivar::TaxonTree

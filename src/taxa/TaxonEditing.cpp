/*
 * Wraps each taxon edit in one named undo group on the context and hands the actual change to
 * TaxonTree or to the Taxon record. Checks that can refuse an edit run before the group opens, so
 * a refusal leaves no undo step. Colour take-over reads the species list first and only then opens
 * a group around TaxonTree::takeOverColours. The results of those take-overs are reported back
 * through TakeOverReport, and skippedColoursText phrases them for the user.
 */
#include "taxa/TaxonEditing.h"

#include "mainwindow/document/InitialTaxa.h"
#include "model/InitialSpeciesList.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "taxa/TaxonColors.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tessivar::TaxonEditing {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TaxonEditing", text);
}

// Opens a named undo group for the life of the object.
class UndoGroup {
public:
    // Begin and end are paired by scope. The destructor closes the group on every return path,
    // including error returns, and runs after the return value has been computed.
    UndoGroup(ObjectContext &context, const QString &name) : m_context(context)
    {
        m_context.beginUndoGroup(name);
    }
    ~UndoGroup() { m_context.endUndoGroup(); }
    UndoGroup(const UndoGroup &) = delete;
    UndoGroup &operator=(const UndoGroup &) = delete;

private:
    ObjectContext &m_context;
};

// Also serves as the list of keys setField accepts: an empty name means the key is refused.
QString undoNameForKey(const QString &key)
{
    if (key == QLatin1String("name"))
        return tr("Set Name");
    if (key == QLatin1String("genus"))
        return tr("Set Genus");
    if (key == QLatin1String("species"))
        return tr("Set Species");
    if (key == QLatin1String("group"))
        return tr("Set Group");
    if (key == QLatin1String("abbrev"))
        return tr("Set Abbreviation");
    return QString();
}

// The group is declared before the call, so every change takeOverColours makes falls into one step
// named `name`.
Result<TaxonTree::TakeOverReport> takeOver(ObjectContext &context,
                                           const InitialSpeciesList &list, const QString &name)
{
    UndoGroup group(context, name);
    return TaxonTree::takeOverColours(context, list);
}

} // namespace

Result<Taxon *> addTaxon(ObjectContext &context, const Taxon &reference,
                         const TaxonTree::NewTaxonFields &fields)
{
    // The duplicate check comes before the undo group, so a refused taxon opens no group at all.
    if (!TaxonTree::duplicateFields(context, fields).isEmpty())
        return Error(tr("New species need to have unique values for name, species and "
                        "abbreviation."),
                     DuplicateCode);
    UndoGroup group(context, tr("Add Taxon"));
    Taxon *taxon = TaxonTree::insertSibling(context, reference, fields);
    // A null result from insertSibling is reported as a document with no taxa. The undo group
    // still closes when the function returns.
    if (!taxon)
        return Error(tr("The taxon “%1” cannot be created: the document has no taxa.")
                         .arg(fields.abbrev));
    return taxon;
}

Status deleteTaxon(ObjectContext &context, Taxon &taxon)
{
    UndoGroup group(context, tr("Delete Taxon"));
    return context.deleteObject(&taxon);
}

Status deleteTaxa(ObjectContext &context, const QList<Taxon *> &taxa)
{
    // A single taxon takes the single-taxon path, so its step is named "Delete Taxon".
    if (taxa.size() == 1)
        return deleteTaxon(context, *taxa.first());
    // An empty list succeeds without opening a group, which would otherwise be an empty undo step.
    if (taxa.isEmpty())
        return {};
    // Taxa have no relationship that refuses deletion, so none of these fails half-way.
    UndoGroup group(context, tr("Delete Taxa"));
    for (Taxon *taxon : taxa) {
        // Taxa already marked deleted are passed over rather than deleted a second time.
        if (taxon->isDeleted())
            continue;
        if (Status deleted = context.deleteObject(taxon); !deleted)
            return deleted;
    }
    return {};
}

Status recolour(ObjectContext &context, int tag, const Taxon &selected, const QColor &color)
{
    if (tag == GroupColorTag) {
        UndoGroup group(context, tr("Set Group Colour"));
        auto changed = TaxonTree::recolourGroup(context, selected.group(), color);
        // Only the error of the recolour Result is kept; its value is dropped.
        return changed ? Status() : Status(changed.error());
    }
    if (tag == GenusColorTag) {
        UndoGroup group(context, tr("Set Genus Colour"));
        auto changed = TaxonTree::recolourGenus(context, selected.genus(), color);
        return changed ? Status() : Status(changed.error());
    }
    // Unknown tags return success and open no undo group.
    return {};
}

Status setSpeciesColor(ObjectContext &context, Taxon &taxon, const QColor &color)
{
    UndoGroup group(context, tr("Set Species Colour"));
    // Invalid colours are handled here by storing empty bytes, so archiveOrRed's red fallback is
    // never reached from this call.
    taxon.setSpeciesColor(color.isValid() ? TaxonColors::archiveOrRed(color) : QByteArray());
    return {};
}

Status setField(ObjectContext &context, Taxon &taxon, const QString &key, const QString &value)
{
    const QString name = undoNameForKey(key);
    if (name.isEmpty())
        return Error(tr("A taxon has no field “%1” to edit.").arg(key));
    // An unchanged value returns before the group opens. An absent field reads as an empty string,
    // so setting "" on it does nothing.
    if (taxon.value(key).toString() == value)
        return {};
    UndoGroup group(context, name);
    if (key == QLatin1String("abbrev"))
        return TaxonTree::renameAbbrev(context, taxon, value);
    // An empty value is stored as a null QVariant, clearing the attribute rather than storing an
    // empty string.
    taxon.setAttributeValue(key, value.isEmpty() ? QVariant() : QVariant(value));
    return {};
}

Result<TaxonTree::TakeOverReport> importSpeciesSet(ObjectContext &context, const QString &path)
{
    // A file that cannot be read returns before takeOver, so no undo group is opened.
    auto list = InitialSpeciesList::readFile(path);
    if (!list)
        return list.error();
    return takeOver(context, *list, tr("Import Species Set"));
}

Result<TaxonTree::TakeOverReport> resetColours(ObjectContext &context, const QString &userPath,
                                               const QString &builtInPath)
{
    auto list = InitialTaxa::loadList(userPath, builtInPath);
    if (!list)
        return list.error();
    return takeOver(context, *list, tr("Reset Colours"));
}

QString skippedColoursText(const TaxonTree::TakeOverReport &report, const QString &fileName)
{
    if (report.coloursSkipped == 0)
        return QString();
    // Only the file's own name is shown, for example "/x/y/Set.txt" becomes "Set.txt".
    const QString file = QFileInfo(fileName).fileName();
    if (report.coloursSkipped == 1)
        return tr("1 colour of “%1” could not be read and was left as it was.").arg(file);
    return tr("%1 colours of “%2” could not be read and were left as they were.")
        .arg(report.coloursSkipped)
        .arg(file);
}

} // namespace tessivar::TaxonEditing

#include "operations/BatchSpecies.h"

#include "base/Log.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace tessivar::BatchSpecies {

namespace {

void sortByAbbrev(QList<Taxon *> &taxa)
{
    std::stable_sort(taxa.begin(), taxa.end(), [](const Taxon *a, const Taxon *b) {
        return a->abbrev() < b->abbrev();
    });
}

Taxon *taxonWithId(ObjectContext &context, const std::optional<ObjectId> &id)
{
    if (!id)
        return nullptr;
    return dynamic_cast<Taxon *>(context.objectWithId(*id));
}

void markManual(Species &species, Taxon *taxon)
{
    species.setMyTaxon(taxon);
    species.setProb(0.0f);
    species.setPreName(manualIdName());
    species.setPreProb(0.0f);
}

void removeSpecies(ObjectContext &context, Recording &recording, Species *species)
{
    species->setMyRecording(nullptr);
    if (const Status deleted = context.deleteObject(species); !deleted)
        qCWarning(lcApp).noquote() << recording.filename() << deleted.errorMessage();
}

} // namespace

QString manualIdName()
{
    return QCoreApplication::translate("BatchSpecies", "Manual ID");
}

QList<Taxon *> distinctTaxa(const QList<Recording *> &recordings)
{
    QList<Taxon *> taxa;
    QSet<const Taxon *> seen;
    for (const Recording *recording : recordings)
        for (const Species *species : recording->mySpecies())
            if (Taxon *taxon = species->myTaxon(); taxon && !seen.contains(taxon)) {
                seen.insert(taxon);
                taxa << taxon;
            }
    sortByAbbrev(taxa);
    return taxa;
}

QList<Taxon *> allTaxa(EVDocument &document)
{
    QList<Taxon *> taxa;
    FetchRequest request(Taxon::EntityName);
    const Result<QList<ManagedObject *>> fetched =
        document.managedObjectContext()->fetch(request);
    if (!fetched) {
        qCWarning(lcApp).noquote() << fetched.errorMessage();
        return taxa;
    }
    for (ManagedObject *object : *fetched)
        if (auto *taxon = dynamic_cast<Taxon *>(object))
            taxa << taxon;
    sortByAbbrev(taxa);
    return taxa;
}

BatchTasks tasksFrom(const Choices &choices)
{
    BatchTasks tasks;
    if (choices.addSpecies && choices.addTaxon)
        tasks.add = choices.addTaxon->objectId();
    if (choices.removeSpecies && choices.removeTaxon)
        tasks.remove = choices.removeTaxon->objectId();
    if (choices.replaceSpecies) {
        for (const auto &[oldTaxon, newTaxon] : choices.rows)
            if (oldTaxon && newTaxon && oldTaxon != newTaxon)
                tasks.replace << BatchTasks::Replace{oldTaxon->objectId(), newTaxon->objectId()};
        if (!tasks.replace.isEmpty())
            tasks.noDupes = choices.noDuplicatesWhenReplacing;
    }
    return tasks;
}

void processBatchTasks(EVDocument &document, const BatchTasks &tasks)
{
    ObjectContext &context = *document.managedObjectContext();
    context.beginUndoGroup(QCoreApplication::translate("BatchSpecies", "Batch replace"));
    const QList<Recording *> recordings = document.selection()->selectedRecordingRecords();
    Taxon *add = taxonWithId(context, tasks.add);
    Taxon *remove = taxonWithId(context, tasks.remove);
    if (add || remove) {
        for (Recording *recording : recordings) {
            if (add) {
                const QList<Species *> species = recording->mySpecies();
                if (species.size() < MaximumSpecies) {
                    Species *added = Species::insert(context);
                    markManual(*added, add);
                    added->setOrderBy(species.size());
                    added->setMyRecording(recording);
                    recording->updateCaches();
                }
            }
            if (remove) {
                for (Species *species : recording->mySpecies())
                    if (species->myTaxon() == remove)
                        removeSpecies(context, *recording, species);
                recording->updateCaches();
            }
        }
    }
    for (const BatchTasks::Replace &entry : tasks.replace) {
        Taxon *oldTaxon = taxonWithId(context, entry.oldTaxon);
        Taxon *newTaxon = taxonWithId(context, entry.newTaxon);
        if (!oldTaxon || !newTaxon)
            continue;
        for (Recording *recording : recordings) {
            const QList<Species *> species = recording->mySpecies();
            if (tasks.noDupes) {
                bool hasNew = false;
                Species *lastOld = nullptr;
                for (Species *s : species) {
                    hasNew = hasNew || s->myTaxon() == newTaxon;
                    if (s->myTaxon() == oldTaxon)
                        lastOld = s;
                }
                if (hasNew) {
                    if (lastOld) {
                        removeSpecies(context, *recording, lastOld);
                        recording->updateCaches();
                    }
                    continue;
                }
            }
            for (Species *s : species) {
                if (s->myTaxon() != oldTaxon)
                    continue;
                markManual(*s, newTaxon);
                recording->updateCaches();
            }
        }
    }
    context.endUndoGroup();
}

} // namespace tessivar::BatchSpecies

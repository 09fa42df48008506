/*
 * Applies the species panel's add and replace buttons, and row removal, to the document's selected
 * recordings. Each change runs inside one undo group on the managed context and refreshes the
 * recordings' caches before the group ends. The Outcome reports a beep request, the number of
 * changed recordings and, for removal, the save status.
 */
#include "browser/RecordingSpeciesEditor.h"

#include "browser/BrowserRecordings.h"
#include "browser/RecordingSpeciesModel.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/tables/SpeciesKeyAssigner.h"
#include "model/Recording.h"
#include "model/Species.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QSet>

namespace tessivar {

RecordingSpeciesEditor::RecordingSpeciesEditor(EVDocument &document) : m_document(document) {}

QString RecordingSpeciesEditor::removeSpeciesActionName()
{
    return QCoreApplication::translate("RecordingSpeciesEditor", "Remove species");
}

RecordingSpeciesEditor::Outcome RecordingSpeciesEditor::applyPanelButton(int tag, Taxon *taxon,
                                                                         Species *selectedRow)
{
    Outcome outcome;
    // A missing taxon or any other tag changes nothing and returns the empty outcome.
    if (!taxon || (tag != AddButton && tag != ReplaceButton))
        return outcome;
    const DocumentSelection &selection = *m_document.selection();
    // Counting first: a large selection is loaded only when all of it is to change.
    if (selection.selectedRecordings().size() != 1) {
        if (tag == AddButton) {
            outcome.beep = true;
            return outcome;
        }
        return replaceAll(taxon);
    }
    Recording *recording = BrowserRecordings::single(selection);
    if (!recording || recording->isDeleted())
        return outcome;
    const QList<Species *> rows = RecordingSpeciesModel::orderedSpecies(*recording);
    if (selectedRow && !rows.contains(selectedRow))
        selectedRow = nullptr;
    // Replace on a recording without species becomes an add.
    const bool add = tag == AddButton || rows.isEmpty();
    // Beeps when an add would pass MaxSpecies, or when a replace has no row to change.
    if ((add && rows.size() >= RecordingSpeciesModel::MaxSpecies) || (!add && !selectedRow)) {
        outcome.beep = true;
        return outcome;
    }
    ObjectContext &context = *m_document.managedObjectContext();
    context.beginUndoGroup(SpeciesKeyAssigner::addSpeciesActionName());
    if (add)
        SpeciesKeyAssigner::insertManualSpecies(context, recording, taxon, rows.size());
    else
        SpeciesKeyAssigner::setManualTaxon(*selectedRow, taxon);
    recording->updateCaches();
    context.endUndoGroup();
    outcome.changedRecordings = 1;
    return outcome;
}

RecordingSpeciesEditor::Outcome RecordingSpeciesEditor::replaceAll(Taxon *taxon)
{
    Outcome outcome;
    QList<Recording *> recordings;
    QSet<Recording *> seen;
    // Skips deleted records and repeats of the same record, keeping the selection's order.
    for (Recording *r : m_document.selection()->selectedRecordingRecords())
        if (!r->isDeleted() && !seen.contains(r)) {
            seen.insert(r);
            recordings.append(r);
        }
    if (recordings.isEmpty())
        return outcome;
    // Every species list is read before the first change (see Recording::updateCaches).
    QList<QList<Species *>> species;
    species.reserve(recordings.size());
    for (const Recording *r : recordings)
        species.append(r->mySpecies());

    ObjectContext &context = *m_document.managedObjectContext();
    context.beginUndoGroup(SpeciesKeyAssigner::addSpeciesActionName());
    for (qsizetype i = 0; i < recordings.size(); ++i) {
        // Each recording loses all of its species and gets the taxon as its only one, at index 0.
        for (Species *s : species.at(i))
            (void)context.deleteObject(s);
        SpeciesKeyAssigner::insertManualSpecies(context, recordings.at(i), taxon, 0);
    }
    // Caches of all changed recordings are refreshed in one call, still inside the undo group.
    Recording::updateCaches(recordings);
    context.endUndoGroup();
    outcome.changedRecordings = int(recordings.size());
    return outcome;
}

RecordingSpeciesEditor::Outcome RecordingSpeciesEditor::removeSpecies(Species *row)
{
    Outcome outcome;
    if (!row || row->isDeleted())
        return outcome;
    // The recording is taken before the row is deleted. A row without a recording is still deleted
    // but counts 0 changed recordings.
    Recording *recording = row->myRecording();
    ObjectContext &context = *m_document.managedObjectContext();
    context.beginUndoGroup(removeSpeciesActionName());
    (void)context.deleteObject(row);
    if (recording)
        recording->updateCaches();
    context.endUndoGroup();
    outcome.changedRecordings = recording ? 1 : 0;
    // A failed save keeps the removal in memory, like any other unsaved edit.
    outcome.saveStatus = m_document.save();
    return outcome;
}

} // namespace tessivar

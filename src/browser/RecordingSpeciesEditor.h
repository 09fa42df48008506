#pragma once

#include "base/Result.h"

#include <QString>

namespace tessivar {

class EVDocument;
class Species;
class Taxon;

// The hand edits of the recording-details pane on the document's selected recordings: a
// taxon chosen in the species-add panel is added, replaces the selected species row, or
// replaces every species of several recordings; a species row is removed. Each edit is one
// named undo step on the document's undo stack and rebuilds the changed recordings'
// caches. Adding and replacing leave the save to the autosave; removing saves at once.
// GUI thread (the document's).
class RecordingSpeciesEditor {
public:
    // The panel's buttons by tag; any other tag closes the panel without change.
    enum Button { AddButton = 0, ReplaceButton = 1 };

    struct Outcome {
        bool beep = false;       // the button was refused: sound the beep
        int changedRecordings = 0;
        Status saveStatus;       // removing: the save's error, the change kept in memory
    };

    explicit RecordingSpeciesEditor(EVDocument &document);

    // A panel button. With one recording selected, Add appends the taxon after its species
    // (refused at MaxAddedSpecies rows), Replace gives `selectedRow` (a row of that
    // recording; null: none) the taxon, or adds it to an empty list, and refuses without a
    // row. With no or several recordings selected Add is refused and Replace leaves every
    // selected recording the taxon alone at order 0. Without a taxon nothing happens.
    Outcome applyPanelButton(int tag, Taxon *taxon, Species *selectedRow);

    // Deletes the species row from its recording and saves the document; nothing without
    // a row.
    Outcome removeSpecies(Species *row);

    static QString removeSpeciesActionName();

private:
    Outcome replaceAll(Taxon *taxon);

    EVDocument &m_document;
};

} // namespace tessivar

#pragma once

#include "store/ObjectId.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessivar {

class EVDocument;
class Recording;
class Taxon;

// The species changes of many recordings at once: the task list the batch sheet hands to the
// document (taxa named by their object ids, resolved in the document's context), and the
// run that carries it out on the selected recordings as one undo step. GUI thread.
struct BatchTasks {
    struct Replace {
        ObjectId oldTaxon;
        ObjectId newTaxon;
    };
    std::optional<ObjectId> add;    // to every selected recording with fewer than three species
    std::optional<ObjectId> remove; // from every selected recording
    QList<Replace> replace;         // in list order
    bool noDupes = false;           // with replace: never leave the new taxon twice

    bool isEmpty() const { return !add && !remove && replace.isEmpty(); }
};

namespace BatchSpecies {

// Recordings that already have this many species get no added taxon.
constexpr int MaximumSpecies = 3;

// The preliminary name of a species set by hand ("Manual ID", localised).
QString manualIdName();

// The distinct taxa among the species of `recordings`, by abbreviation.
QList<Taxon *> distinctTaxa(const QList<Recording *> &recordings);
// Every taxon of the document, by abbreviation.
QList<Taxon *> allTaxa(EVDocument &document);

// What the sheet's choices make: each task only when it is ticked and has its taxa; replace
// rows whose sides are missing or equal are dropped.
struct Choices {
    bool addSpecies = false;
    Taxon *addTaxon = nullptr;
    bool removeSpecies = false;
    Taxon *removeTaxon = nullptr;
    bool replaceSpecies = false;
    QList<std::pair<Taxon *, Taxon *>> rows; // {old, new}, in the sheet's order
    bool noDuplicatesWhenReplacing = false;
};
BatchTasks tasksFrom(const Choices &choices);

// Carries out `tasks` on the selected recordings in one undo group "Batch replace" (an
// empty list still leaves that step). Nothing is saved.
void processBatchTasks(EVDocument &document, const BatchTasks &tasks);

} // namespace BatchSpecies
} // namespace tessivar

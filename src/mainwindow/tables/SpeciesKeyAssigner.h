#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace tessivar {

class ObjectContext;
class Recording;
class Species;
class Taxon;

// What one quick-key stroke did; the window turns it into sounds and messages.
enum class QuickKeyOutcome {
    NoKey,         // no name carries the key string: ignored without a sound
    Reserved,      // a name beginning with "Delete" other than "Delete All": nothing
    NoSelection,   // no recording selected: nothing
    Cleared,       // "Delete All" emptied the species of the selected recordings
    Assigned,      // a taxon replaced or joined the species of the selected recordings
    UnknownTaxon,  // the name is no taxon's abbreviation: refused, nothing changed
    FetchFailed,   // the taxon could not be looked up: `error` to present, nothing changed
};

struct QuickKeyResult {
    QuickKeyOutcome outcome = QuickKeyOutcome::NoKey;
    QString name;               // the quick-key table's name for the key, if any
    int changedRecordings = 0;  // recordings whose species changed (one undo step)
    int refusedRecordings = 0;  // adding to a recording that already has three species
    Status error;               // FetchFailed: the lookup's error
    Status saveStatus;          // the save after the change; unsaved changes stay in memory

    // How often the window sounds the system beep: once per refused recording, once for an
    // unknown taxon.
    int beepCount() const
    {
        return refusedRecordings + (outcome == QuickKeyOutcome::UnknownTaxon ? 1 : 0);
    }
};

// Assigns species to the selected recordings from the quick-key table: a digit (or the
// Command sign and a digit) names a taxon abbreviation, which replaces the recordings'
// species (or joins them, with Option), or "Delete All", which clears them. Each stroke is
// one named undo step on the context's undo stack, refreshes the recordings' caches,
// stamps their sessions' change date and saves the context. Owned by the document's
// window side; GUI thread only (the thread of the document's main context).
class SpeciesKeyAssigner {
public:
    static inline const QString DeleteAllName = QStringLiteral("Delete All");
    // A recording never gets a fourth species by adding.
    static constexpr int MaxAddedSpecies = 3;

    explicit SpeciesKeyAssigner(ObjectContext &context);

    // "⌘" and the characters when Command is held, else the characters: "3", "⌘3".
    static QString keyString(const QString &characters, bool command);
    // How a key string reads on this desktop: "⌘3" (the key pressed with Ctrl) shows as
    // "Ctrl+3"; a plain digit as itself.
    static QString keyLabel(const QString &keyString);
    // The name whose key string equals `keyString` in a name -> key-string table (the
    // application delegate's keyMappings); null when none.
    static QString nameForKey(const QHash<QString, QString> &keyMappings,
                              const QString &keyString);

    // One stroke: finds the key's name and clears or assigns. `add` (Option held) keeps
    // the existing species. Selected recordings must belong to this context; deleted ones
    // are skipped.
    QuickKeyResult assignQuickKey(const QString &keyString, bool add,
                                  const QList<Recording *> &selected,
                                  const QHash<QString, QString> &keyMappings);

    // Deletes every species of the selected recordings ("Delete species").
    QuickKeyResult clearSpecies(const QList<Recording *> &selected);
    // Gives the selected recordings a manual species of the taxon abbreviated `abbrev`
    // ("Add species"), replacing their species unless `add`.
    QuickKeyResult assignTaxon(const QString &abbrev, bool add,
                               const QList<Recording *> &selected);

    // Localised texts: the undo names and the pre-name of a species entered by hand.
    static QString deleteSpeciesActionName();
    static QString addSpeciesActionName();
    static QString manualIdName();

    // A species entered by hand (by key or from a taxon list): the taxon with probability
    // 0, pre-probability 0 and the pre-name "Manual ID". setManualTaxon() turns an existing
    // species into one and keeps its order.
    static void setManualTaxon(Species &species, Taxon *taxon);
    static Species *insertManualSpecies(ObjectContext &context, Recording *recording,
                                        Taxon *taxon, qint64 orderBy = 0);

private:
    // The selection without duplicates, records of other contexts and deleted records.
    QList<Recording *> usable(const QList<Recording *> &selected) const;
    Result<Taxon *> taxonNamed(const QString &abbrev);
    void deleteSpecies(Species *species);
    // Caches, sessions' change date, end of the undo group and the save.
    void finish(const QList<Recording *> &changed, const QDateTime &now,
                QuickKeyResult &result);

    ObjectContext &m_context;
};

} // namespace tessivar

/*
 * Applies species quick keys to the selected recordings. A key string is looked up in the key
 * table to find a name. A "Delete All" name clears all species, other "Delete" names are reserved,
 * and any other name is treated as a taxon abbreviation. Each change runs inside one undo group
 * opened just before the first change and closed in finish(), which also refreshes recording
 * caches, stamps the touched sessions and saves. The key-string and label helpers convert between
 * stored key strings and shown labels.
 */
#include "mainwindow/tables/SpeciesKeyAssigner.h"

#include "base/Log.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QSet>

namespace tessivar {

namespace {

// Prefix marking a key string typed with the command modifier; keyString adds it and keyLabel
// replaces it.
const QString kCommandSign = QStringLiteral("\u2318");
const QString kDeleteName = QStringLiteral("Delete");

QString tr(const char *text)
{
    return QCoreApplication::translate("SpeciesKeyAssigner", text);
}

} // namespace

SpeciesKeyAssigner::SpeciesKeyAssigner(ObjectContext &context) : m_context(context) {}

QString SpeciesKeyAssigner::keyString(const QString &characters, bool command)
{
    return command ? kCommandSign + characters : characters;
}

// For example, keyString("k", true) is the command sign followed by "k", shown as "Ctrl+k".
// Strings without the sign are shown unchanged.
QString SpeciesKeyAssigner::keyLabel(const QString &keyString)
{
    if (!keyString.startsWith(kCommandSign))
        return keyString;
    return QStringLiteral("Ctrl+") + keyString.mid(kCommandSign.size());
}

// The mappings run from name to key string, so this is a reverse linear search. If several names
// share a key, which one is returned follows QHash order and is unspecified. An unknown key gives
// an empty name.
QString SpeciesKeyAssigner::nameForKey(const QHash<QString, QString> &keyMappings,
                                       const QString &keyString)
{
    for (auto it = keyMappings.cbegin(); it != keyMappings.cend(); ++it)
        if (it.value() == keyString)
            return it.key();
    return QString();
}

QString SpeciesKeyAssigner::deleteSpeciesActionName()
{
    return tr("Delete species");
}

QString SpeciesKeyAssigner::addSpeciesActionName()
{
    return tr("Add species");
}

QString SpeciesKeyAssigner::manualIdName()
{
    return tr("Manual ID");
}

QuickKeyResult SpeciesKeyAssigner::assignQuickKey(const QString &keyString, bool add,
                                                  const QList<Recording *> &selected,
                                                  const QHash<QString, QString> &keyMappings)
{
    const QString name = nameForKey(keyMappings, keyString);
    // An unmapped key returns a default result without touching the selection or opening an undo
    // group.
    if (name.isEmpty())
        return {};
    // Command names are matched both localised and as stored, so a table written under
    // another language still works.
    if (name.startsWith(tr("Delete")) || name.startsWith(kDeleteName)) {
        // Any other Delete-prefixed name is reported as Reserved and changes nothing.
        if (name == tr("Delete All") || name == DeleteAllName) {
            QuickKeyResult result = clearSpecies(selected);
            result.name = name;
            return result;
        }
        QuickKeyResult reserved;
        reserved.outcome = QuickKeyOutcome::Reserved;
        reserved.name = name;
        return reserved;
    }
    QuickKeyResult result = assignTaxon(name, add, selected);
    result.name = name;
    return result;
}

// Drops null pointers, recordings of another context, deleted ones and repeats, keeping the first
// occurrence. Selecting the same recording twice therefore changes it once.
QList<Recording *> SpeciesKeyAssigner::usable(const QList<Recording *> &selected) const
{
    QList<Recording *> recordings;
    QSet<Recording *> seen;
    recordings.reserve(selected.size());
    for (Recording *r : selected) {
        if (!r || r->context() != &m_context || r->isDeleted() || seen.contains(r))
            continue;
        seen.insert(r);
        recordings.append(r);
    }
    return recordings;
}

QuickKeyResult SpeciesKeyAssigner::clearSpecies(const QList<Recording *> &selected)
{
    QuickKeyResult result;
    const QList<Recording *> recordings = usable(selected);
    if (recordings.isEmpty()) {
        result.outcome = QuickKeyOutcome::NoSelection;
        return result;
    }
    result.outcome = QuickKeyOutcome::Cleared;
    // One timestamp, taken before any change, is used for every session stamped in finish().
    const QDateTime now = recordings.first()->environment().currentTime();

    // Every species list is read before the first change: a lookup after changes also
    // scans the context's changed records.
    QList<QList<Species *>> species;
    species.reserve(recordings.size());
    for (const Recording *r : recordings)
        species.append(r->mySpecies());

    // The group opened here is closed only in finish(), which is reached on every path after this
    // line.
    m_context.beginUndoGroup(deleteSpeciesActionName());
    for (qsizetype i = 0; i < recordings.size(); ++i) {
        for (Species *s : species.at(i))
            deleteSpecies(s);
    }
    finish(recordings, now, result);
    return result;
}

QuickKeyResult SpeciesKeyAssigner::assignTaxon(const QString &abbrev, bool add,
                                               const QList<Recording *> &selected)
{
    QuickKeyResult result;
    const QList<Recording *> recordings = usable(selected);
    if (recordings.isEmpty()) {
        result.outcome = QuickKeyOutcome::NoSelection;
        return result;
    }
    // The taxon is looked up before the undo group opens. A failed lookup or an unknown name
    // returns with no group left open and nothing changed.
    Result<Taxon *> taxon = taxonNamed(abbrev);
    if (!taxon) {
        result.outcome = QuickKeyOutcome::FetchFailed;
        result.error = taxon.error();
        return result;
    }
    // A species needs a taxon: a name that no taxon carries is refused rather than
    // creating a species that names nothing.
    if (!taxon.value()) {
        result.outcome = QuickKeyOutcome::UnknownTaxon;
        return result;
    }
    result.outcome = QuickKeyOutcome::Assigned;
    const QDateTime now = recordings.first()->environment().currentTime();

    QList<QList<Species *>> species;
    species.reserve(recordings.size());
    for (const Recording *r : recordings)
        species.append(r->mySpecies());

    QList<Recording *> changed;
    changed.reserve(recordings.size());
    m_context.beginUndoGroup(addSpeciesActionName());
    for (qsizetype i = 0; i < recordings.size(); ++i) {
        Recording *r = recordings.at(i);
        // With add set, a recording already at MaxAddedSpecies is counted as refused and left out
        // of `changed`, so its session is not stamped for it.
        if (add && species.at(i).size() >= MaxAddedSpecies) {
            ++result.refusedRecordings;
            continue;
        }
        // Without add, the key replaces: every existing species is deleted before the manual one
        // is inserted.
        if (!add) {
            for (Species *s : species.at(i))
                deleteSpecies(s);
        }
        // Adding keeps the existing species even when one of them already names the taxon.
        insertManualSpecies(m_context, r, taxon.value());
        changed.append(r);
    }
    finish(changed, now, result);
    return result;
}

Result<Taxon *> SpeciesKeyAssigner::taxonNamed(const QString &abbrev)
{
    // The SQL condition finds saved taxa and the in-memory test finds unsaved ones, both on the
    // same abbrev equality.
    FetchRequest request(Taxon::EntityName);
    request.whereSql = QStringLiteral("t0.\"abbrev\" = ?");
    request.bindings = {abbrev};
    request.matches = [abbrev](const ManagedObject &o) {
        return o.value(QStringLiteral("abbrev")).toString() == abbrev;
    };
    auto taxa = m_context.fetch(request);
    if (!taxa)
        return Error(QStringLiteral("Looking up the taxon \"%1\" failed: %2")
                         .arg(abbrev, taxa.errorMessage()));
    // Abbreviations should be unique; when they are not, the last match is taken.
    for (auto it = taxa->crbegin(); it != taxa->crend(); ++it)
        if (auto *t = dynamic_cast<Taxon *>(*it))
            return t;
    // No match is a success holding null, which assignTaxon reports as UnknownTaxon rather than
    // FetchFailed.
    return static_cast<Taxon *>(nullptr);
}

void SpeciesKeyAssigner::deleteSpecies(Species *species)
{
    // Species have no Deny rule, so the context cannot refuse; log it should that change.
    if (Status st = m_context.deleteObject(species); !st)
        qCWarning(lcModel) << "Deleting a species failed:" << st.errorMessage();
}

void SpeciesKeyAssigner::setManualTaxon(Species &species, Taxon *taxon)
{
    // A manual identification carries zero probabilities and the manual-ID pre-name, whatever an
    // earlier automatic result said.
    species.setProb(0.0f);
    species.setPreProb(0.0f);
    species.setPreName(manualIdName());
    species.setMyTaxon(taxon);
}

Species *SpeciesKeyAssigner::insertManualSpecies(ObjectContext &context, Recording *recording,
                                                 Taxon *taxon, qint64 orderBy)
{
    // If the insert yields null, no fields are set and null is returned.
    Species *s = Species::insert(context);
    if (!s)
        return nullptr;
    setManualTaxon(*s, taxon);
    s->setOrderBy(orderBy);
    s->setMyRecording(recording);
    return s;
}

void SpeciesKeyAssigner::finish(const QList<Recording *> &changed, const QDateTime &now,
                                QuickKeyResult &result)
{
    // Caches are refreshed while the undo group is still open, so their changes undo with the
    // species changes.
    Recording::updateCaches(changed);
    QSet<Session *> sessions;
    for (Recording *r : changed) {
        // Each session is stamped once, even when several changed recordings belong to it. For
        // example, three recordings in two sessions stamp two sessions.
        if (Session *session = r->mySession(); session && !sessions.contains(session)) {
            sessions.insert(session);
            session->setChangedate(now);
        }
    }
    m_context.endUndoGroup();
    result.changedRecordings = int(changed.size());
    // When every recording was refused, nothing is saved and saveStatus keeps its default, though
    // the undo group is still closed.
    if (!changed.isEmpty())
        result.saveStatus = m_context.save();
}

} // namespace tessivar

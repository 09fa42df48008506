#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace tessivar {

class Group;
class Location;
class ObjectContext;
class Recording;
class Session;
class Taxon;

// The records a paste makes: recreated from another database's entries (locations matched
// by name and city, taxa by abbreviation) or duplicated from this database's own records.
// Nothing is saved. Stateless apart from the per-paste look-ups; the context's thread.
namespace PasteRecords {

// A selected project that takes drops (not a folder): pasted sessions go into it.
struct ProjectTarget {
    bool set = false;
    QString name;
    QString identifier;
    bool folderSelected = false;  // a project folder is selected: show all sessions first
};
ProjectTarget projectTarget(const Group *selected);

// Checks the shape of archived entries before anything is made: a list of maps (sessions
// and recordings), a map (a group). The error names the problem.
Status checkEntries(const QVariant &entries, bool list);

// Looks up what the pasted records link to, built once per paste.
class Links {
public:
    explicit Links(ObjectContext &context);
    Status load();
    // The last location (by primary key, unsaved ones last) with this name and city, or a
    // new one restored from `values`.
    Location *locationFor(const QVariantMap &values);
    Taxon *taxon(const QString &abbrev) const { return m_taxa.value(abbrev); }

private:
    ObjectContext &m_context;
    QHash<QString, Taxon *> m_taxa;
    QList<Location *> m_locations;  // by primary key
};

// A session (with details, location, recordings and species) from an entry.
Session *sessionFromEntry(ObjectContext &context, Links &links, const QVariantMap &entry,
                          const ProjectTarget &target);
// A recording (with species) from an entry, linked to `session`.
Recording *recordingFromEntry(ObjectContext &context, Links &links, const QVariantMap &entry,
                              Session *session);
// A group from its attributes, last among the children of the FILTER group.
Group *groupFromValues(ObjectContext &context, const QVariantMap &values);

// Copies of this database's own records.
Session *duplicateSession(const Session &source, const ProjectTarget &target,
                          const QDateTime &now);
Recording *duplicateRecording(const Recording &source, Session *session);
// Named with " copy", last among its source's siblings.
Group *duplicateGroup(const Group &source);

// The FILTER group of the sidebar tree; null when the tree has none.
Group *filterGroup(ObjectContext &context);

} // namespace PasteRecords
} // namespace tessivar

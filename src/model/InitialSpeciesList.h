#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tessivar {

// One taxon of a species list: the taxon attributes the list gives for it.
// `values` holds only the keys of InitialSpeciesList::taxonKeys() that the entry carries:
// texts as QString, the three colours as QByteArray (their stored form, see
// InitialSpeciesList). A key the entry lacks is absent, so the attribute stays empty.
struct InitialSpeciesEntry {
    QVariantMap values;

    QString text(const QString &key) const { return values.value(key).toString(); }
    QString abbrev() const { return text(QStringLiteral("abbrev")); }
    // Identification step 1 to 4; empty when absent (an empty text counts as absent).
    QString idStep(int level) const;
    // The deepest step that is set (1 to 4), 0 when none is.
    int depth() const;
    // Abbreviation of the parent: the step one above the deepest of steps 4, 3, 2 that is
    // set; empty for an entry with only IDStep1 (or none), which becomes a root.
    QString parentAbbrev() const;
};

// The species list a new database is seeded with: an XML property list whose top level is
// an array of dictionaries, one per taxon. Reads the built-in list or a user's list into
// plain values; creating the Taxon records is the document's job. Colours are written in
// the list as "#rrggbb" ("#aarrggbb" when not opaque) strings and handed on as the bytes
// of that text, the stored form of a taxon colour; <data> colours are kept as they stand.
// Value type; reading blocks on the file and may run on any thread.
class InitialSpeciesList {
public:
    // The keys copied into a Taxon, in the order the list writes them.
    static const QStringList &taxonKeys();
    static const QStringList &colorKeys();
    // The list shipped with the application (a Qt resource).
    static QString builtInPath();

    // Reads a list file. Fails, naming the file and the problem, when it is missing,
    // unreadable, empty, not an XML property list, truncated, not an array at its top
    // level, or when an entry is not a dictionary or holds a value of the wrong kind.
    static Result<InitialSpeciesList> readFile(const QString &path);
    // The same for bytes already read; `fileName` names them in errors.
    static Result<InitialSpeciesList> parse(const QByteArray &bytes, const QString &fileName);

    // The user's list when `userPath` is set and reads without error, else the list at
    // `fallbackPath`. When the user's list was refused, `*fallbackReason` gets its error.
    static Result<InitialSpeciesList> load(const QString &userPath,
                                           const QString &fallbackPath = builtInPath(),
                                           QString *fallbackReason = nullptr);

    const QList<InitialSpeciesEntry> &entries() const { return m_entries; }
    QString fileName() const { return m_fileName; }
    // The first entry with this abbreviation, or nullptr.
    const InitialSpeciesEntry *find(const QString &abbrev) const;

    // Checks what seeding relies on: every entry has an abbreviation, abbreviations are
    // unique, each path ends with the entry's own abbreviation without gaps, and each
    // entry below the top level finds exactly one parent that stands one level higher.
    // The error lists every problem found.
    Status checkConsistency() const;

private:
    QString m_fileName;
    QList<InitialSpeciesEntry> m_entries;
};

} // namespace tessivar

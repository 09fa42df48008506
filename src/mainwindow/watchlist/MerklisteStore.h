#pragma once

#include "base/Result.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tessivar {

// One note of the watch list: a recording file, its session and date, its database and
// the user's comment.
struct MerklisteEntry {
    QString filename;    // full path of the recording file
    QString session;     // the session's file code
    QString dateString;  // the session's date as text
    QString database;    // full path of the database file
    std::optional<QString> comment;

    QVariantMap toVariantMap() const;
    static MerklisteEntry fromVariantMap(const QVariantMap &map);
    friend bool operator==(const MerklisteEntry &, const MerklisteEntry &) = default;
};

// The watch list's file: a property list whose root is the array of entries, written
// whole through a save file, and the one-time conversion of the previous version's text
// list. Stateless; any thread.
namespace MerklisteStore {

// "~/Documents/Tessivar3/Merkliste.plist".
QString standardListPath();
// "Tessivar2/merkliste.txt" in the user's data folder.
QString standardOldListPath();

struct LoadResult {
    QList<MerklisteEntry> entries;
    // For the user: why the list starts empty or was not converted; empty when all went well.
    QString message;
    // A list file that could not be read was copied here; empty otherwise.
    QString keptCopy;
    bool convertedOldList = false;
    // The list file could be read neither as a list nor copied aside: writing over it
    // would lose it, so the caller must not.
    bool mustKeepFile = false;
};

// Reads the list file; without one, converts the old text list (when there is one) and
// writes the list file at once. A list file that cannot be read is copied aside
// ("Merkliste-unreadable.plist", numbered when taken) before the list starts empty, so
// the next write cannot lose it.
LoadResult load(const QString &listPath, const QString &oldListPath);

// The list as a property list (XML); an error names the file and the problem.
Result<QList<MerklisteEntry>> read(const QString &listPath);
QByteArray toPropertyList(const QList<MerklisteEntry> &entries);
Result<QList<MerklisteEntry>> fromPropertyList(const QByteArray &bytes, const QString &what);
// Writes the whole list; the file is replaced only by a complete list. Creates the folder.
Status write(const QString &listPath, const QList<MerklisteEntry> &entries);

// The old text: by its byte-order mark, else UTF-8 when it is valid UTF-8, else Mac OS Roman.
QString decodeOldText(const QByteArray &bytes);
// Four lines per entry (file name, folder, "code / date / database", comment), empty lines
// between entries skipped. A last entry cut short is kept with empty fields.
QList<MerklisteEntry> arrayFromOldMerkliste(const QString &text);

// Table row height in points for a comment: its length / 80 × 24, at least 21.
double rowHeight(const std::optional<QString> &comment);

} // namespace MerklisteStore
} // namespace tessivar

#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace tessivar {

class Location;
class ManagedObject;
class ObjectContext;
class Recording;
class Record;
class Session;
class Species;
class Taxon;

// The values that carry sessions, recordings and filter groups from one database to
// another: attribute dictionaries (every attribute of the entity, nil kept as nil) nested
// into session, recording and species entries, archived as bytes. Stateless; the thread
// of the records' context.
namespace PasteboardEntries {

inline const QString SessionType = QStringLiteral("application/x-de.quillfen.Tessivar3.sessiondict");
inline const QString RecordingType =
    QStringLiteral("application/x-de.quillfen.Tessivar3.recordingdict");
inline const QString GroupsType = QStringLiteral("application/x-de.quillfen.Tessivar3.groupsdict");

// Every attribute of the record's entity with its value (an invalid QVariant for nil).
QVariantMap attributeDictionary(const ManagedObject &record);
// Sets every key of `values` on the record through its setters (invalid: nil).
void restoreAttributes(Record &record, const QVariantMap &values);

// {"species", "taxon"}: "taxon" is the taxon's abbreviation, "" without one.
QVariantMap speciesEntry(const Species &species);
// {"recording", "species"}.
QVariantMap recordingEntry(const Recording &recording);
// {"session", "sessionDetails", "myLocation" (only with a location), "recordings"}.
QVariantMap sessionEntry(const Session &session);

// The entries of many records at once, in the order given: the species of all their
// recordings are read in one go instead of recording by recording.
QVariantList sessionEntries(const QList<Session *> &sessions);
QVariantList recordingEntries(const QList<Recording *> &recordings);

// The archive of `entries` (a list, or a single dictionary for a group).
Result<QByteArray> archiveEntries(const QVariant &entries);
// The largest archive a paste decodes (bytes): decoding takes many times the archive's
// size in memory, so a larger one is refused before it is read.
inline constexpr qsizetype MaxArchiveBytes = qsizetype(256) * 1024 * 1024;
// Reads an archive made by archiveEntries; `what` names the data in the error. An archive
// of more than `maxBytes` is refused unread, with its size and the limit in the error.
Result<QVariant> unarchiveEntries(const QByteArray &bytes, const QString &what,
                                  qsizetype maxBytes = MaxArchiveBytes);

// Taxa by abbreviation; of two with one abbreviation the later fetched wins.
Result<QHash<QString, Taxon *>> taxonMap(ObjectContext &context);

} // namespace PasteboardEntries
} // namespace tessivar

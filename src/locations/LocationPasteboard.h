#pragma once

#include "base/Result.h"
#include "store/ObjectId.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessivar {

class Location;
class ObjectContext;

// What carries locations from one database to another: a list of attribute maps (every
// attribute of the record type by name, nil kept as nil; the sessions are not carried),
// archived. The copy keeps only the locations' ids; the data is made when a reader asks,
// so it holds the locations as they are then. The context's thread.
namespace LocationPasteboard {

// The private type on the general pasteboard.
inline const QString MimeType =
    QStringLiteral("application/x-de.quillfen.Tessivar3.locationsdict");

// The largest data a paste decodes (bytes); larger data is refused unread.
inline constexpr qsizetype MaxBytes = qsizetype(64) * 1024 * 1024;

// The archived attribute maps of the locations with these ids, in order; ids no longer
// found in `context` are left out.
Result<QByteArray> payload(ObjectContext &context, const QList<ObjectId> &ids);

// New locations in `context` from `data`, as one undo step "Paste Locations". Data that is
// not such an archive is an error naming `what`, and nothing is added.
Result<QList<Location *>> paste(ObjectContext &context, const QByteArray &data,
                                const QString &what);

} // namespace LocationPasteboard
} // namespace tessivar

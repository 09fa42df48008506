#pragma once

#include "base/Result.h"
#include "store/ObjectId.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessivar {

// The private drag type of sessions dragged out of the session table (the sidebar takes
// them onto projects and flags): an archive of the sessions' id URIs, in selection order.
// Stateless; any thread.
class SessionTableDrag {
public:
    static inline const QString TypeName = QStringLiteral("SessionDragAndDropType");
    // The MIME type that carries it.
    static inline const QString MimeType =
        QStringLiteral("application/x-tessivar-SessionDragAndDropType");

    static Result<QByteArray> encode(const QList<ObjectId> &sessions);
    // Fails on bytes that are no such archive; URIs that name no session id are dropped.
    static Result<QList<ObjectId>> decode(const QByteArray &bytes);
};

} // namespace tessivar

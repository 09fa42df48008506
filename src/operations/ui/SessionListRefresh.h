#pragma once

#include "mainwindow/document/DocumentWindowSide.h"
#include "model/Session.h"

namespace tessivar {

// After sessions were made: the window's session list takes them in now, in its order, and
// `sessions` are selected and scrolled to. GUI thread.
inline void showNewSessions(QObject *window, const QList<Session *> &sessions)
{
    auto *side = dynamic_cast<DocumentWindowSide *>(window);
    if (!side)
        return;
    QList<ObjectId> ids;
    for (const Session *session : sessions)
        if (session)
            ids << session->objectId();
    side->showNewSessions(ids);
}

} // namespace tessivar

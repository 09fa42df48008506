#pragma once

#include "mainwindow/SessionTableModel.h"
#include "mainwindow/ui/EVDocumentWindow.h"
#include "model/Session.h"

namespace tessivar {

// After sessions were made: the window's session list fetched again with its own order
// (new records are listed only then), and `sessions` selected and scrolled to. GUI thread.
inline void showNewSessions(QObject *window, const QList<Session *> &sessions)
{
    auto *documentWindow = qobject_cast<EVDocumentWindow *>(window);
    if (!documentWindow)
        return;
    SessionTableModel *list = documentWindow->sessionController();
    list->setSortDescriptors(list->sortDescriptors());
    QList<ObjectId> ids;
    for (const Session *session : sessions)
        if (session)
            ids << session->objectId();
    if (!ids.isEmpty())
        documentWindow->selectSessions(ids);
}

} // namespace tessivar

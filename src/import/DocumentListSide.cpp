#include "import/DocumentListSide.h"

#include "mainwindow/DocumentSelection.h"
#include "mainwindow/EVDocument.h"

namespace tessivar {

void DocumentListSide::selectSessions(const QList<ObjectId> &sessions)
{
    if (DocumentSelection *selection = m_document.selection())
        selection->setSelectedSessions(sessions);
}

} // namespace tessivar

/*
 * Forwards the importer's list requests to the document window side when a window is open. Without
 * one, only selection reaches the document, and rearranging and scrolling do nothing.
 */
#include "import/DocumentListSide.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"

namespace tessivar {

void DocumentListSide::rearrangeSessions()
{
    if (DocumentWindowSide *side = m_document.windowSide())
        side->showNewSessions({});
}

void DocumentListSide::selectSessions(const QList<ObjectId> &sessions)
{
    if (DocumentWindowSide *side = m_document.windowSide())
        side->showNewSessions(sessions);
    else if (DocumentSelection *selection = m_document.selection())
        selection->setSelectedSessions(sessions);
}

void DocumentListSide::scrollToLastSelectedSession()
{
    DocumentWindowSide *side = m_document.windowSide();
    if (!side)
        return;
    const QList<ObjectId> selected = side->selectedSessionIds();
    // The last id of the selection is scrolled to; an empty selection scrolls nothing.
    if (!selected.isEmpty())
        side->scrollSessionToVisible(selected.constLast());
}

} // namespace tessivar

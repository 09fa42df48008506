#include "mainwindow/ui/ChildWindowController.h"

#include "mainwindow/EVDocument.h"

#include <QCloseEvent>

namespace tessivar {

ChildWindowController::ChildWindowController(EVDocument *document, QWidget *parent)
    : QMainWindow(parent), m_document(document)
{
    // A closed analysis window is finished with; the document makes a new one next time.
    setAttribute(Qt::WA_DeleteOnClose, true);
}

void ChildWindowController::broughtToFront()
{
    if (!m_document)
        return;
    setSourceRecordings(m_document->selectedRecordings());
    updateGraph(nullptr);
}

void ChildWindowController::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        m_closing = true;
        Q_EMIT closing();
    }
    event->accept();
}

} // namespace tessivar

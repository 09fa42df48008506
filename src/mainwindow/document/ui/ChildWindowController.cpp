/*
 * Implements the base analysis window: it deletes itself when closed, offers an Edit menu bound to
 * the document's undo stack, re-reads the document's selection when brought to the front, and
 * emits closing() on its first close only.
 */
#include "mainwindow/document/ui/ChildWindowController.h"

#include "mainwindow/document/EVDocument.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QUndoStack>

namespace tessivar {

ChildWindowController::ChildWindowController(EVDocument *document, QWidget *parent)
    : QMainWindow(parent), m_document(document)
{
    // A closed analysis window is finished with; the document makes a new one next time.
    setAttribute(Qt::WA_DeleteOnClose, true);
}

QMenu *ChildWindowController::addUndoEditMenu()
{
    QMenu *edit = menuBar()->addMenu(tr("Edit"));
    if (m_document) {
        QUndoStack *undo = m_document->undoManager();
        // The actions come from the document's QUndoStack, so their enabled state follows the
        // stack; without a document the menu stays empty.
        QAction *undoAction = undo->createUndoAction(this, tr("Undo"));
        undoAction->setShortcut(QKeySequence::Undo);
        QAction *redoAction = undo->createRedoAction(this, tr("Redo"));
        redoAction->setShortcut(QKeySequence::Redo);
        edit->addAction(undoAction);
        edit->addAction(redoAction);
    }
    return edit;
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
    // The flag makes closing() fire once even if more close events arrive; the event is accepted
    // either way, so closing never fails.
    if (!m_closing) {
        m_closing = true;
        Q_EMIT closing();
    }
    event->accept();
}

} // namespace tessivar

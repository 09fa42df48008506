#include "mainwindow/ui/EVDocumentWindow.h"

#include "mainwindow/NeighbourServices.h"
#include "mainwindow/ui/RecordingTableView.h"
#include "mainwindow/ui/SessionTableView.h"

#include <QAction>
#include <QMenu>

// The document window's Page Setup… and Print…: the print belongs to the export subsystem,
// reached through the neighbour services; the window only says which list has the focus.

namespace tessivar {

void EVDocumentWindow::addPrintActions(QMenu *file)
{
    const bool available = m_services.neighbours && m_services.neighbours->printCommand;
    const auto run = [this](NeighbourServices::PrintCommand command) {
        if (!m_document || !m_services.neighbours || !m_services.neighbours->printCommand)
            return;
        // The list that had the keyboard focus when the menu was opened.
        QWidget *focused = focusWidget();
        NeighbourServices::FocusedList list = NeighbourServices::FocusedList::None;
        if (focused && (focused == m_sessionTable || m_sessionTable->isAncestorOf(focused)))
            list = NeighbourServices::FocusedList::Sessions;
        else if (focused
                 && (focused == m_recordingTable || m_recordingTable->isAncestorOf(focused)))
            list = NeighbourServices::FocusedList::Recordings;
        m_services.neighbours->printCommand(command, *m_document, this, list);
    };
    QAction *pageSetup = file->addAction(tr("Page Setup…"), this, [run] {
        run(NeighbourServices::PrintCommand::PageSetup);
    });
    pageSetup->setObjectName(QStringLiteral("runPageLayout"));
    pageSetup->setEnabled(available);
    QAction *print = file->addAction(tr("Print…"), this, [run] {
        run(NeighbourServices::PrintCommand::Print);
    });
    print->setObjectName(QStringLiteral("printDocument"));
    print->setShortcut(QKeySequence::Print);
    print->setEnabled(available);
}

} // namespace tessivar

#include "mainwindow/window/ui/EVDocumentWindow.h"

#include "mainwindow/document/NeighbourServices.h"

#include <QAction>
#include <QMenu>

// The document window's Page Setup… and Print…: the print belongs to the export subsystem,
// reached through the neighbour services, which ask the window which list has the focus.

namespace tessivar {

void EVDocumentWindow::addPrintActions(QMenu *file)
{
    const bool available = m_services.neighbours && m_services.neighbours->printCommand;
    const auto run = [this](NeighbourServices::PrintCommand command) {
        if (!m_document || !m_services.neighbours || !m_services.neighbours->printCommand)
            return;
        m_services.neighbours->printCommand(command, *m_document, this);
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

#include "mainwindow/window/ui/EVDocumentWindow.h"

#include "mainwindow/document/DocumentActions.h"
#include "mainwindow/watchlist/MerklisteModel.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "model/Recording.h"
#include "services/ApplicationServices.h"

#include <QAction>

// The recordings table's "Add to Watch List": the first selected recording goes to the
// application's watch list, which asks for a comment.

namespace tessivar {

void EVDocumentWindow::buildMerklisteAction()
{
    m_merklisteAction = new QAction(tr("Add to Watch List…"), this);
    m_merklisteAction->setObjectName(QStringLiteral("addToMerkliste"));
    connect(m_merklisteAction, &QAction::triggered, this, &EVDocumentWindow::addToMerkliste);
    m_recordingTable->addContextAction(m_merklisteAction);
    // A recording command, while the application has a watch list.
    const ApplicationServices *application = m_services.application;
    m_actions.addRule(QStringLiteral("addToMerkliste"),
                      [application](const DocumentActions::State &state) {
                          return state.selectedRecordings > 0 && application
                                 && application->hasMerkliste();
                      });
    registerDocumentAction(QStringLiteral("addToMerkliste"), m_merklisteAction);
}

void EVDocumentWindow::addToMerkliste()
{
    if (!m_services.application || !m_services.application->hasMerkliste())
        return;
    const QList<Recording *> selected = m_document->selectedRecordingRecords();
    if (selected.isEmpty())
        return;
    m_services.application->addToMerkliste(
        MerklisteModel::entryForRecording(*selected.first(), m_document->filePath())
            .toVariantMap());
}

} // namespace tessivar

#include "mainwindow/ui/EVDocumentWindow.h"

#include "mainwindow/MerklisteModel.h"
#include "mainwindow/ui/OpenWithMenu.h"
#include "mainwindow/ui/RecordingTableView.h"
#include "model/Recording.h"
#include "services/ApplicationServices.h"

#include <QAction>
#include <QItemSelectionModel>

// The recordings table's "Add to Watch List": the first selected recording goes to the
// application's watch list, which asks for a comment.

namespace tessivar {

void EVDocumentWindow::buildMerklisteAction()
{
    m_merklisteAction = new QAction(tr("Add to Watch List…"), this);
    m_merklisteAction->setObjectName(QStringLiteral("addToMerkliste"));
    connect(m_merklisteAction, &QAction::triggered, this, &EVDocumentWindow::addToMerkliste);
    m_recordingTable->addContextAction(m_merklisteAction);
    const auto update = [this] {
        m_merklisteAction->setEnabled(m_services.application
                                      && m_services.application->hasMerkliste()
                                      && !m_document->selectedRecordings().isEmpty());
    };
    connect(m_recordingSelection, &QItemSelectionModel::selectionChanged, this, update);
    connect(m_recordingTable->openWithMenu(), &QMenu::aboutToShow, this, update);
    update();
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

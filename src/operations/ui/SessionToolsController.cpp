#include "operations/ui/SessionToolsController.h"

#include "mainwindow/document/ChildWindowRegistry.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "operations/FilelocRepair.h"
#include "operations/SessionTools.h"
#include "operations/ui/EVLogfileViewer.h"
#include "operations/ui/EVSetupFilelocationFix.h"
#include "operations/ui/FilelocRepairWorker.h"
#include "operations/ui/SessionFilterButton.h"
#include "services/Preferences.h"

namespace tessivar {

SessionToolsController::SessionToolsController(EVDocumentWindow *window,
                                               OperationsServices services)
    : QObject(window), m_window(window), m_services(services)
{
    setObjectName(QStringLiteral("sessionTools"));
    m_filter = new SessionFilterButton(window);
}

SessionToolsController *SessionToolsController::of(QObject *window)
{
    return window ? window->findChild<SessionToolsController *>(QString(),
                                                                Qt::FindDirectChildrenOnly)
                  : nullptr;
}

QList<EVLogfileViewer *> SessionToolsController::showLogfile()
{
    QList<EVLogfileViewer *> viewers;
    if (!m_window || !m_window->document())
        return viewers;
    EVDocument *document = m_window->document();
    const auto requests =
        SessionTools::logfileRequests(document->selection()->selectedSessionRecords());
    for (const SessionTools::LogfileRequest &request : requests) {
        auto *viewer = new EVLogfileViewer(document, request.path, m_window);
        viewer->setWindowFlag(Qt::Window);
        m_window->childWindows()->addWindowController(EVLogfileViewer::Layout, viewer);
        QVariantMap options{{QStringLiteral("windowTitle"), request.windowTitle}};
        if (!request.searchString.isEmpty())
            options.insert(QStringLiteral("searchString"), request.searchString);
        viewer->showWindow(options);
        viewers << viewer;
    }
    return viewers;
}

void SessionToolsController::repairFilelocations()
{
    if (!m_window)
        return;
    auto *sheet = new EVSetupFilelocationFix(m_window);
    connect(sheet, &EVSetupFilelocationFix::startFilelocationRepair, this,
            &SessionToolsController::startFilelocationRepair);
    sheet->open();
}

void SessionToolsController::startFilelocationRepair()
{
    if (!m_window || !m_window->document() || m_repair)
        return;
    EVDocument *document = m_window->document();
    const QList<ObjectId> lost = FilelocRepair::invalidShownSessions(*document);
    if (lost.isEmpty())
        return;
    FilelocRepair::Settings settings;
    if (Preferences *preferences = m_services.preferences) {
        settings.searchParameter = preferences->integerValue(QStringLiteral("SearchParameter"));
        settings.searchScope = preferences->integerValue(QStringLiteral("SearchScope"));
        settings.autoFix = preferences->boolValue(QStringLiteral("SearchAutoFix"));
    }
    if (m_services.repairSettings)
        m_services.repairSettings(settings);
    m_repair = new FilelocRepair(document, lost, settings, this);
    m_popover = new FilelocRepairWorker(m_repair, m_window, m_services.ui, m_services.files);
    connect(m_repair, &FilelocRepair::finished, this,
            &SessionToolsController::finishedFilelocationRepair);
    m_repair->start();
}

void SessionToolsController::finishedFilelocationRepair()
{
    if (m_popover) {
        m_popover->hide();
        m_popover->deleteLater();
    }
    if (m_repair)
        m_repair->deleteLater();
    m_popover.clear();
    m_repair.clear();
    if (m_window)
        m_window->sessionTable()->viewport()->update();
    Q_EMIT repairFinished();
}

} // namespace tessivar

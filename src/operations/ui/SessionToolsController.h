#pragma once

#include "operations/ui/FilelocRepairWorker.h"
#include "operations/ui/SessionOperations.h"

#include <QObject>
#include <QPointer>

namespace tessivar {

class EVDocumentWindow;
class EVLogfileViewer;
class FilelocRepair;
class FilelocRepairWorker;
class SessionFilterButton;

// The session tools of one document window: its quick filter button, the log viewers and
// the folder repair (its start sheet, the walk and its pop-over, held while it runs).
// A child of the window, found by the commands through it; GUI thread only.
class SessionToolsController : public QObject {
    Q_OBJECT
public:
    SessionToolsController(EVDocumentWindow *window, OperationsServices services);

    // The tools of `window`; null when it has none.
    static SessionToolsController *of(QObject *window);

    SessionFilterButton *filterButton() const { return m_filter; }
    FilelocRepair *repairWorker() const { return m_repair; }
    FilelocRepairWorker *repairPopover() const { return m_popover; }

    // One log viewer per selected session with a folder; returns them.
    QList<EVLogfileViewer *> showLogfile();
    // Shows the start sheet of the folder repair.
    void repairFilelocations();
    // Starts the walk over the listed sessions whose folder is lost; none: nothing at all.
    void startFilelocationRepair();
    // The walk is over: drops it and its pop-over.
    void finishedFilelocationRepair();

Q_SIGNALS:
    void repairFinished();

private:
    QPointer<EVDocumentWindow> m_window;
    OperationsServices m_services;
    SessionFilterButton *m_filter = nullptr;
    QPointer<FilelocRepair> m_repair;
    QPointer<FilelocRepairWorker> m_popover;
};

} // namespace tessivar

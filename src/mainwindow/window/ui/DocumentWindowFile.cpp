/*
 * Carries out the document window's file commands on top of EVDocument. Save As and Save To ask
 * for a path through the UI service's save panel, and every save reports a failed Status in a
 * critical alert; backup and revert work on the document directly, and a confirmed revert reloads
 * the sidebar groups and the selection chain. changeEvent ties activation to the document: losing
 * it autosaves, gaining it installs the shared session menus, and both pass the state on to
 * activationChanged, all skipped once m_closing is set.
 */
#include "mainwindow/window/ui/EVDocumentWindow.h"

#include "base/Log.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/inspector/SessionMenus.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "services/UserInterfaceService.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>

// The document window's file commands: save, Save As, Save To, backup, revert, and the
// autosave when the window loses activation, the shared menus when it gains it.

namespace tessivar {

// A failure reaches the user as an alert; success shows nothing.
void EVDocumentWindow::save()
{
    if (!m_document)
        return;
    if (Status s = m_document->save(); !s)
        presentSaveError(s);
}

// Appends both commands to the given menu; Save To gets no shortcut.
void EVDocumentWindow::addFileActions(QMenu *file)
{
    QAction *saveAs = file->addAction(tr("Save As…"), this, &EVDocumentWindow::saveDocumentAs);
    saveAs->setObjectName(QStringLiteral("saveDocumentAs"));
    saveAs->setShortcut(QKeySequence::SaveAs);
    QAction *saveTo = file->addAction(tr("Save To…"), this, &EVDocumentWindow::saveDocumentTo);
    saveTo->setObjectName(QStringLiteral("saveDocumentTo"));
}

// Proposes the document's own folder and its name without extension; callers take an empty result
// as a cancelled panel.
QString EVDocumentWindow::askForCopyPath(const QString &title) const
{
    PanelRequest request;
    request.title = title;
    request.directory = QFileInfo(m_document->filePath()).absolutePath();
    request.fileName = QFileInfo(m_document->filePath()).completeBaseName();
    request.nameFilters = {tr("Tessivar databases (*.%1)").arg(EVDocument::FileExtension)};
    // const_cast because the request holds a non-const window pointer.
    request.window = const_cast<EVDocumentWindow *>(this);
    return m_services.ui->savePanel(request);
}

void EVDocumentWindow::presentSaveError(const Status &status)
{
    Alert alert;
    alert.style = AlertStyle::Critical;
    alert.title = tr("The database could not be saved");
    // The message comes from EVDocument's error presentation of the status's error.
    alert.text = EVDocument::willPresentError(status.error()).message;
    alert.window = this;
    m_services.ui->alert(alert);
}

void EVDocumentWindow::saveDocumentAs()
{
    if (!m_document)
        return;
    // An empty path ends the command without saving.
    const QString path = askForCopyPath(tr("Save As"));
    if (path.isEmpty())
        return;
    if (Status s = m_document->saveAs(path); !s)
        presentSaveError(s);
}

void EVDocumentWindow::saveDocumentTo()
{
    if (!m_document)
        return;
    const QString path = askForCopyPath(tr("Save To"));
    if (path.isEmpty())
        return;
    if (Status s = m_document->saveTo(path); !s)
        presentSaveError(s);
}

void EVDocumentWindow::createBackup()
{
    if (!m_document)
        return;
    // A failed backup carries its error like a Status and is shown in the same way under its own
    // title.
    if (auto made = m_document->storeBackup(); !made) {
        Alert alert;
        alert.style = AlertStyle::Critical;
        alert.title = tr("Backup failed");
        alert.text = EVDocument::willPresentError(made.error()).message;
        alert.window = this;
        m_services.ui->alert(alert);
    }
}

void EVDocumentWindow::revertDocumentToSaved()
{
    if (!m_document)
        return;
    Alert alert;
    // The alert returns the chosen button's index; only 0, Revert, goes on, and Cancel is index 1.
    alert.title = tr("Do you want to revert to the most recently saved version of “%1”?")
                      .arg(m_document->displayName());
    alert.text = tr("Your current changes will be lost.");
    alert.buttons = {tr("Revert"), tr("Cancel")};
    alert.cancelButton = 1;
    alert.window = this;
    if (m_services.ui->alert(alert) != 0)
        return;
    // A failed revert is only logged, and the views are left as they were.
    if (Status s = m_document->revert(); !s) {
        qCWarning(lcApp).noquote() << s.errorMessage();
        return;
    }
    // After a revert, the sidebar groups reload and the selection chain is regenerated from the
    // reverted data.
    m_groups->reload();
    m_chain->generateSet();
}

void EVDocumentWindow::changeEvent(QEvent *event)
{
    // The base handler runs first, so Qt's own handling of the change comes before these steps.
    QMainWindow::changeEvent(event);
    // Leaving the window saves what was done in it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_document
        && !m_closing)
        (void)m_document->autosave();
    // The front document serves the application's type and flag menus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_sessionMenus
        && !m_closing)
        m_sessionMenus->install();
    // Runs for both directions; autosave's result is discarded above.
    if (event->type() == QEvent::ActivationChange && !m_closing)
        activationChanged(isActiveWindow());
}

} // namespace tessivar

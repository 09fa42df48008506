#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "services/ApplicationServices.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"
#include "base/Log.h"
#include "mainwindow/document/ChildWindowCatalog.h"
#include "mainwindow/document/ChildWindowRegistry.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "mainwindow/document/ui/ChildWindowController.h"
#include "mainwindow/document/ui/ProgressRowWidget.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "mainwindow/sidebar/ui/SidebarView.h"
#include "model/Recording.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "ui/ApplicationMenu.h"
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QWindow>
#include <QDialog>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// The document window's child windows: one per kind, brought to the front when asked again,
// handed the document's recordings before showing and their first drawing after.

namespace tessivar {

QObject *EVDocumentWindow::showChildWindow(const QString &actionName)
{
    using Opening = ChildWindowCatalog::Opening;
    const ChildWindowCatalog::Kind *kind = ChildWindowCatalog::kindForAction(actionName);
    if (!kind || !m_document)
        return nullptr;
    if (kind->opening == Opening::OncePerDocument
        && checkIfWCIsLoadedAndBringToFront(kind->layout))
        return m_childWindows->checkIfWCIsLoaded(kind->layout);
    if (kind->opening == Opening::Kept || kind->opening == Opening::Sheet) {
        if (QObject *kept = m_childWindows->kept(kind->layout)) {
            auto *sheet = qobject_cast<QDialog *>(kept);
            if (kind->opening == Opening::Sheet && sheet)
                sheet->open();
            else
                bringToFront(kept);
            return kept;
        }
    }
    QObject *window = m_services.neighbours
                          ? m_services.neighbours->makeWindow(kind->layout, *m_document)
                          : nullptr;
    if (!window)
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(window);
    if (widget && !widget->parent()) {
        // The document's windows close with it.
        widget->setParent(this, widget->windowFlags() | Qt::Window);
    }
    auto *child = qobject_cast<ChildWindowController *>(window);
    if (child) {
        connect(child, &ChildWindowController::closing, m_childWindows,
                [registry = m_childWindows, child] { registry->markClosing(child); });
        if (kind->takesSelectedRecordings)
            child->setSourceRecordings(m_document->selectedRecordings());
    }
    const QString layout = kind->layout;
    switch (kind->opening) {
    case Opening::OncePerDocument:
    case Opening::AlwaysNew:
        m_childWindows->addWindowController(layout, window);
        break;
    case Opening::Kept:
        // Kept for the document's life: closing only hides it.
        if (widget)
            widget->setAttribute(Qt::WA_DeleteOnClose, false);
        m_childWindows->keep(layout, window);
        break;
    case Opening::Sheet:
        // Kept for the document's life and shown again each time, so that what the user
        // composed in it stays; ending the sheet only hides it.
        m_childWindows->keep(layout, window);
        if (auto *dialog = qobject_cast<QDialog *>(window)) {
            dialog->setWindowModality(Qt::WindowModal);
            dialog->open();
            return window;
        }
        break;
    }
    if (widget) {
        const auto show = [this, widget, child, step = kind->afterShowing] {
            bringToFront(widget);
            if (child)
                runAfterShowing(*child, step);
        };
        if (kind->showDelayMs > 0)
            QTimer::singleShot(kind->showDelayMs, widget, show);
        else
            show();
    }
    return window;
}

void EVDocumentWindow::runAfterShowing(ChildWindowController &child,
                                       ChildWindowCatalog::AfterShowing step)
{
    using Step = ChildWindowCatalog::AfterShowing;
    switch (step) {
    case Step::None:
        break;
    case Step::ShowPlot:
        child.showPlot();
        break;
    case Step::UpdateGraph:
        child.updateGraph(nullptr);
        break;
    case Step::TestLocations:
        child.testLocations();
        break;
    case Step::EvaluateSelectedSessions:
        child.evaluateTSLForSessions(child.document() ? child.document()->selectedSessions()
                                                      : QList<ObjectId>());
        break;
    }
}

bool EVDocumentWindow::checkIfWCIsLoadedAndBringToFront(const QString &layout)
{
    QObject *window = m_childWindows->checkIfWCIsLoaded(layout);
    if (!window)
        return false;
    bringToFront(window);
    const ChildWindowCatalog::Kind *kind = ChildWindowCatalog::kindForLayout(layout);
    if (auto *child = qobject_cast<ChildWindowController *>(window);
        child && kind && kind->refreshOnFront)
        child->broughtToFront();
    return true;
}

void EVDocumentWindow::checkIfWCIsLoadedAndCloseIt(const QString &layout)
{
    for (QObject *window : m_childWindows->windowsOfKind(layout))
        if (auto *widget = qobject_cast<QWidget *>(window))
            widget->close();
}

void EVDocumentWindow::bringToFront(QObject *window)
{
    auto *widget = qobject_cast<QWidget *>(window);
    if (!widget)
        return;
    widget->show();
    widget->raise();
    widget->activateWindow();
}

bool EVDocumentWindow::ownsWindow(const QWindow *window) const
{
    const auto handleOf = [](const QObject *object) -> const QWindow * {
        const auto *widget = qobject_cast<const QWidget *>(object);
        return widget ? widget->windowHandle() : nullptr;
    };
    for (const QWindow *w = window; w; w = w->transientParent()) {
        if (w == windowHandle())
            return true;
        for (const QObject *child : m_childWindows->windowControllers())
            if (w == handleOf(child))
                return true;
    }
    return false;
}

} // namespace tessivar

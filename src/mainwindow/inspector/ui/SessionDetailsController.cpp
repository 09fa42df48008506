/*
 * Builds and manages the session inspector of one document window in two hosts: the pop-over,
 * which gets a fresh EVSessionEditor each time it is shown, and a detached tool window that keeps
 * one editor until it closes. makeEditor copies the controller's services into each editor and
 * routes keepOpen to the pop-over through a guarded pointer. Closing either host saves the
 * document and calls redraw. The pop-over's editor is released after ReleaseDelay ms; the detached
 * editor and panel are deleted later, once the event filter sees the panel close. Every held
 * object is a QPointer, so objects deleted elsewhere read as null.
 */
#include "mainwindow/inspector/ui/SessionDetailsController.h"

#include "base/Log.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/inspector/ui/EVSessionEditor.h"
#include "mainwindow/inspector/ui/SessionDetailsPopover.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace tessivar {

SessionDetailsController::SessionDetailsController(EVDocument *document, QWidget *window,
                                                   Services services, QObject *parent)
    : QObject(parent), m_document(document), m_window(window),
      m_services(std::move(services))
{
    Q_ASSERT(m_services.ui);
    m_popover = new SessionDetailsPopover(window);
    // showAt emits aboutToShow before it sizes the pop-over, so the project pop-up is rebuilt
    // before the size is taken.
    connect(m_popover, &SessionDetailsPopover::aboutToShow, this, [this] {
        if (m_sessionEditor)
            m_sessionEditor->setupDropDowns();
    });
    connect(m_popover, &SessionDetailsPopover::closed, this,
            &SessionDetailsController::popoverDidClose);
    connect(m_popover, &SessionDetailsPopover::detachRequested, this,
            &SessionDetailsController::detach);
}

SessionDetailsController::~SessionDetailsController()
{
    // The filter is dropped before the delete, so the panel's teardown no longer reports to this
    // controller.
    if (m_localSessionPanel) {
        m_localSessionPanel->removeEventFilter(this);
        delete m_localSessionPanel;
    }
    // When the window already took the pop-over along, the QPointer is null and this delete does
    // nothing.
    delete m_popover;
}

EVSessionEditor *SessionDetailsController::makeEditor(QWidget *parent)
{
    EVSessionEditor::Services services;
    services.ui = m_services.ui;
    services.sunTimes = m_services.sunTimes;
    services.restrictLocations = m_services.restrictLocations;
    services.locationSortOrder = m_services.locationSortOrder;
    services.stepSelection = m_services.stepSelection;
    services.revealInFinder = m_services.revealInFinder;
    services.showTemperaturePlot = m_services.showTemperaturePlot;
    // Both editors, including the detached one, adjust the pop-over's keep-open counter; once the
    // pop-over is gone the call does nothing.
    QPointer<SessionDetailsPopover> popover = m_popover;
    services.keepOpen = [popover](bool keep) {
        if (popover)
            popover->setKeepOpen(keep);
    };
    return new EVSessionEditor(m_document, services, parent);
}

void SessionDetailsController::toggleSessionDetails(const QPoint &anchor)
{
    if (!m_document || !m_popover)
        return;
    // Each call builds a new editor and setContent deletes the previous one later, so calling this
    // while the pop-over is open replaces the inspector instead of hiding it.
    EVSessionEditor *editor = makeEditor(m_popover);
    m_sessionEditor = editor;
    m_popover->setContent(editor);
    editor->setupOnAwake();
    m_popover->showAt(anchor);
}

bool SessionDetailsController::closeInspectorPopover()
{
    if (!m_popover || !m_popover->isVisible())
        return false;
    m_popover->close();
    return true;
}

QWidget *SessionDetailsController::detachableWindowForPopover()
{
    // Made without a parent once and reused until panelWillClose clears the pointer.
    if (!m_localSessionEditor)
        m_localSessionEditor = makeEditor(nullptr);
    if (!m_localSessionPanel) {
        auto *panel = new QWidget(m_window, Qt::Tool | Qt::WindowTitleHint
                                                | Qt::WindowCloseButtonHint);
        panel->setObjectName(QStringLiteral("localSessionPanel"));
        // Closing only hides the panel; panelWillClose saves first and then deletes it later.
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        panel->installEventFilter(this);
        m_localSessionPanel = panel;
        // The pointer is cleared on close, so each new detach after a close builds another panel
        // and raises this count.
        ++m_panelsBuilt;
    }
    // Reparents only when needed, so repeated calls do not add the editor to the layout again.
    if (m_localSessionEditor->parentWidget() != m_localSessionPanel) {
        m_localSessionEditor->setParent(m_localSessionPanel);
        m_localSessionPanel->layout()->addWidget(m_localSessionEditor);
    }
    m_localSessionPanel->setWindowTitle(QStringLiteral("Session-Details"));
    // Runs on every call, so calling this for a shown panel re-reads its fields and drop-downs.
    m_localSessionEditor->setFollowsSelection(true);
    m_localSessionEditor->setupOnAwake();
    m_localSessionEditor->setupDropDowns();
    m_localSessionEditor->updateLocations();
    return m_localSessionPanel;
}

void SessionDetailsController::detach(const QPoint &globalPos)
{
    Q_UNUSED(globalPos)
    if (!m_popover)
        return;
    // The position is read before the close, so the panel opens where the pop-over was; globalPos
    // is not used.
    const QPoint at = m_popover->pos();
    QWidget *panel = detachableWindowForPopover();
    panel->adjustSize();
    panel->move(at);
    panel->show();
    panel->raise();
    // Goes through popoverDidClose: the document is saved, and the pop-over's own editor is
    // released after the delay.
    m_popover->close();
}

void SessionDetailsController::saveAfterClose()
{
    if (!m_document || m_document->isClosing())
        return;
    // Unsaved edits stay in the context when the save fails: the document stays edited
    // and the next save (or closing) tries again.
    const Status saved = m_document->save();
    // The failure is only logged; redraw runs whether or not the save succeeded.
    if (!saved)
        qCWarning(lcApp).noquote() << saved.errorMessage();
    if (m_services.redraw)
        m_services.redraw();
}

void SessionDetailsController::popoverDidClose()
{
    // While the document closes, nothing is saved and popoverClosed is not emitted.
    if (!m_document || m_document->isClosing())
        return;
    saveAfterClose();
    Q_EMIT popoverClosed();
    // Example: closed at 0 ms with editor A and shown again at 50 ms with editor B; at 100 ms A is
    // no longer m_sessionEditor (or is already deleted), so B stays.
    QPointer<EVSessionEditor> editor = m_sessionEditor;
    QTimer::singleShot(ReleaseDelay, this, [this, editor] {
        // A pop-over shown again meanwhile has a new inspector; only the old one goes.
        if (m_popover && editor && editor == m_sessionEditor && !m_popover->isVisible()) {
            m_popover->setContent(nullptr);
            m_sessionEditor = nullptr;
        }
    });
}

void SessionDetailsController::panelWillClose()
{
    saveAfterClose();
    if (m_localSessionEditor) {
        m_localSessionEditor->setFollowsSelection(false);
        // The editor stops following the selection and drops its document before its deferred
        // deletion.
        m_localSessionEditor->clearDelegate();
        m_localSessionEditor->deleteLater();
    }
    if (m_localSessionPanel) {
        m_localSessionPanel->removeEventFilter(this);
        m_localSessionPanel->deleteLater();
    }
    // Both pointers are cleared at once, so the next detachableWindowForPopover builds a new
    // editor and panel.
    m_localSessionEditor = nullptr;
    m_localSessionPanel = nullptr;
    Q_EMIT panelClosed();
}

bool SessionDetailsController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_localSessionPanel && event->type() == QEvent::Close)
        panelWillClose();
    // The base result is returned, so the close still reaches the panel.
    return QObject::eventFilter(watched, event);
}

void SessionDetailsController::relieveMemory()
{
    // Each close runs its host's own close path; popoverDidClose returns early once the document
    // is closing.
    if (m_popover)
        m_popover->close();
    if (m_localSessionPanel)
        m_localSessionPanel->close();
}

} // namespace tessivar

/*
 * Sets up and runs the document window's behaviour around its session and recording lists; these
 * are members of EVDocumentWindow. setupWindowBehaviour builds the inspector's controller, the
 * Session Details and Edit ▸ Delete commands, the recordings' details split, the activity pane's
 * toggle and the split-view limits. It dereferences m_sessionMenu, the tables and the splitters,
 * so it runs once they exist. Commands are kept by name in m_documentActions, and updateActions
 * asks m_actions whether each is enabled, given the State that actionState gathers from the
 * document. applySplitLimits and the splitter move handlers share m_applyingLimits and
 * m_middleSplitWidth, so limits applied by code are not taken for user drags.
 */
#include "mainwindow/window/ui/EVDocumentWindow.h"

#include "mainwindow/document/ChildWindowCatalog.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "mainwindow/inspector/SplitLimits.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "mainwindow/inspector/ui/SessionDetailsController.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "model/EVSunTimes.h"
#include "services/ApplicationServices.h"
#include "services/Preferences.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The document window's behaviour around its lists: the session inspector's pop-over and
// detached window, activation, the enabling of the commands by one table, Edit ▸ Delete,
// the activity pane's toggle and the limits of the split views.

namespace tessivar {

namespace {

// Preference key read once at setup for the inspector's restrictLocations flag.
const QString RestrictLocationsKey = QStringLiteral("RestrictLocations");
// Preference key read on each activation to decide whether the layout below is brought forward.
const QString BringFileBrowserToFrontKey = QStringLiteral("BringFileBrowserToFront");
// Layout name handed to checkIfWCIsLoadedAndBringToFront when the window is activated.
const QString FileBrowserLayout = QStringLiteral("EVFileBrowser");

// Resizes of the main split view re-apply the limits that depend on its width.
class ResizeWatcher : public QObject {
public:
    // Keeps the callback, which then runs on every resize of any object this filter is installed
    // on; being parented to the window, the watcher is deleted with it.
    ResizeWatcher(QObject *parent, std::function<void()> resized)
        : QObject(parent), m_resized(std::move(resized))
    {
    }

protected:
    // Calls back after a Resize and still returns the base result, so the event goes on to the
    // splitter and it lays itself out as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_resized();
        return QObject::eventFilter(watched, event);
    }

private:
    // The callback run on each resize; setup passes one that calls applySplitLimits.
    std::function<void()> m_resized;
};

} // namespace

void EVDocumentWindow::setupWindowBehaviour()
{
    // The session inspector.
    m_sunTimes = std::make_unique<EVSunTimes>(
        m_document->settings().environment ? m_document->settings().environment->timeZone
                                           : QTimeZone::systemTimeZone());
    // The bundle is filled field by field and then moved into the controller at construction, so
    // nothing set on this local afterwards reaches it.
    SessionDetailsController::Services details;
    details.ui = m_services.ui;
    details.sunTimes = m_sunTimes.get();
    // Short-circuits: without preferences the key is never read and the flag is false.
    details.restrictLocations =
        m_services.preferences && m_services.preferences->boolValue(RestrictLocationsKey);
    if (m_services.preferences)
        details.locationSortOrder =
            m_services.preferences->sortDescriptors(QStringLiteral("LocationSortOrder"));
    // The inspector's step keys move the table's selection; the sign of step picks the direction,
    // see stepSessionSelection.
    details.stepSelection = [this](int step) { stepSessionSelection(step); };
    // The folders are shown by the session tools' command, once a part provides it.
    if (m_services.neighbours) {
        for (const NeighbourServices::DocumentAction &entry :
             m_services.neighbours->documentActions) {
            // Only an entry named showSessionInFinder that has a handler is used; if several
            // match, the last one wins because each overwrites the callback.
            if (entry.action == QLatin1String("showSessionInFinder") && entry.handler) {
                // The handler is captured by value; m_document is checked again when the callback
                // runs, so a window without a document ignores the request.
                details.revealInFinder = [this, handler = entry.handler] {
                    if (m_document)
                        handler(*m_document, this);
                };
            }
        }
    }
    // The temperature graph, once a part of the program provides its window.
    const ChildWindowCatalog::Kind *temperature =
        ChildWindowCatalog::kindForAction(QStringLiteral("showTemperaturePlot"));
    // The callback is set only when the catalog knows the kind and a factory for its layout is
    // registered; otherwise the field stays unset.
    if (temperature && m_services.neighbours
        && m_services.neighbours->windowFactories.contains(temperature->layout)) {
        details.showTemperaturePlot = [this] {
            if (m_document)
                m_document->showChildWindow(QStringLiteral("showTemperaturePlot"));
        };
    }
    // Changes made in the inspector repaint both the sidebar and the session table's rows.
    details.redraw = [this] {
        redrawSidebar();
        m_sessionTable->viewport()->update();
    };
    // The window is passed both as window and as QObject parent, so the controller is deleted with
    // the window.
    m_details = new SessionDetailsController(m_document, this, std::move(details), this);
    // Whether Session Details is enabled is left to DocumentActions' Sessions rule when
    // updateActions runs.
    m_actions.addRule(QStringLiteral("toggleSessionDetails"), DocumentActions::Rule::Sessions);

    QAction *inspect = new QAction(tr("Session Details…"), this);
    inspect->setObjectName(QStringLiteral("toggleSessionDetails"));
    inspect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(inspect, &QAction::triggered, this, &EVDocumentWindow::toggleSessionDetails);
    // value(0) yields null on an empty menu, and insertAction with null appends; otherwise the
    // command goes before the menu's first item.
    m_sessionMenu->insertAction(m_sessionMenu->actions().value(0), inspect);
    // After the insert, index 1 holds the item that was first before, so the separator falls
    // between the new command and it.
    m_sessionMenu->insertSeparator(m_sessionMenu->actions().value(1));
    // Registering also recomputes every command's enabled state while a document is set.
    registerDocumentAction(inspect->objectName(), inspect);

    // Edit ▸ Delete goes to the focused table.
    for (QAction *menu : menuBar()->actions()) {
        // Matched by translated title, so a menu bar with no such menu gets no Delete command.
        if (menu->menu() && menu->menu()->title() == tr("&Edit")) {
            menu->menu()->addSeparator();
            // genericDelete decides only when triggered which table the deletion goes to.
            QAction *remove = menu->menu()->addAction(tr("Delete"), this,
                                                      &EVDocumentWindow::genericDelete);
            remove->setObjectName(QStringLiteral("genericDelete"));
            registerDocumentAction(remove->objectName(), remove);
        }
    }

    // The image above the recordings, shown only while the window is active.
    if (QWidget *header = m_recordingTable->parentWidget()->findChild<QWidget *>(
            QStringLiteral("paneHeader"))) {
        // Parented to the header, so it is deleted with it.
        m_titleBarBox = new QLabel(header);
        m_titleBarBox->setObjectName(QStringLiteral("titleBarBox"));
        m_titleBarBox->setPixmap(QApplication::windowIcon().pixmap(16, 16));
        // Without a horizontal layout on the header, the label is still created but not placed in
        // any row.
        if (auto *tools = qobject_cast<QHBoxLayout *>(header->layout()))
            tools->insertWidget(0, m_titleBarBox);
        // Starts in step with activation, since activationChanged only runs on later changes.
        m_titleBarBox->setVisible(isActiveWindow());
    }

    // The recordings over their details pane, which starts collapsed and is never dragged.
    if (auto *layout = qobject_cast<QVBoxLayout *>(m_recordingTable->parentWidget()->layout())) {
        // The splitter takes the table's slot in the parent's column with stretch 1, so the
        // surrounding layout keeps its order.
        const int at = layout->indexOf(m_recordingTable);
        m_recordingSplitter = new QSplitter(Qt::Vertical, m_recordingTable->parentWidget());
        m_recordingSplitter->setObjectName(QStringLiteral("recordingSplitView"));
        // The table leaves the column layout before the splitter takes it as a child.
        layout->removeWidget(m_recordingTable);
        m_recordingSplitter->addWidget(m_recordingTable);
        auto *detailsPane = new QWidget(m_recordingSplitter);
        detailsPane->setObjectName(QStringLiteral("recordingDetailsPane"));
        detailsPane->setMaximumHeight(int(SplitLimits::RecordingDetailsHeight));
        m_recordingSplitter->addWidget(detailsPane);
        // A zero-width, disabled handle can't be dragged; only code such as hideRecordingDetails
        // moves it.
        m_recordingSplitter->setHandleWidth(0);
        m_recordingSplitter->handle(1)->setEnabled(false);
        m_recordingSplitter->setStretchFactor(0, 1);
        m_recordingSplitter->setStretchFactor(1, 0);
        // Sizes {1, 0} give the table all the height and collapse the details pane; Qt scales the
        // ratio to the splitter's height.
        m_recordingSplitter->setSizes({1, 0});
        layout->insertWidget(at, m_recordingSplitter, 1);
    }

    // The activity pane: fixed, 180 high or a 24 high strip.
    m_activityPane = m_leftSplitter->findChild<QWidget *>(QStringLiteral("activityPane"));
    m_activityAction = new QAction(tr("Show Activity"), this);
    m_activityAction->setObjectName(QStringLiteral("toggleActivityPane"));
    m_activityAction->setCheckable(true);
    // The action is checked before its slot is connected, so no toggled reaches
    // toggleActivityPane; the direct call below applies the open state instead.
    m_activityAction->setChecked(true);
    // The View menu entry and the pane's button both drive this one checkable action, so they
    // reach the same slot.
    connect(m_activityAction, &QAction::toggled, this, &EVDocumentWindow::toggleActivityPane);
    for (QAction *menu : menuBar()->actions())
        if (menu->menu() && menu->menu()->title() == tr("&View"))
            menu->menu()->addAction(m_activityAction);
    if (m_activityPane) {
        if (auto *rows = qobject_cast<QVBoxLayout *>(m_activityPane->layout())) {
            // The toggle button is only built when the pane's first row is a QLabel title; the
            // View menu entry works either way.
            if (auto *title = qobject_cast<QLabel *>(rows->itemAt(0)->widget())) {
                rows->removeWidget(title);
                auto *titleRow = new QHBoxLayout;
                titleRow->setContentsMargins(0, 0, 0, 0);
                auto *toggle = new QToolButton(m_activityPane);
                toggle->setObjectName(QStringLiteral("activityToggle"));
                toggle->setAutoRaise(true);
                // setDefaultAction makes the button trigger the action and follow its checked
                // state.
                toggle->setDefaultAction(m_activityAction);
                toggle->setArrowType(Qt::DownArrow);
                toggle->setToolButtonStyle(Qt::ToolButtonIconOnly);
                // With the button as context object, this connection ends when the button is
                // deleted; the arrow points down while the pane is open and up while it is a
                // strip.
                connect(m_activityAction, &QAction::toggled, toggle, [toggle](bool on) {
                    toggle->setArrowType(on ? Qt::DownArrow : Qt::UpArrow);
                });
                titleRow->addWidget(title);
                titleRow->addStretch(1);
                titleRow->addWidget(toggle);
                // Title, stretch and button become the pane's first row, which puts the button at
                // its right end.
                rows->insertLayout(0, titleRow);
            }
        }
        // Applies the open height and child visibility now, since the action's initial check ran
        // no slot.
        toggleActivityPane(true);
    }

    // Split limits: the sidebar 140 to 350 wide; the session pane keeps its width when
    // the sidebar is dragged, and the recordings pane takes every window resize.
    // A split view takes its own limits from its panes, so they go on the pane.
    if (QWidget *sidebar = m_leftSplitter->widget(0)) {
        // The limits go on the pane itself, since the splitter keeps its divider within its
        // children's minimum and maximum sizes.
        sidebar->setMinimumWidth(int(SplitLimits::SidebarMinimum));
        sidebar->setMaximumWidth(int(SplitLimits::SidebarMaximum));
    }
    // Stretch 0 on the first child and 1 on the second: on a resize, the whole change in width
    // goes to the second child.
    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 1);
    m_listSplitter->setStretchFactor(0, 0);
    m_listSplitter->setStretchFactor(1, 1);
    // Remembers the session pane's width so a sidebar drag can restore it.
    m_middleSplitWidth = m_listSplitter->sizes().value(0);
    // Qt numbers a handle by the widget after it, so index 1 is the divider between the sidebar
    // and the lists; calls while limits are being applied are ignored.
    connect(m_mainSplitter, &QSplitter::splitterMoved, this, [this](int, int index) {
        if (index != 1 || m_applyingLimits)
            return;
        // Divider 0 moved: put divider 1 back at the session width noted before.
        const QList<int> sizes = m_listSplitter->sizes();
        // Example: lists 900 wide with a remembered width of 300 give sizes {300, 600}; if the
        // lists are only 250 wide, the session pane gets 250 and the recordings 0.
        const int total = sizes.value(0) + sizes.value(1);
        const int middle = std::min(int(m_middleSplitWidth), total);
        // The flag is held around this setSizes; the other handler and applySplitLimits check it
        // before acting.
        m_applyingLimits = true;
        m_listSplitter->setSizes({middle, total - middle});
        m_applyingLimits = false;
        // The sidebar's width changed, so the session pane's limits are derived again.
        applySplitLimits();
    });
    // Only moves made while no limits are being applied update the remembered width.
    connect(m_listSplitter, &QSplitter::splitterMoved, this, [this] {
        if (!m_applyingLimits)
            m_middleSplitWidth = m_listSplitter->sizes().value(0);
    });
    // Every resize of the main split view derives the limits again.
    m_mainSplitter->installEventFilter(new ResizeWatcher(this, [this] { applySplitLimits(); }));
    // One pass at setup, so the limits hold before the first resize.
    applySplitLimits();
}

// Turns the range from SplitLimits::sessionDivider, measured from the main split view's left edge,
// into minimum and maximum widths of the session pane; re-entry while limits are being applied, or
// a list split view with no first pane, returns at once.
void EVDocumentWindow::applySplitLimits()
{
    if (m_applyingLimits || !m_listSplitter->widget(0))
        return;
    m_applyingLimits = true;
    // A hidden sidebar counts as zero width and no handle, so the range starts at the main split
    // view's edge.
    const bool hidden = m_leftSplitter->isHidden();
    const double sidebar = hidden ? 0 : m_leftSplitter->width();
    const double handle = hidden ? 0 : m_mainSplitter->handleWidth();
    const SplitLimits::Range range =
        SplitLimits::sessionDivider(sidebar, hidden, m_mainSplitter->width());
    // Divider positions count from the main split view's left edge.
    const int minimum = int(range.minimum - sidebar - handle);
    // The maximum never falls below the minimum, and both are floored at 0 below, so a narrow
    // window can't yield negative widths.
    const int maximum = std::max(minimum, int(range.maximum - sidebar - handle));
    QWidget *sessions = m_listSplitter->widget(0);
    sessions->setMinimumWidth(std::max(0, minimum));
    sessions->setMaximumWidth(std::max(0, maximum));
    m_applyingLimits = false;
    // Records the pane's current width as the one to restore; a pane with width 0, not laid out
    // yet, leaves the old value.
    if (!m_applyingLimits && sessions->width() > 0)
        m_middleSplitWidth = m_listSplitter->sizes().value(0);
}

// Reached both through the action's toggled signal and by direct calls, with the shown state as
// argument.
void EVDocumentWindow::toggleActivityPane(bool shown)
{
    if (!m_activityPane)
        return;
    const int height =
        int(shown ? SplitLimits::ActivityShown : SplitLimits::ActivityCollapsed);
    // A strip shows the title row only.
    for (QWidget *child : m_activityPane->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The title row is recognised by the toggle's object name or by a QLabel reading the
        // translated "Activity"; every other direct child is hidden while the pane is a strip.
        const bool titleRow = child->objectName() == QStringLiteral("activityToggle")
                              || (qobject_cast<QLabel *>(child)
                                  && qobject_cast<QLabel *>(child)->text() == tr("Activity"));
        if (!titleRow)
            child->setVisible(shown);
    }
    // A fixed height, so the surrounding split view can't stretch or shrink the pane.
    m_activityPane->setFixedHeight(height);
    // Keeps the action in step after a direct call; setChecked emits toggled only when the state
    // differs, and the rerun with the same value changes nothing more.
    if (m_activityAction && m_activityAction->isChecked() != shown)
        m_activityAction->setChecked(shown);
}

// A name registered again replaces the earlier action.
void EVDocumentWindow::registerDocumentAction(const QString &name, QAction *action)
{
    m_documentActions.insert(name, action);
    if (m_document)
        updateActions();
}

// Without a document, a default-constructed State is returned.
DocumentActions::State EVDocumentWindow::actionState() const
{
    DocumentActions::State state;
    if (!m_document)
        return state;
    state.selectedSessions = int(m_document->selectedSessions().size());
    state.selectedRecordings = int(m_document->selectedRecordings().size());
    // An unset reachability callback counts as no internet.
    state.hasInternet = m_services.internetReachable && m_services.internetReachable();
    const auto &settings = m_document->settings();
    // Likewise, an unset versions-mode callback counts as not browsing versions.
    state.browsingVersions = settings.isInVersionsMode && settings.isInVersionsMode();
    state.openWithTitle = m_services.application ? m_services.application->openWithMenuTitle()
                                                 : DocumentActions::noOpenWithTitle();
    // Coordinates are read only when a registered command asks for them.
    for (auto it = m_documentActions.cbegin(); it != m_documentActions.cend(); ++it) {
        if (m_actions.rule(it.key()) == DocumentActions::Rule::RecordingCoordinates) {
            DocumentActions::coordinateExtent(m_document->selectedRecordingRecords(), state);
            break;
        }
    }
    return state;
}

// Enables every child-window command and every registered command from one State snapshot.
void EVDocumentWindow::updateActions()
{
    if (!m_document)
        return;
    const DocumentActions::State state = actionState();
    // A database never saved yet is told so when it asks for a backup.
    if (m_backupAction)
        m_backupAction->setEnabled(m_document->settings().backupManager != nullptr);
    // A child window's command needs a registered factory for its layout as well as its rule;
    // kinds with no action in m_childActions are skipped.
    for (const ChildWindowCatalog::Kind &kind : ChildWindowCatalog::kinds()) {
        QAction *action = m_childActions.value(kind.action);
        if (!action)
            continue;
        // Kinds whose window no part of the program provides yet stay disabled.
        const bool available = m_services.neighbours
                               && m_services.neighbours->windowFactories.contains(kind.layout);
        action->setEnabled(available && m_actions.isEnabled(kind.action, state));
    }
    // Entries holding a null action are skipped.
    for (auto it = m_documentActions.cbegin(); it != m_documentActions.cend(); ++it)
        if (it.value())
            it.value()->setEnabled(m_actions.isEnabled(it.key(), state));
}

// Scrolls the first selected row into view and anchors the inspector beside it; with no selection
// nothing happens.
void EVDocumentWindow::toggleSessionDetails()
{
    if (!m_document || !m_details)
        return;
    const QList<int> rows = sessionSelectionIndexes();
    if (rows.isEmpty())
        return;
    const QModelIndex first = m_sessions->index(rows.first(), 0);
    m_sessionTable->scrollTo(first);
    // A row above the viewport has a negative top, and an invalid rect has top 0 and height 0;
    // both send the anchor to the middle of the table's right edge instead.
    const QRect row = m_sessionTable->visualRect(first);
    QWidget *viewport = m_sessionTable->viewport();
    // Beside the row while it can be seen, else beside the list.
    const QPoint anchor = row.top() > 0 || (row.top() == 0 && row.height() > 0)
                              ? viewport->mapToGlobal(QPoint(viewport->width(), row.center().y()))
                              : m_sessionTable->mapToGlobal(QPoint(m_sessionTable->width(),
                                                                   m_sessionTable->height() / 2));
    // Whether this opens or closes the pop-over is up to the controller.
    m_details->toggleSessionDetails(anchor);
}

// False when no controller was built.
bool EVDocumentWindow::closeInspectorPopover()
{
    return m_details && m_details->closeInspectorPopover();
}

// A positive step goes one past the last selected row, any other one before the first, clamped to
// the table: with rows {3, 4} out of 10, step 1 selects 5 and step -1 selects 2; at row 9, step 1
// stays on 9.
void EVDocumentWindow::stepSessionSelection(int step)
{
    const QList<int> rows = sessionSelectionIndexes();
    if (rows.isEmpty() || m_sessions->rowCount() == 0)
        return;
    const int target = std::clamp(step > 0 ? rows.last() + 1 : rows.first() - 1, 0,
                                  m_sessions->rowCount() - 1);
    const QModelIndex index = m_sessions->index(target, 0);
    // ClearAndSelect with Rows replaces the whole selection with the target row.
    m_sessionSelection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                   | QItemSelectionModel::Rows);
    m_sessionTable->scrollTo(index);
}

// Routes by focus: the recordings table or any widget inside it deletes the selected recordings,
// the sessions table removes the selected sessions, and focus elsewhere or in another window does
// nothing.
void EVDocumentWindow::genericDelete()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        return;
    if (focus == m_recordingTable || m_recordingTable->isAncestorOf(focus))
        handOn(&NeighbourServices::deleteRecordings, m_document->selectedRecordings());
    else if (focus == m_sessionTable || m_sessionTable->isAncestorOf(focus))
        handOn(&NeighbourServices::removeSession, m_document->selectedSessions());
}

// Gives the details pane's height to the table, which collapses the pane.
void EVDocumentWindow::hideRecordingDetails()
{
    if (!m_recordingSplitter)
        return;
    const QList<int> sizes = m_recordingSplitter->sizes();
    m_recordingSplitter->setSizes({sizes.value(0) + sizes.value(1), 0});
}

// Called by changeEvent on each activation change while the window isn't closing.
void EVDocumentWindow::activationChanged(bool active)
{
    if (m_titleBarBox)
        m_titleBarBox->setVisible(active);
    if (!active)
        return;
    // Coming back to the application brings the call browser along when asked to.
    const bool bringBrowser = m_services.preferences
                                  ? m_services.preferences->boolValue(BringFileBrowserToFrontKey)
                                  : false;
    // The justActivated callback must be set and return true; otherwise nothing is brought
    // forward.
    if (bringBrowser && m_services.justActivated && m_services.justActivated())
        checkIfWCIsLoadedAndBringToFront(FileBrowserLayout);
}

} // namespace tessivar

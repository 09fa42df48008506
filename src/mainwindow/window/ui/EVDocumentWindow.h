#pragma once

#include "mainwindow/document/ChildWindowCatalog.h"
#include "mainwindow/document/DocumentActions.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"

#include <QHash>
#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QHBoxLayout;
class QItemSelectionModel;
class QMenu;
class QSplitter;
class QTableView;
class QToolButton;
class QLabel;
class QWindow;

namespace tessivar {

class ApplicationMenu;
class EVFilterBar;
class EVFilterEditor;
class EVSunTimes;
class SessionDetailsController;
class SessionMenus;
class SharedMenuView;
class ChildWindowController;
class ChildWindowRegistry;
class Preferences;
class ProgressRowWidget;
class RecordingTableModel;
class Recording;
class SelectionChain;
class SessionTableModel;
class Group;
class Predicate;
class SidebarExpansion;
class SidebarTreeModel;
class SidebarView;
class SessionTableView;
class RecordingTableView;
class ApplicationServices;
class UserInterfaceService;
struct ChangeSet;

// The main window of one open database: the sidebar of groups with the activity pane
// below it on the left, the sessions of the selected group above the recordings of the
// selected sessions on the right. Builds the three models and the selection chain between
// them, restores the saved selections and sort order, keeps the progress rows and the
// recorder-card button up to date, and opens the document's analysis and editor windows,
// one per kind. Closing only asks (closeRequested); the document controller decides.
// Owned by the program entry's document wiring; GUI thread only.
class EVDocumentWindow : public QMainWindow, public DocumentWindowSide {
    Q_OBJECT
public:
    struct Services {
        UserInterfaceService *ui = nullptr;           // required
        const NeighbourServices *neighbours = nullptr; // null: no child windows, no card
        Preferences *preferences = nullptr;            // null: the defaults
        // Quick keys and preferences of the recordings table; null: `preferences` only.
        ApplicationServices *application = nullptr;
        std::function<bool()> internetReachable;       // null: unreachable
        // Delay between the last save that touched a location and the rebuild of the
        // location groups (ms).
        int locationRebuildDelayMs = 2000;
        // Rebuilds the LOCATIONS subtree; null: the sidebar only re-reads its groups.
        std::function<void(EVDocument &)> rebuildLocationGroups;
        // Whether the application became active within the last second; null: never.
        std::function<bool()> justActivated;
    };

    EVDocumentWindow(EVDocument *document, Services services, QWidget *parent = nullptr);
    ~EVDocumentWindow() override;

    EVDocument *document() const { return m_document.data(); }

    // The window-side properties other windows reach the lists through.
    SidebarView *groupView() const { return m_groupView; }
    SessionTableView *sessionTable() const { return m_sessionTable; }
    RecordingTableView *recordingTable() const { return m_recordingTable; }
    SidebarTreeModel *groupsController() const { return m_groups; }
    SessionTableModel *sessionController() const { return m_sessions; }
    RecordingTableModel *recordingsController() const { return m_recordings; }
    QItemSelectionModel *groupSelection() const { return m_groupSelection; }
    QItemSelectionModel *sessionSelection() const { return m_sessionSelection; }
    QItemSelectionModel *recordingSelection() const { return m_recordingSelection; }
    SelectionChain *selectionChain() const { return m_chain; }
    ChildWindowRegistry *childWindows() const { return m_childWindows; }
    // Whether `window` is this window, one of the document's analysis windows, or a dialog
    // or sheet over either of them.
    bool ownsWindow(const QWindow *window) const;
    // The filter bar above the recordings, and its taxon pull-down.
    EVFilterBar *filterBar() const { return m_filterBar; }
    QToolButton *groupFilter() const;
    ApplicationMenu *applicationMenu() const { return m_applicationMenu; }
    // The Analysis menu, where later parts add their commands.
    QMenu *analysisMenu() const { return m_analysisMenu; }
    // The session-type and flag menus of this document, and the "Session" menu that shows
    // them (the session table's context menu shows them too).
    SessionMenus *sessionMenus() const { return m_sessionMenus; }
    QMenu *sessionMenu() const { return m_sessionMenu; }
    SharedMenuView *typeMenuView() const { return m_typeMenuView; }
    SharedMenuView *flagMenuView() const { return m_flagMenuView; }
    QToolButton *indicateSDAvailable() const { return m_cardButton; }
    ProgressRowWidget *searchCallsRow() const { return m_searchCallsRow; }
    ProgressRowWidget *cleanCallsRow() const { return m_cleanCallsRow; }
    ProgressRowWidget *importRow() const { return m_importRow; }
    QSplitter *mainSplitter() const { return m_mainSplitter; }
    // The action that opens a kind of child window, by its action name.
    QAction *childWindowAction(const QString &action) const
    {
        return m_childActions.value(action);
    }
    // The menu item of a command of the neighbour services' document actions, by its
    // action name ("showSessionInFinder"); null when no part provides it.
    QAction *documentAction(const QString &action) const
    {
        return m_documentActions.value(action);
    }
    // The "Recording" menu (hidden while empty).
    QMenu *recordingMenu() const { return m_recordingMenu; }
    // The bar above the session list, and a place for tools in it (the session filter).
    QWidget *sessionPaneHeader() const;
    void addSessionPaneTool(QWidget *tool);

    // The document's selected recordings (the window keeps none of its own).
    QList<Recording *> selectedRecordings() const;
    QList<ObjectId> selectedRecordingIds() const override;
    // The call-measurement files of the selected recordings; nullopt after the alert
    // "No recordings selected".
    std::optional<QStringList> selectedFiles();

    // The sidebar's "+" button, its show/hide button and the menu of a sidebar row.
    QToolButton *addGroupButton() const { return m_addGroupButton; }
    QToolButton *collapseButton() const { return m_collapseButton; }
    QMenu *sidebarMenu() const { return m_sidebarMenu; }
    bool isSidebarHidden() const;

    // The sidebar's commands (DocumentWindowSidebar.cpp). addProject: tag 1 a folder, 2 a
    // project, made below the selected project group and then renamed in place.
    void addProject(int tag);
    // Deletes the group of `row` (the selected one when invalid); the beep when it may not
    // be deleted. A deleted selection moves to ALL SESSIONS first.
    void deleteProject(const QModelIndex &row = {});
    void editSelectedOutlineItem();
    // The saved-filter sheet, for a new filter (null) or to edit `editing`.
    void showFilterEditor(Group *editing);
    EVFilterEditor *filterEditor() const;
    // Subgroups of the project at the clicked row; a folder of PROJECTS being expanded.
    void createSubGroups(const QModelIndex &row);
    void deleteSubGroups(const QModelIndex &row);
    void itemIsExpanding(const QModelIndex &row);
    void sortProjectsinSidebar();
    // Hides the sidebar, or shows it again at its former width.
    void collapseOutline();
    // Called back by the filter editor: a new saved filter, selected; or the selected
    // filter changed.
    Group *addFilter(const Predicate &predicate, const QString &name);
    bool updateFilter(const Predicate &predicate, const QString &name);

    // How often the location groups were rebuilt (tests).
    int locationRebuildCount() const { return m_locationRebuilds; }
    bool isLocationRebuildPending() const { return m_locationTimer.isActive(); }

    // Opens or brings to the front the child window of an action ("showSpeciesTree", ...);
    // null when its service is not available.
    QObject *showChildWindow(const QString &action) override;
    // Brings an open, not closing window of `layout` to the front; false when the caller
    // must make one.
    bool checkIfWCIsLoadedAndBringToFront(const QString &layout);
    // Closes every window of `layout`.
    void checkIfWCIsLoadedAndCloseIt(const QString &layout);

    // Closes the window without asking again.
    void closeForGood();

    // DocumentWindowSide
    IndexPath groupSelectionIndexPath() const override;
    QList<int> sessionSelectionIndexes() const override;
    void redrawSidebar() override;
    void updateLocationsInSidebar() override;
    void scheduleLocationsRebuild() override;
    void relieveMemory() override;
    // Collapses the recording-details pane under the recordings table.
    void hideRecordingDetails() override;
    void showFeedingBuzzFilter() override;
    Group *selectedGroup() const override;
    void selectGroup(const IndexPath &path) override;
    void generateSet() override;
    QList<ObjectId> selectedSessionIds() const override;
    QList<ObjectId> shownSessionIds() const override;
    QList<ObjectId> shownRecordingIds() const override;
    void selectSessions(const QList<ObjectId> &ids, bool scroll = true) override;
    void selectRecordings(const QList<ObjectId> &ids, bool scroll = true) override;
    void showNewSessions(const QList<ObjectId> &ids) override;
    void scrollSessionToVisible(const ObjectId &id, int rowsBelow = 0) override;
    FocusedList focusedList() const override;
    bool closeInspectorPopover() override;

    // The enabling rules of this window's commands, by action name; later parts add
    // theirs and register their menu items, which updateActions() then keeps up to date.
    DocumentActions &documentActions() { return m_actions; }
    void registerDocumentAction(const QString &name, QAction *action);
    // What the rules are asked with, from the current selection.
    DocumentActions::State actionState() const;
    // The session inspector's pop-over and detached window.
    SessionDetailsController *sessionDetailsController() const { return m_details; }
    // The image above the recordings table, shown only while the window is active.
    QLabel *titleBarBox() const { return m_titleBarBox; }
    QWidget *activityPane() const { return m_activityPane; }
    QSplitter *recordingSplitter() const { return m_recordingSplitter; }
    QSplitter *listSplitter() const { return m_listSplitter; }
    double middleSplitWidth() const { return m_middleSplitWidth; }

public Q_SLOTS:
    // Shows the session inspector beside the first selected session (Return in the
    // session table); never hides it.
    void toggleSessionDetails() override;
    // Edit ▸ Delete: the focused table's Delete.
    void genericDelete();
    // The activity pane 180 high (on) or a 24 high strip (off).
    void toggleActivityPane(bool shown);
    // Enables the commands from the selection and the enabling table.
    void updateActions();

    // Sets the card button from the card watcher's current state.
    void handleSDCardNotification();
    void save();
    // Asks for a file and moves the database there (Save As) or writes a copy (Save To).
    void saveDocumentAs();
    void saveDocumentTo();
    void revertDocumentToSaved();
    // Makes today's backup of the database file now; a failure is shown.
    void createBackup();
    // Hands the first selected recording to the application's watch list.
    void addToMerkliste();

Q_SIGNALS:
    // The user asked to close the window; it stays open until closeForGood().
    void closeRequested();
    void newDocumentRequested();
    void openDocumentRequested();
    // File ▸ Open Recent: a database chosen from the recent databases.
    void openRecentRequested(const QString &path);
    // File ▸ Quit: the application is asked to close every document and quit.
    void quitRequested();
    void locationGroupsRebuilt();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildModels();
    QWidget *buildSidebarPane();
    QWidget *buildSessionPane();
    QWidget *buildRecordingPane();
    void buildMenus();
    void addFileActions(QMenu *file);
    // Page Setup… and Print…, handed to the neighbour services' print hook.
    void addPrintActions(QMenu *file);
    void buildSessionMenus();
    void buildDocumentActionMenus();
    void buildMerklisteAction();
    void buildSidebarCommands(QWidget *sidebarPane);
    void showSidebarMenu(const QPoint &position);
    void selectGroup(Group *group, bool edit);
    QString askForCopyPath(const QString &title) const;
    void presentSaveError(const Status &status);
    void configureTables();
    void restoreSortOrder();
    void fillGroupFilter();
    // The flag names, from the preference when set.
    QStringList flagLabels() const;
    // Reads the groups again with the same rows expanded and the same group selected.
    void reloadGroupsKeepingExpansion();
    void contextDidSave(const ChangeSet &changes);
    void updateTitle();
    // Window behaviour: inspector, activity pane, split limits, Edit ▸ Delete.
    void setupWindowBehaviour();
    void activationChanged(bool active);
    void applySplitLimits();
    void stepSessionSelection(int step);
    void bringToFront(QObject *window);
    static void runAfterShowing(ChildWindowController &child,
                                ChildWindowCatalog::AfterShowing step);
    // Runs a table operation of the neighbour services on the selection, when it exists.
    void handOn(NeighbourServices::SelectionAction NeighbourServices::*action,
                const QList<ObjectId> &selected);

    QPointer<EVDocument> m_document;
    Services m_services;

    SidebarTreeModel *m_groups = nullptr;
    SessionTableModel *m_sessions = nullptr;
    RecordingTableModel *m_recordings = nullptr;
    QItemSelectionModel *m_groupSelection = nullptr;
    QItemSelectionModel *m_sessionSelection = nullptr;
    QItemSelectionModel *m_recordingSelection = nullptr;
    SelectionChain *m_chain = nullptr;
    ChildWindowRegistry *m_childWindows = nullptr;

    QSplitter *m_mainSplitter = nullptr;
    QSplitter *m_leftSplitter = nullptr;
    QSplitter *m_listSplitter = nullptr;
    SidebarView *m_groupView = nullptr;
    SessionTableView *m_sessionTable = nullptr;
    RecordingTableView *m_recordingTable = nullptr;
    EVFilterBar *m_filterBar = nullptr;
    QPointer<QWidget> m_filterEditor;
    bool m_expandingSubgroups = false;
    QToolButton *m_cardButton = nullptr;
    ProgressRowWidget *m_searchCallsRow = nullptr;
    ProgressRowWidget *m_cleanCallsRow = nullptr;
    ProgressRowWidget *m_importRow = nullptr;
    QHash<QString, QAction *> m_childActions;
    QMenu *m_recordingMenu = nullptr;
    QWidget *m_sessionPaneHeader = nullptr;
    QHBoxLayout *m_sessionPaneTools = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_revertAction = nullptr;
    QAction *m_backupAction = nullptr;
    QAction *m_merklisteAction = nullptr;
    QMenu *m_analysisMenu = nullptr;
    QMenu *m_sessionMenu = nullptr;
    SessionMenus *m_sessionMenus = nullptr;
    SharedMenuView *m_typeMenuView = nullptr;
    SharedMenuView *m_flagMenuView = nullptr;
    ApplicationMenu *m_applicationMenu = nullptr;
    QMetaObject::Connection m_cardObservation;
    QToolButton *m_addGroupButton = nullptr;
    QToolButton *m_collapseButton = nullptr;
    QMenu *m_sidebarMenu = nullptr;
    SidebarExpansion *m_sidebarExpansion = nullptr;
    float m_leftSplitViewWidth = 0;

    DocumentActions m_actions = DocumentActions::standard();
    QHash<QString, QPointer<QAction>> m_documentActions;
    SessionDetailsController *m_details = nullptr;
    std::unique_ptr<EVSunTimes> m_sunTimes;
    QLabel *m_titleBarBox = nullptr;
    QWidget *m_activityPane = nullptr;
    QSplitter *m_recordingSplitter = nullptr;
    QAction *m_activityAction = nullptr;
    double m_middleSplitWidth = 0;
    bool m_applyingLimits = false;

    QTimer m_locationTimer;
    int m_locationRebuilds = 0;
    bool m_closing = false;
    bool m_askingToClose = false;
};

} // namespace tessivar

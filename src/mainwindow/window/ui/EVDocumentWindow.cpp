/*
 * Builds the main document window: three models with their selection models, a SelectionChain that
 * ties the sidebar, session and recording selections to the document, the three panes in nested
 * splitters, and the menus. The order matters: models first, then the panes that show them, then
 * column widths, menus and the sidebar commands, which expect the panes in place. Work outside
 * this window, such as imports, card commands and deletions, goes to optional NeighbourServices
 * hooks, and each is checked before use. Saves that touch locations restart a single-shot timer,
 * and closing goes through closeRequested so the document can refuse.
 */
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "mainwindow/document/ui/IdentificationCheckSheet.h"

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
#include "mainwindow/sidebar/SidebarExpansion.h"
#include "mainwindow/sidebar/SidebarTreeModel.h"
#include "mainwindow/document/ui/ChildWindowController.h"
#include "mainwindow/document/ui/ProgressRowWidget.h"
#include "mainwindow/inspector/ui/SessionDetailsController.h"
#include "model/EVSunTimes.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "mainwindow/sidebar/ui/SidebarView.h"
#include "model/Recording.h"
#include "model/Taxon.h"
#include "mainwindow/filters/ui/EVFilterBar.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "ui/ApplicationMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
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

namespace tessivar {

namespace {

// Preference keys: the stored session sort order, and the option passed to the session set
// builder.
const QString SessionSortOrderKey = QStringLiteral("sessionSortOrder");
const QString ProjectsShowChildsOnlyKey = QStringLiteral("ProjectsShowChildsOnly");

// Returns a header with a bold title and hands its layout out through tools. Widgets the caller
// adds come after the stretch, so they sit at the right edge.
QWidget *paneHeader(const QString &title, QWidget *parent, QHBoxLayout **tools)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("paneHeader"));
    header->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(8, 3, 6, 3);
    layout->setSpacing(6);
    auto *label = new QLabel(title, header);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label);
    layout->addStretch(1);
    *tools = layout;
    return header;
}

// The lists sit edge to edge with the panes around them.
void styleTable(QTableView *table, const QString &name)
{
    table->setObjectName(name);
    table->setFrameShape(QFrame::NoFrame);
    table->setWordWrap(false);
}

} // namespace

// Q_ASSERT checks the document and the UI service only in debug builds; every alert in this class
// goes through m_services.ui.
EVDocumentWindow::EVDocumentWindow(EVDocument *document, Services services, QWidget *parent)
    : QMainWindow(parent), m_document(document), m_services(std::move(services))
{
    Q_ASSERT(document && m_services.ui);
    setObjectName(QStringLiteral("documentWindow"));
    // Closing only hides the window; its deletion is left to whoever owns it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_childWindows = new ChildWindowRegistry(this);

    buildModels();
    m_leftSplitter = new QSplitter(Qt::Vertical);
    m_leftSplitter->setObjectName(QStringLiteral("leftSplitView"));
    m_leftSplitter->addWidget(buildSidebarPane());
    m_listSplitter = new QSplitter(Qt::Horizontal);
    m_listSplitter->setObjectName(QStringLiteral("listSplitView"));
    m_listSplitter->addWidget(buildSessionPane());
    m_listSplitter->addWidget(buildRecordingPane());
    m_mainSplitter = new QSplitter(Qt::Horizontal, this);
    m_mainSplitter->setObjectName(QStringLiteral("mainSplitView"));
    m_mainSplitter->addWidget(m_leftSplitter);
    m_mainSplitter->addWidget(m_listSplitter);
    m_mainSplitter->setChildrenCollapsible(false);
    // Only the list side grows with the window while the sidebar keeps its width. setSizes gives
    // the starting split, for example 220 of 1500 pixels for the sidebar.
    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 1);
    m_mainSplitter->setSizes({220, 1280});
    m_listSplitter->setChildrenCollapsible(false);
    m_listSplitter->setStretchFactor(0, 0);
    m_listSplitter->setStretchFactor(1, 1);
    m_listSplitter->setSizes({310, 970});
    m_leftSplitter->setStretchFactor(0, 1);
    m_leftSplitter->setStretchFactor(1, 0);
    setCentralWidget(m_mainSplitter);
    configureTables();
    buildMenus();
    buildSidebarCommands(m_leftSplitter->widget(0));
    statusBar()->setSizeGripEnabled(true);
    resize(1500, 860);

    updateTitle();
    connect(m_document, &EVDocument::filePathChanged, this, &EVDocumentWindow::updateTitle);
    // The mark follows the unsaved changes of the context, made with undo or without.
    connect(m_document, &EVDocument::documentEditedChanged, this,
            &QWidget::setWindowModified);
    // Saves of background work (imports) count as much as our own.
    connect(m_document->store().get(), &Store::contextDidSave, this,
            &EVDocumentWindow::contextDidSave);
    m_locationTimer.setSingleShot(true);
    // Never before the delay: a coarse timer may fire a little early.
    m_locationTimer.setTimerType(Qt::PreciseTimer);
    m_locationTimer.setInterval(m_services.locationRebuildDelayMs);
    connect(&m_locationTimer, &QTimer::timeout, this,
            &EVDocumentWindow::updateLocationsInSidebar);
    // The card button is updated once now, and again on each card notification when the services
    // offer observeCards. The observation handle is kept so relieveMemory can disconnect it.
    handleSDCardNotification();
    if (m_services.neighbours && m_services.neighbours->observeCards)
        m_cardObservation = m_services.neighbours->observeCards(
            this, [this] { handleSDCardNotification(); });

    // Registers this window with the document; the destructor clears the registration only if it
    // still points here.
    m_document->setWindowSide(this);
    // A database never saved has no selection to restore.
    if (!m_document->filePath().isEmpty())
        m_chain->restoreSelection(m_document->store()->metadata());
    setupWindowBehaviour();
    updateActions();
    buildMerklisteAction();
    runSpeciesConsistencyCheck(this, *m_document, m_services.ui);
}

EVDocumentWindow::~EVDocumentWindow()
{
    // The view keeps a pointer to the expansion store it writes.
    m_groupView->setExpansionStore(nullptr);
    delete m_sidebarExpansion;
    // Checking that the pointer still refers to this window leaves alone any other window the
    // document has registered since.
    if (m_document && m_document->windowSide() == this)
        m_document->setWindowSide(nullptr);
    // The chain reads the models; let it go first.
    delete m_chain;
    // Nulled so that any later use during the rest of destruction finds no chain.
    m_chain = nullptr;
    // Without its window the document has no lists and nothing selected.
    if (m_document)
        m_document->selection()->clear();
}

// Creates the models over the managed context, each with a selection model owned by the window.
// Sort orders are set before any view attaches. The SelectionChain is then built over all six
// models plus the document's selection, and uses the document's undo stack.
void EVDocumentWindow::buildModels()
{
    ObjectContext *context = m_document->managedObjectContext();
    m_groups = new SidebarTreeModel(context, this);
    m_sessions = new SessionTableModel(context, this);
    m_recordings = new RecordingTableModel(context, this);
    m_groupSelection = new QItemSelectionModel(m_groups, this);
    m_sessionSelection = new QItemSelectionModel(m_sessions, this);
    m_recordingSelection = new QItemSelectionModel(m_recordings, this);
    m_recordings->setSortDescriptors({SortDescriptor{QStringLiteral("recordingTime"), true}});
    restoreSortOrder();

    m_chain = new SelectionChain(
        context,
        SelectionChain::Models{m_groups, m_groupSelection, m_sessions, m_sessionSelection,
                               m_recordings, m_recordingSelection, m_document->selection()},
        this);
    m_chain->setUndoStack(m_document->undoManager());
    // Without preferences the builder keeps default-constructed options.
    SessionSetBuilder::Options options;
    if (m_services.preferences)
        options.projectsShowChildsOnly =
            m_services.preferences->boolValue(ProjectsShowChildsOnlyKey);
    m_chain->builder().setOptions(options);
    // When the settings provide an environment, the builder reads the current time from it. The
    // lambda keeps its own copy of that environment handle, taken at this point.
    if (m_document->settings().environment)
        m_chain->builder().setClock(
            [env = m_document->settings().environment] { return env->currentTime(); });

    connect(m_chain, &SelectionChain::locationGroupsNeedUpdate, this,
            &EVDocumentWindow::updateLocationsInSidebar);
    // A failed recording fetch is shown as an alert, with the chain's text, on this window.
    connect(m_chain, &SelectionChain::recordingFetchFailed, this, [this](const QString &text) {
        Alert alert;
        alert.style = AlertStyle::Critical;
        alert.title = tr("The recordings could not be read");
        alert.text = text;
        alert.window = this;
        m_services.ui->alert(alert);
    });
    // The status bar shows a loading message between the two sessionSetLoading calls.
    connect(m_chain, &SelectionChain::sessionSetLoading, this, [this](bool loading) {
        if (loading)
            statusBar()->showMessage(tr("Loading Sessions ..."));
        else
            statusBar()->clearMessage();
    });
    connect(m_sessionSelection, &QItemSelectionModel::selectionChanged, this,
            &EVDocumentWindow::updateActions);
    connect(m_recordingSelection, &QItemSelectionModel::selectionChanged, this, [this] {
        updateActions();
        // A selection made from another window (the call browser) is brought into view.
        if (!isActiveWindow() && m_recordingSelection->hasSelection()) {
            // std::min_element on QModelIndex compares row first, so the topmost selected row is
            // scrolled into view.
            const QModelIndexList rows = m_recordingSelection->selectedRows();
            if (!rows.isEmpty())
                m_recordingTable->scrollTo(*std::min_element(rows.cbegin(), rows.cend()));
        }
    });
    // A model reset clears its selection model without emitting selectionChanged, so the actions
    // are also updated on reset.
    connect(m_sessions, &QAbstractItemModel::modelReset, this, &EVDocumentWindow::updateActions);
    connect(m_recordings, &QAbstractItemModel::modelReset, this,
            &EVDocumentWindow::updateActions);
}

// Returns the left column: the tree view over m_groups with m_groupSelection, a separator, and an
// activity area. The activity area holds three progress rows bound to the document's work queues
// and the recorder-card button. Only the tree stretches.
QWidget *EVDocumentWindow::buildSidebarPane()
{
    auto *sidebar = new QWidget;
    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_groupView = new SidebarView(sidebar);
    m_groupView->setModel(m_groups);
    m_groupView->setSelectionModel(m_groupSelection);
    layout->addWidget(m_groupView, 1);

    auto *activity = new QWidget;
    activity->setObjectName(QStringLiteral("activityPane"));
    auto *rows = new QVBoxLayout(activity);
    rows->setContentsMargins(4, 6, 4, 6);
    rows->setSpacing(2);
    auto *title = new QLabel(tr("Activity"), activity);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->setContentsMargins(6, 0, 0, 2);
    rows->addWidget(title);
    DocumentWorkQueues *queues = m_document->workQueues();
    // Only the call-search row gets a button text, and its click cancels call analysis.
    m_searchCallsRow = new ProgressRowWidget(queues->searchCallsRow(),
                                             tr("Stop finding calls"), activity);
    m_cleanCallsRow = new ProgressRowWidget(queues->cleanCallsRow(), QString(), activity);
    m_importRow = new ProgressRowWidget(queues->importRow(), QString(), activity);
    m_searchCallsRow->setObjectName(QStringLiteral("searchCallsRow"));
    m_cleanCallsRow->setObjectName(QStringLiteral("cleanCallsRow"));
    m_importRow->setObjectName(QStringLiteral("importRow"));
    connect(m_searchCallsRow, &ProgressRowWidget::buttonClicked, queues,
            &DocumentWorkQueues::cancelCallAnalysis);
    rows->addWidget(m_searchCallsRow);
    rows->addWidget(m_cleanCallsRow);
    rows->addWidget(m_importRow);

    auto *card = new QHBoxLayout;
    card->setContentsMargins(6, 4, 6, 0);
    auto *cardLabel = new QLabel(tr("Recorder card:"), activity);
    m_cardButton = new QToolButton(activity);
    m_cardButton->setObjectName(QStringLiteral("indicateSDAvailable"));
    m_cardButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_cardButton->setToolTip(tr("The recorder card that is inserted"));
    // The card's commands pop up from the button.
    auto *cardMenu = new QMenu(m_cardButton);
    cardMenu->setObjectName(QStringLiteral("cardMenu"));
    using Command = NeighbourServices::CardCommand;
    // Each item is enabled only if cardCommand exists when the pane is built, and checks for it
    // again when triggered.
    const auto addCardItem = [this, cardMenu](const QString &title, Command command) {
        QAction *action = cardMenu->addAction(title, this, [this, command] {
            if (m_services.neighbours && m_services.neighbours->cardCommand)
                m_services.neighbours->cardCommand(command, *m_document, this);
        });
        action->setEnabled(m_services.neighbours && m_services.neighbours->cardCommand);
        return action;
    };
    addCardItem(tr("Import Sessions from Card…"), Command::ImportFromCard);
    addCardItem(tr("Show Card in File Browser"), Command::ShowCard);
    addCardItem(tr("Format Card for the Recorder…"), Command::FormatCard);
    addCardItem(tr("Eject Card"), Command::EjectCard);
    m_cardButton->setMenu(cardMenu);
    m_cardButton->setPopupMode(QToolButton::InstantPopup);
    card->addWidget(cardLabel);
    card->addWidget(m_cardButton);
    card->addStretch(1);
    rows->addLayout(card);
    rows->addStretch(1);

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(sidebar, 1);
    auto *line = new QFrame(left);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    leftLayout->addWidget(line);
    leftLayout->addWidget(activity, 0);
    return left;
}

// Builds the session pane: a header with a condense button, and the session table over m_sessions
// with m_sessionSelection. The table's operations go to NeighbourServices through hooks.
QWidget *EVDocumentWindow::buildSessionPane()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QHBoxLayout *tools = nullptr;
    m_sessionPaneHeader = paneHeader(tr("Sessions"), pane, &tools);
    m_sessionPaneTools = tools;
    layout->addWidget(m_sessionPaneHeader);

    auto *sessions = new SessionTableView(pane);
    styleTable(sessions, QStringLiteral("sessionTable"));
    sessions->setDocument(m_document);
    sessions->setUserInterface(m_services.ui);
    sessions->setPreferences(m_services.preferences);
    sessions->setModel(m_sessions);
    sessions->setSelectionModel(m_sessionSelection);
    // The keys are always the table's: an operation not available yet does nothing, and
    // without a selection the table beeps.
    SessionTableHooks hooks;
    // handOn does nothing when the document, the services or the entry are missing. addRecordings
    // returns false in those cases, and otherwise returns the entry's own result.
    hooks.removeSession = [this] {
        handOn(&NeighbourServices::removeSession, m_document->selectedSessions());
    };
    hooks.toggleSessionDetails = [this] { toggleSessionDetails(); };
    hooks.addRecordings = [this](const QStringList &paths, const ObjectId &session) {
        const NeighbourServices *neighbours = m_services.neighbours;
        return m_document && neighbours && neighbours->addRecordingsFromArray
               && neighbours->addRecordingsFromArray(*m_document, paths, session);
    };
    sessions->setHooks(std::move(hooks));
    m_sessionTable = sessions;

    // The button shares the table's condense action, which the View menu also lists, so both show
    // the same state.
    auto *condense = new QToolButton(pane);
    condense->setObjectName(QStringLiteral("condenseSessionsButton"));
    condense->setAutoRaise(true);
    condense->setDefaultAction(sessions->condenseAction());
    tools->addWidget(condense);
    layout->addWidget(m_sessionTable, 1);
    return pane;
}

// Builds the recording pane: a header, the filter bar, and the recording table over m_recordings
// with its selection model and hooks.
QWidget *EVDocumentWindow::buildRecordingPane()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QHBoxLayout *tools = nullptr;
    layout->addWidget(paneHeader(tr("Recordings"), pane, &tools));
    // The filter bar narrows the recordings in the model's own fetch.
    m_filterBar = new EVFilterBar(pane);
    // A predicate the model rejects is only logged.
    connect(m_filterBar, &EVFilterBar::filterChanged, this,
            [this](const std::optional<Predicate> &predicate) {
                if (Status s = m_recordings->setFilterPredicate(predicate); !s)
                    qCWarning(lcApp).noquote() << s.errorMessage();
            });
    layout->addWidget(m_filterBar);
    // Needs m_filterBar, so it runs right after the bar is created.
    fillGroupFilter();

    auto *recordings = new RecordingTableView(pane);
    styleTable(recordings, QStringLiteral("recordingTable"));
    recordings->setDocument(m_document);
    recordings->setUserInterface(m_services.ui);
    // Application services are preferred; plain preferences are given only when those are absent.
    if (m_services.application)
        recordings->setApplicationServices(m_services.application);
    else
        recordings->setPreferences(m_services.preferences);
    recordings->setModel(m_recordings);
    recordings->setSelectionModel(m_recordingSelection);
    recordings->setSessionTable(m_sessionTable);
    RecordingTableHooks hooks;
    hooks.deleteRecordings = [this] {
        handOn(&NeighbourServices::deleteRecordings, m_document->selectedRecordings());
    };
    hooks.showRecordingDetails = [this] {
        handOn(&NeighbourServices::showRecordingDetails, m_document->selectedRecordings());
    };
    recordings->setHooks(std::move(hooks));
    // The lambda captures the services pointer by value and returns an empty string when there is
    // no identification program entry.
    recordings->setIdentificationProgram([neighbours = m_services.neighbours] {
        return neighbours && neighbours->identificationProgram
                   ? neighbours->identificationProgram()
                   : QString();
    });
    m_recordingTable = recordings;
    layout->addWidget(m_recordingTable, 1);
    return pane;
}

// Each width is the pixel advance of a sample string in the recording table's font plus 16, so a
// sample 80 pixels wide gives a 96-pixel column. The four flag-like columns share the width of
// "Marked". m_recordingTable must already exist.
void EVDocumentWindow::configureTables()
{
    const QFontMetrics metrics = m_recordingTable->fontMetrics();
    const auto width = [&metrics](const char *sample) {
        return metrics.horizontalAdvance(QString::fromUtf8(sample)) + 16;
    };
    QHeaderView *recordings = m_recordingTable->horizontalHeader();
    recordings->resizeSection(RecordingTableModel::FilenameColumn,
                              width("WWW-00_000000.raw___"));
    recordings->resizeSection(RecordingTableModel::RecordingTimeColumn,
                              width("00 Www 0000 00:00:00"));
    recordings->resizeSection(RecordingTableModel::LengthColumn, width("Length_"));
    recordings->resizeSection(RecordingTableModel::CallCountColumn, width("Calls"));
    recordings->resizeSection(RecordingTableModel::SpeciesColumn,
                              width("Ppip 71%, Pnat 22%_____"));
    recordings->resizeSection(RecordingTableModel::GenusColumn, width("Pipistrellus"));
    for (int column : {int(RecordingTableModel::RecordingTypeColumn),
                       int(RecordingTableModel::MarkedColumn),
                       int(RecordingTableModel::AuditedColumn),
                       int(RecordingTableModel::UnsafeColumn)})
        recordings->resizeSection(column, width("Marked"));
    recordings->resizeSection(RecordingTableModel::TemperatureColumn, width("Temperature"));
    recordings->resizeSection(RecordingTableModel::WindspeedColumn, width("Wind"));
}

// Builds File, Edit and View, then the menus from buildSessionMenus and buildDocumentActionMenus.
// Analysis and Database are filled from the child window catalog, and Help comes last.
// m_sessionTable must exist for its condense action.
void EVDocumentWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *newAction = file->addAction(tr("&New Database…"), this,
                                         &EVDocumentWindow::newDocumentRequested);
    newAction->setShortcut(QKeySequence::New);
    QAction *openAction = file->addAction(tr("&Open…"), this,
                                          &EVDocumentWindow::openDocumentRequested);
    openAction->setShortcut(QKeySequence::Open);
    m_applicationMenu = new ApplicationMenu(
        m_services.application ? m_services.application->recentDocumentsController() : nullptr,
        m_services.ui, this);
    connect(m_applicationMenu, &ApplicationMenu::openRecentRequested, this,
            &EVDocumentWindow::openRecentRequested);
    connect(m_applicationMenu, &ApplicationMenu::quitRequested, this,
            &EVDocumentWindow::quitRequested);
    m_applicationMenu->addOpenRecentMenu(file);
    file->addSeparator();
    // The import items are enabled only if their hook exists when the menus are built, and each
    // checks again when triggered.
    QAction *importLog = file->addAction(tr("Import Sessions from Log File…"), this, [this] {
        if (m_services.neighbours && m_services.neighbours->cardCommand)
            m_services.neighbours->cardCommand(NeighbourServices::CardCommand::ImportFromLogFile,
                                               *m_document, this);
    });
    importLog->setObjectName(QStringLiteral("importSessionsFromLogfile"));
    importLog->setEnabled(m_services.neighbours && m_services.neighbours->cardCommand);
    QAction *importOld = file->addAction(tr("Import from Tessivar 2…"), this, [this] {
        if (m_services.neighbours && m_services.neighbours->importTessivar2Database)
            m_services.neighbours->importTessivar2Database(*m_document, this);
    });
    importOld->setObjectName(QStringLiteral("importTessivar2Database"));
    importOld->setEnabled(m_services.neighbours
                          && m_services.neighbours->importTessivar2Database);
    QAction *importFolders = file->addAction(tr("Import Recorder Folders…"), this, [this] {
        if (m_services.neighbours && m_services.neighbours->importFolderRecorder)
            m_services.neighbours->importFolderRecorder(*m_document, this);
    });
    importFolders->setObjectName(QStringLiteral("importSessionsFromFolderRecorder"));
    importFolders->setEnabled(m_services.neighbours
                              && m_services.neighbours->importFolderRecorder);
    file->addSeparator();
    QAction *closeAction = file->addAction(tr("&Close"), this, [this] { close(); });
    closeAction->setShortcut(QKeySequence::Close);
    m_saveAction = file->addAction(tr("&Save"), this, &EVDocumentWindow::save);
    m_saveAction->setShortcut(QKeySequence::Save);
    addFileActions(file);
    m_revertAction = file->addAction(tr("Revert to Saved"), this,
                                     &EVDocumentWindow::revertDocumentToSaved);
    file->addSeparator();
    m_backupAction = file->addAction(tr("Create Backup"), this, &EVDocumentWindow::createBackup);
    m_backupAction->setObjectName(QStringLiteral("createBackup"));
    file->addSeparator();
    addPrintActions(file);
    file->addSeparator();
    m_applicationMenu->addQuitAction(file);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    QUndoStack *stack = m_document->undoManager();
    // Actions made by QUndoStack follow its state, enabling themselves and updating their text as
    // the stack changes.
    QAction *undo = stack->createUndoAction(edit, tr("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = stack->createRedoAction(edit, tr("&Redo"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);

    QMenu *view = menuBar()->addMenu(tr("&View"));
    view->addAction(m_sessionTable->condenseAction());
    buildSessionMenus();
    buildDocumentActionMenus();

    QMenu *analysis = menuBar()->addMenu(tr("&Analysis"));
    m_analysisMenu = analysis;
    QMenu *database = menuBar()->addMenu(tr("&Database"));
    // Kinds kept open or shown as sheets, plus the consistency check and the location editor, go
    // under Database; all others go under Analysis. Each action is stored under its action name in
    // m_childActions and opens showChildWindow with that name.
    for (const ChildWindowCatalog::Kind &kind : ChildWindowCatalog::kinds()) {
        const bool editor = kind.opening == ChildWindowCatalog::Opening::Kept
                            || kind.opening == ChildWindowCatalog::Opening::Sheet
                            || kind.action == QLatin1String("consistencyCheck")
                            || kind.action == QLatin1String("showLocationEditor");
        QMenu *menu = editor ? database : analysis;
        QAction *action = menu->addAction(kind.title);
        action->setObjectName(kind.action);
        const QString name = kind.action;
        connect(action, &QAction::triggered, this, [this, name] { showChildWindow(name); });
        m_childActions.insert(kind.action, action);
    }
    m_applicationMenu->addHelpMenu(menuBar());
}

void EVDocumentWindow::restoreSortOrder()
{
    // Set before the session table shows the model, so its header shows the same order.
    QList<SortDescriptor> stored =
        m_services.preferences ? m_services.preferences->sortDescriptors(SessionSortOrderKey)
                               : QList<SortDescriptor>();
    // With no preferences, or no stored order, the fallback is the sampledate key with the flag
    // true.
    if (stored.isEmpty())
        stored = SessionTableModel::sortDescriptorsForKey(QStringLiteral("sampledate"), true);
    m_sessions->setSortDescriptors(stored);
}

// Reads genus, group and abbrev values from all taxa and gives them to the filter bar, with groups
// shown as "Grp: " followed by the name. A failed species fetch gives an empty species list, while
// a failed genus or group fetch leaves the bar unchanged.
void EVDocumentWindow::fillGroupFilter()
{
    ObjectContext *context = m_document->managedObjectContext();
    const FetchRequest request(Taxon::EntityName);
    auto genera = context->fetchValues(request, {QStringLiteral("genus")}, true);
    auto groups = context->fetchValues(request, {QStringLiteral("group")}, true);
    // Without taxa the pop-up stays as it is.
    if (!genera || !groups)
        return;
    const auto sortedValues = [](const QList<QVariantList> &rows) {
        QStringList values;
        for (const QVariantList &row : rows)
            if (!row.isEmpty() && !row.constFirst().toString().isEmpty())
                values << row.constFirst().toString();
        values.removeDuplicates();
        // std::sort compares QStrings by UTF-16 code units, not by locale, so "Zz" sorts before
        // "aa".
        std::sort(values.begin(), values.end());
        return values;
    };
    QStringList groupTitles;
    for (const QString &group : sortedValues(*groups))
        groupTitles << tr("Grp: %1").arg(group);
    auto species = context->fetchValues(request, {QStringLiteral("abbrev")}, true);
    m_filterBar->setTaxa(species ? sortedValues(*species) : QStringList(),
                         sortedValues(*genera), groupTitles);
}

// Null until the filter bar exists.
QToolButton *EVDocumentWindow::groupFilter() const
{
    return m_filterBar ? m_filterBar->groupFilter() : nullptr;
}

void EVDocumentWindow::showFeedingBuzzFilter()
{
    m_filterBar->showFeedingBuzzFilter();
}

void EVDocumentWindow::contextDidSave(const ChangeSet &changes)
{
    // A burst of saves (an import, the location editor) rebuilds the groups once, after
    // the last of them.
    if (changes.touches(QStringLiteral("Location")))
        m_locationTimer.start();
}

void EVDocumentWindow::updateTitle()
{
    // Qt replaces "[*]" with the modified mark only while windowModified is true.
    setWindowTitle(m_document->displayName() + QStringLiteral("[*]"));
    setWindowFilePath(m_document->filePath());
    setWindowModified(m_document->isDocumentEdited());
}

// Takes a pointer to a member of NeighbourServices, so one helper serves the remove, delete and
// detail hooks. It does nothing without a document, the services or a set hook.
void EVDocumentWindow::handOn(NeighbourServices::SelectionAction NeighbourServices::*action,
                              const QList<ObjectId> &selected)
{
    if (!m_document || !m_services.neighbours)
        return;
    const NeighbourServices::SelectionAction &hook = m_services.neighbours->*action;
    if (hook)
        hook(*m_document, selected);
}

QList<ObjectId> EVDocumentWindow::selectedRecordingIds() const
{
    return m_document ? m_document->selectedRecordings() : QList<ObjectId>();
}

QList<Recording *> EVDocumentWindow::selectedRecordings() const
{
    return m_document ? m_document->selectedRecordingRecords() : QList<Recording *>();
}

// When the catalog finds no files in the selection, the no-recordings alert is shown on this
// window and nullopt is returned.
std::optional<QStringList> EVDocumentWindow::selectedFiles()
{
    auto files = ChildWindowCatalog::selectedFiles(selectedRecordings());
    if (!files) {
        Alert alert = ChildWindowCatalog::noRecordingsAlert();
        alert.window = this;
        m_services.ui->alert(alert);
    }
    return files;
}

void EVDocumentWindow::closeForGood()
{
    // m_closing lets the next closeEvent go through without asking the document again.
    m_closing = true;
    // Asked from within our own close request: that close event completes it.
    if (!m_askingToClose)
        close();
}

// An empty IndexPath when nothing is selected; otherwise the path of the first selected index.
IndexPath EVDocumentWindow::groupSelectionIndexPath() const
{
    const QModelIndexList selected = m_groupSelection->selectedIndexes();
    return selected.isEmpty() ? IndexPath() : IndexPath(m_groups->indexPath(selected.first()));
}

// Returns selected session rows in ascending order, e.g. a selection made as 5, 2, 9 gives 2, 5,
// 9.
QList<int> EVDocumentWindow::sessionSelectionIndexes() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_sessionSelection->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void EVDocumentWindow::redrawSidebar()
{
    m_groups->reload();
}

// Stops the timer, so a direct call from the chain cancels a pending rebuild. Each call is counted
// in m_locationRebuilds. The service's rebuild is used when given, otherwise the model only
// reloads. locationGroupsRebuilt is emitted in both cases.
void EVDocumentWindow::updateLocationsInSidebar()
{
    m_locationTimer.stop();
    if (!m_document)
        return;
    ++m_locationRebuilds;
    if (m_services.rebuildLocationGroups)
        m_services.rebuildLocationGroups(*m_document);
    else
        m_groups->reload();
    Q_EMIT locationGroupsRebuilt();
}

void EVDocumentWindow::scheduleLocationsRebuild()
{
    m_locationTimer.start();
}

// Runs when a close goes ahead. It stops the timer, lets the details controller release memory,
// ends the card observation and all store connections to this window, then closes each child
// window that is a widget.
void EVDocumentWindow::relieveMemory()
{
    m_locationTimer.stop();
    if (m_details)
        m_details->relieveMemory();
    disconnect(m_cardObservation);
    if (m_document)
        disconnect(m_document->store().get(), nullptr, this, nullptr);
    for (QObject *window : m_childWindows->windowControllers())
        if (auto *widget = qobject_cast<QWidget *>(window))
            widget->close();
}

// Without services, a default-constructed CardButton is applied.
void EVDocumentWindow::handleSDCardNotification()
{
    const NeighbourServices::CardButton state =
        m_services.neighbours ? m_services.neighbours->cardButtonState()
                              : NeighbourServices::CardButton{};
    m_cardButton->setEnabled(state.enabled);
    m_cardButton->setText(state.title);
}

// There are two paths. After closeForGood, the close proceeds at once. Otherwise closeRequested is
// emitted with m_askingToClose set. If a handler calls closeForGood during the emit, the close
// proceeds; if not, the event is ignored and the window stays. A later closeForGood then calls
// close(), which takes the first path.
void EVDocumentWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        relieveMemory();
        QMainWindow::closeEvent(event);
        return;
    }
    // The document may refuse (running tasks, unsaved changes kept), so only ask; the
    // answer may come at once, through closeForGood().
    m_askingToClose = true;
    Q_EMIT closeRequested();
    m_askingToClose = false;
    if (!m_closing) {
        event->ignore();
        return;
    }
    relieveMemory();
    QMainWindow::closeEvent(event);
}

} // namespace tessivar

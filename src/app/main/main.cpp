/*
 * Builds and wires the whole desktop application inside main, then runs the Qt event loop. main
 * creates the shared services: preferences over QSettings, the user interface service, the
 * application delegate and a desktop notifier. It shows the start window and creates the document
 * controller, whose settings factory gives each database its backups, notifier, sleep inhibitor
 * and versions-mode callbacks. Feature modules are installed into one NeighbourServices hook table
 * through service structs that point at objects on main's stack, so all of those objects must
 * outlive app.exec(). Each documentAdded signal builds a document window with its call analysis
 * and identification, documentRemoved closes it, and quitting goes through the termination
 * controller; the startup hooks and the command-line databases come last.
 */
#include "app/ApplicationStartup.h"
#include "services/MakerWebSite.h"
#include "services/Preferences.h"
#include "services/RecentDocumentsController.h"
#include "services/TerminationController.h"
#include "app/TessivarAppDelegate.h"
#include "app/ui/EVPreferenceController.h"
#include "app/ui/FirstStartFlagsPanel.h"
#include "analyses/ui/AnalysesHooks.h"
#include "base/Log.h"
#include "browser/ui/BrowserHooks.h"
#include "export/ui/ExportHooks.h"
#include "graphs/ui/GraphHooks.h"
#include "import/EVSDCardHelper.h"
#include "import/ui/CardCommands.h"
#include "import/ui/EVImportTessivar2.h"
#include "import/ui/EVEchovaneSWUpdate.h"
#include "import/ui/FolderImportSheet.h"
#include "locations/ui/LocationHooks.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/EVDocumentController.h"
#include "mainwindow/document/DocumentLocationGroups.h"
#include "mainwindow/watchlist/MerklisteStore.h"
#include "mainwindow/inspector/SessionMenus.h"
#include "mainwindow/document/ChildWindowRegistry.h"
#include "mainwindow/watchlist/ui/Merkliste.h"
#include "mainwindow/document/NeighbourServices.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "mainwindow/document/UserNotifier.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "model/BackupManager.h"
#include "operations/ui/ClipboardPasteboards.h"
#include "operations/ui/PasteboardOperations.h"
#include "operations/ui/RecordingFileOperations.h"
#include "operations/ui/RecordingOperations.h"
#include "operations/ui/SessionCreationOperations.h"
#include "operations/ui/SessionOperations.h"
#include "export/ExportSelection.h"
#include "platform/CrashHandler.h"
#include "platform/DefaultApplication.h"
#include "platform/DesktopNotifier.h"
#include "platform/FileManager.h"
#include "platform/LoginManagerInhibitor.h"
#include "reports/ui/EVReporterWebView.h"
#include "reports/ui/ReportHooks.h"
#include "sound/CallAnalysisController.h"
#include "taxa/ui/TaxaHooks.h"
#include "sound/ui/CallAnalysisMenu.h"
#include "sound/IdentificationController.h"
#include "sound/IdentificationProgram.h"
#include "sound/ResultFile.h"
#include "sound/ResultImport.h"
#include "sound/ui/IdentificationMenu.h"
#include "ui/ApplicationMenu.h"
#include "ui/StartWindow.h"
#include "ui/WindowMenu.h"
#include "ui/WindowPlacement.h"
#include "store/ObjectContext.h"
#include "ui/WidgetUserInterface.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>

using namespace tessivar;

namespace {

// The documents' notifications go to the desktop (or, without one, to the system log).
class DesktopUserNotifier final : public UserNotifier {
public:
    // Only the title and the informative text reach the desktop notifier.
    void deliver(const UserNotification &notification) override
    {
        // The notifier falls back to the system log when there is no desktop, as the class comment
        // says.
        m_desktop.notify(notification.title, notification.informativeText);
    }

private:
    // Takes the display name when the notifier is constructed, so main must set
    // applicationDisplayName before it creates DesktopUserNotifier, which it does.
    DesktopNotifier m_desktop{QApplication::applicationDisplayName()};
};

} // namespace

namespace {

// The identification settings of the preferences, read each time a command starts.
tessivar::IdentificationController::Options
identificationOptions(const tessivar::Preferences &preferences)
{
    using tessivar::IdentificationProgram;
    // Built fresh on each call, so a preference changed in the preferences window applies to the
    // next command without a restart; fields not set here keep the defaults of Options.
    tessivar::IdentificationController::Options o;
    o.program = preferences.value(IdentificationProgram::PreferenceKey).toString();
    o.autoImportResults = preferences.boolValue(QStringLiteral("AutoImportResults"));
    o.networkStorage = preferences.boolValue(QStringLiteral("ConcurrencySettingNAS"));
    // The batch size is derived from the concurrency switch and the configured results count
    // together; ResultFile::batchSize decides how they combine.
    o.importBatchSize = tessivar::ResultFile::batchSize(
        preferences.boolValue(QStringLiteral("ImportConcurrently")),
        preferences.integerValue(QStringLiteral("ConcurrencySettingResults")));
    return o;
}

} // namespace

// Every object below lives on this stack frame and is captured by reference in lambdas and service
// structs, so each must be declared before the code that captures it. They are destroyed in
// reverse order after exec returns.
int main(int argc, char **argv)
{
    // The report viewer's web engine needs its settings before the application exists.
    EVReporterWebView::prepareProcess();
    QApplication app(argc, argv);
    // These names must be set before the default-constructed QSettings below, because it takes its
    // storage location from the organization and application names.
    QApplication::setOrganizationName(QStringLiteral("Tessivar"));
    QApplication::setApplicationName(QStringLiteral("Tessivar"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessivar"));
    QApplication::setApplicationVersion(QStringLiteral("3.0"));
    QApplication::setDesktopFileName(QStringLiteral("tessivar"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tessivar.svg")));

    // Every window opens within the screen, whatever size it asks for.
    WindowPlacement placement;
    // Installed before any window is created, so the start window is covered too.
    placement.install();

    QSettings settings;
    // Preferences reads and writes through the QSettings object above, which must therefore
    // outlive it.
    Preferences preferences(&settings, Preferences::standardRecordingFolder());
    WidgetUserInterface ui;
    TessivarAppDelegate delegate(&preferences, &ui);
    // This is the first half of launching; the second half, applicationDidFinishLaunching, runs
    // through ApplicationStartup once every window, menu and hook is wired.
    delegate.applicationWillFinishLaunching();
    DesktopUserNotifier notifier;

    StartWindow startWindow;
    startWindow.show();
    // Set after show so the list fills a window that already exists; the same recent-documents
    // controller later feeds the application menu and the startup hook that loads the list.
    startWindow.setRecentDocuments(delegate.recentDocumentsController(), &ui);

    // The Window menu of every menu bar, and the watch list the delegate makes on first use.
    WindowMenu windowMenu;
    // The menu gets callbacks rather than the windows themselves. showMerkliste goes through the
    // delegate, which calls the factory set further down.
    windowMenu.setShowStartWindow([&startWindow] { startWindow.orderFrontMainWindow(); });
    windowMenu.setShowMerkliste([&delegate] { delegate.showMerkliste(); });
    windowMenu.attach(startWindow.menuBar());
    windowMenu.addWindow(&startWindow);
    // Stays empty until the delegate calls the watch-list factory; the factory's closure captures
    // this pointer by reference and fills it.
    std::unique_ptr<Merkliste> merkliste;

    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate,
                     [&delegate](Qt::ApplicationState state) {
                         // Only the change to active is forwarded; moves to inactive, hidden or
                         // suspended states are ignored.
                         if (state == Qt::ApplicationActive)
                             delegate.applicationDidBecomeActive();
                     });

    // Open databases: each gets a document window; the start window says how many are open.
    const QString applicationFolder =
        QDir(ApplicationFolder::standardRoot()).filePath(ApplicationFolder::folderName());
    // A shared_ptr, because every DocumentSettings built by the factory holds its own copy. The
    // preferences window also reads its backup folder.
    auto backups = std::make_shared<BackupManager>(applicationFolder);
    // The factory reads the current preferences each time the controller calls it, so a preference
    // change reaches only databases set up after the change.
    EVDocumentController documents(
        &ui, delegate.terminationController(), [&preferences, &delegate, &notifier, backups] {
            DocumentSettings settings = DocumentSettings::fromPreferences(preferences);
            settings.backupManager = backups;
            settings.notifier = &notifier;
            // Each call makes a new inhibitor, so every database that asks gets one of its own.
            settings.makeSleepInhibitor = []() -> std::unique_ptr<SleepInhibitor> {
                return std::make_unique<LoginManagerInhibitor>(
                    QApplication::applicationDisplayName());
            };
            // Versions mode is kept by the delegate and shared by all databases; these two
            // callbacks are the only way a document reads or leaves it.
            settings.isInVersionsMode = [&delegate] { return delegate.isInVersionsMode(); };
            settings.leaveVersionsMode = [&delegate] { delegate.setIsInVersionsMode(false); };
            return settings;
        });
    // Quitting closes every open database as closing its window does: each asks its own
    // questions, and any of them may refuse, which cancels the quit.
    TerminationController *termination = delegate.terminationController();
    // This is the delayed answer. When the controller could not decide at once, the quit happens
    // only if this later reply is true.
    QObject::connect(termination, &TerminationController::replyToApplicationShouldTerminate,
                     &app, [](bool terminate) {
                         if (terminate)
                             QCoreApplication::quit();
                     });
    const auto requestQuit = [termination] {
        // Only a TerminateReply::Now reply quits immediately. With any other reply the application
        // keeps running until the signal above delivers true.
        if (termination->applicationShouldTerminate() == TerminateReply::Now)
            QCoreApplication::quit();
    };
    // Qt's own quit on the last closed window is switched off, so closing it goes through
    // requestQuit instead and a database can still refuse.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, requestQuit);

    // The services of later parts of the program; each fills its hook when it exists.
    NeighbourServices neighbours;
    // Card commands and firmware services share this one watcher, so both see the same SD cards.
    EVSDCardHelper cardWatcher;
    ImportSheetServices importServices;
    importServices.ui = &ui;
    importServices.preferences = &preferences;
    importServices.cards = &cardWatcher;
    importServices.hasInternet = [&delegate] { return delegate.hasInternet(); };
    // Computed once here and copied into the firmware services below.
    importServices.makerSite = MakerWebSite::address(preferences);
    installCardCommands(neighbours, *importServices.cards, importServices);
    EVImportTessivar2::install(neighbours, ui);
    installFolderImportCommand(neighbours, importServices);
    // A stack object; it must outlive the firmware window that reaches it through
    // firmwareServices.network.
    QNetworkAccessManager firmwareNetwork;
    FirmwareUpdateServices firmwareServices;
    firmwareServices.ui = &ui;
    firmwareServices.network = &firmwareNetwork;
    firmwareServices.cards = &cardWatcher;
    firmwareServices.makerSite = importServices.makerSite;
    firmwareServices.downloadsFolder =
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    firmwareServices.cardOperations = FirmwareCardWriter::systemOperations();
    firmwareServices.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // Fills neighbours.showFirmwareUpdateWindow, which the Window menu and the firmware-available
    // signal use further down.
    installFirmwareUpdateWindow(neighbours, firmwareServices, &startWindow);
    DesktopFileManager fileManager;
    // On each call the factory makes a new list window, attaches its menu bar to the Window menu
    // and lists it there; a repeated call would destroy the previous list through the unique_ptr
    // assignment.
    delegate.setMerklisteFactory([&merkliste, &ui, &windowMenu, &fileManager]()
                                     -> MerklisteSide * {
        merkliste = std::make_unique<Merkliste>(&ui, MerklisteStore::standardListPath(),
                                                MerklisteStore::standardOldListPath());
        merkliste->setFileManager(&fileManager);
        windowMenu.attach(merkliste->menuBar());
        windowMenu.addWindow(merkliste.get());
        return merkliste.get();
    });
    // The start window reveals a recent database in the file manager.
    startWindow.setRevealAvailable(true);
    // The connection's context is fileManager, so reveal requests stop if the file manager is
    // destroyed.
    QObject::connect(&startWindow, &StartWindow::revealRequested, &fileManager,
                     [&fileManager](const QString &path) { fileManager.showItems({path}); });
    // One struct serves the session, recording and session-creation installs, and
    // attachSessionOperations for every new window. It is captured by reference, so it must
    // outlive all document windows.
    OperationsServices operations;
    operations.ui = &ui;
    operations.files = &fileManager;
    operations.preferences = &preferences;
    installSessionOperations(neighbours, operations);
    installRecordingOperations(neighbours, operations);
    // Recording-file operations take their own struct type, filled with the same three services.
    RecordingOperationsServices recordingOperations;
    recordingOperations.ui = &ui;
    recordingOperations.files = &fileManager;
    recordingOperations.preferences = &preferences;
    installRecordingFileOperations(neighbours, recordingOperations);
    installSessionCreationOperations(neighbours, operations);
    // Tabular export, copy-and-print fields and printing, with the CSV conventions of the
    // moment.
    ExportHooks::Services exportServices;
    exportServices.ui = &ui;
    exportServices.preferences = &preferences;
    exportServices.files = &fileManager;
    // Rebuilt on every call, so each export uses the separators and switches set at that moment.
    exportServices.options = [&delegate, &preferences] {
        ExportOptions options;
        options.columnSeparator = delegate.columnSeparator();
        options.lineSeparator = delegate.lineSeparator();
        options.decimalComma = preferences.boolValue(QStringLiteral("CSVDecimalSeparator"));
        options.speciesInLines = preferences.boolValue(QStringLiteral("ExportSpeciesInLines"));
        return options;
    };
    ExportHooks::install(neighbours, exportServices);
    // Copy and paste: the application's pasteboards, the text table from the export engine.
    ClipboardPasteboards pasteboards;
    PasteboardServices pasteboardServices;
    pasteboardServices.pasteboards = &pasteboards;
    pasteboardServices.ui = &ui;
    pasteboardServices.copyPreset = [&preferences] {
        const QString key = QStringLiteral("CPPreset");
        // An absent preset is returned as an invalid QVariant, not as a stored empty value.
        return preferences.contains(key) ? preferences.value(key) : QVariant();
    };
    // Captures a copy of the options function rather than exportServices itself, so the pasteboard
    // does not depend on that struct staying alive.
    pasteboardServices.exportString = [options = exportServices.options](
                                          EVDocument &document, const QStringList &fields,
                                          bool withRecordings) {
        return ExportSelection::exportStringWithFields(document, fields, withRecordings,
                                                       options());
    };
    installPasteboardOperations(neighbours, pasteboardServices);
    // The activity report and the session comparison.
    ReportServices reportServices;
    reportServices.ui = &ui;
    reportServices.preferences = &preferences;
    reportServices.columnSeparator = [&delegate] { return delegate.columnSeparator(); };
    ReportHooks::install(neighbours, reportServices);
    // The taxon editor.
    TaxaServices taxaServices;
    taxaServices.ui = &ui;
    taxaServices.preferences = &preferences;
    TaxaHooks::install(neighbours, taxaServices);
    // The call browser.
    BrowserServices browserServices;
    browserServices.ui = &ui;
    browserServices.preferences = &preferences;
    browserServices.application = &delegate;
    browserServices.files = &fileManager;
    BrowserHooks::install(neighbours, browserServices);
    // The season graphs.
    GraphServices graphServices;
    graphServices.ui = &ui;
    graphServices.preferences = &preferences;
    GraphHooks::install(neighbours, graphServices);
    // The Locations window and the map.
    LocationServices locationServices;
    locationServices.ui = &ui;
    locationServices.preferences = &preferences;
    locationServices.internetReachable = [&delegate] { return delegate.hasInternet(); };
    locationServices.noInternetAlert = [&delegate] { delegate.displayNoInternetAlert(); };
    locationServices.pasteboards = &pasteboards;
    // The separators and the encoding are read from the delegate each time a table is made.
    locationServices.tableFormat = [&delegate] {
        return LocationExport::TableFormat{delegate.columnSeparator(), delegate.lineSeparator(),
                                           delegate.csvEncoding()};
    };
    locationServices.beep = [] { QApplication::beep(); };
    LocationHooks::install(neighbours, locationServices);
    // The environment correlation and the other analyses.
    AnalysesServices analysesServices;
    analysesServices.ui = &ui;
    analysesServices.preferences = &preferences;
    AnalysesHooks::install(neighbours, analysesServices);
    // Maps each open database to its window. Entries are added on documentAdded and taken on
    // documentRemoved, and focus tracking and flag-label updates look windows up here. A document
    // with no entry is simply skipped.
    QHash<EVDocument *, EVDocumentWindow *> documentWindows;

    // The preferences window, made on first use.
    std::unique_ptr<EVPreferenceController> preferencesWindow;
    // Everything is captured by reference, including preferencesWindow, so the copies of this
    // lambda held by the menus all make and reuse the same single window.
    const auto showPreferences = [&] {
        if (!preferencesWindow) {
            EVPreferenceController::Services services;
            services.preferences = &preferences;
            services.ui = &ui;
            services.backupFolder = backups->backupFolder();
            services.revealFile = [&fileManager](const QString &path) {
                if (QFileInfo(path).isDir())
                    fileManager.showFolders({path});
                else
                    fileManager.showItems({path});
            };
            // The taxa of the front database: the one whose window was in front last (the
            // preferences window is in front itself while it asks).
            services.documentTaxa = [&documents]() -> std::optional<QStringList> {
                // No front database yields nullopt, which the preferences window treats as a cue
                // to build its own species list; a database whose fetch fails yields an empty list
                // instead.
                EVDocument *front = documents.currentDocument();
                if (!front || !front->managedObjectContext())
                    return std::nullopt;
                FetchRequest request(QStringLiteral("Taxon"));
                // The taxa are sorted by genus in ascending order, but only their abbrev values
                // are returned.
                request.sortDescriptors = {{QStringLiteral("genus"), true}};
                const auto rows = front->managedObjectContext()->fetchValues(
                    request, {QStringLiteral("abbrev")});
                QStringList taxa;
                if (rows.ok())
                    for (const QVariantList &row : rows.value())
                        taxa.append(row.value(0).toString());
                return taxa;
            };
            // New flag names reach every open database's flag groups and menus.
            services.updateFlagsInOpenDocs =
                [&documents, &documentWindows](const std::optional<QStringList> &names) {
                    // Documents without a window in the map are left untouched.
                    for (EVDocument *document : documents.documents())
                        if (EVDocumentWindow *window = documentWindows.value(document))
                            window->sessionMenus()->updateFlagLabels(names);
                };
            preferencesWindow = std::make_unique<EVPreferenceController>(services);
            // Attached only once, when the window is first made, so its menu bar appears in the
            // Window menu exactly once.
            windowMenu.attach(preferencesWindow->menuBar());
            windowMenu.addWindow(preferencesWindow.get());
        }
        preferencesWindow->showWindow();
    };
    const auto showOpenCount = [&startWindow, &documents] {
        const int open = documents.documentCount();
        // %n picks the plural form from the count: for example, 1 gives the singular and 3 the
        // plural.
        startWindow.setStatusText(open == 0 ? StartWindow::tr("No database open")
                                            : StartWindow::tr("%n database(s) open", "", open));
    };
    QObject::connect(
        &documents, &EVDocumentController::documentAdded, &app,
        [&documents, &documentWindows, &ui, &neighbours, &preferences, &delegate, &operations,
         showOpenCount, requestQuit, &windowMenu, showPreferences](EVDocument *document) {
            // A new service struct for every window; its callbacks capture main's objects by
            // reference.
            EVDocumentWindow::Services services;
            services.ui = &ui;
            services.neighbours = &neighbours;
            services.preferences = &preferences;
            services.application = &delegate;
            services.internetReachable = [&delegate] { return delegate.hasInternet(); };
            services.justActivated = [&delegate] { return delegate.justActivated(); };
            services.rebuildLocationGroups = [&preferences](EVDocument &document) {
                (void)LocationGroups::updateLocationsInSidebar(document, &preferences);
            };
            // Created without a parent; the map owns it until documentRemoved closes and deletes
            // it.
            auto *window = new EVDocumentWindow(document, services);
            documentWindows.insert(document, window);
            attachSessionOperations(*window, operations);
            attachRecordingOperations(*window, neighbours);
            // Call analysis belongs to the document; its commands sit in the window's menu.
            auto *callAnalysis = new CallAnalysisController(document, &ui, [&preferences] {
                return CallAnalysisSettings::fromPreferences(preferences);
            });
            new CallAnalysisMenu(window->analysisMenu(), document, callAnalysis);
            // Identification: the chosen program, the result import on the import queue.
            auto *imports =
                new ResultImportQueue(document->store(), document->workQueues(), document);
            auto *identification =
                new IdentificationController(document, imports, {}, document);
            auto *identificationMenu = new IdentificationMenu(
                window->analysisMenu(), document, identification, imports, &ui,
                [&preferences] { return identificationOptions(preferences); });
            // After call finding the tables go to the program and the results come back.
            identificationMenu->followCallFinding(callAnalysis);
            QObject::connect(window, &EVDocumentWindow::closeRequested, window,
                             [&documents, document, window] {
                                 // Only a request to close; the window is removed and deleted
                                 // later by the documentRemoved handler, and not if the document
                                 // refuses to close.
                                 documents.closeDocument(document, {}, window);
                             });
            QObject::connect(window, &EVDocumentWindow::newDocumentRequested, &documents,
                             [&documents, window] { documents.newDocument(window); });
            QObject::connect(window, &EVDocumentWindow::openDocumentRequested, &documents,
                             [&documents, window] { documents.openDocument(window); });
            QObject::connect(window, &EVDocumentWindow::openRecentRequested, &documents,
                             [&documents, window](const QString &path) {
                                 documents.openDocumentAt(path, window);
                             });
            // The same requestQuit as the start window's menu, so quitting from any window asks
            // every database.
            QObject::connect(window, &EVDocumentWindow::quitRequested, &documents,
                             requestQuit);
            QObject::connect(window->applicationMenu(), &ApplicationMenu::preferencesRequested,
                             window, showPreferences);
            // The Window menu lists the database's window with its analysis windows.
            windowMenu.attach(window->menuBar());
            windowMenu.addWindow(window);
            // Analysis windows are listed beneath their own document window; children that are not
            // widgets are ignored.
            QObject::connect(window->childWindows(), &ChildWindowRegistry::windowAdded, window,
                             [&windowMenu, window](QObject *child) {
                                 if (auto *widget = qobject_cast<QWidget *>(child))
                                     windowMenu.addWindow(widget, window);
                             });
            window->show();
            // Runs after show, so the count includes this database.
            showOpenCount();
        });
    // The front database is the one whose window, or one of whose analysis windows, the
    // user came to last.
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, &documents,
                     [&documents, &documentWindows](QWindow *focus) {
                         // A null focus means the application lost focus; the current document
                         // then stays as it was.
                         if (!focus)
                             return;
                         for (auto it = documentWindows.cbegin(); it != documentWindows.cend();
                              ++it)
                             if (it.value()->ownsWindow(focus))
                                 documents.setCurrentDocument(it.key());
                     });
    QObject::connect(&documents, &EVDocumentController::documentRemoved, &app,
                     [&documentWindows, showOpenCount](EVDocument *document) {
                         // The entry is taken out first, so focus tracking and flag updates no
                         // longer find the window. deleteLater defers deletion to the event loop,
                         // so a window whose own signal led here is not destroyed while that
                         // signal is still being handled.
                         if (EVDocumentWindow *window = documentWindows.take(document)) {
                             window->closeForGood();
                             window->deleteLater();
                         }
                         showOpenCount();
                     });
    // Opened, created and saved databases head the recent databases.
    QObject::connect(&documents, &EVDocumentController::documentAdded, &app,
                     [&delegate](EVDocument *document) {
                         // Untitled databases have an empty path and are skipped; connecting to
                         // didSave lets such a database enter the recent list once it is first
                         // saved, and moves a saved one back to the top.
                         const auto note = [&delegate, document] {
                             if (!document->filePath().isEmpty())
                                 delegate.recentDocumentsController()->noteNewRecentDocumentURL(
                                     QUrl::fromLocalFile(document->filePath()));
                         };
                         note();
                         QObject::connect(document, &EVDocument::didSave, document, note);
                     });
    QObject::connect(&startWindow, &StartWindow::newDocumentRequested, &documents,
                     [&documents, &startWindow] { documents.newDocument(&startWindow); });
    QObject::connect(&startWindow, &StartWindow::openDocumentRequested, &documents,
                     [&documents, &startWindow] { documents.openDocument(&startWindow); });
    // The start window's menus; each document window has its own, with its own shortcuts.
    auto *startMenu =
        new ApplicationMenu(delegate.recentDocumentsController(), &ui, &startWindow);
    startWindow.addApplicationMenu(startMenu);
    QObject::connect(startMenu, &ApplicationMenu::openRecentRequested, &documents,
                     [&documents, &startWindow](const QString &path) {
                         documents.openDocumentAt(path, &startWindow);
                     });
    QObject::connect(startMenu, &ApplicationMenu::quitRequested, &app, requestQuit);
    QObject::connect(startMenu, &ApplicationMenu::preferencesRequested, &app, showPreferences);
    QObject::connect(&startWindow, &StartWindow::openRecentRequested, &documents,
                     [&documents, &startWindow](const QString &path) {
                         documents.openDocumentAt(path, &startWindow);
                     });
    // The Window menu offers the firmware update only when some install filled the hook.
    if (neighbours.showFirmwareUpdateWindow)
        windowMenu.setEchovaneUpdate(neighbours.showFirmwareUpdateWindow);

    StartupConfiguration configuration;
    configuration.alertWindow = &startWindow;
    StartupHooks hooks;
    // Looks up the default application for the "raw" file suffix.
    hooks.findOpenWithApplication = [] {
        return DefaultApplication::forFileSuffix(QStringLiteral("raw"));
    };
    hooks.createCardWatcher = [&neighbours] {
        // The watcher starts only if the card-command install provided the hook.
        if (neighbours.startCardWatcher)
            neighbours.startCardWatcher();
    };
    hooks.runFirstStartPanel = [&startWindow] {
        return FirstStartFlagsPanel::ask(SidebarGroups::defaultLabelNames(), &startWindow);
    };
    hooks.hasOpenDocument = [&documents] { return documents.documentCount() > 0; };
    hooks.loadRecentDocuments = [&delegate] {
        delegate.recentDocumentsController()->loadRecentDocuments();
    };
    // Reports whether an untitled database was actually created; a null document counts as
    // failure.
    hooks.openUntitledDocument = [&documents, &startWindow] {
        return documents.newDocument(&startWindow) != nullptr;
    };
    hooks.startCrashReporter = [](const QString &folder, const QString &applicationId) {
        // A failure to install the crash handler is only logged, and startup continues.
        const Status armed = CrashHandler::install(folder, applicationId);
        if (!armed)
            qCWarning(lcApp).noquote() << armed.errorMessage();
    };
    ApplicationStartup startup(&delegate, &ui, configuration, hooks);
    // Connected before launching finishes, so a firmware notice sent during
    // applicationDidFinishLaunching is not lost.
    QObject::connect(&startup, &ApplicationStartup::firmwareUpdateAvailable, &app,
                     [&neighbours] {
                         qCInfo(lcApp) << "New recorder firmware is available.";
                         if (neighbours.showFirmwareUpdateWindow)
                             neighbours.showFirmwareUpdateWindow();
                     });
    // A refused launch leaves main before the event loop starts; the stack objects are then
    // destroyed in reverse order.
    if (!startup.applicationDidFinishLaunching())
        return 1;

    // Databases named on the command line (the desktop's "Open With") open at once.
    for (const QString &path : QCoreApplication::arguments().mid(1))
        if (QFileInfo(path).suffix() == EVDocument::FileExtension)
            documents.openDocumentAt(path, &startWindow);

    // Databases named on the command line have already been queued for opening at this point.
    return app.exec();
}

/*
 * Ties one open database to the application. The static factories create, check and open the file
 * and build the document around its store. The document then owns the object context with its undo
 * stack, the work queues, the selection, the sidebar projects and the autosave. Saves go through
 * save(), which the autosave and the sidebar projects call back into, and every context save
 * writes the window's selections into the store metadata. Closing runs canCloseDocument, which may
 * wait for the inspector pop-over, then finishClose, which saves, asks or rolls back before
 * replying; without a window side the document works headless.
 */
#include "mainwindow/document/EVDocument.h"

#include "base/Archive.h"
#include "base/Log.h"
#include "mainwindow/document/CountryCodes.h"
#include "mainwindow/document/DocumentAutosave.h"
#include "mainwindow/document/DocumentFileCheck.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "mainwindow/document/InitialTaxa.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "mainwindow/groups/SidebarProjects.h"
#include "mainwindow/document/UserNotifier.h"
#include "platform/SleepInhibitor.h"
#include "model/Group.h"
#include "model/InitialSpeciesList.h"
#include "model/ModelSchema.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "store/StoreFileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessivar {

namespace {

// Removes a half-built database and its journal.
void removeStoreFile(const QString &path)
{
    // A file that is absent is simply skipped by each removal.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

EVDocument::EVDocument(std::shared_ptr<Store> store, DocumentSettings settings)
    : m_settings(std::move(settings)), m_store(std::move(store))
{
    // The context is made first because the selection, sidebar projects and autosave below all
    // take it.
    m_context = std::make_unique<ObjectContext>(m_store);
    m_context->setUndoStack(&m_undoStack);
    // Background work saves through contexts of its own; the lists follow those saves.
    m_context->automaticallyMergesChangesFromStore(true);
    // Damage met by any context or by the check of a large file after opening reaches the
    // user, instead of lists that silently stay empty.
    connect(m_store.get(), &Store::damageFound, this, &EVDocument::damageFound,
            Qt::QueuedConnection);
    // Damage recorded before this connection existed is announced too, queued like the signal so
    // that receivers connected after construction still hear it.
    if (const QString found = m_store->damage(); !found.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, found] { Q_EMIT damageFound(found); }, Qt::QueuedConnection);
    m_workQueues = new DocumentWorkQueues(m_settings.notifier, this);
    if (m_settings.makeSleepInhibitor)
        m_workQueues->setSleepInhibitor(m_settings.makeSleepInhibitor());
    m_selection = new DocumentSelection(m_context.get(), this);
    // The save callback makes a project save go through this document, so it also writes the
    // selections and emits didSave.
    m_sidebarProjects = new SidebarProjects(
        m_context.get(), [this] { return save(); }, this);
    if (m_settings.environment)
        m_sidebarProjects->setClock(
            [env = m_settings.environment] { return env->currentTime().toLocalTime(); });
    m_autosave = new DocumentAutosave(
        m_context.get(), [this] { return save(); }, [this] { return mayAutosave(); }, this);
    m_autosave->setEnabled(m_settings.autosavesInPlace);
    m_autosave->setDelay(m_settings.autosaveDelayMs);
    connect(m_autosave, &DocumentAutosave::autosaveFailed, this, &EVDocument::autosaveFailed);
    ObjectContext *context = m_context.get();
    // The selections are kept as last seen, whichever code saved.
    connect(context, &ObjectContext::didSave, this, [this] {
        writeSelectionMetadata();
        m_autosave->noteSaved();
    });
    connect(context, &ObjectContext::changesMade, this, &EVDocument::updateEditedState);
    connect(context, &ObjectContext::objectsDidChange, this, &EVDocument::updateEditedState);
    // Also builds the country table, which may be written back through the preferences hook.
    resetState();
}

EVDocument::~EVDocument()
{
    // The queues' operations may still save into the store: stop them before the context.
    delete m_workQueues;
    m_workQueues = nullptr;
    m_lastImport = nullptr;
    // The selection holds a raw pointer to the context, so it goes before the context is reset.
    delete m_selection;
    m_selection = nullptr;
    m_context.reset();
}

// A folder that could not be made is reported, but the panel still opens so the user may choose
// another place. An empty answer from the panel counts as a cancel.
Result<std::unique_ptr<EVDocument>> EVDocument::newDocument(UserInterfaceService &ui,
                                                            DocumentSettings settings,
                                                            QObject *window)
{
    Status folder;
    PanelRequest request = prepareSavePanel(settings, &folder);
    request.window = window;
    if (!folder) {
        Alert alert;
        alert.title = tr("The database folder could not be created");
        alert.text = willPresentError(folder.error()).message;
        alert.window = window;
        ui.alert(alert);
    }
    QString path = ui.savePanel(request);
    if (path.isEmpty())
        return Error(tr("Creating the database was cancelled."), CancelledCode);
    // Example: "Bats" chosen in the panel becomes "Bats." followed by FileExtension; a name
    // already carrying that suffix is left as is.
    if (QFileInfo(path).suffix() != FileExtension)
        path += QLatin1Char('.') + FileExtension;
    return createNew(path, std::move(settings));
}

// The database is built under a hidden, uniquely named sibling file, seeded, saved and closed,
// then renamed over the final path. A failure therefore never leaves a half-made database under
// the chosen name.
Result<std::unique_ptr<EVDocument>> EVDocument::createNew(const QString &path,
                                                          DocumentSettings settings)
{
    const QFileInfo target(path);
    const QString finalPath = target.absoluteFilePath();
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        return Error(tr("The database “%1” cannot be created: its folder does not exist.")
                         .arg(finalPath));
    // A database chosen for replacement stays locked until the new one has taken its
    // place: one that another Tessivar has open is refused (its later saves would fail and
    // its records be gone), and none can open it meanwhile.
    auto replaced = Store::lockForReplacing(finalPath);
    if (!replaced)
        return Error(tr("The database “%1” is open in another Tessivar, so a new database "
                        "cannot take its place: close it there first, or choose another "
                        "name.").arg(finalPath),
                     replaced.error().code);
    // For a target named N the build file is "." + N + "." followed by twelve characters of a
    // fresh UUID and ".new". It sits in the same folder, so the rename stays within one file
    // system.
    const QString building = folder.filePath(
        QStringLiteral(".%1.%2.new")
            .arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(12)));

    {
        auto store = ModelSchema::openStore(building, Store::OpenMode::CreateOrOpen,
                                            settings.environment);
        if (!store) {
            removeStoreFile(building);
            return Error(tr("The database “%1” cannot be created: %2")
                             .arg(finalPath, store.errorMessage()));
        }
        // Seeding goes through a real EVDocument, so the group tree and taxa are made by the same
        // code an opened file uses.
        std::unique_ptr<EVDocument> seeded(new EVDocument(store.value(), settings));
        ObjectContext &context = *seeded->m_context;
        // Seeding is the database's starting point, not an edit to undo.
        context.setUndoRegistrationEnabled(false);
        auto groups = SidebarGroups::createTree(context, settings.labelNames, seeded->now());
        // A failed group tree skips the taxa and the save, and its error becomes the status.
        Status s = groups ? seeded->initializeTaxa() : Status(groups.error());
        if (s)
            s = context.save();
        // The document and this scope's store reference are both dropped before the rename, so no
        // connection to the build file stays open.
        seeded.reset();
        store->reset();
        if (!s) {
            removeStoreFile(building);
            return Error(tr("The database “%1” cannot be created: %2")
                             .arg(finalPath, s.errorMessage()));
        }
    }
    // Every connection to the new file is closed; rename() replaces a file the user chose
    // to overwrite in one step.
    if (std::rename(QFile::encodeName(building).constData(),
                    QFile::encodeName(finalPath).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        removeStoreFile(building);
        return Error(tr("The database “%1” cannot be created: %2").arg(finalPath, reason));
    }
    // The file is then opened like any existing database, with its group tree refreshed; the lock
    // in `replaced` is released only when this function returns.
    return openStore(finalPath, std::move(settings), true);
}

Result<std::unique_ptr<EVDocument>> EVDocument::open(const QString &path,
                                                     DocumentSettings settings)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    // From the check to the open no other process may take the file; a save this process
    // or another left unfinished is rolled back first, so that the check, the backup and
    // the store all see the last saved state.
    std::shared_ptr<StoreFileLock> hold;
    // A path that is not a file skips the lock and the recovery; the check below then reports the
    // problem.
    if (QFileInfo(file).isFile()) {
        auto lock = StoreFileLock::acquire(file);
        // Only an in-use lock refuses the open, with the InUse problem as its code; any other lock
        // failure goes on without a hold.
        if (!lock && lock.error().code == StoreFileLock::InUseCode)
            return Error(lock.errorMessage(), int(Store::FileProblem::InUse));
        if (lock)
            hold = std::move(lock.value());
        if (Status recovered = Store::recoverFile(file); !recovered)
            return recovered.error();
    }
    // Only a file known to be a database is copied into the backups or migrated, so that a
    // foreign or damaged file cannot replace a good backup of the day.
    if (Status check = DocumentFileCheck::verify(file); !check)
        return check.error();
    // The backup decision is made before the store opens, since opening may migrate the file.
    std::optional<BackupCheck> backup;
    if (settings.backupManager)
        backup = settings.backupManager->evaluateBackupNeed(file, settings.backupInterval,
                                                            settings.backupDeleteInterval);
    auto document = openStore(file, std::move(settings), true);
    // The lock in `hold` is released when this function returns, after the store has opened the
    // file.
    if (document)
        (*document)->m_backupCheck = std::move(backup);
    return document;
}

Result<std::unique_ptr<EVDocument>> EVDocument::openStore(const QString &path,
                                                          DocumentSettings settings,
                                                          bool refresh)
{
    auto store = ModelSchema::openStore(path, Store::OpenMode::OpenExisting,
                                        settings.environment);
    if (!store)
        return store.error();
    std::unique_ptr<EVDocument> document(new EVDocument(store.value(), std::move(settings)));
    // With refresh, the group tree is brought up to date and saved right after opening.
    if (refresh)
        document->initializeGroups(false);
    return document;
}

PanelRequest EVDocument::prepareSavePanel(const DocumentSettings &settings,
                                          Status *folderStatus)
{
    PanelRequest request;
    request.title = tr("New Database");
    request.fileName = tr("Untitled");
    request.nameFilters = {tr("Tessivar databases (*.%1)").arg(FileExtension)};
    // Before the user's first database, the panel proposes "Tessivar3" with a welcoming title.
    if (!settings.firstStartDone) {
        request.fileName = tr("Tessivar3");
        request.title = tr("You are going to create your first Tessivar 3 database!");
    }
    const QString folder = settings.documentsFolder;
    if (!folder.isEmpty()) {
        const QFileInfo info(folder);
        // Only the last level is made: a missing parent means a setting that is wrong.
        if (!info.isDir() && !QDir().mkdir(folder) && folderStatus)
            *folderStatus = Error(tr("The folder “%1” could not be created.").arg(folder));
        request.directory = folder;
    }
    return request;
}

QString EVDocument::filePath() const
{
    return m_store ? m_store->path() : QString();
}

QString EVDocument::displayName() const
{
    return QFileInfo(filePath()).fileName();
}

QList<ObjectId> EVDocument::sessionSet() const
{
    return m_selection->sessionSet();
}

QList<ObjectId> EVDocument::recordingSet() const
{
    return m_selection->recordingSet();
}

QList<ObjectId> EVDocument::selectedSessions() const
{
    return m_selection->selectedSessions();
}

QList<ObjectId> EVDocument::selectedRecordings() const
{
    return m_selection->selectedRecordings();
}

QList<Recording *> EVDocument::selectedRecordingRecords() const
{
    return m_selection->selectedRecordingRecords();
}

QObject *EVDocument::showChildWindow(const QString &action)
{
    // While closing, no child window is opened.
    return m_windowSide && !m_isClosing ? m_windowSide->showChildWindow(action) : nullptr;
}

Group *EVDocument::lastImport() const
{
    return m_lastImport.data();
}

void EVDocument::setLastImport(Group *group)
{
    m_lastImport = group;
}

// With create, builds a fresh group tree and keeps its last-import group. Otherwise it refreshes
// the existing tree without undo registration, then restores the earlier registration state.
// Except in the version browser, it also saves the tree and marks the undo stack clean, so the
// refresh is neither an edit nor undoable.
void EVDocument::initializeGroups(bool create)
{
    if (create) {
        auto lastImport = SidebarGroups::createTree(*m_context, m_settings.labelNames, now());
        if (lastImport)
            m_lastImport = lastImport.value();
        else
            qCWarning(lcModel).noquote() << lastImport.errorMessage();
        redrawSidebar();
        return;
    }
    if (filePath().isEmpty())
        return;
    const bool undoWasOn = m_context->isUndoRegistrationEnabled();
    m_context->setUndoRegistrationEnabled(false);
    m_lastImport = SidebarGroups::refreshTree(*m_context, now());
    const bool browsingVersions = m_settings.isInVersionsMode && m_settings.isInVersionsMode();
    // A document shown in the version browser is not written to.
    if (!browsingVersions) {
        if (Status s = m_context->save(); !s)
            qCWarning(lcModel).noquote() << s.errorMessage();
        m_undoStack.setClean();
    }
    m_context->setUndoRegistrationEnabled(undoWasOn);
    redrawSidebar();
}

Status EVDocument::initializeTaxa()
{
    auto list = InitialTaxa::loadList(m_settings.initialSpeciesListPath,
                                      m_settings.builtInSpeciesListPath);
    if (!list)
        return list.error();
    auto inserted = InitialTaxa::insertTaxa(*m_context, *list);
    if (!inserted)
        return inserted.error();
    return {};
}

void EVDocument::initializeCountryMapper()
{
    // A stored table is taken as is. Otherwise one is built for the environment's locale (or the
    // system's), kept in the settings so a revert reuses it, and handed to the preferences hook.
    if (m_settings.countryMapper) {
        m_countryCodesByName = *m_settings.countryMapper;
        return;
    }
    const QLocale locale = m_settings.environment ? m_settings.environment->locale : QLocale();
    m_countryCodesByName = CountryCodes::codesByDisplayName(locale.name());
    m_settings.countryMapper = m_countryCodesByName;
    if (m_settings.storeCountryMapper)
        m_settings.storeCountryMapper(m_countryCodesByName);
}

bool EVDocument::isDocumentEdited() const
{
    return m_context && m_context->hasChanges();
}

Result<QString> EVDocument::storeBackup()
{
    if (filePath().isEmpty())
        return Error(tr("The database has not been saved yet, so there is no file to back up."));
    if (!m_settings.backupManager)
        return Error(tr("Backups of “%1” cannot be made: there is no backup folder.")
                         .arg(displayName()));
    // A notification goes out only for a backup that was made, and only when a notifier exists.
    Result<QString> made = m_settings.backupManager->storeBackup(filePath());
    if (made && m_settings.notifier)
        m_settings.notifier->deliver(
            {BackupManager::notificationTitle(), BackupManager::notificationText()});
    return made;
}

Status EVDocument::save()
{
    // Read before saving, because it decides below whether the context's own save already wrote
    // the selections.
    const bool changes = m_context->hasChanges();
    if (Status s = m_context->save(); !s)
        return Error(tr("The database “%1” could not be saved: %2")
                         .arg(filePath(), s.errorMessage()));
    // A save of the context writes them; an explicit save without changes still does.
    if (!changes)
        writeSelectionMetadata();
    // The undo stack is marked clean and the edited state recomputed even when nothing changed,
    // then didSave tells listeners.
    m_undoStack.setClean();
    updateEditedState();
    Q_EMIT didSave();
    return {};
}

Status EVDocument::autosave()
{
    return m_autosave->autosaveNow();
}

bool EVDocument::mayAutosave() const
{
    const bool browsingVersions = m_settings.isInVersionsMode && m_settings.isInVersionsMode();
    // Example: a document with no file path, one shown in the version browser, or one closing is
    // never autosaved.
    return !m_isClosing && !filePath().isEmpty() && !browsingVersions;
}

void EVDocument::updateEditedState()
{
    const bool edited = isDocumentEdited();
    // documentEditedChanged fires only when the edited flag flips.
    if (edited == m_edited)
        return;
    m_edited = edited;
    Q_EMIT documentEditedChanged(edited);
}

void EVDocument::writeSelectionMetadata()
{
    // Without a window there is no selection to keep; the stored one stays.
    if (!m_windowSide)
        return;
    // Both selections are archived first; if either fails, the failure is logged and nothing is
    // written.
    auto outline = m_windowSide->groupSelectionIndexPath().archived();
    auto sessions = archiveIndexSet(m_windowSide->sessionSelectionIndexes());
    Status s = !outline ? Status(outline.error())
                        : !sessions ? Status(sessions.error()) : Status();
    QVariantMap metadata = m_store->metadata();
    // Saves follow each other closely (quick keys, autosave): write only what moved.
    if (s && metadata.value(OutlineSelectionKey).toByteArray() == outline.value()
        && metadata.value(SessionSelectionKey).toByteArray() == sessions.value())
        return;
    if (s) {
        metadata.insert(OutlineSelectionKey, outline.value());
        metadata.insert(SessionSelectionKey, sessions.value());
        s = m_store->setMetadata(metadata);
    }
    if (!s)
        qCWarning(lcStore).noquote() << s.errorMessage();
}

Status EVDocument::revert()
{
    // The pending autosave is cancelled first so it cannot save the changes being discarded.
    m_autosave->cancel();
    m_context->rollback();
    m_undoStack.clear();
    // Clears the closing and view flags and rebuilds the country table.
    resetState();
    updateEditedState();
    if (m_settings.leaveVersionsMode)
        m_settings.leaveVersionsMode();
    return {};
}

std::optional<EVDocument::SavedSelections> EVDocument::savedSelections() const
{
    const QVariantMap metadata = m_store->metadata();
    // Both keys must be present and decode; otherwise nothing is restored.
    if (!metadata.contains(OutlineSelectionKey) || !metadata.contains(SessionSelectionKey))
        return std::nullopt;
    auto outline = IndexPath::fromArchive(metadata.value(OutlineSelectionKey).toByteArray(),
                                          OutlineSelectionKey);
    auto rows = unarchiveIndexSet(metadata.value(SessionSelectionKey).toByteArray());
    if (!outline || !rows)
        return std::nullopt;
    return SavedSelections{outline.value(), rows.value()};
}

Result<QByteArray> EVDocument::archiveIndexSet(const QList<int> &rows)
{
    // Example: rows {4, 1, 4, 2} are archived as the path 1.2.4.
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // An index set is kept like a path of its members in ascending order.
    return IndexPath(sorted).archived();
}

Result<QList<int>> EVDocument::unarchiveIndexSet(const QByteArray &bytes)
{
    auto rows = IndexPath::fromArchive(bytes, SessionSelectionKey);
    if (!rows)
        return rows.error();
    return rows->indexes();
}

void EVDocument::canCloseDocument(UserInterfaceService &ui, std::function<void(bool)> reply,
                                  QObject *window)
{
    // The reply is always called, either now or after the pop-over delay.
    if (!m_workQueues->mayClose(ui, window)) {
        reply(false);
        return;
    }
    if (m_windowSide && m_windowSide->closeInspectorPopover()) {
        // The pop-over saves its pending edits as it goes; ask only once it has gone.
        m_isClosing = true;
        // The window may be destroyed during the delay; the guard then hands null to finishClose.
        // The closing flag set just above keeps autosave and child windows off meanwhile.
        QPointer<QObject> guardedWindow(window);
        QTimer::singleShot(PopoverCloseDelayMs, this,
                           [this, &ui, reply = std::move(reply), guardedWindow] {
                               finishClose(ui, reply, guardedWindow.data());
                           });
        return;
    }
    finishClose(ui, reply, window);
}

void EVDocument::finishClose(UserInterfaceService &ui, const std::function<void(bool)> &reply,
                             QObject *window)
{
    // refuse clears the closing flag that the pop-over path may have set.
    const auto refuse = [this, &reply] {
        // The document stays open, so its window must go on working.
        m_isClosing = false;
        reply(false);
    };
    const auto saveOrTell = [this, &ui, window] {
        Status s = save();
        if (!s) {
            Alert alert;
            alert.style = AlertStyle::Critical;
            alert.title = tr("The database could not be saved");
            alert.text = willPresentError(s.error()).message;
            alert.window = window;
            ui.alert(alert);
        }
        return s.ok();
    };
    // The pending autosave is cancelled so it cannot fire during the alert or after the close; the
    // save below takes its place.
    m_autosave->cancel();
    // A project renamed moments ago passes its name to its sessions before the last save.
    m_sidebarProjects->flushPendingRenames();
    if (isDocumentEdited()) {
        // With autosave in place, changes are saved unasked; a failed save is shown and keeps the
        // document open.
        if (m_settings.autosavesInPlace) {
            if (!saveOrTell())
                return refuse();
        } else {
            Alert alert;
            alert.title = tr("Do you want to save the changes made to the database “%1”?")
                              .arg(displayName());
            alert.text = tr("Your changes will be lost if you don't save them.");
            // Button 0 saves, 1 cancels and is also the cancel key, and 2 discards the changes by
            // rolling back the context.
            alert.buttons = {tr("Save"), tr("Cancel"), tr("Don't Save")};
            alert.cancelButton = 1;
            alert.window = window;
            const int answer = ui.alert(alert);
            if (answer == 0) {
                if (!saveOrTell())
                    return refuse();
            } else if (answer == 2) {
                m_context->rollback();
            } else {
                return refuse();
            }
        }
        m_isClosing = true;
        if (m_windowSide)
            m_windowSide->hideRecordingDetails();
    }
    // An unedited document comes straight here; relieveMemory marks it closing before willClose
    // and the positive reply.
    relieveMemory();
    Q_EMIT willClose();
    reply(true);
}

void EVDocument::relieveMemory()
{
    m_isClosing = true;
    if (m_windowSide)
        m_windowSide->relieveMemory();
    m_countryCodesByName.clear();
    m_lastImport = nullptr;
}

QDateTime EVDocument::modDateForURL(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified() : QDateTime();
}

Error EVDocument::willPresentError(const Error &error)
{
    // Every error shown to the user is logged first; the error itself passes through unchanged.
    qCWarning(lcApp).noquote() << "Error" << error.message;
    return error;
}

void EVDocument::resetState()
{
    initializeCountryMapper();
    m_useSmallRowHeight = false;
    m_myPasteboard = false;
    m_databaseAnalysisMode = false;
    m_isClosing = false;
}

void EVDocument::redrawSidebar()
{
    if (m_windowSide)
        m_windowSide->redrawSidebar();
}

QDateTime EVDocument::now() const
{
    // Example: a clock at 23:30 UTC with a zone two hours ahead gives 01:30 of the next day, and
    // that next day is the one counted.
    const auto env = m_settings.environment ? m_settings.environment
                                            : ModelEnvironment::system();
    // Calendar days count in the user's zone.
    return env->currentTime().toTimeZone(env->timeZone);
}

void EVDocument::filterFeedingBuzzes()
{
    if (m_windowSide)
        m_windowSide->showFeedingBuzzFilter();
}

} // namespace tessivar

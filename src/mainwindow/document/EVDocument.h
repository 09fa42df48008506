#pragma once

#include "services/UserInterfaceService.h"
#include "base/IndexPath.h"
#include "base/Result.h"
#include "store/ObjectId.h"
#include "mainwindow/document/DocumentSettings.h"
#include "model/BackupManager.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUndoStack>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tessivar {

class DocumentAutosave;
class DocumentSelection;
class Recording;
class DocumentWindowSide;
class DocumentWorkQueues;
class Group;
class ObjectContext;
class Session;
class SidebarProjects;
class Store;

// One open database: its store file, the main object context (which merges the saves of
// background contexts), the undo stack, the work queues, the fixed sidebar groups and the
// store metadata written on every save. Creates and seeds new databases, opens existing
// ones after checking them and making the day's backup, reverts, and decides whether it may
// close. Owned by the document controller; GUI thread only.
class EVDocument : public QObject {
    Q_OBJECT
public:
    // Error code of a new database whose save panel was cancelled (nothing to report).
    static constexpr int CancelledCode = 1;
    static inline const QString FileExtension = QStringLiteral("tvr3sql");
    static inline const QString OutlineSelectionKey = QStringLiteral("selectionIndexOutlineView");
    static inline const QString SessionSelectionKey =
        QStringLiteral("selectionIndexSessionTable");
    // The sidebar tree is ordered by this key, ascending.
    static inline const QString GroupSortKey = QStringLiteral("sortBy");

    // A new database: asks for its file with the save panel, then createNew(). Cancelling
    // answers an error with CancelledCode.
    static Result<std::unique_ptr<EVDocument>> newDocument(UserInterfaceService &ui,
                                                           DocumentSettings settings,
                                                           QObject *window = nullptr);
    // A new database at `path`, seeded with the sidebar groups and the taxa and saved. It is
    // built beside `path` and moved there only when complete, so a failure leaves nothing
    // behind and a file at `path` is replaced only by a complete database.
    static Result<std::unique_ptr<EVDocument>> createNew(const QString &path,
                                                         DocumentSettings settings);
    // Opens the database at `path`: checks that it is one (without writing to it), runs the
    // backup check, opens the store (migrating an older one) and renews the date-bound
    // sidebar groups. The error names the file, which is then left as it was.
    static Result<std::unique_ptr<EVDocument>> open(const QString &path,
                                                    DocumentSettings settings);

    // The save panel for a new database: named "Tessivar3" with a first-database message
    // until the user made one, starting in the documents folder, which is created when
    // missing (`folderStatus` gets that error; the panel opens anyway).
    static PanelRequest prepareSavePanel(const DocumentSettings &settings,
                                         Status *folderStatus = nullptr);

    ~EVDocument() override;

    QString filePath() const;
    // The file's name, for window titles.
    QString displayName() const;
    const DocumentSettings &settings() const { return m_settings; }
    const std::shared_ptr<Store> &store() const { return m_store; }
    ObjectContext *managedObjectContext() const { return m_context.get(); }
    QUndoStack *undoManager() { return &m_undoStack; }
    DocumentWorkQueues *workQueues() const { return m_workQueues; }
    // What the backup check did when the document was opened; none for a new one.
    const std::optional<BackupCheck> &backupCheck() const { return m_backupCheck; }

    // The main window, once it exists; not owned.
    void setWindowSide(DocumentWindowSide *side) { m_windowSide = side; }
    DocumentWindowSide *windowSide() const { return m_windowSide; }
    // The feeding-buzz check ends by narrowing the recordings to the feeding buzzes: the
    // filter bar is cleared, then its feeding-buzz class is set.
    void filterFeedingBuzzes();

    const QVariantMap &countryCodesByName() const { return m_countryCodesByName; }
    bool useSmallRowHeight() const { return m_useSmallRowHeight; }
    void setUseSmallRowHeight(bool on) { m_useSmallRowHeight = on; }
    bool myPasteboard() const { return m_myPasteboard; }
    void setMyPasteboard(bool on) { m_myPasteboard = on; }
    bool databaseAnalysisMode() const { return m_databaseAnalysisMode; }
    void setDatabaseAnalysisMode(bool on) { m_databaseAnalysisMode = on; }
    // Set as soon as a close has been decided; derived window updates stop then.
    bool isClosing() const { return m_isClosing; }

    // The document is the hub of its main window's lists: the sessions the session list
    // shows, the recordings of the selected sessions, and what is selected in both, with
    // change signals on selection(). Commands and child windows start from these, never
    // from a window.
    DocumentSelection *selection() const { return m_selection; }
    QList<ObjectId> sessionSet() const;
    QList<ObjectId> recordingSet() const;
    QList<ObjectId> selectedSessions() const;
    QList<ObjectId> selectedRecordings() const;
    QList<Recording *> selectedRecordingRecords() const;
    // Opens or brings to the front the child window of an action ("showSpeciesTree", ...)
    // through the main window; null without a window or when the kind is not available.
    QObject *showChildWindow(const QString &action);

    // The user's projects, folders and saved filters in the sidebar.
    SidebarProjects *sidebarProjects() const { return m_sidebarProjects; }

    // The "Last Import" group, whose filter the importers replace; null until the tree is
    // set up and after closing.
    Group *lastImport() const;
    void setLastImport(Group *group);

    // true: builds the fixed group tree (new databases); false: renews the "Last Week" and
    // "Last Month" filters, finds "Last Import" and saves, unless the version browser is
    // shown (then nothing is saved). Both redraw the sidebar.
    void initializeGroups(bool create);
    // Seeds the taxa from the user's species list, or the built-in one when it is missing
    // or cannot be read.
    Status initializeTaxa();
    void initializeCountryMapper();

    // Whether the context holds unsaved changes (the undo stack is not consulted: a change
    // made without undo is unsaved too).
    bool isDocumentEdited() const;
    // Saves the context. Every successful save of the context, whoever made it (this, an
    // autosave, the quick keys), also writes the two selections into the store's metadata
    // (a failure there is logged and ignored).
    Status save();
    // Save As: the database, with its unsaved changes, goes to `path` (the extension is
    // added when missing) and the document continues there; the file it came from keeps
    // its last saved state. Refused while background work runs. When the copy cannot be
    // made the document stays where it was; when only the final save fails it is at the
    // new file with its changes still unsaved. Blocks.
    Status saveAs(const QString &path);
    // Save To: writes a copy of the database to `path` and stays where it is. Unsaved
    // changes are saved in place first, so the copy holds what the user sees. Blocks.
    Status saveTo(const QString &path);
    // Saves in place now when autosaving is on and there are unsaved changes (see
    // DocumentAutosave); the window calls it when it loses activation.
    Status autosave();
    DocumentAutosave *autosaver() const { return m_autosave; }
    // Drops the unsaved changes and the undo history and resets the per-document state.
    Status revert();
    // Makes today's backup of the database file now (the user asked for it), then tells
    // the user. Fails for a database never saved, without a backup service, or when the
    // copy fails; the database file is only read. Returns the copy's path. Blocks.
    Result<QString> storeBackup();

    struct SavedSelections {
        IndexPath outline;
        QList<int> sessionRows;
    };
    // The selections stored at the last save; none unless both keys are present and read.
    std::optional<SavedSelections> savedSelections() const;
    static Result<QByteArray> archiveIndexSet(const QList<int> &rows);
    static Result<QList<int>> unarchiveIndexSet(const QByteArray &bytes);

    // Decides whether the document may close and answers through `reply`, at once or after
    // a short wait for the inspector pop-over. Refused with the "Tasks running" alert while
    // background work runs. Unsaved changes are saved when autosaving, else the user is
    // asked. On yes the document has released its window-side state; the caller deletes it.
    void canCloseDocument(UserInterfaceService &ui, std::function<void(bool)> reply,
                          QObject *window = nullptr);
    // Releases what the window side and the document hold for an open window.
    void relieveMemory();

    // Modification time of a file; invalid when it cannot be read.
    static QDateTime modDateForURL(const QString &path);
    // Logs "Error <message>" and answers the error unchanged.
    static Error willPresentError(const Error &error);

    // Delay between closing the inspector pop-over and the unsaved-changes step (ms).
    static constexpr int PopoverCloseDelayMs = 200;

Q_SIGNALS:
    void didSave();
    // The database file turned out damaged after it opened; `message` names it and the way
    // out. At most once per document.
    void damageFound(const QString &message);
    // isDocumentEdited() changed; follows the context, not the undo stack.
    void documentEditedChanged(bool edited);
    // Save As moved the document to another file.
    void filePathChanged(const QString &path);
    // An autosave failed (told once until a save succeeds); the changes are kept.
    void autosaveFailed(const QString &message);
    // The document decided to close; the window should go.
    void willClose();

private:
    EVDocument(std::shared_ptr<Store> store, DocumentSettings settings);
    static Result<std::unique_ptr<EVDocument>> openStore(const QString &path,
                                                         DocumentSettings settings,
                                                         bool refresh);
    void resetState();
    void writeSelectionMetadata();
    void updateEditedState();
    Result<QString> copyTarget(const QString &path) const;
    bool mayAutosave() const;
    void redrawSidebar();
    QDateTime now() const;
    void finishClose(UserInterfaceService &ui, const std::function<void(bool)> &reply,
                     QObject *window);

    DocumentSettings m_settings;
    std::shared_ptr<Store> m_store;
    QUndoStack m_undoStack;
    std::unique_ptr<ObjectContext> m_context;
    DocumentWorkQueues *m_workQueues = nullptr;
    DocumentWindowSide *m_windowSide = nullptr;
    DocumentAutosave *m_autosave = nullptr;
    std::optional<BackupCheck> m_backupCheck;
    QVariantMap m_countryCodesByName;
    DocumentSelection *m_selection = nullptr;
    SidebarProjects *m_sidebarProjects = nullptr;
    QPointer<Group> m_lastImport;
    bool m_useSmallRowHeight = false;
    bool m_myPasteboard = false;
    bool m_databaseAnalysisMode = false;
    bool m_isClosing = false;
    bool m_edited = false;
};

} // namespace tessivar
